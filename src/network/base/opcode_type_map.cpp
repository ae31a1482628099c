#include "network/base/opcode_type_map.h"

#include <vector>

#include "network/base/message.h"
#include "network/base/network_events.h"
#include "platform/core/type_builder.h"

namespace Main::Network {

namespace {

// Indexed by opcode; zero-initialised, so only the pages of used opcodes are touched.
const MessageInfo* table[65536];
// Owns every entry ever added, also those a test reset forgot.
std::vector<std::unique_ptr<const MessageInfo>>& Entries() {
    static auto* entries = new std::vector<std::unique_ptr<const MessageInfo>>();
    return *entries;
}

}  // namespace

MessageInfo::MessageInfo(uint16_t opcode, const System::Type* messageType)
    : opcode_(opcode),
      messageType_(messageType),
      protocolType_(Classify(messageType)),
      proto_(Base::ProtoMessageOf(messageType)) {}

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

const MessageInfo* OpcodeTypeMap::Get(uint16_t opcode) { return table[opcode]; }

bool OpcodeTypeMap::TryAdd(std::unique_ptr<const MessageInfo> info) {
    if (!info || table[info->Opcode()]) return false;
    table[info->Opcode()] = info.get();
    Entries().push_back(std::move(info));
    return true;
}

void OpcodeTypeMap::ResetForTests() {
    for (auto& slot : table) slot = nullptr;
}

}  // namespace Main::Network

NORQ_TYPE(Main::Network::MessageInfo) {}
NORQ_TYPE(Main::Network::NetworkRequestLongTimeEvent) { b.Interfaces<Norq::Game::IEvent>().Ctor<>(); }
