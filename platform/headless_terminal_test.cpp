#include "platform/headless_terminal.h"

#include <gtest/gtest.h>

namespace tf::platform {
namespace {

TEST(HeadlessTerminal, AWaitEndsWhenTheNextEventIsDue) {
  VirtualClock clock;
  HeadlessTerminal t(clock);
  t.pause(0.25);
  t.typeText("k");
  t.waitForInput(1);
  EXPECT_DOUBLE_EQ(clock.now(), 0.25);
  ASSERT_EQ(t.readInput().size(), 1u);
  t.waitForInput(1);  // nothing more: the time given
  EXPECT_DOUBLE_EQ(clock.now(), 1.25);
  EXPECT_THROW(t.waitForInput(kWaitForever), ScriptExhausted);
}

}  // namespace
}  // namespace tf::platform
