/*
 * Simulates a datagram network in memory, with a clock that moves only when told to. The sockets
 * made through Host share one State: a send finds its target there by bound endpoint, draws the
 * faults and queues the datagram by arrival time, and a receive hands it out once the clock has
 * reached that time. One seeded generator draws every fault, so the same seed and the same calls
 * give the same run.
 */
#include "network/tessel/memory_wire.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/core/exceptions.h"

namespace Tessel::Transport {

namespace {
class MemorySocket;
}

struct MemoryWire::State {
    struct Datagram {
        IPEndPoint from{IPAddress::Any, 0};
        uint64_t due = 0;
        size_t size = 0;
        std::vector<uint8_t> bytes;
    };

    std::mt19937_64 rng;
    Faults faults;
    uint64_t now = 0;
    uint64_t sent = 0;
    uint64_t dropped = 0;
    Tap tap;
    // Plain pointers: a socket enters in Bind and leaves in Close, which its destructor also
    // calls.
    std::unordered_map<IPEndPoint, MemorySocket*> bound;
    std::unordered_map<IPAddress, uint16_t> nextPort;
    std::vector<std::vector<uint8_t>> spare;  // buffers of delivered datagrams, reused

    explicit State(uint64_t seed, Faults f) : rng(seed), faults(f) {}

    // A chance of 0 draws no number, so a fault that is switched off does not shift the random
    // sequence of the others.
    bool Chance(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(rng) < p; }

    MemorySocket* Find(const IPEndPoint& to) {
        auto it = bound.find(to);
        // A socket bound to the exact endpoint wins; otherwise one bound to Any on that port
        // receives the datagram, whatever the host.
        if (it == bound.end()) it = bound.find(IPEndPoint(IPAddress::Any, to.Port()));
        return it == bound.end() ? nullptr : it->second;
    }

    // Counts upwards for each host and goes from 65535 back to 49152, passing over ports in use,
    // so a port just released is not handed out again at once.
    uint16_t EphemeralPort(const IPAddress& host) {
        uint16_t& next = nextPort.try_emplace(host, static_cast<uint16_t>(49152)).first->second;
        for (;;) {
            const uint16_t port = next;
            next = next == 65535 ? 49152 : static_cast<uint16_t>(next + 1);
            if (!bound.contains(IPEndPoint(host, port)) && !bound.contains(IPEndPoint(IPAddress::Any, port))) {
                return port;
            }
        }
    }

    void Deliver(MemorySocket& to, const IPEndPoint& from, std::span<const uint8_t> head, std::span<const uint8_t> body,
                 uint64_t due);
    void Send(const IPEndPoint& from, const IPEndPoint& to, std::span<const uint8_t> head, std::span<const uint8_t> body);
};

namespace {

// Holds more than a window of every channel; a full queue drops, as a socket does.
constexpr size_t kQueueLimit = 1 << 16;

class MemorySocket final : public IDatagramSocket {
public:
    MemorySocket(std::shared_ptr<MemoryWire::State> state, const IPAddress& host) : state_(std::move(state)), host_(host) {}
    ~MemorySocket() override { Close(); }

    void Bind(const IPEndPoint& local) override {
        if (!open_) throw System::SocketException(10009, "socket closed");
        if (bound_) throw System::SocketException(10022, "already bound");
        const bool any = local.Address() == IPAddress::Any;
        if (!any && local.Address() != host_) throw System::SocketException(10049, "not this host");
        IPEndPoint at = local;
        if (at.Port() == 0) at.SetPort(state_->EphemeralPort(host_));
        // Any clashes with every socket on the port, a single host only with itself or Any: host A
        // on port 5000 blocks Any on 5000, but not host B on 5000.
        if (state_->bound.contains(at) || (any && AnyHostUses(at.Port())) ||
            (!any && state_->bound.contains(IPEndPoint(IPAddress::Any, at.Port())))) {
            throw System::SocketException(10048, "address in use");
        }
        state_->bound.emplace(at, this);
        local_ = at;
        bound_ = true;
    }

    void SetBufferSizes(int) override {}

    void SendTo(std::span<const uint8_t> head, std::span<const uint8_t> body, const IPEndPoint& to) override {
        if (!open_) throw System::SocketException(10009, "socket closed");
        // The first send of an unbound socket picks a port, so the receiver has an endpoint to
        // answer.
        if (!bound_) Bind(IPEndPoint(host_, 0));
        // Uses host_ and not the bound address, which may be Any and would name no sender.
        state_->Send(IPEndPoint(host_, local_.Port()), to, head, body);
    }

    bool ReceiveFrom(std::span<uint8_t> buffer, size_t& size, IPEndPoint& from) override {
        if (!open_) throw System::SocketException(10009, "socket closed");
        // The queue is sorted by arrival time, so if its first unread datagram is not due, none
        // is.
        if (first == queue.size() || queue[first].due > state_->now) return false;
        auto& d = queue[first++];
        // An empty datagram may have no storage at all: memcpy takes no null pointer.
        if (const size_t n = std::min(buffer.size(), d.size); n > 0) std::memcpy(buffer.data(), d.bytes.data(), n);
        // The full length, even if the buffer was shorter: 1300 bytes read into 1200 report 1300,
        // which lets the caller see the cut.
        size = d.size;
        from = d.from;
        state_->spare.push_back(std::move(d.bytes));
        // Read entries stay in front of first until the queue is drained, which saves moving the
        // rest on each read.
        if (first == queue.size()) {
            queue.clear();
            first = 0;
        }
        return true;
    }

    void Close() override {
        // Only a bound socket has an entry to erase, so a second Close changes nothing.
        if (bound_) state_->bound.erase(local_);
        bound_ = false;
        open_ = false;
        queue.clear();
        first = 0;
    }

    uint16_t LocalPort() const override { return bound_ ? static_cast<uint16_t>(local_.Port()) : 0; }

    // In order of arrival time from `first` on; a vector whose room is reused.
    std::vector<MemoryWire::State::Datagram> queue;
    size_t first = 0;

private:
    bool AnyHostUses(int32_t port) const {
        for (const auto& [e, s] : state_->bound) {
            if (e.Port() == port) return true;
        }
        return false;
    }

    std::shared_ptr<MemoryWire::State> state_;
    IPAddress host_;
    IPEndPoint local_{IPAddress::Any, 0};
    bool bound_ = false;
    bool open_ = true;
};

}  // namespace

void MemoryWire::State::Deliver(MemorySocket& to, const IPEndPoint& from, std::span<const uint8_t> head,
                                std::span<const uint8_t> body, uint64_t due) {
    // Counts only unread datagrams; those before first are already delivered.
    if (to.queue.size() - to.first >= kQueueLimit) {
        ++dropped;
        return;
    }
    Datagram d;
    d.from = from;
    d.due = due;
    d.size = head.size() + body.size();
    if (!spare.empty()) {
        d.bytes = std::move(spare.back());
        spare.pop_back();
    }
    // A reused buffer still holds its old bytes; clearing it keeps the room.
    d.bytes.clear();
    d.bytes.insert(d.bytes.end(), head.begin(), head.end());
    d.bytes.insert(d.bytes.end(), body.begin(), body.end());
    // Stable by arrival time: scan from the back, most arrivals are the latest.
    auto at = to.queue.end();
    // The scan stops at first, so nothing is placed among entries already read.
    const auto begin = to.queue.begin() + static_cast<std::ptrdiff_t>(to.first);
    while (at != begin && std::prev(at)->due > due) --at;
    // Equal times keep their sending order: a datagram due at 10 goes into 10, 10, 30 after the
    // second 10.
    to.queue.insert(at, std::move(d));
}

void MemoryWire::State::Send(const IPEndPoint& from, const IPEndPoint& to, std::span<const uint8_t> head,
                             std::span<const uint8_t> body) {
    ++sent;
    // The tap sees each datagram whole, before loss, truncation or duplication.
    if (tap) {
        if (body.empty()) {
            tap(from, to, head);
        } else {
            std::vector<uint8_t> whole(head.begin(), head.end());
            whole.insert(whole.end(), body.begin(), body.end());
            tap(from, to, whole);
        }
    }
    MemorySocket* target = Find(to);
    if (!target || Chance(faults.loss)) {
        ++dropped;
        return;
    }
    const size_t size = head.size() + body.size();
    if (size > 0 && Chance(faults.truncate)) {
        // At least one byte is lost. With a head of 5 and a body of 100, keep = 3 leaves 3 bytes
        // of head and no body, and keep = 25 leaves the head and 20 of the body.
        const size_t keep = std::uniform_int_distribution<size_t>(0, size - 1)(rng);
        if (keep <= head.size()) {
            head = head.first(keep);
            body = {};
        } else {
            body = body.first(keep - head.size());
        }
    }
    const int copies = Chance(faults.duplicate) ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        uint64_t due = now;
        // Drawn for each copy, so a duplicate may overtake its twin. At now = 100 with maxDelay =
        // 20, a delayed copy is due between 101 and 120.
        if (faults.maxDelay > 0 && Chance(faults.reorder)) {
            due += std::uniform_int_distribution<uint32_t>(1, faults.maxDelay)(rng);
        }
        Deliver(*target, from, head, body, due);
    }
}

MemoryWire::MemoryWire(uint64_t seed) : MemoryWire(seed, Faults{}) {}

MemoryWire::MemoryWire(uint64_t seed, const Faults& faults) : state_(std::make_shared<State>(seed, faults)) {}

MemoryWire::~MemoryWire() = default;

void MemoryWire::SetFaults(const Faults& faults) { state_->faults = faults; }

uint64_t MemoryWire::Now() const { return state_->now; }

void MemoryWire::Advance(uint64_t ms) { state_->now += ms; }

Norq::Network::Kcp::KcpClock MemoryWire::Clock() const {
    // Holds the State itself, so the clock still works after the MemoryWire is gone.
    return [state = state_] { return state->now; };
}

DatagramSocketFactory MemoryWire::Host(const IPAddress& address) {
    return [state = state_, address] { return std::make_shared<MemorySocket>(state, address); };
}

void MemoryWire::Inject(const IPEndPoint& from, const IPEndPoint& to, std::span<const uint8_t> datagram) {
    // Goes past the faults, the tap and the sent count, but a full queue still drops it. Without a
    // socket at the target nothing happens.
    if (MemorySocket* target = state_->Find(to)) state_->Deliver(*target, from, datagram, {}, state_->now);
}

void MemoryWire::SetTap(Tap tap) { state_->tap = std::move(tap); }

uint64_t MemoryWire::SentCount() const { return state_->sent; }

uint64_t MemoryWire::DroppedCount() const { return state_->dropped; }

}  // namespace Tessel::Transport
