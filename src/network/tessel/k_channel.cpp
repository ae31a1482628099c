#include "network/tessel/k_channel.h"

#include <algorithm>
#include <utility>

#include "network/stream/data_stream.h"
#include "network/tessel/k_service.h"
#include "network/tessel/kcp_protocol.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/kcp/kcp.h"
#include "toolbox/log/norq_log.h"

namespace Tessel::Transport {

using Norq::Game::NorqLog;
using Norq::Platform::Kcp::Kcp;
using System::Format;

namespace {

constexpr uint32_t kWindow = 256;

// a is later than b on the wrapping 32-bit clock.
bool After(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

}  // namespace

KChannel::KChannel(uint32_t id, std::shared_ptr<IDatagramSocket> socket, const IPEndPoint& remoteEndPoint,
                   KService* service, bool isAccept)
    : id_(id),
      remoteEndPoint_(remoteEndPoint),
      isAccept_(isAccept),
      _socket(std::move(socket)),
      _service(service),
      createTime_(service->TimeNow()),
      _maxMessageSize(ReliableMaxMessageSize(kWindow)) {
    // An accepted channel makes its core when it connects: a flood of requests costs
    // no cores.
    if (!isAccept_) SendHandshake(createTime_);
}

KChannel::~KChannel() = default;

int32_t KChannel::ReliableMaxMessageSize(uint32_t receiveWindow) {
    const int32_t mss = static_cast<int32_t>(kKcpMtu - Norq::Platform::Kcp::kSegmentHeaderSize);
    return static_cast<int32_t>(std::min<uint32_t>(receiveWindow, Norq::Platform::Kcp::kFragmentLimit)) * mss - mss;
}

std::shared_ptr<System::Object> KChannel::KeepService() const {
    return _service && id_ != 0 ? _service->KeepAlive() : nullptr;
}

void KChannel::SendHandshake(uint32_t now) {
    if (isConnected_) return;
    if (After(now, createTime_ + HandshakeTimeout)) {
        OnError(kErrorTimedOut);
        return;
    }
    try {
        auto buffer = _service->SendBuffer().first(kHandshakeRequestSize);
        DataStream stream(buffer);
        stream.WriteByte(static_cast<uint8_t>(KcpProtocolType::Handshake));
        stream.WriteByte(0);
        stream.WriteUInt(id_);
        _socket->SendTo(buffer, remoteEndPoint_);
    } catch (const std::exception& e) {
        // Tried again at the next request time; the time-out still ends the attempts.
        NorqLog::Error(e);
    }
    _service->AddToUpdate(now + HandshakeInterval, id_);
    NorqLog::Debug(Format("kcp 发送连接握手: id={0}", id_));
}

void KChannel::CreateKcp(uint32_t conversation) {
    _kcp = std::make_unique<Kcp>(conversation, [this](const uint8_t* bytes, size_t count) { OnKcpOutput(bytes, count); });
    _kcp->SetNoDelay(1, 10, 2, true);
    _kcp->SetWindowSize(kWindow, kWindow);
    _kcp->SetMtu(kKcpMtu);
    _kcp->SetDeadLink(DeadLinkTransmissions);
    _maxMessageSize = ReliableMaxMessageSize(kWindow);
}

void KChannel::Send(std::span<const uint8_t> message) {
    if (id_ == 0) return;
    // Refused here, before it can wait in the queue and fail the connection later.
    if (message.size() > static_cast<size_t>(_maxMessageSize)) {
        throw System::NotSupportedException(
            Format("kcp发送消息过大: id={0} size={1} maxSize={2}", id_, static_cast<uint64_t>(message.size()),
                   _maxMessageSize));
    }
    if (!isConnected_ || !_kcp) {
        _waitSendMessages.emplace_back(message.begin(), message.end());
        return;
    }
    if (_kcp->WaitSendCount() < MaxWaitSend) {
        SendToKcp(message);
    } else {
        OnError(kErrorMessageSize);
    }
}

void KChannel::SendToKcp(std::span<const uint8_t> message) {
    if (id_ == 0) return;
    _kcp->Send(message);
}

void KChannel::Update(uint32_t now) {
    if (id_ == 0) return;
    if (!isConnected_) {
        // A pending accepted channel is only registered for updates once it connects.
        if (!isAccept_) SendHandshake(now);
        return;
    }
    if (std::exchange(heard_, false)) lastReceive_ = now;
    if (std::exchange(spoke_, false)) lastOutput_ = now;
    if (now - lastReceive_ >= ReceiveTimeout) {
        NorqLog::Error(Format("kcp 接收超时: id={0} {1}ms未收到数据", id_, ReceiveTimeout));
        OnError(kErrorTimedOut);
        return;
    }
    if (now - lastOutput_ >= KeepAliveInterval) _kcp->AskWindow();
    _kcp->Update(now);
    if (outputFailed_) {
        ReportOutputFailure();
        return;
    }
    if (_kcp->IsDeadLink()) {
        NorqLog::Error(Format("kcp 链路失效: id={0} 一个分片重传{1}次未确认", id_, DeadLinkTransmissions));
        OnError(kErrorTimedOut);
        return;
    }
    _service->AddToUpdate(_kcp->Check(now), id_);
}

void KChannel::OnConnected() {
    if (id_ == 0 || isConnected_) return;
    isConnected_ = true;
    // The reply (or the first Data) just came: the peer's silence counts from here.
    lastReceive_ = lastOutput_ = _service->TimeNow();
    _service->AddToUpdate(0, id_);
    NorqLog::Debug(Format("kcp 连接成功: id={0} remoteId={1}", id_, remoteId_));
    // The conversation is the server's channel id on both sides.
    CreateKcp(isAccept_ ? id_ : remoteId_);
    // Sizes were checked when the messages were queued.
    for (const auto& message : _waitSendMessages) SendToKcp(message);
    _waitSendMessages.clear();
    _waitSendMessages.shrink_to_fit();
}

// Called by the service, which holds the channel and itself across the call.
void KChannel::Receive(std::span<const uint8_t> segment) {
    if (id_ == 0 || !_kcp) return;
    // Only a packet the core takes (of this conversation, well formed) shows the peer alive.
    if (_kcp->Input(segment) >= 0) heard_ = true;
    while (id_ != 0) {
        const int n = _kcp->PeekSize();
        if (n < 0) break;
        if (n == 0) {
            OnError(kErrorNetworkReset);
            break;
        }
        // One buffer of the service for every message; the callback copies what it keeps.
        auto buffer = _service->MessageBuffer(static_cast<size_t>(n));
        if (_kcp->Receive(buffer) != n) break;
        if (!DataCallback) continue;
        try {
            // The call holds its own copy of the listener list.
            DataCallback(id_, buffer);
        } catch (const std::exception& e) {
            NorqLog::Error(e);
            OnError(SocketError2::PacketParserError);
        } catch (...) {
            NorqLog::Error(std::string("kcp 数据回调异常"));
            OnError(SocketError2::PacketParserError);
        }
    }
}

void KChannel::OnKcpOutput(const uint8_t* bytes, size_t count) {
    if (id_ == 0 || outputFailed_) return;
    try {
        // The header is built apart and sent with the core's packet as it is.
        auto header = _service->SendBuffer().first(kDataHeaderSize);
        DataStream stream(header);
        stream.WriteByte(static_cast<uint8_t>(KcpProtocolType::Data));
        stream.WriteUInt(remoteId_);
        _socket->SendTo(header, std::span<const uint8_t>(bytes, count), remoteEndPoint_);
        spoke_ = true;
        const size_t length = count + kDataHeaderSize;
        if (length > kMaxDatagramSize) {
            NorqLog::Error(Format("kcp发送数据: id={0} size={1} mtu={2}", id_, static_cast<uint64_t>(length), 1200));
        }
    } catch (const std::exception& e) {
        NorqLog::Error(e);
        // The core is inside its flush: the channel fails once the core has returned.
        outputFailed_ = true;
    }
}

void KChannel::ReportOutputFailure() {
    outputFailed_ = false;
    OnError(kErrorOperationAborted);
}

void KChannel::OnError(int32_t code) {
    auto self = weak_from_this().lock();
    auto service = KeepService();
    error_ = code;
    if (ErrorCallback) {
        auto callback = ErrorCallback;
        try {
            callback(id_, code);
        } catch (...) {
            // The channel has failed whatever its listener does.
            Close();
            throw;
        }
    }
    Close();
}

void KChannel::Close() {
    if (id_ == 0) return;
    auto self = weak_from_this().lock();
    auto service = KeepService();
    const uint32_t id = id_;
    id_ = 0;
    // The peer's own Disconnect closed it: nothing goes back.
    if (error_ != SocketError2::RemoteDisconnected) {
        _service->SendDisconnectMsg(remoteId_, remoteEndPoint_, error_, 3);
    }
    if (DisconnectedCallback) {
        auto callback = DisconnectedCallback;
        callback(id);
    }
}

}  // namespace Tessel::Transport

NORQ_TYPE(Tessel::Transport::KChannel) {}
