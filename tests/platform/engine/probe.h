#pragma once
// A component that writes every callback it gets into a shared log, and can be told
// to fail in one of them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/script_component.h"

namespace EngineTests {

using Log = std::vector<std::string>;

class Probe : public MarletEngine::ScriptComponent {
public:
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::string tag = "p";
    std::string failIn;  // callback name that raises
    std::function<void(const std::string&)> hook;  // runs inside every callback

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }

private:
    void Note(const std::string& what) {
        log->push_back(tag + "." + what);
        if (hook) hook(what);
        if (failIn == what) throw std::runtime_error(tag + " failed in " + what);
    }
};

}  // namespace EngineTests
