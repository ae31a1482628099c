#pragma once
// The UI service: what the start-up, the toolbox's loader and the scene manager call.
// The UI manager component implements it and completes the interface with its panel,
// layer and group operations.

#include <memory>
#include <string>

#include "platform/core/type.h"
#include "toolbox/task/value_task.h"
#include "ui/gui_base.h"

namespace MarletEngine {
class Camera;
}

namespace Norq::Game {

class IUIManager : public virtual System::Object {
    NORQ_INTERFACE(IUIManager)
public:
    // Loads the template locations of the asset label `assetsTag` into the manager's
    // lookup; an error of the asset store faults the task.
    virtual ValueTask<> LoadResourceLocations(std::string assetsTag) = 0;
    // Appends the UI camera to the overlay stack of `camera`.
    virtual void SetToMainCamera(const std::shared_ptr<MarletEngine::Camera>& camera) = 0;
    // Opens the panel under its layer's rules; completes with the opened panel.
    virtual ValueTask<std::shared_ptr<AGuiBase>> OpenUI(std::shared_ptr<AGuiBase> guiBase, bool isSoloRedirection) = 0;
    // Closes the loaded panel of that class; nothing when none is loaded.
    virtual void CloseUI(const System::Type* type) = 0;
    // Loads the panel class when needed, then opens it.
    virtual ValueTask<std::shared_ptr<AGuiBase>> LoaderAndOpenUI(const System::Type* type, bool isSoloRedirection) = 0;
};

}  // namespace Norq::Game
