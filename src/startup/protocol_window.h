#pragma once
// The first-run consent window: removes itself and starts the start-up when the user
// agreed on an earlier run (the preference "Ones" exists); otherwise waits for the
// agree button (stores "Ones", starts the start-up) or the disagree button (quits). A
// window destroyed before it is answered counts as a refusal: it quits with a message.

#include <memory>

#include "platform/engine/scene_object.h"

namespace MarletEngine {
class RectTransform;
namespace UI {
class Button;
}
}  // namespace MarletEngine

namespace Main::MainProject::UI {

class ProtocolWindow : public MarletEngine::Component {
    NORQ_OBJECT(ProtocolWindow)
public:
    ProtocolWindow();
    ~ProtocolWindow() override;

    static constexpr const char* OnesKey = "Ones";

    // A window has woken and waits for the user's answer: the bootstrap leaves the
    // start-up to it.
    static bool AwaitingConsent();

    std::shared_ptr<MarletEngine::UI::Button> Agree_Btn;
    std::shared_ptr<MarletEngine::UI::Button> NotAgree_Btn;
    std::shared_ptr<MarletEngine::RectTransform> viewContent;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnAgreeClicked();
    void OnDisagreeClicked();
    void Leave();

    bool waiting_ = false;
};

}  // namespace Main::MainProject::UI
