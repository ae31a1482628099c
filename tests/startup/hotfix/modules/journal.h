#pragma once
// What the test modules tell the tests: lines on the engine log, "module: ...".

#include <string>

#include "network/base/opcode_type_map.h"
#include "platform/log/engine_log.h"
#include "toolbox/event/event_manager.h"

namespace Hotfix {

inline void Journal(const std::string& line) { Norq::Platform::EngineLog::Log("module: " + line); }

// What an entry point sees of the registrations the scan makes.
inline std::string Registrations(uint16_t opcode) {
    return std::string("opcode ") + (Main::Network::OpcodeTypeMap::Get(opcode) ? "taken" : "free") + ", bus " +
           std::to_string(Norq::Game::EventManager::EventBus()->Count());
}

}  // namespace Hotfix
