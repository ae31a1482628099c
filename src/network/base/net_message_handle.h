#pragma once
// Handlers of server-initiated messages, and the two tables a session keeps of its
// own: the send table (message class to opcode) and the handler table (opcode to
// handler). SetHandle fills them, and the process-wide OpcodeTypeMap, from the classes
// the attribute scan finds in the hot-update module.

#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/core/object.h"
#include "platform/core/type.h"

namespace Main::Network {

// Base of every handler. Module handlers derive from it through a generic base whose
// first type argument is the message class they handle; that class's opcode is the
// handler's.
class ANetMessageHandle : public virtual System::Object {
    NORQ_OBJECT(ANetMessageHandle)
public:
    ~ANetMessageHandle() override;
    // Reads 0 on every handler: the served opcode comes from the message class.
    uint16_t OpCode() const { return 0; }
    // One received message, decoded.
    virtual void InitMessage(const std::shared_ptr<google::protobuf::Message>& message) = 0;
};

class MessageHandleTables {
public:
    using TypeOpcodeTable = std::unordered_map<const System::Type*, uint16_t>;
    using HandleTable = std::unordered_map<uint16_t, std::shared_ptr<ANetMessageHandle>>;

    // Registers a message class under `opcode`, or a concrete handler class under its
    // message class's opcode (`opcode` is then ignored). A message class registered
    // twice, or an opcode already in OpcodeTypeMap, raises a general error; a second
    // handler for one opcode is logged and dropped.
    void SetHandle(const System::Type* type, uint16_t opcode);

    // The send table's opcode of a message class.
    bool TryGetOpcode(const System::Type* messageType, uint16_t& opcode) const;
    // The handler of an opcode; nullptr when none.
    std::shared_ptr<ANetMessageHandle> GetHandle(uint16_t opcode) const;

    const TypeOpcodeTable& TypeOpcodes() const { return typeOpcodes_; }
    const HandleTable& MessageHandles() const { return messageHandles_; }
    // Empties both tables (OpcodeTypeMap keeps its entries).
    void Clear();

private:
    TypeOpcodeTable typeOpcodes_;
    HandleTable messageHandles_;
};

}  // namespace Main::Network
