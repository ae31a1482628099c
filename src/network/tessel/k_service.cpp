/*
 * Carries many KCP channels over one datagram socket, driven by a pass that collects due timers,
 * expires pending accepts, drains the socket and then updates the due channels. Received datagrams
 * go by type byte to a handler that finds the channel by id and checks the sender's endpoint
 * before acting on it. An id leads through handles_ to a slot of _channels, with the last channel
 * found cached in front, and all three must change together. Listeners can re-enter the service,
 * so the code holds references, copies callbacks before calling them and looks at its state again
 * afterwards.
 */
#include "network/tessel/k_service.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "network/stream/data_stream.h"
#include "network/tessel/kcp_protocol.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "toolbox/log/norq_log.h"

namespace Tessel::Transport {

using Norq::Game::NorqLog;
using System::Format;

namespace {

constexpr uint8_t kReplyKind = 1;
// Bounds the draws, so an id source that keeps giving 0 or used ids ends in an exception and not
// in an endless loop.
constexpr int kIdDraws = 64;

// The signed difference keeps this right across the 32-bit wrap, as long as the two times are less
// than 2^31 ms apart: now = 5 and due = 0xFFFFFFFB differ by 10, so the time is reached.
bool Reached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }

void Dropped(const char* reason, const IPEndPoint& from) {
    NorqLog::Warning(Format("kcp丢弃数据报: {0} from={1}", reason, from.ToString()));
}

// An error of a listener called inside the pass: reported, and the pass goes on.
void ListenerFailed(const std::exception& e) { NorqLog::Error("Kcp", e); }

}  // namespace

// A read cut short or interrupted by a signal is tried again. Any other error throws, and
// CreateChannel then gives back the slot it had reserved.
KService::ChannelIdSource KService::OsRandomIds() {
    return [] {
        uint32_t id = 0;
        for (;;) {
            const ssize_t n = ::getrandom(&id, sizeof id, 0);
            if (n == static_cast<ssize_t>(sizeof id)) return id;
            if (n < 0 && errno != EINTR) throw System::Exception("kcp 无法读取系统随机数");
        }
    };
}

KService::KService() : KService(Settings{}) {}

// Members are initialised in the order the header declares them, so clock_ is ready when
// _startTime reads it. An empty function in the settings selects the default.
KService::KService(Settings settings)
    : clock_(settings.Clock ? std::move(settings.Clock) : Norq::Network::Kcp::SteadyClock()),
      socketFactory_(settings.SocketFactory ? std::move(settings.SocketFactory) : UdpSocketFactory()),
      idSource_(settings.IdSource ? std::move(settings.IdSource) : OsRandomIds()),
      maxPendingAccepts_(settings.MaxPendingAccepts),
      maxPendingPerAddress_(settings.MaxPendingAcceptsPerAddress),
      _cache(kMaxDatagramSize),
      sendBuffer_(kMaxDatagramSize),
      _startTime(clock_()),
      _channels(4, MaxChannels) {}

KService::~KService() {
    // No callback may reach a service being destroyed.
    DisconnectedCallback = nullptr;
    // During destruction the weak reference no longer locks, so Stop runs here with an empty
    // KeepAlive.
    Stop();
}

void KService::ConfigureSocket(IDatagramSocket& socket) { socket.SetBufferSizes(SocketBufferSize); }

// One buffer serves all channels and only grows. A larger request may move it, so a span from an
// earlier call must not be kept across the next one.
std::span<uint8_t> KService::MessageBuffer(size_t size) {
    if (messageBuffer_.size() < size) messageBuffer_.resize(size);
    return std::span<uint8_t>(messageBuffer_.data(), size);
}

// The plain pointer is backed by the cache reference that Get leaves behind, which lasts until
// another channel is looked up or this one is removed.
KChannel* KService::Find(uint32_t channelId) const {
    if (lastChannel_ && lastId_ == channelId) return lastChannel_.get();
    return Get(channelId).get();
}

std::shared_ptr<KChannel> KService::Get(uint32_t channelId) const {
    // Datagrams and sends come in runs for one channel.
    if (lastChannel_ && lastId_ == channelId) return lastChannel_;
    auto it = handles_.find(channelId);
    if (it == handles_.end()) return nullptr;
    std::shared_ptr<KChannel> channel;
    // The slot is still null while CreateChannel builds its channel. That counts as not found and
    // is not cached.
    if (_channels.TryGet(it->second, channel) && channel) {
        lastId_ = channelId;
        lastChannel_ = channel;
    }
    return channel;
}

// 0 is refused because CheckAcceptTimeouts reads an id of 0 as a closed channel.
uint32_t KService::NewChannelId() const {
    for (int i = 0; i < kIdDraws; ++i) {
        const uint32_t id = idSource_();
        if (id != 0 && !handles_.contains(id)) return id;
    }
    throw System::InvalidOperationException("kcp 无法生成通道id");
}

// Reserves the slot first, so a full table returns null before an id is drawn. The id and the slot
// are both given back if a later step throws.
std::shared_ptr<KChannel> KService::CreateChannel(const IPEndPoint& remote, bool isAccept) {
    uint32_t handle = 0;
    if (!_channels.TryAdd(nullptr, handle)) return nullptr;
    uint32_t id = 0;
    std::shared_ptr<KChannel> channel;
    try {
        id = NewChannelId();
        handles_.emplace(id, handle);
        channel = std::make_shared<KChannel>(id, _socket, remote, this, isAccept);
    } catch (...) {
        // If NewChannelId threw, id is still 0, which is never a key, so this erases nothing.
        handles_.erase(id);
        _channels.Remove(handle);
        throw;
    }
    // The error and data callbacks are taken as they stand now. A disconnect goes through the
    // service instead, which cleans its tables and reads its own DisconnectedCallback at the time
    // of closing.
    channel->ErrorCallback = ErrorCallback;
    channel->DataCallback = DataCallback;
    channel->DisconnectedCallback = [this](uint32_t closed) { OnChannelClosed(closed); };
    _channels.Set(handle, channel);
    return channel;
}

namespace {

// The channel's entry: under its key, or found by value when its RemoteId was changed
// by hand since.
template <class Map>
typename Map::iterator FindChannel(Map& map, const typename Map::key_type& key, const KChannel& channel) {
    auto found = map.find(key);
    // Taking the address of the dereferenced value works for both maps, one holding shared
    // pointers and the other plain ones. An entry under the right key that belongs to another
    // channel is not accepted.
    if (found != map.end() && &*found->second == &channel) return found;
    return std::find_if(map.begin(), map.end(), [&](const auto& entry) { return &*entry.second == &channel; });
}

}  // namespace

// Goes by the channel's present state, so it must run before a pending channel is marked
// connected. Client channels are in neither map.
void KService::DropPending(const KChannel& channel) {
    if (!channel.IsAccept()) return;
    const PendingKey key{channel.RemoteEndPoint(), channel.RemoteId()};
    // A server channel is pending until it connects.
    if (channel.IsConnected()) {
        if (auto it = FindChannel(acceptedChannels_, key, channel); it != acceptedChannels_.end()) {
            acceptedChannels_.erase(it);
        }
    } else {
        if (auto it = FindChannel(_waitAcceptChannels, key, channel); it != _waitAcceptChannels.end()) {
            ErasePending(it);
        }
    }
}

void KService::ErasePending(PendingMap::iterator entry) {
    // The address is read from the entry's key, so the count has to be lowered before the entry is
    // erased.
    auto count = pendingPerAddress_.find(entry->first.endpoint.Address());
    // A count that reaches 0 is removed, so the map holds only addresses with pending channels:
    // two pending go 2, 1, then no entry.
    if (count != pendingPerAddress_.end() && --count->second == 0) pendingPerAddress_.erase(count);
    _waitAcceptChannels.erase(entry);
}

// The caller needs its own reference if it goes on using the channel, since both the cached one
// and the table's are released here.
void KService::RemoveChannel(uint32_t channelId) {
    // Without this, Get would still return the removed channel from the cache.
    if (lastId_ == channelId) lastChannel_.reset();
    auto it = handles_.find(channelId);
    if (it == handles_.end()) return;
    _channels.Remove(it->second);
    handles_.erase(it);
}

uint32_t KService::Connect(const IPEndPoint& remote) {
    if (!_socket) {
        // Not bound: the first send binds it to an ephemeral port.
        auto socket = socketFactory_();
        ConfigureSocket(*socket);
        // Stored only after it is configured, so an exception above leaves the service without a
        // socket and the next Connect tries again.
        _socket = std::move(socket);
    }
    auto channel = CreateChannel(remote, false);
    if (!channel) throw System::Exception("已达最大连接数量");
    return channel->Id();
}

void KService::StartServer(const IPEndPoint& local) {
    // A second socket would leave the channels of the first one unread.
    if (_socket) throw System::InvalidOperationException("kcp 服务已有Socket, 请先Stop");
    auto socket = socketFactory_();
    socket->Bind(local);
    ConfigureSocket(*socket);
    // A failed Bind throws before this line, so the service keeps no half-made socket and
    // StartServer can be called again.
    _socket = std::move(socket);
    isServer_ = true;
}

// False means the id is unknown. True says that the channel was given the message, not that it
// arrived.
bool KService::Send(uint32_t channelId, std::span<const uint8_t> message, uint16_t) {
    // A channel that fails here keeps itself and the service alive while it reports,
    // so no reference is taken per message.
    KChannel* channel = Find(channelId);
    if (!channel) return false;
    channel->Send(message);
    return true;
}

std::optional<IPEndPoint> KService::GetRemoteAddress(uint32_t channelId) {
    auto channel = Get(channelId);
    if (!channel) return std::nullopt;
    return channel->RemoteEndPoint();
}

void KService::Dispose() { Stop(); }

// The channel leaves the tables before it is closed, so a listener that asks for this id during
// the close finds nothing. The local reference keeps the object alive until the close returns.
void KService::Disconnect(uint32_t channelId, int32_t error) {
    auto keep = KeepAlive();
    auto channel = Get(channelId);
    if (!channel) return;
    DropPending(*channel);
    RemoveChannel(channelId);
    if (error < 1) {
        channel->Close();
    } else {
        channel->OnError(error);
    }
}

void KService::OnChannelClosed(uint32_t channelId) {
    // Finds nothing when Disconnect has already removed the channel; the listener is still told
    // below.
    if (auto channel = Get(channelId)) {
        DropPending(*channel);
        RemoveChannel(channelId);
    }
    // While Stop is closing channels the ids are only collected, and Stop reports them once
    // everything is torn down.
    if (stoppedIds_) {
        stoppedIds_->push_back(channelId);
        return;
    }
    if (DisconnectedCallback) {
        // A copy, because the listener may replace the member or release the service while it
        // runs.
        auto callback = DisconnectedCallback;
        callback(channelId);
    }
}

void KService::Stop() {
    // A close listener that calls Stop or Dispose again lands here and returns, leaving the outer
    // call to finish.
    if (stoppedIds_) return;
    auto keep = KeepAlive();
    std::vector<uint32_t> closed;
    stoppedIds_ = &closed;
    for (const auto& channel : _channels) {
        if (channel) channel->Close();
    }
    // Must be reset before the callbacks below: it points to a local, and a callback may start the
    // service and stop it again.
    stoppedIds_ = nullptr;
    _channels.Clear();
    handles_.clear();
    lastChannel_.reset();
    _waitAcceptChannels.clear();
    pendingPerAddress_.clear();
    acceptedChannels_.clear();
    _timeoutChannels.clear();
    if (_socket) _socket->Close();
    _socket.reset();
    isServer_ = false;
    // The service is stopped before anyone hears of it; it may be gone after a call.
    auto callback = DisconnectedCallback;
    if (!callback) return;
    for (uint32_t id : closed) callback(id);
}

void KService::AddToUpdate(uint32_t time, uint32_t channelId) {
    if (time == 0) {
        // During UpdateChannels this list is no longer the one being walked, so the id waits for
        // the next pass.
        _updateIds.push_back(channelId);
        return;
    }
    const uint64_t now = Elapsed();
    // Widens the 32-bit time around the present one: with now = 4294967290 and time = 4 the signed
    // difference is 10, so due is 4294967300. A time already past gives a smaller key, which the
    // next ProcessTimers takes.
    const int64_t due = static_cast<int64_t>(now) + static_cast<int32_t>(time - static_cast<uint32_t>(now));
    auto it = _timeId.find(due);
    if (it != _timeId.end()) {
        it->second.push_back(channelId);
    } else if (!spareTimerNodes_.empty()) {
        // Reusing an extracted node saves an allocation, and its key may be changed only while it
        // is outside the map.
        auto node = std::move(spareTimerNodes_.back());
        spareTimerNodes_.pop_back();
        node.key() = due;
        // Replaces the ids left over from the node's last use.
        node.mapped().assign(1, channelId);
        _timeId.insert(std::move(node));
    } else {
        _timeId.Add(due, channelId);
    }
}

// Builds the 1 + 4 + 4 bytes in the shared send buffer, overwriting what was there. Copies are
// sent because a datagram may be lost.
void KService::SendDisconnectMsg(uint32_t channelId, const IPEndPoint& endpoint, int32_t error, int times) {
    if (!_socket) return;
    auto datagram = std::span<uint8_t>(sendBuffer_).first(kDisconnectSize);
    DataStream stream(datagram);
    stream.WriteByte(static_cast<uint8_t>(KcpProtocolType::Disconnect));
    stream.WriteUInt(channelId);
    stream.WriteInt(error);
    for (int i = 0; i < times; ++i) {
        try {
            _socket->SendTo(datagram, endpoint);
        } catch (const std::exception& e) {
            // An error ends the repeats and is only logged, so the caller does not learn of it.
            NorqLog::Error(e);
            return;
        }
    }
}

void KService::LateUpdate() {
    if (inPass_) return;
    auto keep = KeepAlive();
    inPass_ = true;
    // Clears the flag on an exception too. It is declared after keep and so destroyed before it,
    // while the service that owns the flag still exists.
    struct PassEnd {
        bool& flag;
        ~PassEnd() { flag = false; }
    } end{inPass_};
    const uint64_t elapsed = Elapsed();
    const uint32_t now = static_cast<uint32_t>(elapsed);
    // The order matters: timers fill _updateIds, and ids added while datagrams are handled join
    // them, so UpdateChannels serves both in this pass.
    ProcessTimers(elapsed);
    CheckAcceptTimeouts(now);
    ReceiveDatagrams();
    UpdateChannels(now);
}

void KService::ProcessTimers(uint64_t now) {
    // Nothing due costs one comparison with the earliest key.
    while (!_timeId.empty()) {
        auto first = _timeId.begin();
        // Keys are sorted, so the first one in the future ends the search: at now = 100, keys 90
        // and 100 are taken and 120 stays.
        if (first->first > static_cast<int64_t>(now)) break;
        _updateIds.insert(_updateIds.end(), first->second.begin(), first->second.end());
        spareTimerNodes_.push_back(_timeId.extract(first));
    }
}

void KService::CheckAcceptTimeouts(uint32_t now) {
    if (_waitAcceptChannels.empty()) return;
    // Collected first and failed afterwards, because closing a channel erases it from the map this
    // loop walks. The local vector also survives a Stop from a listener, which clears
    // _timeoutChannels.
    std::vector<std::shared_ptr<KChannel>> due;
    due.swap(_timeoutChannels);
    due.clear();
    for (const auto& [key, channel] : _waitAcceptChannels) {
        // A channel with CreateTime 1000 is due from 31000 on.
        if (channel->Id() != 0 && !channel->IsConnected() &&
            Reached(now, channel->CreateTime() + ConnectTimeoutTime)) {
            due.push_back(channel);
        }
    }
    for (const auto& channel : due) {
        // An earlier one's listener may have closed it (or stopped the service).
        if (channel->Id() == 0) continue;
        try {
            channel->OnError(SocketError2::AcceptTimeout);
        } catch (const std::exception& e) {
            ListenerFailed(e);
        }
    }
    due.clear();
    // Hands the emptied vector's room back for the next pass.
    if (_timeoutChannels.empty()) due.swap(_timeoutChannels);
}

void KService::ReceiveDatagrams() {
    // The socket read stays valid while its datagram is handled, even if a callback
    // stops; a callback's new socket is taken up by the next read.
    std::shared_ptr<IDatagramSocket> socket;
    IPEndPoint from(IPAddress::Any, 0);
    while (_socket) {
        if (socket != _socket) socket = _socket;
        size_t size = 0;
        try {
            if (!socket->ReceiveFrom(_cache, size, from)) return;
        } catch (const std::exception& e) {
            // Read again in the next pass, not in a loop on an error that stays.
            NorqLog::Error(e);
            return;
        }
        if (size == 0) continue;
        // The reported size can exceed the buffer when a datagram was cut to fit. With 1300 bytes
        // for a 1200-byte buffer the tail is gone, so the whole datagram is dropped.
        if (size > _cache.size()) {
            Dropped("数据报过长", from);
            continue;
        }
        // An exception costs only this datagram; the next one is still read.
        try {
            HandleDatagram(std::span<uint8_t>(_cache.data(), size), from);
        } catch (const std::exception& e) {
            ListenerFailed(e);
        }
    }
}

// The datagram must not be empty, which the caller has checked. Each handler reads on after the
// type byte and checks the length first.
void KService::HandleDatagram(std::span<uint8_t> datagram, const IPEndPoint& from) {
    DataStream stream(datagram);
    // A type of 2 becomes 0 here and is dropped as unknown.
    const auto type = static_cast<KcpProtocolType>(stream.ReadByte() & ~2);
    switch (type) {
        case KcpProtocolType::Handshake: HandleHandshake(stream, datagram.size(), from); return;
        case KcpProtocolType::Data: HandleData(stream, datagram.size(), from); return;
        case KcpProtocolType::Disconnect: HandleDisconnect(stream, datagram.size(), from); return;
        default: Dropped("未知类型", from); return;
    }
}

void KService::HandleHandshake(DataStream& stream, size_t size, const IPEndPoint& from) {
    if (size < kHandshakeRequestSize) {
        Dropped("握手长度不足", from);
        return;
    }
    const uint8_t kind = stream.ReadByte();
    // The sender's own channel id in both kinds: the client's in a request, the server's in a
    // reply.
    const uint32_t a = stream.ReadUInt();
    if (kind == kReplyKind) {
        if (size < kHandshakeReplySize) {
            Dropped("握手回复长度不足", from);
            return;
        }
        const uint32_t b = stream.ReadUInt();
        NorqLog::Debug("Kcp", Format("收到Kcp数据，{0} {1}", ToText(KcpProtocolType::Handshake), b));
        // Only a client channel still handshaking, and only from where its requests went.
        auto channel = Get(b);
        if (!channel || channel->IsAccept() || channel->IsConnected() || channel->RemoteEndPoint() != from) {
            Dropped("握手回复无对应通道", from);
            return;
        }
        // Must come before OnConnected, which sends the queued frames to the server's channel.
        channel->SetRemoteId(a);
        channel->OnConnected();
        // The queued frames went out first; a listener may close the channel or the service.
        OnClientChannelConnected(b);
        return;
    }
    if (!isServer_) {
        Dropped("握手请求: 未启动服务端", from);
        return;
    }
    std::shared_ptr<KChannel> channel;
    if (auto pending = _waitAcceptChannels.find(PendingKey{from, a}); pending != _waitAcceptChannels.end()) {
        // A repeated request gets the same answer again, in case the first reply was lost.
        channel = pending->second;
    } else {
        if (acceptedChannels_.contains(PendingKey{from, a})) {
            // Sent before the reply arrived, delivered after the client's first Data.
            Dropped("握手请求: 通道已连接", from);
            return;
        }
        // Both limits are tested before a channel is made, so a refused request takes no slot and
        // draws no id.
        if (_waitAcceptChannels.size() >= maxPendingAccepts_) {
            Dropped("等待连接数已满", from);
            return;
        }
        auto perAddress = pendingPerAddress_.find(from.Address());
        // With a limit of 8, the ninth pending request from one address is dropped, whatever its
        // port.
        if (perAddress != pendingPerAddress_.end() && perAddress->second >= maxPendingPerAddress_) {
            Dropped("同一地址等待连接数已满", from);
            return;
        }
        channel = CreateChannel(from, true);
        if (!channel) {
            Dropped("已达最大连接数量", from);
            return;
        }
        channel->SetRemoteId(a);
        _waitAcceptChannels.emplace(PendingKey{from, a}, channel);
        // Rises with each new entry of _waitAcceptChannels and falls in ErasePending; the two must
        // stay in step.
        ++pendingPerAddress_[from.Address()];
    }
    auto reply = std::span<uint8_t>(sendBuffer_).first(kHandshakeReplySize);
    DataStream out(reply);
    out.WriteByte(static_cast<uint8_t>(KcpProtocolType::Handshake));
    out.WriteByte(kReplyKind);
    out.WriteUInt(channel->Id());
    out.WriteUInt(a);
    try {
        _socket->SendTo(reply, channel->RemoteEndPoint());
    } catch (const std::exception& e) {
        // The client asks again.
        NorqLog::Error(e);
    }
}

void KService::HandleData(DataStream& stream, size_t size, const IPEndPoint& from) {
    if (size < kDataHeaderSize) {
        Dropped("数据长度不足", from);
        return;
    }
    const uint32_t id = stream.ReadUInt();
    auto channel = Get(id);
    if (!channel) {
        // Tells the peer that its channel no longer exists here, so it need not wait for a
        // time-out.
        SendDisconnectMsg(id, from, SocketError2::KcpNotFoundChannel, 1);
        return;
    }
    if (channel->RemoteEndPoint() != from) {
        Dropped("数据来源不符", from);
        return;
    }
    // The first Data completes the accept: it carries the server's id, which the client learns
    // from the reply.
    if (channel->IsAccept() && !channel->IsConnected()) {
        DropPending(*channel);
        channel->OnConnected();
        // The map holds a plain pointer, so DropPending has to remove the entry before the channel
        // is destroyed.
        acceptedChannels_.insert_or_assign(PendingKey{from, channel->RemoteId()}, channel.get());
        if (AcceptCallback) {
            auto callback = AcceptCallback;
            callback(id);
        }
    }
    channel->Receive(stream.ToArraySegment());
}

void KService::HandleDisconnect(DataStream& stream, size_t size, const IPEndPoint& from) {
    if (size < kDisconnectSize) {
        Dropped("断开长度不足", from);
        return;
    }
    const uint32_t id = stream.ReadUInt();
    stream.ReadUInt();  // the peer's error is not used
    auto channel = Get(id);
    // Unlike Data, a Disconnect for an unknown id gets no answer.
    if (!channel) return;
    if (channel->RemoteEndPoint() != from) {
        Dropped("断开来源不符", from);
        return;
    }
    channel->OnError(SocketError2::RemoteDisconnected);
}

void KService::UpdateChannels(uint32_t now) {
    // updating_ is empty between passes, so the swap leaves a fresh list for ids added while
    // channels update.
    updating_.swap(_updateIds);
    // A set: a channel due twice is updated once.
    std::sort(updating_.begin(), updating_.end());
    // std::unique drops only neighbouring repeats, hence the sort: 7, 3, 7 becomes 3, 7, 7 and
    // then 3, 7.
    updating_.erase(std::unique(updating_.begin(), updating_.end()), updating_.end());
    for (uint32_t id : updating_) {
        auto channel = Get(id);
        // Closing a channel does not take its id out of the timers, so an id may arrive here with
        // no channel left.
        if (!channel) continue;
        try {
            channel->Update(now);
        } catch (const std::exception& e) {
            ListenerFailed(e);
        }
    }
    updating_.clear();
}

}  // namespace Tessel::Transport

NORQ_TYPE(Tessel::Transport::KService) { b.Base<Tessel::Transport::NetTransport>(); }
