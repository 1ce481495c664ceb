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

TEST(KeyQueue, AFullQueueDropsTheKeysThatComeAfter) {
  KeyQueue q;
  q.watchAbortKey(true);
  for (size_t i = 0; i < KeyQueue::kCapacity; ++i)
    ASSERT_TRUE(q.push(std::string(1, static_cast<char>('a' + i % 26))));
  EXPECT_FALSE(q.push("z"));
  EXPECT_FALSE(q.push(kF10));
  EXPECT_EQ(q.size(), KeyQueue::kCapacity);
  EXPECT_EQ(q.take(), "a");  // the oldest keys are the ones kept
  EXPECT_EQ(q.take(), "b");
  EXPECT_TRUE(q.push("c"));  // room again
  // The abort key asked to stop the work, dropped or not.
  EXPECT_TRUE(q.takeAbortKey());
}

TEST(KeyQueue, DroppingAllKeepsTheAbortRequest) {
  KeyQueue q;
  q.push("a");
  q.push(kF10);
  q.dropAll();
  EXPECT_TRUE(q.empty());
  EXPECT_FALSE(q.takeAbortKey());  // no watch: an ordinary key
  q.watchAbortKey(true);
  q.push("a");
  q.push(kF10);
  q.dropAll();
  EXPECT_TRUE(q.empty());
  EXPECT_TRUE(q.takeAbortKey());
}

}  // namespace
}  // namespace tf
