#pragma once
// The demo game server: the game server's side of the link, for the tests, the
// benchmarks and the main job. Over KcpServer, each connection has two mask streams
// from MessageFrame::DefaultMaskSeed that mirror the client's; a request is decoded by
// the server's own opcode table and answered, under its RpcId, by the handler of its
// opcode. Its owner ticks it (every callback runs inside Tick or a script call).
//
// Scripts: hold the answers and release them later (oldest or newest first), push a
// one-way message, send a frame under any opcode, close a connection.

#include <google/protobuf/message.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <unordered_map>
#include <vector>

#include "demo_messages.pb.h"
#include "network/frame/xrandom.h"
#include "network/kcp/kcp_link.h"
#include "network/kcp/kcp_server.h"

namespace Norq::Demo {

// The opcodes of the demo messages (demo_messages.proto).
struct DemoOpcode {
    static constexpr uint16_t C2G_Login = 1001;
    static constexpr uint16_t G2C_Login = 1002;
    static constexpr uint16_t G2C_Notice = 2001;
};

class DemoGameServer {
public:
    // The answer to a request, or null for none. The server sets its RpcId.
    using RequestHandler = std::function<std::unique_ptr<google::protobuf::Message>(
        int connection, const google::protobuf::Message& request)>;

    // A message a client sent, decoded.
    struct Arrival {
        int connection;
        uint16_t opcode;
        std::shared_ptr<google::protobuf::Message> message;
    };

    // The demo messages are registered and C2G_Login is answered: G2C_Login with
    // Error 0 and a UserId of 10000 + n for the n-th account seen.
    explicit DemoGameServer(Network::Kcp::KcpClock clock = {}, Network::Kcp::KcpConfig config = {});
    DemoGameServer(const DemoGameServer&) = delete;
    DemoGameServer& operator=(const DemoGameServer&) = delete;
    ~DemoGameServer();

    // Port 0: any free port (see Port()). Raises System::SocketException.
    void Start(uint16_t port = 0, const std::string& address = "127.0.0.1");
    // Closes the socket and forgets every connection without a word to the clients.
    void Stop();
    uint16_t Port() const { return server_.LocalPort(); }
    void Tick();

    // The opcode table: a message class under its opcode; a response is sent under the
    // opcode of its class. The call id is its int32 field RpcId, if it has one.
    template <class T>
    void Register(uint16_t opcode) {
        ByOpcode byOpcode{+[]() -> std::shared_ptr<google::protobuf::Message> { return std::make_shared<T>(); }};
        ByClass byClass{opcode};
        if constexpr (requires(T& m) {
                          { std::as_const(m).rpcid() } -> std::same_as<int32_t>;
                          m.set_rpcid(int32_t{});
                      }) {
            if (HasRpcIdField(T::default_instance())) {
                byOpcode.rpcId = +[](const google::protobuf::Message& m) { return static_cast<const T&>(m).rpcid(); };
                byClass.setRpcId = +[](google::protobuf::Message& m, int32_t id) { static_cast<T&>(m).set_rpcid(id); };
            }
        }
        prototypes_[opcode] = byOpcode;
        opcodes_[&typeid(T)] = byClass;
    }
    void SetHandler(uint16_t requestOpcode, RequestHandler handler);

    // While held, answers wait; a release sends them all.
    void HoldResponses(bool hold) { hold_ = hold; }
    void ReleaseResponses(bool newestFirst = false);
    size_t HeldCount() const { return held_.size(); }

    // A one-way message under its class's opcode.
    void Push(int connection, const google::protobuf::Message& message);
    // A frame under any opcode (registered or not), masked as every frame is.
    void SendFrame(int connection, uint16_t opcode, const google::protobuf::Message& body);
    // Ends the connection: the disconnect message goes to the client.
    void Close(int connection);

    // Live connections (link up), oldest first.
    const std::vector<int>& Connections() const { return live_; }
    // Connections that ended, in the order they ended.
    const std::vector<int>& Ended() const { return ended_; }
    const std::vector<Arrival>& Arrivals() const { return arrivals_; }
    void ClearArrivals() { arrivals_.clear(); }

private:
    struct Peer {
        XRandom receive;  // unmasks what the client's send stream masked
        XRandom send;     // masks what the client's receive stream unmasks
        Peer();
    };
    struct Held {
        int connection;
        std::unique_ptr<google::protobuf::Message> response;
    };

    void OnConnected(int id);
    void OnData(int id, std::span<const uint8_t> frame);
    void OnDisconnected(int id);
    void Write(int connection, uint16_t opcode, const google::protobuf::Message& message);

    Network::Kcp::KcpConfig config_;
    Network::Kcp::KcpServer server_;
    std::unordered_map<int, Peer> peers_;
    static bool HasRpcIdField(const google::protobuf::Message& prototype);
    // Per class: how to make one or its opcode, and its call id (null when it has none).
    struct ByOpcode {
        std::shared_ptr<google::protobuf::Message> (*create)();
        int32_t (*rpcId)(const google::protobuf::Message&) = nullptr;
    };
    struct ByClass {
        uint16_t opcode;
        void (*setRpcId)(google::protobuf::Message&, int32_t) = nullptr;
    };
    const ByClass& ClassOf(const google::protobuf::Message& message) const;
    std::unordered_map<uint16_t, ByOpcode> prototypes_;
    // By the class's type_info; ClassOf compares the records too, should a type have two.
    std::unordered_map<const std::type_info*, ByClass> opcodes_;
    std::unordered_map<uint16_t, RequestHandler> handlers_;
    std::unordered_map<std::string, int64_t> users_;
    std::vector<int> live_;
    std::vector<int> ended_;
    std::vector<Arrival> arrivals_;
    std::vector<Held> held_;
    std::vector<uint8_t> frame_;
    bool hold_ = false;
};

}  // namespace Norq::Demo
