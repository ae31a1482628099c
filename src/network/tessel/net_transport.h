#pragma once
// The base of the KCP-over-UDP transport. It declares the channel-level operations and
// callbacks of a datagram transport with many channels, which KService implements, and
// on top of them the session's transport interface with one current channel:
// CreateConnect opens it, Send sends each frame on it, Disconnect closes it, Tick runs
// the update. Every message received on any channel is decoded and raised as
// OnResponse; channel errors and closes become OnError and OnDisconnected.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "network/base/network_protocol.h"
#include "network/tessel/datagram_socket.h"
#include "platform/core/delegate.h"

namespace Tessel::Transport {

class NetTransport : public virtual Main::Network::Base::INetworkProtocol {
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

    // ---- The session's transport interface ----------------------------------------

    ConnectHandler OnConnect() const override { return onConnect_; }
    void SetOnConnect(ConnectHandler handler) override { onConnect_ = std::move(handler); }
    ErrorHandler OnError() const override { return onError_; }
    void SetOnError(ErrorHandler handler) override { onError_ = std::move(handler); }
    ResponseHandler OnResponse() const override { return onResponse_; }
    void SetOnResponse(ResponseHandler handler) override { onResponse_ = std::move(handler); }
    DisconnectedHandler OnDisconnected() const override { return onDisconnected_; }
    void SetOnDisconnected(DisconnectedHandler handler) override { onDisconnected_ = std::move(handler); }
    GetOpcodeHandler OnGetOpcode() const override { return onGetOpcode_; }
    void SetOnGetOpcode(GetOpcodeHandler handler) override { onGetOpcode_ = std::move(handler); }

    // One frame as one message on the current channel; nothing without one.
    void Send(std::span<const uint8_t> frame) override;
    // The largest message of a channel.
    size_t MaxFrameSize() const override;
    // Resolves the host (the first IPv4 address) and opens a new client channel. Frames
    // sent from then on wait in the channel; OnConnect is raised when the server answers
    // the handshake, after they went out. An unanswered handshake ends in OnError
    // (10060) and OnDisconnected. A previous current channel is closed first (its
    // Disconnect datagrams go out) without its end reaching the listeners.
    void CreateConnect(const std::string& host, uint16_t port) override;
    // Closes the current channel, if any.
    void Disconnect() override;
    void Tick() override;

    // The channel the interface talks on; 0 when there is none.
    uint32_t CurrentChannelId() const { return currentChannelId_; }

    // ---- The channel-level operations ---------------------------------------------

    // False when the id has no channel; the tag is not used.
    virtual bool Send(uint32_t channelId, std::span<const uint8_t> message, uint16_t tag) = 0;
    virtual std::optional<IPEndPoint> GetRemoteAddress(uint32_t channelId) = 0;
    virtual void EarlyUpdate() {}
    virtual void LateUpdate() = 0;
    virtual void StartServer(const IPEndPoint& local) = 0;
    virtual uint32_t Connect(const IPEndPoint& remote) = 0;
    virtual void Disconnect(uint32_t channelId, int32_t error) = 0;

protected:
    NetTransport();
    void SetCurrentChannelId(uint32_t id) { currentChannelId_ = id; }
    // A client channel's handshake was answered: OnConnect when it is the current one.
    void OnClientChannelConnected(uint32_t channelId);

private:
    void OnChannelData(uint32_t channelId, std::span<const uint8_t> message);
    void OnChannelDisconnected(uint32_t channelId);
    void OnChannelError(uint32_t channelId, int32_t code);

    ConnectHandler onConnect_;
    ErrorHandler onError_;
    ResponseHandler onResponse_;
    DisconnectedHandler onDisconnected_;
    GetOpcodeHandler onGetOpcode_;
    uint32_t currentChannelId_ = 0;
    uint32_t closingPrevious_ = 0;  // the channel CreateConnect closes quietly
};

}  // namespace Tessel::Transport
