#pragma once
// The demo hot-update module: what the shell hands the game over to. The shell finds
// Hotfix.HotfixMain by name, calls its public static StartUp and Main once, and keeps
// Update; the attribute scan then registers the marked types below.

#include <memory>
#include <string>

#include "hotfix_messages.h"
#include "network/base/message.h"
#include "network/base/net_message_handle.h"
#include "network/base/network_events.h"
#include "platform/core/type_builder.h"
#include "toolbox/event/event_manager.h"

namespace Hotfix {

class HotfixMain : public virtual System::Object {
    NORQ_OBJECT(HotfixMain)
public:
    static void StartUp();
    static void Main();
    static void Update();
};

// The module's base of push handlers: T is the message class handled.
template <class T>
class AMessageHandler : public Main::Network::ANetMessageHandle {
    NORQ_GENERIC_OBJECT(AMessageHandler)
public:
    void InitMessage(const std::shared_ptr<google::protobuf::Message>& message) override {
        Run(std::static_pointer_cast<T>(message));
    }
    virtual void Run(std::shared_ptr<T> message) = 0;
    static void NorqBuild(System::TypeBuilder<AMessageHandler>& b) {
        b.template Base<Main::Network::ANetMessageHandle>();
    }
};
const System::Type* AMessageHandlerDefinition();

}  // namespace Hotfix
NORQ_GENERIC_TYPE(Hotfix::AMessageHandler, Hotfix::AMessageHandlerDefinition)

namespace Hotfix {

// Server notices: the latest is kept for the game's screens.
class G2C_NoticeHandler : public AMessageHandler<G2C_Notice> {
    NORQ_OBJECT(G2C_NoticeHandler)
public:
    G2C_NoticeHandler() = default;
    void Run(std::shared_ptr<G2C_Notice> message) override;
    static const std::string& LastNotice();
};

// The game's settings, filled once by its static initialiser during the scan.
class GameSettings : public virtual System::Object {
    NORQ_OBJECT(GameSettings)
public:
    // The account the demo logs in with.
    static const std::string& Account();
    static bool Loaded();
};

// Counts the requests the shell reports as long-running.
class NetworkWaitManager : public Norq::Game::AEventManager<Main::Network::NetworkRequestLongTimeEvent> {
    NORQ_OBJECT(NetworkWaitManager)
public:
    NetworkWaitManager() = default;
    void Invoke(Main::Network::NetworkRequestLongTimeEvent messageData) override;
    static int32_t Waiting();
};

}  // namespace Hotfix
