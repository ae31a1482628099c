/*
 * Tracks whether the user has answered the consent window, using two pieces of state that must
 * agree: a process-wide count of woken windows and a flag in each window saying that it is still
 * counted. Awake counts the window in, and whichever of Leave and OnDestroy runs first takes it
 * out. The stored key counts by its presence alone. Start, when that key exists, and the agree
 * button both go through StartInit and then Leave.
 */
#include "startup/protocol_window.h"

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/application.h"
#include "platform/engine/field_table.h"
#include "platform/engine/preferences.h"
#include "platform/log/engine_log.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "startup/bootstrap.h"

NORQ_TYPE(Main::MainProject::UI::ProtocolWindow) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::UI::ProtocolWindow) {
    using W = Main::MainProject::UI::ProtocolWindow;
    f.Field("Agree_Btn", &W::Agree_Btn).Field("NotAgree_Btn", &W::NotAgree_Btn).Field("viewContent", &W::viewContent);
}

namespace Main::MainProject::UI {
namespace {
int32_t wokenWindows = 0;
}

ProtocolWindow::ProtocolWindow() = default;
ProtocolWindow::~ProtocolWindow() = default;

bool ProtocolWindow::AwaitingConsent() { return wokenWindows > 0 && !MarletEngine::Preferences::HasKey(OnesKey); }

void ProtocolWindow::Awake() {
    ++wokenWindows;
    waiting_ = true;
    if (viewContent) viewContent->SetAnchoredPosition({viewContent->AnchoredPosition().x, 0.0f});
    if (Agree_Btn) Agree_Btn->OnClick()->AddListener(System::Action<>::Bind(this, &ProtocolWindow::OnAgreeClicked));
    if (NotAgree_Btn) {
        NotAgree_Btn->OnClick()->AddListener(System::Action<>::Bind(this, &ProtocolWindow::OnDisagreeClicked));
    }
}

void ProtocolWindow::Start() {
    if (!MarletEngine::Preferences::HasKey(OnesKey)) return;
    // Holds the window until the method returns, as the calls below may drop other references to
    // it.
    const auto self = System::SharedFrom(this);
    GetSceneObject()->SetActive(false);
    const auto bootstrap = ::Init::Instance();
    if (!bootstrap) throw System::NullReferenceException();
    bootstrap->StartInit();
    Leave();
}

void ProtocolWindow::OnDestroy() {
    // Read before the flag is cleared, since the refusal check at the end needs the earlier state.
    const bool unanswered = waiting_;
    if (waiting_) --wokenWindows;
    waiting_ = false;
    // The buttons may outlive the window; their listeners must not.
    if (Agree_Btn) Agree_Btn->OnClick()->RemoveListener(System::Action<>::Bind(this, &ProtocolWindow::OnAgreeClicked));
    if (NotAgree_Btn) {
        NotAgree_Btn->OnClick()->RemoveListener(System::Action<>::Bind(this, &ProtocolWindow::OnDisagreeClicked));
    }
    // Gone before it was answered: nothing else would start the start-up or end the run.
    if (unanswered && !MarletEngine::Application::IsQuitting() && !::Init::HasStarted() &&
        !MarletEngine::Preferences::HasKey(OnesKey)) {
        Norq::Platform::EngineLog::LogError("The consent window was closed before it was answered: counted as a refusal.");
        MarletEngine::Application::Quit(Main::StartupExit::Disagreed);
    }
}

void ProtocolWindow::OnAgreeClicked() {
    const auto self = System::SharedFrom(this);
    // Stored before StartInit, so AwaitingConsent answers false from here on although the window
    // stays counted until Leave.
    MarletEngine::Preferences::SetString(OnesKey, "");
    const auto bootstrap = ::Init::Instance();
    if (!bootstrap) throw System::NullReferenceException();
    bootstrap->StartInit();
    Leave();
}

void ProtocolWindow::OnDisagreeClicked() { MarletEngine::Application::Quit(Main::StartupExit::Disagreed); }

// Clearing the flag before Destroy makes the later OnDestroy skip both its decrement and its
// refusal check: one window takes the count from 1 to 0 once.
void ProtocolWindow::Leave() {
    if (waiting_) --wokenWindows;  // answered: no longer waiting, even before it is gone
    waiting_ = false;
    MarletEngine::Object::Destroy(GetSceneObject());
}

}  // namespace Main::MainProject::UI
