#pragma once
// Fakes of the services the hot-update hand-over resolves: a scene manager that only
// logs the label it is started with, a UI manager that does nothing, and a session
// service that records every SetHandle before applying the real rules.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "network/session_service.h"
#include "platform/log/engine_log.h"
#include "support/ui_manager_stub.h"
#include "toolbox/scene/game_scene_manager.h"

namespace Norq::Testing {

class FakeSceneManager : public Game::IGameSceneManager {
    NORQ_OBJECT(FakeSceneManager)
public:
    Game::ValueTask<> InitSceneManager(std::string assetsTag) override {
        Platform::EngineLog::Log("scenes: " + assetsTag);
        return {};
    }
    std::shared_ptr<Game::ASceneBase> LoaderGameScene(System::ObjectPtr, System::ObjectPtr, bool) override {
        return nullptr;
    }
    std::shared_ptr<Game::ASceneBase> OpenScene(const System::Type*) override { return nullptr; }
    void OpenScene(const std::shared_ptr<Game::ASceneBase>&) override {}
    bool IsLoaderScene(const System::Type*) const override { return false; }
    void UnloadScene(const System::Type*) override {}
    std::shared_ptr<Game::ASceneBase> GetInstanceSceneBase(const System::Type*) const override { return nullptr; }
    std::shared_ptr<Game::ASceneBase> GetCurrentScene() const override { return nullptr; }
};

// The real registration rules, with every call recorded first.
class RecordingSessionService : public Main::Network::SessionService {
    NORQ_OBJECT(RecordingSessionService)
public:
    struct SetHandleCall {
        std::string type;
        uint16_t opcode;
        bool operator==(const SetHandleCall&) const = default;
        friend void PrintTo(const SetHandleCall& c, std::ostream* os) { *os << c.type << " " << c.opcode; }
    };
    void SetHandle(const System::Type* type, uint16_t opcode) override {
        calls.push_back({type->FullName(), opcode});
        SessionService::SetHandle(type, opcode);
    }
    std::vector<SetHandleCall> calls;
};

class HandOverUIManager : public UIManagerStub {
    NORQ_OBJECT(HandOverUIManager)
};

}  // namespace Norq::Testing
