#include "network/net_session.h"

#include "network/base/message.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "toolbox/log/norq_log.h"

namespace Main::Network {

using google::protobuf::Message;
using Norq::Game::NorqLog;

namespace {

ResponseTask Failed(int32_t socketError) {
    auto promise = std::make_shared<ResponsePromise>();
    promise->SetException(System::SocketException(socketError));
    return promise->Task();
}

}  // namespace

NetSession::NetSession(std::shared_ptr<Base::INetworkProtocol> protocol) : SessionBase(std::move(protocol)) {}

NetSession::~NetSession() = default;

uint16_t NetSession::OpcodeOf(const System::Type* type) const {
    uint16_t opcode = 0;
    if (!tables_.TryGetOpcode(type, opcode)) {
        throw System::Exception(System::Format("没有找到对应的Opcode , type : {0} , opcode : {1}",
                                               type ? type->FullName() : std::string(), opcode));
    }
    return opcode;
}

ResponseTask NetSession::Call(std::shared_ptr<Message> request) {
    if (!request) throw System::ArgumentNullException("request");
    const System::Type* type = Base::MessageTypeOf(*request);
    return Call(std::move(request), type);
}

ResponseTask NetSession::Call(std::shared_ptr<Message> message, const System::Type* type) {
    if (!message) throw System::ArgumentNullException("message");
    const uint16_t opcode = OpcodeOf(type);
    const int32_t rpcId = ++rpcCounter_;
    // Invalid-cast for a message that is not a request (the id is used up).
    Base::IRequest::SetRpcId(*message, rpcId);
    if (pendingRpcs_.Contains(rpcId)) {
        throw System::ArgumentException(
            System::Format("An item with the same key has already been added. Key: {0}", rpcId));
    }
    // Idle: no notice would ever fail the call.
    if (!IsConnect()) return Failed(CallCutOff);
    auto keep = weak_from_this().lock();
    auto promise = promises_.Take();
    pendingRpcs_.TryAdd(rpcId, PendingRpc{message, promise});
    try {
        SendFrame(opcode, *message);
    } catch (...) {
        // A refused frame leaves no call waiting for an answer that cannot come.
        PendingRpc taken;
        if (pendingRpcs_.TryTake(rpcId, taken) && taken.rpcTask != promise) pendingRpcs_.TryAdd(rpcId, std::move(taken));
        throw;
    }
    return promise->Task();
}

void NetSession::Send(const std::shared_ptr<Message>& message) {
    if (!message) throw System::ArgumentNullException("message");
    Send(*message, Base::MessageTypeOf(*message));
}

void NetSession::Send(const Message& message, const System::Type* type) { SendFrame(OpcodeOf(type), message); }

void NetSession::OnRpcResponse(const std::shared_ptr<Message>& message, const MessageInfo&) {
    const int32_t rpcId = Base::IResponse::RpcId(*message);
    PendingRpc rpc;
    if (!pendingRpcs_.TryTake(rpcId, rpc)) return;  // no call waits: dropped
    rpc.request.reset();
    // The promise goes back first: a continuation may call again, or end the session.
    std::shared_ptr<ResponsePromise> promise = rpc.rpcTask;
    promises_.Give(std::move(rpc.rpcTask));
    promise->TrySetResult(message);
}

void NetSession::DispatchMessage(const std::shared_ptr<Message>& message, const MessageInfo& info) {
    std::shared_ptr<ANetMessageHandle> handle = tables_.GetHandle(info.Opcode());
    if (!handle) {
        NorqLog::Warning("主工程_Network",
                         System::Format("没有找到消息对应的Handle , Opcode : {0} , MessageType : {1}", info.Opcode(),
                                        info.MessageType() ? info.MessageType()->FullName() : message->GetTypeName()));
        return;
    }
    handle->InitMessage(message);
}

void NetSession::FailCalls(std::vector<PendingRpc> calls) {
    if (calls.empty()) return;
    const auto error = std::make_exception_ptr(System::SocketException(CallCutOff));
    for (PendingRpc& rpc : calls) Guarded([&] { rpc.rpcTask->TrySetException(error); });
}

void NetSession::Raise(const System::Action<>& event) {
    if (System::Action<> handler = event) Guarded([&] { handler(); });
}

// Every notice takes the waiting calls and the connect out before the first
// continuation runs: a continuation's new calls belong to what comes next.
void NetSession::HandleDisconnected() {
    auto keep = weak_from_this().lock();
    std::vector<PendingRpc> calls = pendingRpcs_.TakeAll(rpcCounter_);
    PendingConnect connect = TakePendingConnect();
    FailCalls(std::move(calls));
    FailConnect(std::move(connect));
    Raise(onDisconnectEvent_);
}

void NetSession::HandleConnected() { Raise(onConnectEvent_); }

void NetSession::HandleNetworkError(int32_t code, const std::string& message) {
    auto keep = weak_from_this().lock();
    EnterErrorState(code, message);
    std::vector<PendingRpc> calls = pendingRpcs_.TakeAll(rpcCounter_);
    PendingConnect connect = TakePendingConnect();
    FailCalls(std::move(calls));
    FailConnect(std::move(connect));
    Raise(onConnectErrorEvent_);
}

void NetSession::Tick() {
    // Before the transport's Tick: a handler inside it may release the session.
    promises_.Collect();
    SessionBase::Tick();
}

void NetSession::Dispose() {
    auto keep = weak_from_this().lock();
    SessionBase::Dispose();
    // The end notice failed the calls; none may stay waiting once the tables go.
    FailCalls(pendingRpcs_.TakeAll(rpcCounter_));
    tables_.Clear();
    pendingRpcs_.Clear();
    promises_.Clear();
}

}  // namespace Main::Network

NORQ_TYPE(Main::Network::NetSession) { b.Base<Main::Network::SessionBase>(); }
