/*
 * Keeps calls that wait for a response, and recycles the promises that answered ones leave behind.
 * Finished promises enter a ring through Give, move to the spare list once nothing else refers to
 * them, and leave again through Take. The table reaches a call by one masked index and never
 * probes further, so adding, finding and taking must agree on the same mask. Neither class locks,
 * so callers must not use one instance from two threads at once.
 */
#include "network/pending_rpc.h"

#include <algorithm>

#include "platform/core/exceptions.h"

namespace Main::Network {

namespace {
constexpr size_t kFirstSize = 64;
}

// Needs count_ above 0, which both callers establish first. The mask wraps the head: after 1023
// comes 1024 & 1023, which is 0.
std::shared_ptr<ResponsePromise> ResponsePromisePool::PopFront() {
    std::shared_ptr<ResponsePromise> front = std::move(ring_[head_]);
    head_ = (head_ + 1) & (Capacity - 1);
    --count_;
    return front;
}

std::shared_ptr<ResponsePromise> ResponsePromisePool::Take() {
    if (spare_.empty()) Collect();
    if (spare_.empty()) return std::make_shared<ResponsePromise>();
    std::shared_ptr<ResponsePromise> promise = std::move(spare_.back());
    spare_.pop_back();
    return promise;
}

void ResponsePromisePool::Give(std::shared_ptr<ResponsePromise> promise) {
    if (ring_.empty()) ring_.resize(Capacity);
    if (count_ == Capacity) PopFront();  // the oldest: still held, or not collected
    ring_[(head_ + count_) & (Capacity - 1)] = std::move(promise);
    ++count_;
}

void ResponsePromisePool::Collect() {
    // A use count of 1 means the ring holds the last reference, so Reset cannot disturb a task
    // somebody still reads.
    while (FrontFree() && spare_.size() < Capacity) {
        std::shared_ptr<ResponsePromise> promise = PopFront();
        promise->Reset();
        spare_.push_back(std::move(promise));
    }
}

void ResponsePromisePool::Clear() {
    ring_.clear();
    head_ = 0;
    count_ = 0;
    spare_.clear();
}

const PendingRpcTable::Slot* PendingRpcTable::Find(int32_t rpcId) const {
    // Negative ids must be refused here: -1 marks a free slot, so looking it up could otherwise
    // match one.
    if (rpcId < 0 || rpcId > MaxId || slots_.empty()) return nullptr;
    const Slot& slot = slots_[static_cast<size_t>(rpcId) & (slots_.size() - 1)];
    return slot.id == rpcId ? &slot : nullptr;
}

void PendingRpcTable::Grow() {
    std::vector<Slot> old = std::move(slots_);
    // The first pass places ids alone, because a collision throws the attempt away; calls move
    // once a size fits. Ids 5 and 69 share slot 5 of 64 but separate at 128.
    size_t size = old.empty() ? kFirstSize : old.size() * 2;
    // Doubling until every waiting id has a slot of its own; 65,536 always does.
    for (;;) {
        slots_.assign(size, Slot{});
        bool fits = true;
        for (Slot& s : old) {
            if (s.id < 0) continue;
            Slot& to = slots_[static_cast<size_t>(s.id) & (size - 1)];
            if (to.id >= 0) {
                fits = false;
                break;
            }
            to.id = s.id;
        }
        if (fits) break;
        size *= 2;
    }
    for (Slot& s : old) {
        if (s.id >= 0) slots_[static_cast<size_t>(s.id) & (size - 1)].rpc = std::move(s.rpc);
    }
}

bool PendingRpcTable::TryAdd(int32_t rpcId, PendingRpc rpc) {
    if (rpcId < 0 || rpcId > MaxId) throw System::ArgumentOutOfRangeException("rpcId");
    if (Contains(rpcId)) return false;
    // Grow separates the ids already waiting but knows nothing of the new one, hence the loop.
    // With 5 waiting in 64 slots, adding 133 grows twice: 133 & 127 is still 5, 133 & 255 is 133.
    if (slots_.empty()) Grow();
    while (slots_[static_cast<size_t>(rpcId) & (slots_.size() - 1)].id >= 0) Grow();
    Slot& slot = slots_[static_cast<size_t>(rpcId) & (slots_.size() - 1)];
    slot.id = rpcId;
    slot.rpc = std::move(rpc);
    ++count_;
    return true;
}

bool PendingRpcTable::TryTake(int32_t rpcId, PendingRpc& rpc) {
    // The cast is sound because slots_ is not const in this method.
    Slot* slot = const_cast<Slot*>(Find(rpcId));
    if (!slot) return false;
    rpc = std::move(slot->rpc);
    slot->rpc = PendingRpc{};
    slot->id = -1;
    --count_;
    return true;
}

std::vector<PendingRpc> PendingRpcTable::TakeAll(uint16_t lastIssued) {
    std::vector<PendingRpc> all;
    if (count_ == 0) return all;
    std::vector<std::pair<uint16_t, Slot*>> waiting;
    waiting.reserve(count_);
    for (Slot& s : slots_) {
        // Age in issue order: the id right after lastIssued is the oldest possible.
        if (s.id >= 0) waiting.emplace_back(static_cast<uint16_t>(s.id - lastIssued - 1), &s);
    }
    std::sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    all.reserve(waiting.size());
    for (auto& [age, s] : waiting) {
        all.push_back(std::move(s->rpc));
        s->rpc = PendingRpc{};
        s->id = -1;
    }
    count_ = 0;
    return all;
}

void PendingRpcTable::Clear() {
    slots_.clear();
    count_ = 0;
}

}  // namespace Main::Network
