#include "demo/server/demo_game_server.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <stdexcept>

#include "network/frame/message_frame.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/log/engine_log.h"

namespace Norq::Demo {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using Main::Network::MessageFrame;
using Network::Kcp::KcpChannel;
using Network::Kcp::KcpServer;

namespace {

void Warn(const std::string& line) { Platform::EngineLog::LogWarning("DemoGameServer: " + line); }

}  // namespace

DemoGameServer::Peer::Peer()
    : receive(static_cast<uint64_t>(static_cast<int64_t>(MessageFrame::DefaultMaskSeed))),
      send(static_cast<uint64_t>(static_cast<int64_t>(MessageFrame::DefaultMaskSeed))) {}

DemoGameServer::DemoGameServer(Network::Kcp::KcpClock clock, Network::Kcp::KcpConfig config)
    : config_(config),
      server_(KcpServer::Events{[this](int id) { OnConnected(id); },
                                [this](int id, std::span<const uint8_t> d, KcpChannel) { OnData(id, d); },
                                [this](int id) { OnDisconnected(id); }, nullptr},
              config, std::move(clock)) {
    Register<C2G_Login>(DemoOpcode::C2G_Login);
    Register<G2C_Login>(DemoOpcode::G2C_Login);
    Register<G2C_Notice>(DemoOpcode::G2C_Notice);
    SetHandler(DemoOpcode::C2G_Login, [this](int, const Message& request) -> std::unique_ptr<Message> {
        const auto& login = static_cast<const C2G_Login&>(request);
        auto [it, added] = users_.try_emplace(login.account(), 10000 + static_cast<int64_t>(users_.size()) + 1);
        auto answer = std::make_unique<G2C_Login>();
        answer->set_userid(it->second);
        return answer;
    });
}

DemoGameServer::~DemoGameServer() = default;

void DemoGameServer::Start(uint16_t port, const std::string& address) { server_.Start(port, address); }

void DemoGameServer::Stop() {
    server_.Stop();
    peers_.clear();
    live_.clear();
    held_.clear();
}

void DemoGameServer::Tick() { server_.Tick(); }

bool DemoGameServer::HasRpcIdField(const Message& prototype) {
    const FieldDescriptor* f = prototype.GetDescriptor()->FindFieldByName("RpcId");
    return f && !f->is_repeated() && f->cpp_type() == FieldDescriptor::CPPTYPE_INT32;
}

void DemoGameServer::SetHandler(uint16_t requestOpcode, RequestHandler handler) {
    handlers_[requestOpcode] = std::move(handler);
}

void DemoGameServer::OnConnected(int id) {
    peers_.try_emplace(id);
    live_.push_back(id);
}

void DemoGameServer::OnDisconnected(int id) {
    peers_.erase(id);
    std::erase(live_, id);
    std::erase_if(held_, [id](const Held& h) { return h.connection == id; });
    ended_.push_back(id);
}

void DemoGameServer::OnData(int id, std::span<const uint8_t> frame) {
    auto peer = peers_.find(id);
    if (peer == peers_.end()) return;
    if (frame.size() < MessageFrame::HeaderSize) {
        Warn(System::Format("connection {0} sent a frame of {1} bytes; closing", id, frame.size()));
        Close(id);
        return;
    }
    const uint16_t opcode = MessageFrame::Unmask(peer->second.receive, MessageFrame::MaskedOpcode(frame));
    auto prototype = prototypes_.find(opcode);
    // The client's streams no longer match ours, or it speaks another table: as the
    // client does with an unknown opcode, end the link.
    if (prototype == prototypes_.end()) {
        Warn(System::Format("connection {0} sent unregistered opcode {1}; closing", id, opcode));
        Close(id);
        return;
    }
    std::shared_ptr<Message> message = prototype->second.create();
    const auto body = frame.subspan(MessageFrame::HeaderSize);
    if (!message->ParseFromArray(body.data(), static_cast<int>(body.size()))) {
        Warn(System::Format("connection {0} sent an undecodable {1}; closing", id, message->GetTypeName()));
        Close(id);
        return;
    }
    arrivals_.push_back(Arrival{id, opcode, message});
    auto handler = handlers_.find(opcode);
    if (handler == handlers_.end()) return;
    std::unique_ptr<Message> response = handler->second(id, *message);
    if (!response) return;
    const ByClass& answer = ClassOf(*response);
    if (prototype->second.rpcId && answer.setRpcId) answer.setRpcId(*response, prototype->second.rpcId(*message));
    if (hold_) {
        held_.push_back(Held{id, std::move(response)});
        return;
    }
    Write(id, answer.opcode, *response);
}

void DemoGameServer::ReleaseResponses(bool newestFirst) {
    std::vector<Held> held = std::move(held_);
    held_.clear();
    if (newestFirst) std::reverse(held.begin(), held.end());
    for (Held& h : held) Write(h.connection, ClassOf(*h.response).opcode, *h.response);
}

const DemoGameServer::ByClass& DemoGameServer::ClassOf(const Message& message) const {
    const std::type_info& cls = typeid(message);
    if (auto it = opcodes_.find(&cls); it != opcodes_.end()) return it->second;
    for (const auto& [type, byClass] : opcodes_) {
        if (*type == cls) return byClass;
    }
    throw std::logic_error("DemoGameServer: no opcode for " + message.GetTypeName());
}

void DemoGameServer::Push(int connection, const Message& message) {
    Write(connection, ClassOf(message).opcode, message);
}

void DemoGameServer::SendFrame(int connection, uint16_t opcode, const Message& body) {
    Write(connection, opcode, body);
}

void DemoGameServer::Write(int connection, uint16_t opcode, const Message& message) {
    auto peer = peers_.find(connection);
    if (peer == peers_.end()) return;
    MessageFrame::Write(peer->second.send, opcode, message, frame_,
                        Network::Kcp::ReliableMaxMessageSize(config_.ReceiveWindowSize));
    server_.Send(connection, frame_);
}

void DemoGameServer::Close(int connection) { server_.Disconnect(connection); }

}  // namespace Norq::Demo
