#include "network/pending_rpc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Main::Network {
namespace {

std::shared_ptr<google::protobuf::Message> NoMessage() { return nullptr; }

TEST(ResponsePromisePoolTest, AnAnsweredPromiseReturnsPendingOnceNoTaskHoldsIt) {
    ResponsePromisePool pool;
    auto first = pool.Take();
    ResponseTask task = first->Task();
    ASSERT_TRUE(first->TrySetResult(NoMessage()));
    const ResponsePromise* address = first.get();
    pool.Give(std::move(first));

    // Its task is still held: a new promise.
    auto second = pool.Take();
    EXPECT_NE(second.get(), address);
    EXPECT_TRUE(task.IsCompleted());

    task = ResponseTask();
    auto third = pool.Take();
    EXPECT_EQ(third.get(), address);
    EXPECT_FALSE(third->IsCompleted());
    ResponseTask again = third->Task();
    EXPECT_FALSE(again.IsCompleted());
    ASSERT_TRUE(third->TrySetResult(NoMessage()));
    EXPECT_TRUE(again.IsCompleted());
}

TEST(ResponsePromisePoolTest, AHeldPromiseAtTheFrontIsLetGoWhenTheRingIsFull) {
    ResponsePromisePool pool;
    auto held = pool.Take();
    ResponseTask task = held->Task();
    held->TrySetResult(NoMessage());
    pool.Give(held);
    std::vector<const ResponsePromise*> given;
    for (size_t i = 0; i < ResponsePromisePool::Capacity; ++i) {
        auto p = std::make_shared<ResponsePromise>();
        p->TrySetResult(NoMessage());
        given.push_back(p.get());
        pool.Give(std::move(p));
    }
    // The held one went out of the ring and no longer stops the others behind it.
    const ResponsePromise* heldAddress = held.get();
    held.reset();
    auto next = pool.Take();
    EXPECT_NE(next.get(), heldAddress);
    EXPECT_NE(std::find(given.begin(), given.end(), next.get()), given.end());
    EXPECT_FALSE(next->IsCompleted());
    EXPECT_TRUE(task.IsCompleted());
}

}  // namespace
}  // namespace Main::Network
