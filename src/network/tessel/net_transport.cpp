/*
 * Maps a session that knows one connection onto a service with many channels. The constructor
 * binds the channel callbacks to private handlers, which turn data, closes and errors into the
 * session's events. currentChannelId_ links the two sides: CreateConnect sets it, Send and
 * Disconnect act on it, and 0 means no channel.
 */
#include "network/tessel/net_transport.h"

#include <arpa/inet.h>

#include <cstring>
#include <utility>

#include "network/frame/message_frame.h"
#include "network/kcp/udp_socket.h"
#include "network/tessel/k_channel.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Tessel::Transport {

NetTransport::NetTransport() {
    DataCallback = System::Action<uint32_t, std::span<const uint8_t>>::Bind(this, &NetTransport::OnChannelData);
    DisconnectedCallback = System::Action<uint32_t>::Bind(this, &NetTransport::OnChannelDisconnected);
    ErrorCallback = System::Action<uint32_t, int32_t>::Bind(this, &NetTransport::OnChannelError);
}

NetTransport::~NetTransport() = default;

void NetTransport::Send(std::span<const uint8_t> frame) {
    if (currentChannelId_ != 0) Send(currentChannelId_, frame, 1);
}

size_t NetTransport::MaxFrameSize() const { return static_cast<size_t>(KChannel::ReliableMaxMessageSize(256)); }

void NetTransport::CreateConnect(const std::string& host, uint16_t port) {
    // Listeners may run inside the calls below and drop the last outside reference; keep holds the
    // object until return.
    auto keep = weak_from_this().lock();
    // The previous attempt must not go on feeding the session, nor end as this one.
    if (const uint32_t previous = std::exchange(currentChannelId_, 0)) {
        // Lets OnChannelDisconnected recognise this channel, since the current id is already 0.
        // Both exits reset it, so a later end is not swallowed.
        closingPrevious_ = previous;
        try {
            Disconnect(previous, 0);
        } catch (...) {
            closingPrevious_ = 0;
            throw;
        }
        closingPrevious_ = 0;
    }
    const auto resolved = Norq::Network::Kcp::UdpSocket::Resolve(host, port);
    // The old channel is closed by now, so a failed lookup leaves no current channel.
    if (!resolved) throw System::SocketException(11001, "No such host is known: " + host);
    std::array<uint8_t, 4> bytes;
    std::memcpy(bytes.data(), &resolved->sin_addr.s_addr, bytes.size());
    currentChannelId_ = Connect(IPEndPoint(IPAddress(bytes), port));
}

void NetTransport::OnClientChannelConnected(uint32_t channelId) {
    if (channelId != currentChannelId_) return;
    if (auto handler = onConnect_) handler();
}

void NetTransport::Disconnect() {
    // Cleared first: a listener told of the end may connect anew.
    if (const uint32_t id = std::exchange(currentChannelId_, 0)) Disconnect(id, 0);
}

void NetTransport::Tick() {
    EarlyUpdate();
    LateUpdate();
}

void NetTransport::OnChannelData(uint32_t, std::span<const uint8_t> message) {
    // An error here reaches the channel, which fails with 20000. Without a decoder the
    // call itself fails (an empty delegate).
    auto getOpcode = onGetOpcode_;
    auto received = Main::Network::MessageFrame::Read(message, [&](uint16_t masked) { return getOpcode(masked); });
    if (auto handler = onResponse_) handler(received.message, *received.info);
}

void NetTransport::OnChannelDisconnected(uint32_t channelId) {
    // No comparison with the current id here: Disconnect() zeroes it first, and the end of that
    // channel must still be reported.
    if (channelId == closingPrevious_) return;
    if (auto handler = onDisconnected_) handler();
}

void NetTransport::OnChannelError(uint32_t, int32_t code) {
    if (auto handler = onError_) handler(code, std::string());
}

}  // namespace Tessel::Transport

NORQ_TYPE(Tessel::Transport::NetTransport) { b.Interfaces<Main::Network::Base::INetworkProtocol>(); }
