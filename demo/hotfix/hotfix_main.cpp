#include "hotfix_main.h"

#include "container/provider/service_provider_service_extensions.h"
#include "container/registry/container_manager.h"
#include "demo/server/demo_endpoint.h"
#include "network/session_service.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/engine/application.h"
#include "platform/engine/async_void.h"
#include "platform/log/engine_log.h"
#include "startup/game_version.h"
#include "startup/hotfix/attribute_filter.h"
#include "toolbox/log/norq_log.h"

namespace Hotfix {

namespace {
constexpr std::string_view Tag = "Hotfix";

struct Settings {
    std::string account;
    bool loaded = false;
};
Settings& TheSettings() {
    static Settings s;
    return s;
}
std::string& TheLastNotice() {
    static std::string text;
    return text;
}
int32_t& WaitingRequests() {
    static int32_t n = 0;
    return n;
}

// The demo game: log in on the game server named by the record, print the answer and
// end the run. Any failure ends it with status 1.
Norq::Platform::AsyncVoid LogIn() {
    try {
        const auto session = Norq::ServiceProviderServiceExtensions::GetRequiredService<Main::Network::ISessionService>(
            Norq::ContainerManager::BaseProvider());
        const std::string host = Main::MainProject::GameInfo::HostAddress();
        // Connecting takes frames, so the attribute scan that follows Main has registered
        // the messages and run the settings' initialiser by the time the call goes out.
        auto connect = session->Connect(host, Norq::Demo::DemoServerPort);
        co_await connect;
        auto request = std::make_shared<C2G_Login>();
        request->set_account(GameSettings::Account());
        request->set_password("demo");
        auto call = session->Call(request);
        std::shared_ptr<google::protobuf::Message> answer = co_await call;
        const auto login = std::dynamic_pointer_cast<G2C_Login>(answer);
        if (!login) throw System::InvalidCastException("the login answer is not a G2C_Login");
        if (login->error() != 0) {
            throw System::InvalidOperationException(System::Format("login refused: {0} {1}", login->error(), login->message()));
        }
        Norq::Platform::EngineLog::Log(
            System::Format("登录成功: {0} UserId = {1}", GameSettings::Account(), static_cast<int64_t>(login->userid())));
        MarletEngine::Application::Quit(0);
    } catch (...) {
        Norq::Platform::EngineLog::LogError("登录失败: " + System::ExceptionText(std::current_exception()));
        MarletEngine::Application::Quit(1);
    }
}
}  // namespace

void HotfixMain::StartUp() { Norq::Game::NorqLog::Info(Tag, "StartUp"); }

// The game's run starts here: one login on the demo game server.
void HotfixMain::Main() {
    Norq::Game::NorqLog::Info(Tag, "Main");
    LogIn();
}

void HotfixMain::Update() {}

void G2C_NoticeHandler::Run(std::shared_ptr<G2C_Notice> message) {
    TheLastNotice() = message->text();
    Norq::Game::NorqLog::Info(Tag, "G2C_Notice " + message->text());
}
const std::string& G2C_NoticeHandler::LastNotice() { return TheLastNotice(); }

const std::string& GameSettings::Account() { return TheSettings().account; }
bool GameSettings::Loaded() { return TheSettings().loaded; }

void NetworkWaitManager::Invoke(Main::Network::NetworkRequestLongTimeEvent messageData) {
    WaitingRequests() += messageData.isRequest ? 1 : -1;
}
int32_t NetworkWaitManager::Waiting() { return WaitingRequests(); }

NORQ_GENERIC_DEFINITION(AMessageHandlerDefinition, "Hotfix::AMessageHandler") { b.GenericParam("T").Abstract(); }

}  // namespace Hotfix

NORQ_TYPE(Hotfix::HotfixMain) {
    b.StaticMethod("StartUp", &Hotfix::HotfixMain::StartUp)
        .StaticMethod("Main", &Hotfix::HotfixMain::Main)
        .StaticMethod("Update", &Hotfix::HotfixMain::Update);
}
NORQ_TYPE(Hotfix::G2C_NoticeHandler) {
    b.Base<Hotfix::AMessageHandler<Hotfix::G2C_Notice>>().Ctor<>().Mark<Main::Network::Base::MessageHandleAttribute>();
}
NORQ_TYPE(Hotfix::GameSettings) {
    b.Mark<Main::PreheatStaticAttribute>().StaticInit([] {
        auto& s = Hotfix::TheSettings();
        s.account = "demo_player";
        s.loaded = true;
    });
}
NORQ_TYPE(Hotfix::NetworkWaitManager) {
    b.Base<Norq::Game::AEventManager<Main::Network::NetworkRequestLongTimeEvent>>()
        .Ctor<>()
        .Mark<Norq::Game::EventHandleAttribute>();
}
