#include <gtest/gtest.h>

#include <functional>

#include "hotfix_rig.h"
#include "platform/core/exceptions.h"
#include "startup/hotfix/attribute_filter.h"

namespace Norq::Testing {
namespace {

using Strings = std::vector<std::string>;
using Call = RecordingSessionService::SetHandleCall;

TEST(AttributeScanTest, EveryMarkRegistersAfterTheEntryPointsInDefinitionOrder) {
    NORQ_REQUIRE_SIGNED_MODULES();
    HotfixRig rig;
    rig.PackModule("hotfix_scan");
    ASSERT_FALSE(rig.Run());

    // A class with both message marks is offered twice; an inherited mark counts for nothing.
    EXPECT_EQ(rig.session->calls, (std::vector<Call>{{"Hotfix.Ping", 5101},
                                                     {"Hotfix.Pong", 5103},
                                                     {"Hotfix.PingHandler", 5101},
                                                     {"Hotfix.EchoHandler", 5102},
                                                     {"Hotfix.EchoHandler", 5103}}));
    ASSERT_NE(Main::Network::OpcodeTypeMap::Get(5101), nullptr);
    EXPECT_EQ(Main::Network::OpcodeTypeMap::Get(5101)->MessageType()->FullName(), "Hotfix.Ping");

    EXPECT_EQ(rig.ModuleLines(), (Strings{"StartUp, opcode free, bus 0",
                                          "Main, opcode free, bus 0",
                                          "preheat PreheatFirst, opcode taken, bus 0",
                                          "preheat PreheatValue",
                                          "made GardenManager",
                                          "made LateGardenManager",
                                          "made WeatherManager",
                                          "preheat PreheatSecond"}));

    // One bus entry per event type; the first manager of a type keeps it. A base named
    // AEventManager`1 in another namespace passes.
    const auto& bus = Game::EventManager::EventBus();
    System::Reflection::Assembly* module = rig.hotfix->HotfixAssembly();
    EXPECT_EQ(bus->Count(), 2u);
    EXPECT_TRUE(bus->Contains(module->GetType("Hotfix.GardenEvent")));
    EXPECT_TRUE(bus->Contains(module->GetType("Hotfix.WeatherEvent")));
    module->GetType("Hotfix.HotfixMain")->GetMethod("PublishGarden")->Invoke(nullptr, {});
    EXPECT_EQ(rig.ModuleLines().back(), "GardenManager got the event");
}

// A module whose scan fails at the type Hotfix.Faulty, between two preheated types.
struct FaultCase {
    const char* module;
    const char* kind;
    const char* message;  // empty: the kind's default text
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.module; }

class ScanFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ScanFaultTest, StopsTheScanAndKeepsWhatWasRegistered) {
    NORQ_REQUIRE_SIGNED_MODULES();
    const FaultCase& c = GetParam();
    HotfixRig rig;
    rig.PackModule(c.module);
    std::exception_ptr error = rig.Run();
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const System::Exception& e) {
        EXPECT_EQ(e.GetType()->FullName(), c.kind);
        if (*c.message) {
            EXPECT_EQ(e.Message(), c.message);
        }
        ASSERT_EQ(rig.mainProjectLines.size(), 1u);
        EXPECT_NE(rig.mainProjectLines[0].find(e.Message() + "\n"), std::string::npos);
    }
    // Earlier registrations stay; later types are not scanned.
    ASSERT_NE(Main::Network::OpcodeTypeMap::Get(5201), nullptr);
    EXPECT_EQ(Main::Network::OpcodeTypeMap::Get(5201)->MessageType()->FullName(), "Hotfix.Before");
    EXPECT_EQ(rig.ModuleLines(), (Strings{"preheat PreheatBefore"}));
}

const FaultCase kFaults[] = {
    {"hotfix_fault_intermediate_base", "System.Exception", "Hotfix.Faulty 必须继承 AEventManager"},
    {"hotfix_fault_repeated_opcode", "System.Exception", "重复的OpCode 5201 ,type = Hotfix.Faulty"},
    {"hotfix_fault_not_an_event_manager", "System.InvalidCastException", ""},
    {"hotfix_fault_no_constructor", "System.NullReferenceException", ""},
    {"hotfix_fault_throwing_initialiser", "System.InvalidOperationException", "warm-up failed"},
};
INSTANTIATE_TEST_SUITE_P(Modules, ScanFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.module); });

// The filter on its own: handles in the order added, each type through all of them.
class RecordingHandle : public Main::AttributeFilterHandle {
public:
    RecordingHandle(std::string name, Strings& seen) : name_(std::move(name)), seen_(seen) {}
    void Handle(const System::Type* type) override { seen_.push_back(name_ + " " + type->Name()); }

private:
    std::string name_;
    Strings& seen_;
};

TEST(AttributeFilterTest, AllHandlesSeeATypeBeforeTheNextAndDisposeEmptiesTheList) {
    Strings seen;
    Main::AttributeFilter filter;
    filter.AddHandle(std::make_shared<RecordingHandle>("a", seen));
    filter.AddHandle(std::make_shared<RecordingHandle>("b", seen));
    filter.Filter(System::TypeOf<int32_t>());
    filter.Filter(System::TypeOf<std::string>());
    EXPECT_EQ(seen, (Strings{"a Int32", "b Int32", "a String", "b String"}));
    filter.Dispose();
    EXPECT_EQ(filter.Count(), 0u);
    filter.Filter(System::TypeOf<int32_t>());
    EXPECT_EQ(seen.size(), 4u);
}

// A handle that runs a callback of the test's.
class CallingHandle : public Main::AttributeFilterHandle {
public:
    explicit CallingHandle(std::function<void()> call) : call_(std::move(call)) {}
    void Handle(const System::Type*) override { call_(); }

private:
    std::function<void()> call_;
};

TEST(AttributeFilterTest, AHandleMayDisposeOrDropTheFilterThatCallsIt) {
    Strings seen;
    auto filter = std::make_shared<Main::AttributeFilter>();
    filter->AddHandle(std::make_shared<CallingHandle>([&] { filter->Dispose(); }));
    filter->AddHandle(std::make_shared<RecordingHandle>("b", seen));
    filter->Filter(System::TypeOf<int32_t>());  // the handles counted at the start all run
    EXPECT_EQ(seen, (Strings{"b Int32"}));
    EXPECT_EQ(filter->Count(), 0u);

    filter->AddHandle(std::make_shared<CallingHandle>([&] { filter.reset(); }));
    filter->AddHandle(std::make_shared<RecordingHandle>("c", seen));
    filter->Filter(System::TypeOf<int32_t>());
    EXPECT_EQ(seen, (Strings{"b Int32", "c Int32"}));
    EXPECT_FALSE(filter);
}

TEST(AttributeFilterTest, HandlesNeedTheSessionServiceAndTheEventHandleNothing) {
    ContainerManager::ResetContainer();
    EXPECT_THROW(Main::NetMessageAttributeHandle(), System::Exception);
    EXPECT_THROW(Main::MessageHandleAttributeHandle(), System::Exception);
    EXPECT_THROW(Main::PreheatStaticAttributeHandle(), System::Exception);
    EXPECT_NO_THROW(Main::EventHandleAttributeHandle());
    ContainerManager::ResetContainer();
}

}  // namespace
}  // namespace Norq::Testing
