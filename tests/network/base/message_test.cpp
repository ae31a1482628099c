/*
 * Checks the type records of generated protobuf messages and the helpers that rest on them:
 * classification by interface, access to the RpcId, Error and Message members, error code rules
 * and opcode lookup. The accessors are static functions that take the message as an argument, so
 * the interfaces act as marks on the type record. A last test sends a network event over the
 * shared event bus.
 */
#include <gtest/gtest.h>

#include "network/base/error_code_helper.h"
#include "network/base/opcode_type_map.h"
#include "platform/core/exceptions.h"
#include "test_messages.h"

namespace {

using namespace Main::Network;
using namespace Main::Network::Base;
using System::TypeOf;

TEST(MessageTypeTest, RecordOfAGeneratedClassIsASealedClassWithItsMarksAndPrototype) {
    const System::Type* t = TypeOf<Hotfix::C2G_Login>();
    EXPECT_EQ(t->FullName(), "Hotfix.C2G_Login");
    EXPECT_TRUE(t->IsClass());
    EXPECT_TRUE(t->IsSealed());
    EXPECT_EQ(t->BaseType(), TypeOf<System::Object>());
    EXPECT_TRUE(TypeOf<IMessage>()->IsAssignableFrom(t));
    EXPECT_TRUE(TypeOf<IRequest>()->IsAssignableFrom(t));
    EXPECT_FALSE(TypeOf<IResponse>()->IsAssignableFrom(t));
    ASSERT_TRUE(t->IsDefined(TypeOf<MessageAttribute>()));
    EXPECT_EQ(t->GetCustomAttribute<MessageAttribute>()->Opcode(), Hotfix::Opcodes::C2G_Login);
    // Compares addresses: the prototype is protobuf's own default instance, not a copy of it.
    EXPECT_EQ(PrototypeOf(t), &Hotfix::C2G_Login::default_instance());
    EXPECT_EQ(System::Type::GetType("Hotfix.C2G_Login"), t);

    Hotfix::C2G_Login login;
    EXPECT_EQ(MessageTypeOf(login), t);
    const google::protobuf::Message& asBase = login;
    // Seen through the protobuf base class, the message still yields its own record, so the lookup
    // goes by the object's real class and not by the static type.
    EXPECT_EQ(MessageTypeOf(asBase), t);
    // An interface has a type record but no message instance behind it, so null is a normal answer
    // that callers must expect.
    EXPECT_EQ(PrototypeOf(TypeOf<IRequest>()), nullptr);
    EXPECT_EQ(PrototypeOf(nullptr), nullptr);
}

// Request, response and actor message are told by their interfaces, and Message is what remains. A
// class with no message interface therefore gets the same result as one with plain IMessage, and
// the protocol type alone can't tell them apart.
TEST(MessageTypeTest, ClassificationFollowsTheInterfaceOrder) {
    struct Case {
        const System::Type* type;
        ProtocolType expected;
    };
    const Case cases[] = {
        {TypeOf<Hotfix::C2G_Login>(), ProtocolType::Request},
        {TypeOf<Hotfix::G2C_Login>(), ProtocolType::Response},
        {TypeOf<Hotfix::C2M_Move>(), ProtocolType::Request},     // actor-location request
        {TypeOf<Hotfix::M2C_Moved>(), ProtocolType::Response},   // actor-location response
        {TypeOf<Hotfix::A2C_Ping>(), ProtocolType::ActorMessage},
        {TypeOf<Hotfix::F2C_Gift>(), ProtocolType::ActorMessage},  // friend actor message
        {TypeOf<Hotfix::S2C_Weather>(), ProtocolType::Message},    // scene actor: IMessage only
        {TypeOf<Hotfix::G2C_Notice>(), ProtocolType::Message},
        {TypeOf<Hotfix::Plain>(), ProtocolType::Message},  // no message interface
    };
    for (const Case& c : cases) {
        // The same opcode serves each class, so the result can depend on the type alone.
        MessageInfo info(42, c.type);
        EXPECT_EQ(info.ProtocolType(), c.expected) << c.type->FullName();
        EXPECT_EQ(info.Opcode(), 42);
        EXPECT_EQ(info.MessageType(), c.type);
        EXPECT_EQ(info.Prototype(), PrototypeOf(c.type));
    }
}

TEST(MessageAccessorTest, RequestAndResponseMembersAreTheirFields) {
    Hotfix::C2G_Login request;
    IRequest::SetRpcId(request, 77);
    EXPECT_EQ(request.rpcid(), 77);
    EXPECT_EQ(IRequest::RpcId(request), 77);

    Hotfix::M2C_Moved response;  // through IActorLocationResponse
    IResponse::SetRpcId(response, -3);
    IResponse::SetError(response, 120000);
    IResponse::SetMessage(response, "服务器繁忙");
    EXPECT_EQ(response.rpcid(), -3);
    EXPECT_EQ(IResponse::RpcId(response), -3);
    EXPECT_EQ(IResponse::Error(response), 120000);
    EXPECT_EQ(IResponse::Message(response), "服务器繁忙");
}

// Two refusals are kept apart: a class without the interface raises an invalid cast, while a class
// that has it but lacks a fitting field raises an invalid operation.
TEST(MessageAccessorTest, AClassWithoutTheInterfaceOrItsFieldIsRefused) {
    Hotfix::G2C_Login response;
    EXPECT_THROW(IRequest::SetRpcId(response, 1), System::InvalidCastException);
    Hotfix::C2G_Login request;
    EXPECT_THROW(IResponse::Error(request), System::InvalidCastException);
    Hotfix::C2G_BadRpcId bad;  // an IRequest whose RpcId is a string
    EXPECT_THROW(IRequest::RpcId(bad), System::InvalidOperationException);
    EXPECT_THROW(IRequest::SetRpcId(bad, 1), System::InvalidOperationException);
    // The refused write left the string field as it was.
    EXPECT_EQ(bad.rpcid(), "");
    // Generated accessors named like the member's are not the member: the field is.
    Hotfix::C2G_LowerRpcId lower;
    // protoc lower-cases field names for its C++ accessors, so rpcid() looks the same whatever the
    // case in the schema.
    EXPECT_THROW(IRequest::SetRpcId(lower, 1), System::InvalidOperationException);
    EXPECT_EQ(lower.rpcid(), 0);
}

TEST(ErrorCodeHelperTest, RpcErrorsAreNonZeroCodesUpToException) {
    using Helper::ErrorCodeHelper;
    EXPECT_EQ(ErrorCodeHelper::Success, 0);
    EXPECT_EQ(ErrorCodeHelper::Exception, 120000);
    // The values sit on both sides of each limit. 0 is success, 120000 still counts and 120001 is
    // the first that doesn't. Negative codes count too, down to INT32_MIN, so the test is "not
    // zero and at most 120000" on a signed number.
    const std::pair<int32_t, bool> cases[] = {{0, false},      {1, true},  {120000, true}, {120001, false},
                                              {INT32_MAX, false}, {-5, true}, {INT32_MIN, true}};
    for (auto [code, expected] : cases) EXPECT_EQ(ErrorCodeHelper::IsRpcNeedThrowException(code), expected) << code;
}

TEST(ErrorCodeHelperTest, IsSuccessNeedsAPresentResponseWithErrorZero) {
    using Helper::ResponseExtensions;
    EXPECT_FALSE(ResponseExtensions::IsSuccess(nullptr));
    auto response = std::make_shared<Hotfix::G2C_Login>();
    // A fresh response has error 0, protobuf's default, so a reply that never set the field counts
    // as success.
    EXPECT_TRUE(ResponseExtensions::IsSuccess(response));
    response->set_error(1);
    EXPECT_FALSE(ResponseExtensions::IsSuccess(response));
    response->set_error(-1);
    EXPECT_FALSE(ResponseExtensions::IsSuccess(response));
}

TEST(OpcodeTypeMapTest, UnknownOpcodeIsNullWithoutError) {
    // The registry is static and shared by the whole process, so entries left by other tests must
    // go before asking for unknown opcodes. 0 and 65535 are the ends of the 16-bit range.
    OpcodeTypeMap::ResetForTests();
    EXPECT_EQ(OpcodeTypeMap::Get(0), nullptr);
    EXPECT_EQ(OpcodeTypeMap::Get(65535), nullptr);
    EXPECT_FALSE(OpcodeTypeMap::Contains(1001));
}

}  // namespace

#include "network/base/network_events.h"
#include "toolbox/event/event_manager.h"

namespace {

TEST(NetworkRequestLongTimeEventTest, IsARepeatableEventForTheBus) {
    using Main::Network::NetworkRequestLongTimeEvent;
    EXPECT_TRUE(System::TypeOf<Norq::Game::IEvent>()->IsAssignableFrom(System::TypeOf<NetworkRequestLongTimeEvent>()));
    bool got = false;
    auto bus = Norq::Game::EventManager::EventBus();
    // The handler writes to a local through a reference, so it must not stay on the shared bus
    // after this test; the reset at the end sees to that. The check straight after Publish also
    // relies on delivery happening within the call.
    bus->Subscribe<NetworkRequestLongTimeEvent>(
        System::Action<NetworkRequestLongTimeEvent>([&](NetworkRequestLongTimeEvent e) { got = e.isRequest; }));
    bus->Publish(NetworkRequestLongTimeEvent(true));
    EXPECT_TRUE(got);
    Norq::Game::EventManager::ResetEventBus();
}

}  // namespace
