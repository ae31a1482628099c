#pragma once
// The opening screen's layout as the start-up scene carries it: a full-screen object
// with a canvas group, the status line, the version line, the download bar (a
// scrollbar whose handle size is the progress) and the megabyte line, wired into a
// GameOpeningUI that wakes once everything is in place.

#include <memory>

#include "platform/engine/scene_object.h"
#include "shell/screens/game_opening_ui.h"

namespace Main::MainProject::UI {

class GameOpeningUIBuilder {
public:
    // Builds the screen under `parent` (a canvas's transform), or under a new overlay
    // canvas "GameOpeningCanvas" when empty, and wakes it (which needs IVersionService
    // in the base provider). Gives the screen's component.
    static std::shared_ptr<GameOpeningUI> Build(const std::shared_ptr<MarletEngine::Transform>& parent = nullptr);
};

}  // namespace Main::MainProject::UI
