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

TEST(HeadlessTerminal, AnAnswerComesOnlyOnceTheProgramWaitsOrHasShownAFrame) {
  VirtualClock clock;
  HeadlessTerminal t(clock);
  t.typeText("a");
  t.answer("bc");
  t.afterPresent();
  t.typeText("d");
  auto next = [&] {
    auto events = t.readInput();
    return events.empty() ? std::string("-") : events[0].key;
  };
  EXPECT_EQ(next(), "a");
  EXPECT_EQ(next(), "-");  // typed once the program waits
  t.waitForInput(kWaitForever);
  EXPECT_DOUBLE_EQ(clock.now(), 0);
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(next(), "c");  // the rest of the answer follows
  EXPECT_EQ(next(), "-");  // pressed once a frame shows
  t.present(Frame{}, {}, {});
  EXPECT_EQ(next(), "d");
  EXPECT_TRUE(t.scriptEmpty());
}

}  // namespace
}  // namespace tf::platform
