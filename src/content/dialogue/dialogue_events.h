#pragma once
// What the dialogue stage publishes on EventManager::EventBus() for the hot-update
// module's event managers.

#include <cstdint>

#include "toolbox/event/event_manager.h"

namespace Main {

// A dialogue completed on the stage (or was broken off).
class DialogueComplete : public Norq::Game::IOnceEvent {
    NORQ_OBJECT(DialogueComplete)
public:
    DialogueComplete() = default;
};

// The script command "Net".
class NpcNetworkInfo : public Norq::Game::IEvent {
    NORQ_OBJECT(NpcNetworkInfo)
public:
    NpcNetworkInfo() = default;
    explicit NpcNetworkInfo(int64_t id) : npcId(id) {}
    int64_t npcId = 0;
};

// The script command "Next".
class GuidelineNext : public Norq::Game::IEvent {
    NORQ_OBJECT(GuidelineNext)
public:
    GuidelineNext() = default;
};

// The script command "JumpTo".
class GuidelineJump : public Norq::Game::IEvent {
    NORQ_OBJECT(GuidelineJump)
public:
    GuidelineJump() = default;
    explicit GuidelineJump(int32_t id) : guidelineID(id) {}
    int32_t guidelineID = 0;
};

}  // namespace Main
