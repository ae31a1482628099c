#pragma once
// The message contract. Message classes are generated protobuf classes (final, and not
// System::Objects), so a message type is its type record: the record carries the
// message interfaces below, the MessageAttribute with the opcode, and a
// ProtoMessageAttribute that points at the generated class's prototype. The interfaces
// are marks on records; their members are the message's own fields "RpcId", "Error"
// and "Message", read and written here through protobuf reflection.
//
//   // header, next to the generated .pb.h
//   NORQ_DECLARE_TYPE(Hotfix::C2G_Login)
//   // .cpp
//   NORQ_MESSAGE_TYPE(Hotfix::C2G_Login) {
//       b.Interfaces<Main::Network::Base::IRequest>().Mark<Main::Network::Base::MessageAttribute>(1001);
//   }

#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/system.h"
#include "platform/core/type.h"
#include "platform/core/type_builder.h"

namespace Main::Network::Base {

// Marker of every message class.
class IMessage : public virtual System::Object {
    NORQ_INTERFACE(IMessage)
};

// Members: RpcId (the int32 field "RpcId"), the call id the session puts into every request.
class IRequest : public virtual IMessage {
    NORQ_INTERFACE(IRequest)
public:
    // Invalid-cast error when the message's class is not an IRequest.
    static int32_t RpcId(const google::protobuf::Message& request);
    static void SetRpcId(google::protobuf::Message& request, int32_t rpcId);
};

// Members: Error (int32 field "Error", 0 is success), Message (string field "Message") and
// RpcId (int32 field "RpcId", the call id of the request answered).
class IResponse : public virtual IMessage {
    NORQ_INTERFACE(IResponse)
public:
    // Invalid-cast error when the message's class is not an IResponse.
    static int32_t Error(const google::protobuf::Message& response);
    static void SetError(google::protobuf::Message& response, int32_t error);
    static std::string Message(const google::protobuf::Message& response);
    static void SetMessage(google::protobuf::Message& response, const std::string& message);
    static int32_t RpcId(const google::protobuf::Message& response);
    static void SetRpcId(google::protobuf::Message& response, int32_t rpcId);
};

class IActorMessage : public virtual IMessage {
    NORQ_INTERFACE(IActorMessage)
};
class IActorRequest : public virtual IRequest {
    NORQ_INTERFACE(IActorRequest)
};
class IActorResponse : public virtual IResponse {
    NORQ_INTERFACE(IActorResponse)
};
class IActorLocationMessage : public virtual IActorRequest {
    NORQ_INTERFACE(IActorLocationMessage)
};
class IActorLocationRequest : public virtual IActorRequest {
    NORQ_INTERFACE(IActorLocationRequest)
};
class IActorLocationResponse : public virtual IActorResponse {
    NORQ_INTERFACE(IActorLocationResponse)
};
class IFriendActorMessage : public virtual IActorMessage {
    NORQ_INTERFACE(IFriendActorMessage)
};
class IFriendActorRequest : public virtual IActorRequest {
    NORQ_INTERFACE(IFriendActorRequest)
};
class IFriendActorResponse : public virtual IActorResponse {
    NORQ_INTERFACE(IFriendActorResponse)
};
class ISceneActorMessage : public virtual IMessage {
    NORQ_INTERFACE(ISceneActorMessage)
};
class ISceneActorRequest : public virtual IActorRequest {
    NORQ_INTERFACE(ISceneActorRequest)
};
class ISceneActorResponse : public virtual IActorResponse {
    NORQ_INTERFACE(ISceneActorResponse)
};

// Marks a message class with its opcode.
class MessageAttribute : public System::Attribute {
    NORQ_OBJECT(MessageAttribute)
public:
    explicit MessageAttribute(uint16_t opcode) : opcode_(opcode) {}
    uint16_t Opcode() const { return opcode_; }

private:
    uint16_t opcode_;
};

// Marks a handler class of server-initiated messages.
class MessageHandleAttribute : public System::Attribute {
    NORQ_OBJECT(MessageHandleAttribute)
public:
    MessageHandleAttribute() = default;
};

// Ties a message type's record to the generated class's prototype (its default
// instance); a received body is decoded into a new object of the class and parsed.
// NORQ_MESSAGE_TYPE also gives a factory that makes the object and its shared_ptr
// control block in one allocation; without one the prototype's New() is used.
// The generated accessors of a message class's int32 field "RpcId", when it has one.
struct RpcIdAccessors {
    int32_t (*get)(const google::protobuf::Message&) = nullptr;
    void (*set)(google::protobuf::Message&, int32_t) = nullptr;
};

class ProtoMessageAttribute : public System::Attribute {
    NORQ_OBJECT(ProtoMessageAttribute)
public:
    using Factory = std::shared_ptr<google::protobuf::Message> (*)();
    explicit ProtoMessageAttribute(const google::protobuf::Message* prototype, Factory create = nullptr,
                                   RpcIdAccessors rpcId = {})
        : prototype_(prototype), create_(create), rpcId_(rpcId) {}
    const google::protobuf::Message* Prototype() const { return prototype_; }
    // A new, empty object of the class.
    std::shared_ptr<google::protobuf::Message> New() const {
        return create_ ? create_() : std::shared_ptr<google::protobuf::Message>(prototype_->New());
    }
    // Empty when the class has no generated "RpcId" accessors (reflection is used then).
    const RpcIdAccessors& RpcId() const { return rpcId_; }

private:
    const google::protobuf::Message* prototype_;
    Factory create_;
    RpcIdAccessors rpcId_;
};

// How a message object's body is written and read (declared for the hot-update
// module; the system itself encodes with protobuf, see the frame).
class INetworkDataSerialization : public virtual System::Object {
    NORQ_INTERFACE(INetworkDataSerialization)
public:
    virtual std::vector<uint8_t> Serialize(std::vector<uint8_t>& bufferWriter,
                                           const google::protobuf::Message& message) = 0;
    // Decodes into a new object of `type`; the result is an IResponse.
    virtual std::shared_ptr<google::protobuf::Message> Deserialize(std::span<const uint8_t> bytes,
                                                                   const System::Type* type) = 0;
    template <class T>
    std::shared_ptr<T> Deserialize(std::span<const uint8_t> bytes) {
        return std::dynamic_pointer_cast<T>(Deserialize(bytes, System::TypeOf<T>()));
    }
};

// The record of a message object's run-time class; nullptr when the class has none.
const System::Type* MessageTypeOf(const google::protobuf::Message& message);
// The prototype a message type points at; nullptr when it is not a protobuf message type.
const google::protobuf::Message* PrototypeOf(const System::Type* messageType);
// Its ProtoMessageAttribute; nullptr when it is not a protobuf message type.
std::shared_ptr<ProtoMessageAttribute> ProtoMessageOf(const System::Type* messageType);

// Makes the record of a generated class a class pointing at its prototype (what
// NORQ_MESSAGE_TYPE does before the body's own lines).
template <class T>
    requires std::derived_from<T, google::protobuf::Message>
void DescribeProtoMessage(System::TypeBuilder<T>& b) {
    RpcIdAccessors rpcId;
    // A field "RpcId" (or any spelling that lowers to it): used only once the
    // descriptor confirms the exact name and kind.
    if constexpr (requires(T& m) {
                      { std::as_const(m).rpcid() } -> std::same_as<int32_t>;
                      m.set_rpcid(int32_t{});
                  }) {
        rpcId.get = +[](const google::protobuf::Message& m) -> int32_t { return static_cast<const T&>(m).rpcid(); };
        rpcId.set = +[](google::protobuf::Message& m, int32_t v) { static_cast<T&>(m).set_rpcid(v); };
    }
    b.Class().template Mark<ProtoMessageAttribute>(
        &T::default_instance(), +[]() -> std::shared_ptr<google::protobuf::Message> { return std::make_shared<T>(); },
        rpcId);
}

}  // namespace Main::Network::Base

#define NORQ_MESSAGE_TYPE_IMPL(Cls, Fn)                           \
    static void Fn(::System::TypeBuilder<Cls>&);                  \
    NORQ_TYPE_EXTERN(Cls) {                                       \
        ::Main::Network::Base::DescribeProtoMessage(b);           \
        Fn(b);                                                    \
    }                                                             \
    static void Fn([[maybe_unused]] ::System::TypeBuilder<Cls>& b)

// Registers a generated message class (declared with NORQ_DECLARE_TYPE): the body adds
// its interfaces and marks with `b`, as NORQ_TYPE_EXTERN does.
#define NORQ_MESSAGE_TYPE(Cls) NORQ_MESSAGE_TYPE_IMPL(Cls, NORQ_CONCAT(NorqMessageBuild_, __COUNTER__))
