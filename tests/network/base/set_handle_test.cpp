/*
 * Checks how MessageHandleTables::SetHandle sorts a type into one of two roles. A message class
 * goes into the tables' own class-to-opcode map and into the static OpcodeTypeMap, which maps the
 * opcode back to the class. A concrete handler class goes into the handler table, under the opcode
 * of the message it handles. The tables belong to one session but the registry is shared by all of
 * them, which explains most of the duplicate cases below.
 */
#include <gtest/gtest.h>

#include "network/base/net_message_handle.h"
#include "network/base/opcode_type_map.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"
#include "test_messages.h"

// A module's generic handler base and handlers, as the hot-update module writes them.
namespace Hotfix {
// Ties a handler to its message class through T. SetHandle is given just the handler's type, so
// this generic base is where the message class, and with it the opcode, can be found.
template <class T>
class AMHandler : public Main::Network::ANetMessageHandle {
    NORQ_GENERIC_OBJECT(AMHandler)
public:
    void InitMessage(const std::shared_ptr<google::protobuf::Message>& message) override {
        // The cast is unchecked: the caller must pass a message of class T, which holds when the
        // handler is looked up by that message's opcode.
        Run(std::static_pointer_cast<T>(message));
    }
    virtual void Run(std::shared_ptr<T> message) = 0;
    static void NorqBuild(System::TypeBuilder<AMHandler>& b) { b.template Base<Main::Network::ANetMessageHandle>(); }
};
// Declared ahead of its definition because the registration just below, outside the namespace,
// already names it.
const System::Type* AMHandlerDefinition();
}  // namespace Hotfix
NORQ_GENERIC_TYPE(Hotfix::AMHandler, Hotfix::AMHandlerDefinition)

namespace Hotfix {
// Keeps the last text so that a test can see a message come through InitMessage and Run.
class NoticeHandler : public AMHandler<G2C_Notice> {
    NORQ_OBJECT(NoticeHandler)
public:
    NoticeHandler() = default;
    void Run(std::shared_ptr<G2C_Notice> message) override { last = message->text(); }
    std::string last;
};
// Handles the same message class as NoticeHandler, so the two compete for one opcode.
class SecondNoticeHandler : public AMHandler<G2C_Notice> {
    NORQ_OBJECT(SecondNoticeHandler)
public:
    SecondNoticeHandler() = default;
    void Run(std::shared_ptr<G2C_Notice>) override {}
};
// Derives from the handler base but has no registered constructor, so no instance can be made from
// its type record.
class AbstractHandler : public Main::Network::ANetMessageHandle {
    NORQ_OBJECT(AbstractHandler)
};
class PlainHandler : public Main::Network::ANetMessageHandle {  // no generic base
    NORQ_OBJECT(PlainHandler)
public:
    PlainHandler() = default;
    void InitMessage(const std::shared_ptr<google::protobuf::Message>&) override {}
};

NORQ_GENERIC_DEFINITION(AMHandlerDefinition, "Hotfix::AMHandler") { b.GenericParam("T").Abstract(); }
// The constructor has to be registered: SetHandle receives a type, yet GetHandle returns an
// object, so the tables must create it through the record.
NORQ_TYPE(Hotfix::NoticeHandler) { b.Base<AMHandler<G2C_Notice>>().Ctor<>(); }
NORQ_TYPE(Hotfix::SecondNoticeHandler) { b.Base<AMHandler<G2C_Notice>>().Ctor<>(); }
NORQ_TYPE(Hotfix::AbstractHandler) { b.Base<Main::Network::ANetMessageHandle>(); }
NORQ_TYPE(Hotfix::PlainHandler) { b.Base<Main::Network::ANetMessageHandle>().Ctor<>(); }
}  // namespace Hotfix

namespace {

using namespace Main::Network;
using System::TypeOf;

// Gives each test fresh tables and an empty registry. Without the reset, opcode 1001 from one test
// would be a duplicate in the next.
class SetHandleTest : public ::testing::Test {
protected:
    void SetUp() override { OpcodeTypeMap::ResetForTests(); }
    void TearDown() override {
        OpcodeTypeMap::ResetForTests();
        Norq::Game::NorqLog::Reset();
    }

    // Returns the message of the exception, or "" if none came, so comparing with an expected text
    // also fails when nothing was thrown. The type must be exactly System::Exception; a derived
    // class fails the check inside.
    static std::string ErrorOf(MessageHandleTables& tables, const System::Type* type, uint16_t opcode) {
        try {
            tables.SetHandle(type, opcode);
        } catch (const System::Exception& e) {
            EXPECT_EQ(e.GetType(), TypeOf<System::Exception>()) << "a general error";
            return e.Message();
        }
        return "";
    }
    MessageHandleTables tables;
};

TEST_F(SetHandleTest, MessageClassEntersTheSendTableAndTheRegistry) {
    tables.SetHandle(TypeOf<Hotfix::C2G_Login>(), 1001);
    uint16_t opcode = 0;
    ASSERT_TRUE(tables.TryGetOpcode(TypeOf<Hotfix::C2G_Login>(), opcode));
    EXPECT_EQ(opcode, 1001);
    auto info = OpcodeTypeMap::Get(1001);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->MessageType(), TypeOf<Hotfix::C2G_Login>());
    EXPECT_EQ(info->ProtocolType(), ProtocolType::Request);
    EXPECT_EQ(info->Prototype(), &Hotfix::C2G_Login::default_instance());
    // A class that was never registered is reported by the return value, not by an exception.
    EXPECT_FALSE(tables.TryGetOpcode(TypeOf<Hotfix::G2C_Login>(), opcode));
}

// The class is checked before anything is stored: the old opcode 1001 stays and 1500 never reaches
// the registry.
TEST_F(SetHandleTest, DuplicateClassIsRefusedAndNothingChanges) {
    tables.SetHandle(TypeOf<Hotfix::C2G_Login>(), 1001);
    EXPECT_EQ(ErrorOf(tables, TypeOf<Hotfix::C2G_Login>(), 1500), "重复的消息类型 Hotfix.C2G_Login");
    uint16_t opcode = 0;
    ASSERT_TRUE(tables.TryGetOpcode(TypeOf<Hotfix::C2G_Login>(), opcode));
    EXPECT_EQ(opcode, 1001);
    EXPECT_EQ(OpcodeTypeMap::Get(1500), nullptr);
}

// The class enters the send table before the registry refuses the opcode, so the exception leaves
// a partial result. Both classes now send as 1001, but a received 1001 still becomes C2G_Login.
TEST_F(SetHandleTest, DuplicateOpcodeKeepsTheFirstClassButTheSecondStillSends) {
    tables.SetHandle(TypeOf<Hotfix::C2G_Login>(), 1001);
    EXPECT_EQ(ErrorOf(tables, TypeOf<Hotfix::G2C_Login>(), 1001), "重复的OpCode 1001 ,type = Hotfix.G2C_Login");
    uint16_t opcode = 0;
    ASSERT_TRUE(tables.TryGetOpcode(TypeOf<Hotfix::G2C_Login>(), opcode));
    EXPECT_EQ(opcode, 1001);
    EXPECT_EQ(OpcodeTypeMap::Get(1001)->MessageType(), TypeOf<Hotfix::C2G_Login>());
}

TEST_F(SetHandleTest, ASecondSessionFindsEveryOpcodeTaken) {
    tables.SetHandle(TypeOf<Hotfix::C2G_Login>(), 1001);
    tables.SetHandle(TypeOf<Hotfix::G2C_Login>(), 1002);
    auto first = OpcodeTypeMap::Get(1001);

    // New tables, same registry: registering even the identical class and opcode pair raises the
    // duplicate error. The send table still fills up, so this session can look up both opcodes.
    MessageHandleTables second;
    EXPECT_EQ(ErrorOf(second, TypeOf<Hotfix::C2G_Login>(), 1001), "重复的OpCode 1001 ,type = Hotfix.C2G_Login");
    EXPECT_EQ(ErrorOf(second, TypeOf<Hotfix::G2C_Login>(), 1002), "重复的OpCode 1002 ,type = Hotfix.G2C_Login");
    EXPECT_EQ(second.TypeOpcodes().size(), 2u);
    // Same pointer as before, so the first entry was kept and not replaced by an equal one.
    EXPECT_EQ(OpcodeTypeMap::Get(1001), first);

    tables.Clear();  // a disposed session: the registry keeps its opcodes
    EXPECT_TRUE(tables.TypeOpcodes().empty());
    EXPECT_TRUE(OpcodeTypeMap::Contains(1001));
}

// The opcode comes from the attribute on G2C_Notice, so 55 appears in neither the handler table
// nor the registry. The handler's own OpCode() isn't filled in and stays 0.
TEST_F(SetHandleTest, HandlerIsStoredUnderItsMessageClassOpcode) {
    tables.SetHandle(TypeOf<Hotfix::NoticeHandler>(), 55);  // the argument is ignored
    EXPECT_EQ(tables.GetHandle(55), nullptr);
    auto handle = tables.GetHandle(Hotfix::Opcodes::G2C_Notice);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetType(), TypeOf<Hotfix::NoticeHandler>());
    EXPECT_EQ(handle->OpCode(), 0);
    EXPECT_TRUE(tables.TypeOpcodes().empty());
    EXPECT_EQ(OpcodeTypeMap::Get(55), nullptr);

    auto notice = std::make_shared<Hotfix::G2C_Notice>();
    notice->set_text("你好");
    handle->InitMessage(notice);
    EXPECT_EQ(std::dynamic_pointer_cast<Hotfix::NoticeHandler>(handle)->last, "你好");
}

// Unlike a duplicate message class or opcode, a duplicate handler raises nothing: the first one
// stays and a single error line is the only trace.
TEST_F(SetHandleTest, SecondHandlerForOneOpcodeIsLoggedAndDropped) {
    Norq::Platform::ScopedLogCapture log;
    tables.SetHandle(TypeOf<Hotfix::NoticeHandler>(), 0);
    EXPECT_NO_THROW(tables.SetHandle(TypeOf<Hotfix::SecondNoticeHandler>(), 0));
    EXPECT_EQ(tables.GetHandle(Hotfix::Opcodes::G2C_Notice)->GetType(), TypeOf<Hotfix::NoticeHandler>());
    auto lines = log.Sink().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, Norq::Platform::LogChannel::Error);
    EXPECT_NE(lines[0].text.find("重复的MessageHandle , OpCode 2001 "), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("主工程_Network"), std::string::npos) << lines[0].text;
}

TEST_F(SetHandleTest, AbstractHandlerIsAMessageClassAndAHandlerWithoutMessageClassIsRefused) {
    // Being abstract, it is not taken as a handler but stored like a message class under 9. It is
    // no protobuf class, so its entry has a null prototype, which users of the registry must allow
    // for.
    tables.SetHandle(TypeOf<Hotfix::AbstractHandler>(), 9);
    uint16_t opcode = 0;
    EXPECT_TRUE(tables.TryGetOpcode(TypeOf<Hotfix::AbstractHandler>(), opcode));
    EXPECT_EQ(OpcodeTypeMap::Get(9)->Prototype(), nullptr);

    // Concrete, but without a generic base there is no message class to take an opcode from, so it
    // is refused and the handler table stays empty.
    EXPECT_THROW(tables.SetHandle(TypeOf<Hotfix::PlainHandler>(), 10), System::ArgumentException);
    EXPECT_TRUE(tables.MessageHandles().empty());
    EXPECT_THROW(tables.SetHandle(nullptr, 1), System::ArgumentNullException);
}

}  // namespace
