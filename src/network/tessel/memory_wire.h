#pragma once
// An in-memory datagram network on a virtual clock for the KCP-over-UDP service:
// sockets of named hosts, seeded loss, duplication, reordering and truncation, and
// datagrams from forged senders. Tests, the fuzz target and the benchmark run the
// service over it without sockets or sleeps. Single-threaded.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "network/kcp/kcp_link.h"
#include "network/tessel/datagram_socket.h"

namespace Tessel::Transport {

class MemoryWire {
public:
    struct Faults {
        double loss = 0;       // a datagram is lost
        double duplicate = 0;  // it arrives twice
        double reorder = 0;    // it is held back by 1 to maxDelay ms
        double truncate = 0;   // it arrives cut short
        uint32_t maxDelay = 30;
    };

    explicit MemoryWire(uint64_t seed = 1);
    MemoryWire(uint64_t seed, const Faults& faults);
    ~MemoryWire();
    MemoryWire(const MemoryWire&) = delete;
    MemoryWire& operator=(const MemoryWire&) = delete;

    void SetFaults(const Faults& faults);

    // The virtual clock in ms; sockets made by the wire may outlive it.
    uint64_t Now() const;
    void Advance(uint64_t ms);
    Norq::Network::Kcp::KcpClock Clock() const;

    // Sockets of one host: they send from `address`, an unbound one from the next
    // ephemeral port of the host. A socket bound to the any-address receives for every
    // host.
    DatagramSocketFactory Host(const IPAddress& address);

    // A datagram from any sender, delivered at once and as it is.
    void Inject(const IPEndPoint& from, const IPEndPoint& to, std::span<const uint8_t> datagram);

    // Sees every datagram a socket sends, before the faults apply.
    using Tap = std::function<void(const IPEndPoint& from, const IPEndPoint& to, std::span<const uint8_t>)>;
    void SetTap(Tap tap);

    // Datagrams sent by sockets, and those the faults or a missing receiver dropped.
    uint64_t SentCount() const;
    uint64_t DroppedCount() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace Tessel::Transport
