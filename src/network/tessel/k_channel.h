#pragma once
// One KCP-over-UDP connection on one side: its state, its KCP core, the messages sent
// before the connection exists, the handshake, error and close logic. Made and owned
// by a KService (always through a shared_ptr), driven on its thread.
//
// A closed channel (Id 0) ignores everything but OnError, which still reports. Every
// callback may close the channel, the service or release either: OnError and Close
// (and so Send and Update, which fail through them) keep the channel and its service
// alive across the calls they make out; Receive, on the hot path, relies on its caller
// (the service's receive pass) for that.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "network/tessel/datagram_socket.h"
#include "platform/core/delegate.h"
#include "platform/core/object.h"

namespace Norq::Platform::Kcp {
class Kcp;
}

namespace Tessel::Transport {

class KService;

class KChannel final : public virtual System::Object {
    NORQ_OBJECT(KChannel)
public:
    static constexpr int32_t DataHeaderSize = 5;
    // The core's waiting-to-send segments at which Send fails the channel with 10040.
    static constexpr size_t MaxWaitSend = 10001;
    static constexpr uint32_t HandshakeInterval = 300;
    static constexpr uint32_t HandshakeTimeout = 30000;
    // A connected channel that hears nothing from its peer for this long fails with
    // 10060, as does one whose core gives up on a segment (its dead-link state).
    static constexpr uint32_t ReceiveTimeout = 10000;
    // A connected channel that has sent nothing for this long asks the peer's core for
    // its window, which any peer answers: an idle link stays alive on both ends.
    static constexpr uint32_t KeepAliveInterval = 1000;
    static constexpr uint32_t DeadLinkTransmissions = 40;

    // A client channel sends its first handshake request at once.
    KChannel(uint32_t id, std::shared_ptr<IDatagramSocket> socket, const IPEndPoint& remoteEndPoint, KService* service,
             bool isAccept);
    ~KChannel() override;

    uint32_t Id() const { return id_; }
    bool IsDisposed() const { return id_ == 0; }
    // Not reset by closing.
    bool IsConnected() const { return isConnected_; }
    const IPEndPoint& RemoteEndPoint() const { return remoteEndPoint_; }
    uint32_t RemoteId() const { return remoteId_; }
    void SetRemoteId(uint32_t id) { remoteId_ = id; }
    bool IsAccept() const { return isAccept_; }
    uint32_t CreateTime() const { return createTime_; }
    int32_t Error() const { return error_; }

    System::Action<uint32_t, int32_t> ErrorCallback;
    System::Action<uint32_t> DisconnectedCallback;
    System::Action<uint32_t, std::span<const uint8_t>> DataCallback;

    // One message. Before the connection it waits in a queue (a copy); connected, it
    // goes to the core. Longer than ReliableMaxMessageSize: not-supported error, sent
    // neither now nor later.
    void Send(std::span<const uint8_t> message);
    void Update(uint32_t now);
    // The handshake is done: the core is made and the queued messages go out in order.
    void OnConnected();
    // The payload of a Data datagram; the caller keeps the channel and its service
    // alive across the call.
    void Receive(std::span<const uint8_t> segment);
    void OnError(int32_t code);
    void Close();

    // min(w, 255) * 1171 - 1171: the largest message of a receive window.
    static int32_t ReliableMaxMessageSize(uint32_t receiveWindow);

private:
    void SendHandshake(uint32_t now);
    void CreateKcp(uint32_t conversation);
    void SendToKcp(std::span<const uint8_t> message);
    void OnKcpOutput(const uint8_t* bytes, size_t count);
    // A Data datagram failed inside the core's flush; reported once the core is done.
    void ReportOutputFailure();
    std::shared_ptr<System::Object> KeepService() const;

    uint32_t id_;
    bool isConnected_ = false;
    IPEndPoint remoteEndPoint_;
    uint32_t remoteId_ = 0;
    bool isAccept_;
    std::shared_ptr<IDatagramSocket> _socket;
    KService* _service;
    uint32_t createTime_;
    std::unique_ptr<Norq::Platform::Kcp::Kcp> _kcp;
    std::vector<std::vector<uint8_t>> _waitSendMessages;
    int32_t _maxMessageSize;
    int32_t error_ = 0;
    bool outputFailed_ = false;
    // The update times by which the core last took a packet from the peer and last
    // sent one; the flags mark either since the previous update (no clock per packet).
    uint32_t lastReceive_ = 0;
    uint32_t lastOutput_ = 0;
    bool heard_ = false;
    bool spoke_ = false;
};

}  // namespace Tessel::Transport
