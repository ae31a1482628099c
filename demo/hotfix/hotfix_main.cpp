#include "hotfix_main.h"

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
}  // namespace

void HotfixMain::StartUp() { Norq::Game::NorqLog::Info(Tag, "StartUp"); }

// The game's run starts here; what it does with the session is the start-up's demo.
void HotfixMain::Main() { Norq::Game::NorqLog::Info(Tag, "Main"); }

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
