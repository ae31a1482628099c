// libFuzzer target for the link's datagram handling: the data is a series of
// datagrams, each preceded by a two-byte length, fed to one end of a link (client or
// server side by the first byte) on a virtual clock.
#include <cstddef>
#include <cstdint>
#include <span>

#include "network/kcp/kcp_peer.h"
#include "platform/log/engine_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Norq::Network::Kcp;
    if (size < 1) return 0;
    Norq::Platform::ScopedLogCapture quiet;
    uint64_t now = 0;
    KcpPeer::Events events;
    events.onData = [](std::span<const uint8_t> d, KcpChannel) {
        if (!d.empty() && d[0] == 0xEE) throw std::runtime_error("handler error");
    };
    KcpPeer peer(
        "Fuzz", (data[0] & 1) != 0, KcpConfig{}, [&] { return now; }, [](std::span<const uint8_t>) {}, events);
    if ((data[0] & 1) == 0) peer.SendHandshake();
    size_t at = 1;
    while (at + 2 <= size && peer.State() != KcpState::Ended) {
        size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        if (length > size - at) length = size - at;
        if (length <= kDatagramSize) peer.RawInput(std::span<const uint8_t>(data + at, length));
        at += length;
        now += 10;
        peer.TickIncoming();
        peer.TickOutgoing();
        if (peer.State() == KcpState::Authenticated && (length & 1)) {
            uint8_t frame[3] = {1, 2, 3};
            peer.Send(frame, KcpChannel::Reliable);
        }
    }
    return 0;
}
