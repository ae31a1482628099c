#pragma once
// Small developer helpers nothing in the system calls: an editor flag, a JSON stub, the
// binary text of a 64-bit value and its bit display, a pass-through for project keys,
// two stand-in components and an empty class. The bit display and the delay test write
// to the engine's log.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/async_void.h"
#include "platform/engine/script_component.h"
#include "toolbox/task/value_task.h"

class GameHelper {
public:
    static bool IsEditor;
    // Always none; the value is not looked at.
    static std::optional<std::string> ToJson(const System::ObjectPtr& value);
    // Base 2, most significant first, no leading zeros ("0" for 0); a negative value
    // in its 64-bit two's complement.
    static std::string LongToBit(int64_t value);
    // Writes the value's bits as three lines of three comma-separated groups of four
    // (36 positions, right-aligned: a shorter text padded with "0" on the left, a longer
    // one keeping its last 36 digits) as one error line of the engine log.
    static void DebugBit(int64_t value);
    static std::string DebugBitText(int64_t value);
};

namespace Main::Tools {

class ProjectCloneHelper final : public virtual System::Object {
    NORQ_OBJECT(ProjectCloneHelper)
public:
    ProjectCloneHelper();
    ~ProjectCloneHelper() override;
    // The key itself (none stays none).
    static std::optional<std::string> GetProjectKey(const std::optional<std::string>& key) { return key; }
};

}  // namespace Main::Tools

namespace Main::Tools::MonoObject {

// Carries two lock flags set in the scene; nothing reads them.
class ViewCameraControl final : public MarletEngine::Component {
    NORQ_OBJECT(ViewCameraControl)
public:
    ViewCameraControl();
    ~ViewCameraControl() override;
    bool LockX = false;
    bool LockY = false;
};

}  // namespace Main::Tools::MonoObject

namespace Main::Services {

class MemoryManager final : public virtual System::Object {
    NORQ_OBJECT(MemoryManager)
public:
    MemoryManager();
    ~MemoryManager() override;
};

}  // namespace Main::Services

// When the key A goes down: ten random delays (2 to 10 s) begin together, are awaited
// in turn, and the elapsed whole milliseconds of the host's clock go to the engine log.
// A measurement goes on when the component is destroyed.
class TestScript final : public MarletEngine::Component {
    NORQ_OBJECT(TestScript)
public:
    TestScript();
    ~TestScript() override;

protected:
    void Update() override;

private:
    static Norq::Platform::AsyncVoid Measure();
    static Norq::Game::ValueTask<> RandomDelayTask();
};
