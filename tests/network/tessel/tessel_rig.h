#pragma once
// A KService under test on the in-memory wire, a raw socket that speaks the datagrams
// by hand as its peer, scripted channel ids and the service's callbacks recorded.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "network/tessel/k_service.h"
#include "network/tessel/memory_wire.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"

namespace Tessel::Transport::Testing {

using Bytes = std::vector<uint8_t>;

constexpr IPAddress kServerHost(10, 0, 0, 1);
constexpr IPAddress kClientHost(10, 0, 0, 2);
constexpr IPAddress kStrangerHost(10, 0, 0, 9);
inline const IPEndPoint kServerAt(kServerHost, 7000);
inline const IPEndPoint kPeerAt(kClientHost, 9000);

// Ids 1, 2, 3, ... unless a list is given.
inline KService::ChannelIdSource CountingIds(uint32_t first = 1) {
    return [next = first]() mutable { return next++; };
}

// Lines of the transport's log (the empty tag and "Kcp"), kept quiet.
class TransportLog {
public:
    TransportLog() {
        for (const char* tag : {"", "Kcp"}) {
            Norq::Game::NorqLog::GetOrCreateLogConfig(tag)->SetOnLogHandle(
                [this](std::string line) { lines_.push_back(std::move(line)); });
        }
    }
    ~TransportLog() { Norq::Game::NorqLog::Reset(); }
    bool Contains(std::string_view part) const {
        for (const auto& line : lines_) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
    size_t Count(std::string_view part) const {
        size_t n = 0;
        for (const auto& line : lines_) n += line.find(part) != std::string::npos;
        return n;
    }
    void Clear() { lines_.clear(); }

private:
    Norq::Platform::ScopedLogCapture engine_;
    std::vector<std::string> lines_;
};

// What a service's callbacks reported, as text: "accept 1", "data 1 3", "error 1 20003",
// "closed 1".
struct Events {
    std::vector<std::string> seen;
    std::vector<Bytes> messages;

    void Attach(KService& service) {
        service.AcceptCallback = [this](uint32_t id) { seen.push_back("accept " + std::to_string(id)); };
        service.DataCallback = [this](uint32_t id, std::span<const uint8_t> bytes) {
            seen.push_back("data " + std::to_string(id) + " " + std::to_string(bytes.size()));
            messages.emplace_back(bytes.begin(), bytes.end());
        };
        service.ErrorCallback = [this](uint32_t id, int32_t code) {
            seen.push_back("error " + std::to_string(id) + " " + std::to_string(code));
        };
        service.DisconnectedCallback = [this](uint32_t id) { seen.push_back("closed " + std::to_string(id)); };
    }
};

// A socket on the wire that the test drives by hand.
class RawPeer {
public:
    RawPeer(MemoryWire& wire, const IPEndPoint& at) : at_(at), socket_(wire.Host(at.Address())()) { socket_->Bind(at); }
    const IPEndPoint& At() const { return at_; }
    void SendTo(const IPEndPoint& to, const Bytes& datagram) { socket_->SendTo(datagram, to); }
    // Every datagram waiting now.
    std::vector<Bytes> Take() {
        std::vector<Bytes> got;
        Bytes buffer(2048);
        size_t size = 0;
        IPEndPoint from(IPAddress::Any, 0);
        while (socket_->ReceiveFrom(buffer, size, from)) got.emplace_back(buffer.begin(), buffer.begin() + size);
        return got;
    }

private:
    IPEndPoint at_;
    std::shared_ptr<IDatagramSocket> socket_;
};

// A service at kServerAt (started as a server unless told otherwise) and a raw peer at
// kPeerAt.
struct Rig {
    MemoryWire wire{7};
    TransportLog log;
    std::shared_ptr<KService> service;
    Events events;
    RawPeer peer{wire, kPeerAt};

    explicit Rig(bool server = true, size_t maxPending = 1024) {
        KService::Settings settings;
        settings.SocketFactory = wire.Host(kServerHost);
        settings.Clock = wire.Clock();
        settings.IdSource = CountingIds();
        settings.MaxPendingAccepts = maxPending;
        service = std::make_shared<KService>(std::move(settings));
        events.Attach(*service);
        if (server) service->StartServer(kServerAt);
    }

    // Advances the clock and runs one update pass.
    void Pass(uint64_t ms = 0) {
        wire.Advance(ms);
        service->LateUpdate();
    }
    void FromPeer(const Bytes& datagram) { peer.SendTo(kServerAt, datagram); }
    // A client channel of the service to the raw peer, connected with the given server id.
    uint32_t ConnectToPeer(uint32_t serverId) {
        const uint32_t id = service->Connect(kPeerAt);
        peer.Take();  // the request
        FromPeer({1, 1, static_cast<uint8_t>(serverId), static_cast<uint8_t>(serverId >> 8),
                  static_cast<uint8_t>(serverId >> 16), static_cast<uint8_t>(serverId >> 24),
                  static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
                  static_cast<uint8_t>(id >> 24)});
        Pass();
        return id;
    }
};

// Forwards to a real socket and keeps a copy of every datagram it receives.
class RecordingSocket final : public IDatagramSocket {
public:
    RecordingSocket(std::shared_ptr<IDatagramSocket> inner, std::vector<Bytes>& received)
        : inner_(std::move(inner)), received_(received) {}
    void Bind(const IPEndPoint& local) override { inner_->Bind(local); }
    void SetBufferSizes(int bytes) override { inner_->SetBufferSizes(bytes); }
    void SendTo(std::span<const uint8_t> head, std::span<const uint8_t> body, const IPEndPoint& to) override {
        inner_->SendTo(head, body, to);
    }
    bool ReceiveFrom(std::span<uint8_t> buffer, size_t& size, IPEndPoint& from) override {
        if (!inner_->ReceiveFrom(buffer, size, from)) return false;
        received_.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(size, buffer.size())));
        return true;
    }
    void Close() override { inner_->Close(); }
    uint16_t LocalPort() const override { return inner_->LocalPort(); }

private:
    std::shared_ptr<IDatagramSocket> inner_;
    std::vector<Bytes>& received_;
};

// Services over real UDP on 127.0.0.1 on one test clock (ms, stepped by RunUntil).
struct LoopbackClock {
    uint64_t now = 0;

    KService::Settings Settings() {
        KService::Settings settings;
        settings.Clock = [this] { return now; };
        return settings;
    }
    // A server on 127.0.0.1, port 0, its ids counting from 100; its socket keeps a copy
    // of every datagram it receives in `received`.
    std::shared_ptr<KService> RecordingServer(std::vector<Bytes>& received) {
        auto settings = Settings();
        settings.IdSource = CountingIds(100);
        settings.SocketFactory = [&received] { return std::make_shared<RecordingSocket>(UdpSocketFactory()(), received); };
        auto server = std::make_shared<KService>(std::move(settings));
        server->StartServer(IPEndPoint(IPAddress::Loopback, 0));
        return server;
    }
    // Steps the clock by 1 ms and runs `step` until `done` holds, at most 20,000 times
    // (the datagrams cross real sockets, so each step lets other threads run).
    template <class Step, class Done>
    bool RunUntil(Step&& step, Done&& done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            now += 1;
            step();
            std::this_thread::yield();
        }
        return done();
    }
};

inline Bytes Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes Disconnect(uint32_t id, int32_t error) { return Cat({{8}, Le32(id), Le32(static_cast<uint32_t>(error))}); }

// Two services on the wire: a server at kServerAt and a client on kClientHost.
struct Pair {
    TransportLog log;
    MemoryWire wire;
    std::shared_ptr<KService> server;
    std::shared_ptr<KService> client;
    Events serverEvents;
    Events clientEvents;

    explicit Pair(uint64_t seed = 3, MemoryWire::Faults faults = {}) : wire(seed, faults) {
        server = Make(kServerHost, 100);
        client = Make(kClientHost, 1);
        serverEvents.Attach(*server);
        clientEvents.Attach(*client);
        server->StartServer(kServerAt);
    }
    std::shared_ptr<KService> Make(const IPAddress& host, uint32_t firstId) {
        KService::Settings settings;
        settings.SocketFactory = wire.Host(host);
        settings.Clock = wire.Clock();
        settings.IdSource = CountingIds(firstId);
        return std::make_shared<KService>(std::move(settings));
    }
    void Pass(uint64_t ms = 10) {
        wire.Advance(ms);
        client->LateUpdate();
        server->LateUpdate();
    }
    // Runs passes until the condition holds (false after `limit` passes).
    template <class F>
    bool RunUntil(F&& done, int limit = 10000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Pass();
        }
        return done();
    }
};

}  // namespace Tessel::Transport::Testing
