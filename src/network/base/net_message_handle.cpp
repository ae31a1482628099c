/*
 * Fills and queries a session's send and handler tables. SetHandle sorts each class it is given: a
 * concrete handler is instantiated and stored under its message class's opcode, while another type
 * is entered as a message class here and in the process-wide OpcodeTypeMap. Sending then looks up
 * opcodes by type, and receiving looks up handlers by opcode.
 */
#include "network/base/net_message_handle.h"

#include "network/base/message.h"
#include "network/base/opcode_type_map.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "toolbox/log/norq_log.h"

namespace Main::Network {

namespace {

// Abstract types and interfaces are excluded because SetHandle creates an instance of what passes.
bool IsHandlerClass(const System::Type* type) {
    return ANetMessageHandle::StaticType()->IsAssignableFrom(type) && !type->IsInterface() && !type->IsAbstract();
}

}  // namespace

ANetMessageHandle::~ANetMessageHandle() = default;

void MessageHandleTables::SetHandle(const System::Type* type, uint16_t opcode) {
    if (!type) throw System::ArgumentNullException("type");
    if (!IsHandlerClass(type)) {
        if (typeOpcodes_.contains(type)) throw System::Exception("重复的消息类型 " + type->FullName());
        // The send entry stays even when the registry refuses the opcode below.
        typeOpcodes_.emplace(type, opcode);
        if (OpcodeTypeMap::Contains(opcode)) {
            throw System::Exception(System::Format("重复的OpCode {0} ,type = {1}", opcode, type->FullName()));
        }
        OpcodeTypeMap::TryAdd(std::make_unique<MessageInfo>(opcode, type));
        return;
    }

    auto handle = std::dynamic_pointer_cast<ANetMessageHandle>(type->CreateInstance());
    if (!handle) {
        throw System::InvalidOperationException("No parameterless constructor defined for type '" + type->FullName() +
                                                "'.");
    }
    // Only the direct base is examined, so a handler that reaches the generic base through a
    // further class is refused below.
    const System::Type* base = type->BaseType();
    const System::Type* messageType =
        base && base->IsConstructedGenericType() ? base->GetGenericArguments().front() : nullptr;
    auto mark = messageType ? messageType->GetCustomAttribute<Base::MessageAttribute>() : nullptr;
    if (!mark) {
        throw System::ArgumentException(
            "Handler " + type->FullName() + " has no message class with a MessageAttribute as its base's type argument",
            "type");
    }
    const uint16_t handled = mark->Opcode();
    // emplace leaves an existing entry alone, so the first handler registered keeps the opcode and
    // the new instance is released.
    if (!messageHandles_.emplace(handled, std::move(handle)).second) {
        Norq::Game::NorqLog::Error("主工程_Network", System::Format("重复的MessageHandle , OpCode {0} ", handled));
    }
}

// On false, `opcode` keeps the caller's value.
bool MessageHandleTables::TryGetOpcode(const System::Type* messageType, uint16_t& opcode) const {
    auto it = typeOpcodes_.find(messageType);
    if (it == typeOpcodes_.end()) return false;
    opcode = it->second;
    return true;
}

// The returned pointer shares ownership, so a handler in use outlives a Clear().
std::shared_ptr<ANetMessageHandle> MessageHandleTables::GetHandle(uint16_t opcode) const {
    auto it = messageHandles_.find(opcode);
    return it == messageHandles_.end() ? nullptr : it->second;
}

// Registering a message class again afterwards still raises while OpcodeTypeMap holds its opcode.
void MessageHandleTables::Clear() {
    typeOpcodes_.clear();
    messageHandles_.clear();
}

}  // namespace Main::Network

NORQ_TYPE(Main::Network::ANetMessageHandle) {}
