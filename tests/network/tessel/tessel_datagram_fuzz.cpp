// libFuzzer target for the KCP-over-UDP service's datagram handling. A service holding a
// connected client channel (id 1) and a connected server channel (id 2) to a peer
// service on the in-memory wire gets arbitrary datagrams from the peer's endpoint and
// from strangers, between clock steps, sends and closes of its own. The data is a
// series of records [op][length: 2 bytes][bytes]; op & 3 is 0 from the peer, 1 from a
// stranger, 2 a clock step of (op >> 2) * 7 ms, 3 a send on channel 1 + ((op >> 2) & 1),
// or a Disconnect of it when op >= 0xF8.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "network/tessel/k_service.h"
#include "network/tessel/memory_wire.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"

namespace {

using namespace Tessel::Transport;

const IPEndPoint kTargetAt(IPAddress(10, 0, 0, 1), 7000);
const IPEndPoint kPeerAt(IPAddress(10, 0, 0, 2), 7000);

std::shared_ptr<KService> Make(MemoryWire& wire, const IPAddress& host, uint32_t firstId) {
    KService::Settings settings;
    settings.SocketFactory = wire.Host(host);
    settings.Clock = wire.Clock();
    settings.IdSource = [next = firstId]() mutable { return next++; };
    return std::make_shared<KService>(std::move(settings));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Norq::Platform::ScopedLogCapture quiet;
    MemoryWire wire(5);
    auto target = Make(wire, kTargetAt.Address(), 1);
    auto peer = Make(wire, kPeerAt.Address(), 100);
    target->DataCallback = [](uint32_t, std::span<const uint8_t> m) {
        if (!m.empty() && m[0] == 0xEE) throw std::runtime_error("handler error");
    };
    target->StartServer(kTargetAt);
    peer->StartServer(kPeerAt);
    const uint32_t client = target->Connect(kPeerAt);
    const uint32_t fromPeer = peer->Connect(kTargetAt);
    const uint8_t hello[] = {1};
    target->Send(client, hello, 1);
    peer->Send(fromPeer, hello, 1);
    for (int i = 0; i < 20; ++i) {
        wire.Advance(10);
        target->LateUpdate();
        peer->LateUpdate();
    }

    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t op = data[at];
        size_t length = data[at + 1] | (data[at + 2] << 8);
        at += 3;
        if (length > size - at) length = size - at;
        std::span<const uint8_t> bytes(data + at, length);
        at += length;
        switch (op & 3) {
            case 0: wire.Inject(kPeerAt, kTargetAt, bytes); break;
            case 1: wire.Inject(IPEndPoint(IPAddress(10, 0, 0, 9), 1000 + (op >> 2)), kTargetAt, bytes); break;
            case 2: wire.Advance((op >> 2) * 7u); break;
            default: {
                const uint32_t channel = 1 + ((op >> 2) & 1);
                try {
                    if (op >= 0xF8) {
                        target->Disconnect(channel, bytes.empty() ? 0 : bytes[0]);
                    } else {
                        target->Send(channel, bytes, 1);
                    }
                } catch (const std::exception&) {
                }
                break;
            }
        }
        target->LateUpdate();
        peer->LateUpdate();
    }
    target->Stop();
    peer->Stop();
    Norq::Game::NorqLog::Reset();
    return 0;
}
