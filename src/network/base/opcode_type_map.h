#pragma once
// The opcode registry: every transport turns a received opcode back into its message
// class here. Filled by SetHandle while the hot-update module registers, read
// afterwards (also from the threaded transport's worker, without a lock).

#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>

#include "network/base/message.h"
#include "platform/core/object.h"
#include "platform/core/type.h"

namespace Main::Network {

// The dispatch kind of a message class.
enum class ProtocolType : int32_t {
    Message = 0,
    Request = 1,
    Response = 2,
    ActorMessage = 3,
    ActorRequest = 4,
    ActorResponse = 5,
};

// Channel numbers of the KCP link; the KCP transports send every frame on Reliable.
struct Channels {
    static constexpr uint16_t Reliable = 1;
    static constexpr uint16_t Unreliable = 2;
};

// One registered message class.
class MessageInfo final : public virtual System::Object {
    NORQ_OBJECT(MessageInfo)
public:
    MessageInfo(uint16_t opcode, const System::Type* messageType);
    MessageInfo(const MessageInfo&) = delete;
    MessageInfo& operator=(const MessageInfo&) = delete;

    uint16_t Opcode() const { return opcode_; }
    const System::Type* MessageType() const { return messageType_; }
    ::Main::Network::ProtocolType ProtocolType() const { return protocolType_; }
    // The generated class's prototype a body is decoded with; nullptr when the class is
    // not a protobuf message type.
    const google::protobuf::Message* Prototype() const { return proto_ ? proto_->Prototype() : nullptr; }
    // A new, empty object of the class; nullptr when it is not a protobuf message class.
    std::shared_ptr<google::protobuf::Message> NewMessage() const { return proto_ ? proto_->New() : nullptr; }

    // The kind of a message class (the first interface test that holds wins).
    static ::Main::Network::ProtocolType Classify(const System::Type* messageType);

private:
    uint16_t opcode_;
    const System::Type* messageType_;
    ::Main::Network::ProtocolType protocolType_;
    std::shared_ptr<const Base::ProtoMessageAttribute> proto_;
};

// Process-wide map from opcode to MessageInfo; an opcode once registered stays. Entries
// are never freed (like type records), so a MessageInfo pointer stays valid for the
// whole process; lookup is one load.
class OpcodeTypeMap {
public:
    // nullptr when the opcode has no class; never raises.
    static const MessageInfo* Get(uint16_t opcode);
    static bool Contains(uint16_t opcode) { return Get(opcode) != nullptr; }
    // Adds the entry unless the opcode is taken (then false and nothing changes).
    static bool TryAdd(std::unique_ptr<const MessageInfo> info);
    // Tests only: forgets every opcode (the entries themselves stay allocated).
    static void ResetForTests();
};

}  // namespace Main::Network
