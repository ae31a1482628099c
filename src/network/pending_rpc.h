#pragma once
// The calls waiting for their responses, by call id. Call ids are 16-bit, so the table
// is a power-of-two array indexed by the id's low bits that doubles when two waiting
// ids share a slot (at 65,536 slots no two can): no allocation per call once it has
// grown to the number of calls in flight.

#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "toolbox/task/value_task.h"

namespace Main::Network {

using ResponsePromise = Norq::Game::TaskCompletionSource<std::shared_ptr<google::protobuf::Message>>;
using ResponseTask = Norq::Game::ValueTask<std::shared_ptr<google::protobuf::Message>>;

// One waiting call.
struct PendingRpc {
    std::shared_ptr<google::protobuf::Message> request;
    std::shared_ptr<ResponsePromise> rpcTask;

    // Completes with the response, or fails with the call's error.
    ResponseTask WaitTask() const { return rpcTask->Task(); }
};

// Answered calls' promises, reused once no task refers to them: a call then costs
// no allocation of its own. Promises wait in answer order (the order their tasks are
// usually dropped in); one still referenced at the front waits, and the oldest is let
// go when the ring is full, so at most Capacity answered responses are kept alive.
class ResponsePromisePool {
public:
    static constexpr size_t Capacity = 1024;

    // A pending promise: a reused one, or a new one.
    std::shared_ptr<ResponsePromise> Take();
    // A promise just completed (its task may still be held).
    void Give(std::shared_ptr<ResponsePromise> promise);
    // Resets the answered promises already released, so their responses go now.
    void Collect();
    void Clear();

private:
    bool FrontFree() const { return count_ > 0 && ring_[head_].use_count() == 1; }
    std::shared_ptr<ResponsePromise> PopFront();

    std::vector<std::shared_ptr<ResponsePromise>> ring_;  // answered, oldest at head_
    size_t head_ = 0;
    size_t count_ = 0;
    std::vector<std::shared_ptr<ResponsePromise>> spare_;  // reset, ready to use
};

class PendingRpcTable {
public:
    static constexpr int32_t MaxId = 0xFFFF;

    size_t Count() const { return count_; }
    bool Contains(int32_t rpcId) const { return Find(rpcId) != nullptr; }

    // Stores the call under its id (0..65535); false, and nothing stored, when the id
    // is waiting already.
    bool TryAdd(int32_t rpcId, PendingRpc rpc);
    // Takes the call out; false when none waits under the id.
    bool TryTake(int32_t rpcId, PendingRpc& rpc);
    // Takes every call out, oldest first (ids were issued in order up to `lastIssued`).
    std::vector<PendingRpc> TakeAll(uint16_t lastIssued);
    void Clear();

private:
    struct Slot {
        int32_t id = -1;  // -1: free
        PendingRpc rpc;
    };
    const Slot* Find(int32_t rpcId) const;
    void Grow();

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

}  // namespace Main::Network
