#pragma once

#include "toolbox/event/event_manager.h"

namespace Main::Network {

// Declared for the hot-update module (a long-running request); the system never
// publishes it.
class NetworkRequestLongTimeEvent : public Norq::Game::IEvent {
    NORQ_OBJECT(NetworkRequestLongTimeEvent)
public:
    NetworkRequestLongTimeEvent() = default;
    explicit NetworkRequestLongTimeEvent(bool request) : isRequest(request) {}
    bool isRequest = false;
};

}  // namespace Main::Network
