#pragma once
// The debug overlay: three legacy UI texts a scene links, showing the user id, the ping
// and a clock. The text each holds when the overlay wakes is its template: every "#" in
// it marks where the value goes. The hot-update module writes the id and the ping; the
// clock writes itself once a second of scaled time (a routine, stopped with its object).
// A missing text is skipped; the overlay still registers.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/script_component.h"
#include "platform/ui/text.h"

namespace Main::MainProject {

class DebugInfo final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(DebugInfo)
public:
    DebugInfo();
    ~DebugInfo() override;

    // Into the uid (ping) text of the overlay that woke last; nothing when it is gone.
    static void SetUid(int32_t uid);
    static void SetPing(int32_t ping);

    // The wake step: reads the templates, registers the overlay and starts a clock.
    void Awake() override;

    // Set in the scene.
    std::shared_ptr<MarletEngine::UI::Text> uidText;
    std::shared_ptr<MarletEngine::UI::Text> pingText;
    std::shared_ptr<MarletEngine::UI::Text> timeText;

    // The current local date and time in the host's culture (invariant: "MM/dd/yyyy HH:mm:ss").
    static std::string NowText();

    // Tests: forgets the registered overlay.
    static void ResetForTests();

private:
    static System::Collections::Iterator TimeTextRoutine(std::weak_ptr<DebugInfo> self);
    std::string uidTemplate;
    std::string pingTemplate;
    std::string timeTemplate;
};

}  // namespace Main::MainProject
