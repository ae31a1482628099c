#pragma once
// The KCP-over-UDP transport: one datagram socket, every KChannel by id, the channels'
// timers, the dispatch of every received datagram. A client makes one channel per
// Connect; after StartServer it also makes a channel for each client that sends a
// handshake request. Everything happens inside the caller's call: receiving, timers
// and channel updates inside LateUpdate, which its owner calls once per frame.
//
// Callbacks run inside these calls and may call Disconnect, Stop, Dispose or Connect.
// A service held by a shared_ptr keeps itself alive while it calls out, so a
// callback may also release it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "network/kcp/kcp_link.h"
#include "network/stream/multi_map.h"
#include "network/stream/slot_collection.h"
#include "network/tessel/datagram_socket.h"
#include "network/tessel/k_channel.h"
#include "network/tessel/net_transport.h"

namespace Tessel {
class DataStream;
}

namespace Tessel::Transport {

class KService final : public NetTransport {
    NORQ_OBJECT(KService)
public:
    // ms a server's accepted channel may stay unconnected.
    static constexpr uint32_t ConnectTimeoutTime = 30000;
    static constexpr int SocketBufferSize = 64 * 1024 * 1024;
    static constexpr int32_t MaxChannels = 0xFFFF;

    // A channel id: any 32-bit value; 0 and ids in use are drawn again.
    using ChannelIdSource = std::function<uint32_t()>;
    // Non-zero ids from the operating system's random source.
    static ChannelIdSource OsRandomIds();

    struct Settings {
        DatagramSocketFactory SocketFactory;  // empty: IPv4 UDP
        Norq::Network::Kcp::KcpClock Clock;   // monotonic ms; empty: the steady clock
        ChannelIdSource IdSource;             // empty: OsRandomIds
        // Server channels waiting for their first Data; requests beyond are dropped.
        size_t MaxPendingAccepts = 1024;
        // The same, per source address: a flood from one address (any ports) cannot
        // take the table from the others.
        size_t MaxPendingAcceptsPerAddress = 8;
    };

    KService();
    explicit KService(Settings settings);
    ~KService() override;

    using NetTransport::Disconnect;
    using NetTransport::Send;

    bool Send(uint32_t channelId, std::span<const uint8_t> message, uint16_t tag) override;
    std::optional<IPEndPoint> GetRemoteAddress(uint32_t channelId) override;
    // The update pass: timers, accept time-outs, every waiting datagram, due channels.
    // A callback's nested call does nothing.
    void LateUpdate() override;
    // Binds a new socket and accepts clients from then on. A service that already has
    // a socket (made by Connect or an earlier StartServer) refuses.
    void StartServer(const IPEndPoint& local) override;
    // A new client channel that starts its handshake; returns its id. The first call
    // makes the (unbound) socket.
    uint32_t Connect(const IPEndPoint& remote) override;
    void Dispose() override;
    // Closes one channel: error < 1 a plain close, otherwise the channel fails with it.
    void Disconnect(uint32_t channelId, int32_t error) override;

    // Closes every channel (Disconnect datagrams go out), then the socket; then raises
    // DisconnectedCallback for each, so a callback finds the service stopped and may
    // Connect or StartServer again.
    void Stop();
    std::shared_ptr<KChannel> Get(uint32_t channelId) const;
    bool IsServer() const { return isServer_; }
    // The socket's port; 0 without a socket or before a client's first send.
    uint16_t LocalPort() const { return _socket ? _socket->LocalPort() : 0; }
    size_t PendingAcceptCount() const { return _waitAcceptChannels.size(); }

    // ms since the service was made, wrapping at 2^32.
    uint32_t TimeNow() const { return static_cast<uint32_t>(Elapsed()); }
    // Time 0: the channel is updated in the next pass; otherwise at that time.
    void AddToUpdate(uint32_t time, uint32_t channelId);
    // [8][channel id][error], `times` times; nothing without a socket.
    void SendDisconnectMsg(uint32_t channelId, const IPEndPoint& endpoint, int32_t error, int times);

    // For the channels: the buffer their datagrams are built in, the one received
    // messages are copied into, and a strong reference to the service (empty when it
    // is not held by a shared_ptr).
    std::span<uint8_t> SendBuffer() { return sendBuffer_; }
    std::span<uint8_t> MessageBuffer(size_t size);
    std::shared_ptr<System::Object> KeepAlive() { return weak_from_this().lock(); }

private:
    using TimerMap = MultiMap<int64_t, uint32_t>;

    // Get without a reference: for calls whose channel keeps itself alive.
    KChannel* Find(uint32_t channelId) const;
    uint64_t Elapsed() const { return clock_() - _startTime; }
    void ConfigureSocket(IDatagramSocket& socket);
    void ProcessTimers(uint64_t now);
    void CheckAcceptTimeouts(uint32_t now);
    void ReceiveDatagrams();
    void HandleDatagram(std::span<uint8_t> datagram, const IPEndPoint& from);
    void HandleHandshake(DataStream& stream, size_t size, const IPEndPoint& from);
    void HandleData(DataStream& stream, size_t size, const IPEndPoint& from);
    void HandleDisconnect(DataStream& stream, size_t size, const IPEndPoint& from);
    void UpdateChannels(uint32_t now);
    void OnChannelClosed(uint32_t channelId);

    uint32_t NewChannelId() const;
    std::shared_ptr<KChannel> CreateChannel(const IPEndPoint& remote, bool isAccept);
    // Forgets a server channel's client: its pending entry, or its connected one.
    void DropPending(const KChannel& channel);
    void RemoveChannel(uint32_t channelId);

    Norq::Network::Kcp::KcpClock clock_;
    DatagramSocketFactory socketFactory_;
    ChannelIdSource idSource_;
    size_t maxPendingAccepts_;
    size_t maxPendingPerAddress_;

    std::shared_ptr<IDatagramSocket> _socket;
    bool isServer_ = false;
    std::vector<uint8_t> _cache;
    // Apart from _cache: a callback may send while the datagram in _cache is handled.
    std::vector<uint8_t> sendBuffer_;
    std::vector<uint8_t> messageBuffer_;
    uint64_t _startTime;

    std::vector<uint32_t> _updateIds;
    std::vector<uint32_t> updating_;
    // Keyed by the 64-bit elapsed time, so the order survives the 32-bit wrap; nodes
    // of due keys are kept for reuse.
    TimerMap _timeId;
    std::vector<TimerMap::node_type> spareTimerNodes_;
    // A pending server channel by the client's endpoint and channel id: a repeated
    // request finds its channel, another channel of the same client socket does not.
    struct PendingKey {
        IPEndPoint endpoint;
        uint32_t clientId;
        bool operator==(const PendingKey&) const = default;
    };
    struct PendingKeyHash {
        size_t operator()(const PendingKey& k) const noexcept {
            return std::hash<IPEndPoint>()(k.endpoint) * 31 + std::hash<uint32_t>()(k.clientId);
        }
    };
    using PendingMap = std::unordered_map<PendingKey, std::shared_ptr<KChannel>, PendingKeyHash>;
    void ErasePending(PendingMap::iterator entry);
    PendingMap _waitAcceptChannels;
    std::unordered_map<IPAddress, size_t> pendingPerAddress_;  // entries of _waitAcceptChannels
    // Connected server channels by the same key: a late copy of a request must not open
    // a second channel, whose accept time-out would close the client's live one.
    std::unordered_map<PendingKey, const KChannel*, PendingKeyHash> acceptedChannels_;
    std::vector<std::shared_ptr<KChannel>> _timeoutChannels;
    SlotCollection<std::shared_ptr<KChannel>> _channels;
    std::unordered_map<uint32_t, uint32_t> handles_;  // channel id -> its slot handle
    mutable uint32_t lastId_ = 0;
    mutable std::shared_ptr<KChannel> lastChannel_;  // the last channel found, while it is in the table

    bool inPass_ = false;
    std::vector<uint32_t>* stoppedIds_ = nullptr;  // set while Stop closes the channels
};

}  // namespace Tessel::Transport
