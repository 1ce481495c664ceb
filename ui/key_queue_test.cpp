#include "ui/key_queue.h"

#include <gtest/gtest.h>

namespace tf {
namespace {

const std::string kF10 = key::extended(key::kF10);

TEST(KeyQueue, AnF10WaitingOrReadWhileWatchingIsReportedOnce) {
  KeyQueue q;
  q.watchAbortKey(true);
  q.push("a");
  q.push(kF10);
  q.push("b");
  EXPECT_TRUE(q.takeAbortKey());  // waiting: taken out, the other keys stay in order
  EXPECT_FALSE(q.takeAbortKey());
  EXPECT_EQ(q.take(), "a");
  EXPECT_EQ(q.take(), "b");
  EXPECT_TRUE(q.empty());

  q.push(kF10);
  EXPECT_EQ(q.take(), kF10);  // read by a wait that ends on any key
  EXPECT_TRUE(q.takeAbortKey());
  EXPECT_FALSE(q.takeAbortKey());
}

TEST(KeyQueue, OutsideTheWatchF10IsAnOrdinaryKey) {
  KeyQueue q;
  q.push(kF10);
  EXPECT_FALSE(q.takeAbortKey());
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q.take(), kF10);
  q.watchAbortKey(true);
  EXPECT_FALSE(q.takeAbortKey());  // read before the watch began

  q.push(kF10);
  q.take();
  q.watchAbortKey(true);  // a new watch forgets what the last one saw
  EXPECT_FALSE(q.takeAbortKey());
  q.push(kF10);
  q.take();
  q.watchAbortKey(false);
  EXPECT_FALSE(q.takeAbortKey());
}

}  // namespace
}  // namespace tf
