#include "network/base/opcode_type_map.h"

#include <unordered_map>

#include "network/base/message.h"
#include "platform/core/type_builder.h"

namespace Main::Network {

namespace {

std::unordered_map<uint16_t, std::shared_ptr<MessageInfo>>& Map() {
    static std::unordered_map<uint16_t, std::shared_ptr<MessageInfo>> map;
    return map;
}

}  // namespace

MessageInfo::MessageInfo(uint16_t opcode, const System::Type* messageType)
    : opcode_(opcode),
      messageType_(messageType),
      protocolType_(Classify(messageType)),
      prototype_(Base::PrototypeOf(messageType)) {}

::Main::Network::ProtocolType MessageInfo::Classify(const System::Type* type) {
    using namespace Base;
    // Actor requests and responses extend IRequest/IResponse, so tests 3 and 4 never
    // decide; the order is kept as the server's dispatch expects it.
    if (!type) return ProtocolType::Message;
    if (IRequest::StaticType()->IsAssignableFrom(type)) return ProtocolType::Request;
    if (IResponse::StaticType()->IsAssignableFrom(type)) return ProtocolType::Response;
    if (IActorRequest::StaticType()->IsAssignableFrom(type)) return ProtocolType::ActorRequest;
    if (IActorResponse::StaticType()->IsAssignableFrom(type)) return ProtocolType::ActorResponse;
    if (IActorMessage::StaticType()->IsAssignableFrom(type)) return ProtocolType::ActorMessage;
    return ProtocolType::Message;
}

std::shared_ptr<MessageInfo> OpcodeTypeMap::Get(uint16_t opcode) {
    const auto& map = Map();
    auto it = map.find(opcode);
    return it == map.end() ? nullptr : it->second;
}

bool OpcodeTypeMap::Contains(uint16_t opcode) { return Map().contains(opcode); }

bool OpcodeTypeMap::TryAdd(uint16_t opcode, std::shared_ptr<MessageInfo> info) {
    return Map().emplace(opcode, std::move(info)).second;
}

void OpcodeTypeMap::ResetForTests() { Map().clear(); }

}  // namespace Main::Network

NORQ_TYPE(Main::Network::MessageInfo) {}
