#pragma once
// The base of the KCP-over-UDP transport: the channel-level operations and callbacks
// of a datagram transport with many channels, which KService implements.

#include <cstdint>
#include <optional>
#include <span>

#include "network/tessel/datagram_socket.h"
#include "platform/core/delegate.h"
#include "platform/core/object.h"

namespace Tessel::Transport {

class NetTransport : public virtual System::Object {
    NORQ_OBJECT(NetTransport)
public:
    ~NetTransport() override;

    // Raised by the service when a server channel connects.
    System::Action<uint32_t> AcceptCallback;
    // Copied into each channel when it is made, so listeners added later reach only
    // later channels. The bytes are valid during the call.
    System::Action<uint32_t, std::span<const uint8_t>> DataCallback;
    System::Action<uint32_t> DisconnectedCallback;
    System::Action<uint32_t, int32_t> ErrorCallback;
    // The transport itself never changes them.
    int64_t TotalSendBytes = 0;
    int64_t TotalRecvBytes = 0;

    // False when the id has no channel; the tag is not used.
    virtual bool Send(uint32_t channelId, std::span<const uint8_t> message, uint16_t tag) = 0;
    virtual std::optional<IPEndPoint> GetRemoteAddress(uint32_t channelId) = 0;
    virtual void EarlyUpdate() {}
    virtual void LateUpdate() = 0;
    virtual void StartServer(const IPEndPoint& local) = 0;
    virtual uint32_t Connect(const IPEndPoint& remote) = 0;
    virtual void Dispose() = 0;
    virtual void Disconnect(uint32_t channelId, int32_t error) = 0;

protected:
    NetTransport();
};

}  // namespace Tessel::Transport
