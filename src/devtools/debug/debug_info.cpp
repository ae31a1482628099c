/*
 * Routes each write to the overlay through one process-wide weak reference, set by Awake to the
 * component that woke last. Awake captures the templates first, then registers, then starts the
 * clock routine. The static setters and the clock look the overlay up again on each write, so a
 * call before Awake or after the overlay is gone does nothing.
 */
#include "devtools/debug/debug_info.h"

#include "platform/core/datetime.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/engine/application.h"
#include "platform/engine/field_table.h"

namespace Main::MainProject {

using MarletEngine::Alive;

namespace {

std::weak_ptr<DebugInfo>& Instance() {
    // Allocated once and never deleted, so no destructor runs at exit and a late caller still
    // finds a valid, perhaps expired, reference.
    static auto* instance = new std::weak_ptr<DebugInfo>;
    return *instance;
}

std::shared_ptr<DebugInfo> LiveInstance() {
    auto instance = Instance().lock();
    // A successful lock is not enough: an object still held somewhere but failing Alive is also
    // reported as null.
    return Alive(instance) ? instance : nullptr;
}

std::string TextOf(const std::shared_ptr<MarletEngine::UI::Text>& text) {
    return Alive(text) ? text->GetText() : std::string();
}

void Write(const std::shared_ptr<MarletEngine::UI::Text>& text, const std::string& templ, const std::string& value) {
    // Builds from the template, not from the shown text, so the "#" survives every write: "Ping:
    // #" gives "Ping: 42", then "Ping: 57". A template without "#" is written unchanged.
    if (Alive(text)) text->SetText(System::Text::ReplaceAll(templ, "#", value));
}

}  // namespace

DebugInfo::DebugInfo() = default;
DebugInfo::~DebugInfo() = default;

void DebugInfo::ResetForTests() { Instance().reset(); }

void DebugInfo::Awake() {
    uidTemplate = TextOf(uidText);
    pingTemplate = TextOf(pingText);
    timeTemplate = TextOf(timeText);
    Instance() = System::SharedFrom(this);
    StartRoutine(TimeTextRoutine(System::SharedFrom(this)));
}

void DebugInfo::SetUid(int32_t uid) {
    if (auto instance = LiveInstance()) Write(instance->uidText, instance->uidTemplate, System::ToText(uid));
}

void DebugInfo::SetPing(int32_t ping) {
    if (auto instance = LiveInstance()) Write(instance->pingText, instance->pingTemplate, System::ToText(ping));
}

std::string DebugInfo::NowText() {
    // The general pattern (short date, a blank, long time) of the cultures the game ships in.
    const std::string& culture = MarletEngine::Application::Culture();
    // The fallback pads and uses 24 hours; the two cultures below do not pad month or day. At
    // 14:07:09 en-US shows "2:07:09 PM".
    std::string_view pattern = "MM/dd/yyyy HH:mm:ss";
    if (culture == "zh-CN") pattern = "yyyy/M/d H:mm:ss";
    if (culture == "en-US") pattern = "M/d/yyyy h:mm:ss tt";
    return System::DateTime::Now().ToString(pattern);
}

System::Collections::Iterator DebugInfo::TimeTextRoutine(std::weak_ptr<DebugInfo> self) {
    // The routine runs on its component: held weakly, since the component holds the routine.
    while (true) {
        co_yield MarletEngine::WaitSeconds::New(1.0f);
        // Locked after the wait and released before the next one, so a sleeping routine does not
        // keep its component alive.
        auto owner = self.lock();
        if (!owner) co_return;
        if (auto instance = LiveInstance()) Write(instance->timeText, owner->timeTemplate, NowText());
    }
}

}  // namespace Main::MainProject

NORQ_TYPE(Main::MainProject::DebugInfo) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::DebugInfo) {
    using D = Main::MainProject::DebugInfo;
    // The templates are left out because Awake derives them from these texts.
    f.Field("uidText", &D::uidText).Field("pingText", &D::pingText).Field("timeText", &D::timeText);
}
