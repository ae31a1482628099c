#pragma once
// Base of the UI's components: a script component that also hears of its rectangle's
// size changing. The host calls these notices on the main thread, keeping the
// component alive for the call; an error goes to UnhandledError::Report.

#include "platform/engine/script_component.h"

namespace MarletEngine {
class RectTransform;
}

namespace MarletEngine::EventSystems {

class UIBehaviour : public ScriptComponent {
    NORQ_OBJECT(UIBehaviour)
public:
    ~UIBehaviour() override;
    // Enabled and active in the hierarchy.
    virtual bool IsActive() const { return IsActiveAndEnabled(); }

protected:
    UIBehaviour() = default;
    // The rectangle of this object's rectangle transform changed size or place.
    virtual void OnRectTransformDimensionsChange() {}

private:
    friend class MarletEngine::RectTransform;
};

}  // namespace MarletEngine::EventSystems
