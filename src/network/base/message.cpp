#include "network/base/message.h"

#include <google/protobuf/descriptor.h>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

namespace Main::Network::Base {

namespace {

using google::protobuf::FieldDescriptor;

// The class must carry the interface, as a cast to it would require.
void RequireInterface(const google::protobuf::Message& message, const System::Type* iface) {
    const System::Type* type = MessageTypeOf(message);
    if (!iface->IsAssignableFrom(type)) {
        throw System::InvalidCastException(System::Format("Unable to cast object of type '{0}' to type '{1}'.",
                                                          type ? type->FullName() : message.GetTypeName(),
                                                          iface->FullName()));
    }
}

// The interface member's field: singular, of the given C++ kind.
const FieldDescriptor* Field(const google::protobuf::Message& message, const char* name,
                             FieldDescriptor::CppType kind) {
    const FieldDescriptor* f = message.GetDescriptor()->FindFieldByName(name);
    if (!f || f->is_repeated() || f->cpp_type() != kind) {
        throw System::InvalidOperationException(System::Format(
            "{0} has no {1} field {2}", message.GetTypeName(),
            kind == FieldDescriptor::CPPTYPE_INT32 ? "int32" : "string", name));
    }
    return f;
}

int32_t GetInt(const google::protobuf::Message& m, const System::Type* iface, const char* name) {
    RequireInterface(m, iface);
    return m.GetReflection()->GetInt32(m, Field(m, name, FieldDescriptor::CPPTYPE_INT32));
}

void SetInt(google::protobuf::Message& m, const System::Type* iface, const char* name, int32_t v) {
    RequireInterface(m, iface);
    m.GetReflection()->SetInt32(&m, Field(m, name, FieldDescriptor::CPPTYPE_INT32), v);
}

}  // namespace

const System::Type* MessageTypeOf(const google::protobuf::Message& message) {
    // Generated classes have no GetType(): their records are found by C++ type, as
    // Object::GetType() finds those of unmarked classes.
    return System::detail::FindCppType(typeid(message));
}

std::shared_ptr<ProtoMessageAttribute> ProtoMessageOf(const System::Type* messageType) {
    return messageType ? messageType->GetCustomAttribute<ProtoMessageAttribute>() : nullptr;
}

const google::protobuf::Message* PrototypeOf(const System::Type* messageType) {
    auto mark = ProtoMessageOf(messageType);
    return mark ? mark->Prototype() : nullptr;
}

int32_t IRequest::RpcId(const google::protobuf::Message& request) {
    return GetInt(request, StaticType(), "RpcId");
}
void IRequest::SetRpcId(google::protobuf::Message& request, int32_t rpcId) {
    SetInt(request, StaticType(), "RpcId", rpcId);
}

int32_t IResponse::Error(const google::protobuf::Message& response) {
    return GetInt(response, StaticType(), "Error");
}
void IResponse::SetError(google::protobuf::Message& response, int32_t error) {
    SetInt(response, StaticType(), "Error", error);
}
std::string IResponse::Message(const google::protobuf::Message& response) {
    RequireInterface(response, StaticType());
    return response.GetReflection()->GetString(response,
                                               Field(response, "Message", FieldDescriptor::CPPTYPE_STRING));
}
void IResponse::SetMessage(google::protobuf::Message& response, const std::string& message) {
    RequireInterface(response, StaticType());
    response.GetReflection()->SetString(&response, Field(response, "Message", FieldDescriptor::CPPTYPE_STRING),
                                        message);
}
int32_t IResponse::RpcId(const google::protobuf::Message& response) {
    return GetInt(response, StaticType(), "RpcId");
}
void IResponse::SetRpcId(google::protobuf::Message& response, int32_t rpcId) {
    SetInt(response, StaticType(), "RpcId", rpcId);
}

}  // namespace Main::Network::Base

using namespace Main::Network::Base;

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
NORQ_TYPE(Main::Network::Base::MessageHandleAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Main::Network::Base::ProtoMessageAttribute) { b.Base<System::Attribute>(); }
NORQ_TYPE(Main::Network::Base::INetworkDataSerialization) {}
