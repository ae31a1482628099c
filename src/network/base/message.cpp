/*
 * Reads and writes the interface members of generated protobuf messages, which do not inherit
 * those interfaces in C++. The accessors at the end of the path pass their own interface's record
 * to Field, which fetches the class's Access entry, checks the class's record against the
 * interface and hands back the field to use. The first message of a class with a record fills its
 * entry in a table shared by all threads; later calls only read it. The closing lines register the
 * records that these checks depend on.
 */
#include "network/base/message.h"

#include <google/protobuf/descriptor.h>

#include <atomic>
#include <cstdint>
#include <typeinfo>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

namespace Main::Network::Base {

namespace {

using google::protobuf::FieldDescriptor;

// What a message class's interface members need, found once per class: its record,
// its "RpcId", "Error" and "Message" fields (null when missing or of another kind) and
// the generated accessors of "RpcId" when it has the field. Entries are made on first use and never freed, like the records; the table
// is read without a lock (the threaded transport decodes on its worker).
struct Access {
    // Compared by address, so recognising a class costs one pointer comparison.
    const std::type_info* cls;
    const System::Type* type;
    const google::protobuf::Reflection* reflection;
    const FieldDescriptor* fields[3];
    RpcIdAccessors rpcId;
};
// These values index Access::fields, kFieldNames and kFieldKinds, so all four must keep the same
// order.
enum FieldId { RpcIdField = 0, ErrorField = 1, MessageField = 2 };
constexpr const char* kFieldNames[3] = {"RpcId", "Error", "Message"};
constexpr FieldDescriptor::CppType kFieldKinds[3] = {FieldDescriptor::CPPTYPE_INT32, FieldDescriptor::CPPTYPE_INT32,
                                                     FieldDescriptor::CPPTYPE_STRING};

// The probe mask needs a power of two, and the hash yields exactly 12 bits, so this size and the
// shift of 52 must change together.
constexpr size_t kSlots = 4096;
// Static storage starts every slot as null, which means free; a filled slot is never replaced or
// emptied, so a pointer read from it stays valid.
std::atomic<const Access*> slots[kSlots];

const FieldDescriptor* FindField(const google::protobuf::Message& message, FieldId id) {
    const FieldDescriptor* f = message.GetDescriptor()->FindFieldByName(kFieldNames[id]);
    // Repeated fields are refused because the singular reflection calls used below cannot read
    // them.
    return f && !f->is_repeated() && f->cpp_type() == kFieldKinds[id] ? f : nullptr;
}

// Null for a class without a record (or a crowded table): the caller looks it up.
const Access* AccessOf(const google::protobuf::Message& message) {
    const std::type_info& cls = typeid(message);
    // Drops the low four address bits, which vary little, spreads the rest by multiplication and
    // keeps the top 12 bits of 64, giving a start from 0 to 4095.
    const size_t start = static_cast<size_t>((reinterpret_cast<uintptr_t>(&cls) >> 4) * 0x9E3779B97F4A7C15ULL >> 52);
    for (size_t probe = 0; probe < 16; ++probe) {
        // Probing wraps at the end of the table: start 4090 with probe 10 gives 4100, which the
        // mask turns into slot 4.
        std::atomic<const Access*>& slot = slots[(start + probe) & (kSlots - 1)];
        // Acquire pairs with the release in the exchange below, so a reader that sees the pointer
        // also sees the entry's finished fields.
        const Access* entry = slot.load(std::memory_order_acquire);
        if (!entry) {
            const System::Type* type = System::detail::FindCppType(cls);
            // Nothing is stored here, so a record registered later is still found by the next
            // call.
            if (!type) return nullptr;
            auto* fresh = new Access{&cls, type, message.GetReflection(), {}, {}};
            for (int id = 0; id < 3; ++id) fresh->fields[id] = FindField(message, static_cast<FieldId>(id));
            // A field spelled "RPCID" also generates rpcid(), so the mark's accessors are taken
            // only when the descriptor has found the exact name and kind.
            if (fresh->fields[RpcIdField]) {
                if (auto mark = type->GetCustomAttribute<ProtoMessageAttribute>()) fresh->rpcId = mark->RpcId();
            }
            // The entry must be complete before this point, as other threads can read it at once.
            // On failure the exchange loads the winner into `entry`, and the check below tells
            // whether it serves this class or probing goes on.
            if (slot.compare_exchange_strong(entry, fresh, std::memory_order_acq_rel)) return fresh;
            delete fresh;  // another thread filled the slot first
        }
        if (entry->cls == &cls) return entry;
    }
    return nullptr;
}

// A null entry can also mean that all 16 probed slots belong to other classes, so the record is
// searched again before the class counts as having none.
const System::Type* TypeOfMessage(const google::protobuf::Message& message, const Access* access) {
    return access ? access->type : System::detail::FindCppType(typeid(message));
}

// The interface member's field: the class must carry the interface, as a cast to it
// would require, and the field must be singular and of the member's kind.
struct Member {
    const google::protobuf::Reflection* reflection;
    const FieldDescriptor* field;
    const Access* access;
};
Member Field(const google::protobuf::Message& message, const System::Type* iface, FieldId id) {
    const Access* access = AccessOf(message);
    const System::Type* type = TypeOfMessage(message, access);
    // Checked before the field, so a class that has the right field but lacks the interface still
    // gets the cast error.
    if (!iface->IsAssignableFrom(type)) {
        throw System::InvalidCastException(System::Format("Unable to cast object of type '{0}' to type '{1}'.",
                                                          type ? type->FullName() : message.GetTypeName(),
                                                          iface->FullName()));
    }
    // Without an entry the descriptor is searched by name on every call: slower, with the same
    // result.
    const FieldDescriptor* f = access ? access->fields[id] : FindField(message, id);
    if (!f) {
        throw System::InvalidOperationException(System::Format(
            "{0} has no {1} field {2}", message.GetTypeName(),
            kFieldKinds[id] == FieldDescriptor::CPPTYPE_INT32 ? "int32" : "string", kFieldNames[id]));
    }
    return Member{access ? access->reflection : message.GetReflection(), f, access};
}

int32_t GetInt(const google::protobuf::Message& m, const System::Type* iface, FieldId id) {
    const Member member = Field(m, iface, id);
    // The generated getter skips reflection; "Error" has no such shortcut and is always read
    // through its descriptor.
    if (id == RpcIdField && member.access && member.access->rpcId.get) return member.access->rpcId.get(m);
    return member.reflection->GetInt32(m, member.field);
}

void SetInt(google::protobuf::Message& m, const System::Type* iface, FieldId id, int32_t v) {
    const Member member = Field(m, iface, id);
    if (id == RpcIdField && member.access && member.access->rpcId.set) return member.access->rpcId.set(m, v);
    member.reflection->SetInt32(&m, member.field, v);
}

}  // namespace

const System::Type* MessageTypeOf(const google::protobuf::Message& message) {
    // Generated classes have no GetType(): their records are found by C++ type, as
    // Object::GetType() finds those of unmarked classes.
    return TypeOfMessage(message, AccessOf(message));
}

std::shared_ptr<ProtoMessageAttribute> ProtoMessageOf(const System::Type* messageType) {
    return messageType ? messageType->GetCustomAttribute<ProtoMessageAttribute>() : nullptr;
}

// A null type or a type without the mark both come out as nullptr.
const google::protobuf::Message* PrototypeOf(const System::Type* messageType) {
    auto mark = ProtoMessageOf(messageType);
    return mark ? mark->Prototype() : nullptr;
}

int32_t IRequest::RpcId(const google::protobuf::Message& request) {
    return GetInt(request, StaticType(), RpcIdField);
}
void IRequest::SetRpcId(google::protobuf::Message& request, int32_t rpcId) {
    SetInt(request, StaticType(), RpcIdField, rpcId);
}

int32_t IResponse::Error(const google::protobuf::Message& response) {
    return GetInt(response, StaticType(), ErrorField);
}
void IResponse::SetError(google::protobuf::Message& response, int32_t error) {
    SetInt(response, StaticType(), ErrorField, error);
}
std::string IResponse::Message(const google::protobuf::Message& response) {
    const auto member = Field(response, StaticType(), MessageField);
    return member.reflection->GetString(response, member.field);
}
void IResponse::SetMessage(google::protobuf::Message& response, const std::string& message) {
    const auto member = Field(response, StaticType(), MessageField);
    member.reflection->SetString(&response, member.field, message);
}
// Same field as IRequest::RpcId, but checked against IResponse, so a class that is only a request
// is refused.
int32_t IResponse::RpcId(const google::protobuf::Message& response) {
    return GetInt(response, StaticType(), RpcIdField);
}
void IResponse::SetRpcId(google::protobuf::Message& response, int32_t rpcId) {
    SetInt(response, StaticType(), RpcIdField, rpcId);
}

}  // namespace Main::Network::Base

using namespace Main::Network::Base;

// These records repeat the header's inheritance and must follow it, since Field consults records
// and not C++ bases. An IActorLocationRequest, for example, reaches IRequest through
// IActorRequest. IActorLocationMessage also derives from IActorRequest and so carries an RpcId,
// while ISceneActorMessage hangs directly under IMessage.
NORQ_TYPE(Main::Network::Base::IMessage) {}
NORQ_TYPE(Main::Network::Base::IRequest) { b.Interfaces<IMessage>(); }
NORQ_TYPE(Main::Network::Base::IResponse) { b.Interfaces<IMessage>(); }
NORQ_TYPE(Main::Network::Base::IActorMessage) { b.Interfaces<IMessage>(); }
NORQ_TYPE(Main::Network::Base::IActorRequest) { b.Interfaces<IRequest>(); }
NORQ_TYPE(Main::Network::Base::IActorResponse) { b.Interfaces<IResponse>(); }
NORQ_TYPE(Main::Network::Base::IActorLocationMessage) { b.Interfaces<IActorRequest>(); }
NORQ_TYPE(Main::Network::Base::IActorLocationRequest) { b.Interfaces<IActorRequest>(); }
NORQ_TYPE(Main::Network::Base::IActorLocationResponse) { b.Interfaces<IActorResponse>(); }
NORQ_TYPE(Main::Network::Base::IFriendActorMessage) { b.Interfaces<IActorMessage>(); }
NORQ_TYPE(Main::Network::Base::IFriendActorRequest) { b.Interfaces<IActorRequest>(); }
NORQ_TYPE(Main::Network::Base::IFriendActorResponse) { b.Interfaces<IActorResponse>(); }
NORQ_TYPE(Main::Network::Base::ISceneActorMessage) { b.Interfaces<IMessage>(); }
NORQ_TYPE(Main::Network::Base::ISceneActorRequest) { b.Interfaces<IActorRequest>(); }
NORQ_TYPE(Main::Network::Base::ISceneActorResponse) { b.Interfaces<IActorResponse>(); }

NORQ_TYPE(Main::Network::Base::MessageAttribute) { b.Base<System::Attribute>(); }
// The only one of the three attributes that can be built without arguments, hence the constructor
// entry.
NORQ_TYPE(Main::Network::Base::MessageHandleAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Main::Network::Base::ProtoMessageAttribute) { b.Base<System::Attribute>(); }
NORQ_TYPE(Main::Network::Base::INetworkDataSerialization) {}
