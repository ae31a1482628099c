// The demo hot-update module from the packed demo content: the hand-over loads it with
// its metadata image, and its messages speak the demo game server's wire.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <filesystem>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "demo/server/demo_game_server.h"
#include "network/base/network_events.h"
#include "network/base/opcode_type_map.h"
#include "network/transport/kcp_network_server_single_thread.h"
#include "platform/assets/asset_store.h"
#include "platform/engine/application.h"
#include "platform/engine/frame_driver.h"
#include "platform/hotupdate/hot_update_runtime.h"
#include "startup/hotfix/hotfix_init.h"
#include "support/hotfix_fakes.h"
#include "toolbox/event/event_manager.h"
#include "toolbox/log/norq_log.h"

namespace Norq::Testing {
namespace {

namespace fs = std::filesystem;
using Main::Network::OpcodeTypeMap;
using Platform::AssetStore;

struct DemoHandOver {
    Platform::ScopedLogCapture log;
    Platform::VirtualFrameDriver driver;
    fs::path cache = fs::temp_directory_path() / ("norq_demo_hotfix_" + std::to_string(::getpid()));
    uint64_t now = 5000;
    Demo::DemoGameServer server{[this] { return now; }};
    std::shared_ptr<RecordingSessionService> session = std::make_shared<RecordingSessionService>();
    std::shared_ptr<Main::HotfixInit> hotfix;

    DemoHandOver() {
        MarletEngine::ApplicationSettings s;
        s.assetCatalogPath = std::string(NORQ_DEMO_CONTENT) + "/catalog.json";
        s.assetRemoteUrl = "file://" + std::string(NORQ_DEMO_CONTENT) + "/remote";
        s.assetCacheFolder = cache.string();
        MarletEngine::Application::Configure(s);
        AssetStore::Initialize();
        OpcodeTypeMap::ResetForTests();
        server.Start(0);
        session->SetProtocolFactory(
            [this] { return std::make_shared<Main::Network::KcpNetworkServerSingleThread>([this] { return now; }); });
        session->InitNetSession();
        auto services = ContainerManager::BaseContainer()->ServiceCollection();
        ServiceCollectionDescriptorExtensions::TryAddSingleton(
            services, std::shared_ptr<Game::IGameSceneManager>(std::make_shared<FakeSceneManager>()));
        ServiceCollectionDescriptorExtensions::TryAddSingleton(
            services, std::shared_ptr<Game::IUIManager>(std::make_shared<HandOverUIManager>()));
        ServiceCollectionDescriptorExtensions::TryAddSingleton(
            services, std::shared_ptr<Main::Network::ISessionService>(session));
    }
    ~DemoHandOver() {
        session->Dispose();
        hotfix.reset();
        ContainerManager::ResetContainer();
        Game::EventManager::ResetEventBus();
        OpcodeTypeMap::ResetForTests();
        Platform::HotUpdate::RuntimeApi::ResetForTests();
        Game::NorqLog::Reset();
        std::error_code ignored;
        fs::remove_all(cache, ignored);
    }

    // The start-up's order: the game content first, then the hand-over.
    std::exception_ptr Run() {
        auto download = AssetStore::DownloadDependenciesAsync("GameAsset");
        EXPECT_TRUE(driver.RunUntil([&] { return download.IsDone(); }, 100));
        hotfix = std::make_shared<Main::HotfixInit>();
        Game::ValueTask<> init = hotfix->Init();
        EXPECT_TRUE(driver.RunUntil([&] { return init.IsCompleted(); }, 20));
        try {
            init.GetResult();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    template <class P>
    bool Network(P done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            now += 10;
            server.Tick();
            session->Tick();
            server.Tick();
        }
        return done();
    }
    const System::Type* ModuleType(const char* name) const { return hotfix->HotfixAssembly()->GetType(name); }
};

TEST(DemoHotfixTest, TheHandOverLoadsTheDemoModuleAndItsMetadata) {
    if (!NORQ_BUILD_SIGNS_MODULES) GTEST_SKIP() << "NORQ_HOTFIX_PUBLIC_KEY is set: the build signs no module";
    DemoHandOver demo;
    ASSERT_FALSE(demo.Run()) << demo.log.Sink().Texts().back();
    EXPECT_TRUE(demo.log.Sink().Contains("LoadMetadataForAOTAssembly:mscorlib.dll. ret:OK"));
    ASSERT_EQ(Platform::HotUpdate::RuntimeApi::RegisteredMetadata().size(), 1u);
    EXPECT_EQ(Platform::HotUpdate::RuntimeApi::RegisteredMetadata()[0].name, "mscorlib");

    EXPECT_EQ(demo.session->calls, (std::vector<RecordingSessionService::SetHandleCall>{{"Hotfix.C2G_Login", 1001},
                                                                               {"Hotfix.G2C_Login", 1002},
                                                                               {"Hotfix.G2C_Notice", 2001},
                                                                               {"Hotfix.G2C_NoticeHandler", 2001}}));
    EXPECT_TRUE(Game::EventManager::EventBus()->Contains(System::TypeOf<Main::Network::NetworkRequestLongTimeEvent>()));
    EXPECT_NE(demo.hotfix->HotfixUpdate(), nullptr);
}

TEST(DemoHotfixTest, ItsMessagesMatchTheDemoServersFieldByFieldUnderTheSameOpcodes) {
    if (!NORQ_BUILD_SIGNS_MODULES) GTEST_SKIP() << "NORQ_HOTFIX_PUBLIC_KEY is set: the build signs no module";
    DemoHandOver demo;
    ASSERT_FALSE(demo.Run());
    namespace D = Demo;
    struct Pair {
        const google::protobuf::Descriptor* server;
        uint16_t opcode;
    } pairs[] = {{D::C2G_Login::descriptor(), D::DemoOpcode::C2G_Login},
                 {D::G2C_Login::descriptor(), D::DemoOpcode::G2C_Login},
                 {D::G2C_Notice::descriptor(), D::DemoOpcode::G2C_Notice}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.server->name());
        const System::Type* type = demo.ModuleType(("Hotfix." + p.server->name()).c_str());
        ASSERT_NE(type, nullptr);
        auto mark = type->GetCustomAttribute<Main::Network::Base::MessageAttribute>();
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->Opcode(), p.opcode);
        const google::protobuf::Descriptor* client = Main::Network::Base::PrototypeOf(type)->GetDescriptor();
        EXPECT_EQ(client->full_name(), "Hotfix." + p.server->name());
        ASSERT_EQ(client->field_count(), p.server->field_count());
        for (int i = 0; i < p.server->field_count(); ++i) {
            const auto* s = p.server->field(i);
            const auto* c = client->FindFieldByNumber(s->number());
            ASSERT_NE(c, nullptr) << s->name();
            EXPECT_EQ(c->name(), s->name());
            EXPECT_EQ(c->type(), s->type()) << s->name();
            EXPECT_EQ(c->is_repeated(), s->is_repeated()) << s->name();
        }
    }
}

TEST(DemoHotfixTest, ACallAndAPushOverTheDemoServerUseTheModulesRegistrations) {
    if (!NORQ_BUILD_SIGNS_MODULES) GTEST_SKIP() << "NORQ_HOTFIX_PUBLIC_KEY is set: the build signs no module";
    DemoHandOver demo;
    ASSERT_FALSE(demo.Run());
    Game::ValueTask<> connect = demo.session->Connect("127.0.0.1", demo.server.Port());
    ASSERT_TRUE(demo.Network([&] { return connect.IsCompleted() && !demo.server.Connections().empty(); }));

    // A login built from the module's own class, answered by the server.
    std::shared_ptr<google::protobuf::Message> login(
        Main::Network::Base::PrototypeOf(demo.ModuleType("Hotfix.C2G_Login"))->New());
    login->GetReflection()->SetString(login.get(), login->GetDescriptor()->FindFieldByName("Account"), "alice");
    auto call = demo.session->Call(login);
    ASSERT_TRUE(demo.Network([&] { return call.IsCompleted(); }));
    std::shared_ptr<google::protobuf::Message> answer = call.Result();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetDescriptor()->full_name(), "Hotfix.G2C_Login");
    EXPECT_EQ(answer->GetReflection()->GetInt64(*answer, answer->GetDescriptor()->FindFieldByName("UserId")), 10001);

    // A push reaches the module's handler, which logs it under its tag.
    Demo::G2C_Notice notice;
    notice.set_text("花园开放了");
    demo.server.Push(demo.server.Connections().front(), notice);
    ASSERT_TRUE(demo.Network([&] { return demo.log.Sink().Contains("花园开放了"); }));
}

}  // namespace
}  // namespace Norq::Testing
