#pragma once
// The intermediate panel kinds: stacked windows, main panels and controller panels
// (the loading panel is loading_ui.h).

#include "ui/gui_base.h"

namespace Norq::Game {

// A window-layer panel; the window handler opens only these. The mode says how it
// opens and closes among the other windows.
class AStackUI : public AGuiBase {
    NORQ_OBJECT(AStackUI)
public:
    ~AStackUI() override;
    virtual ::Norq::Game::UiShowMode UiShowMode() const = 0;
    // Opening it first closes every stacked window.
    bool isClearStack = false;

protected:
    AStackUI();
};

// A panel of the main layer; its Z index is a field of its own.
class MainUI : public AGuiBase {
    NORQ_OBJECT(MainUI)
public:
    ~MainUI() override;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::MainUI; }
    int32_t Z_Index() const override { return z_Index; }
    int32_t z_Index = 0;

protected:
    MainUI();
    void SetZ_Index(int32_t value) override { z_Index = value; }
};

}  // namespace Norq::Game

// A panel of the controller layer (declared outside any namespace).
class ControllerUI : public Norq::Game::AGuiBase {
    NORQ_OBJECT(ControllerUI)
public:
    ~ControllerUI() override;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::ControllerUI; }

protected:
    ControllerUI();
};
