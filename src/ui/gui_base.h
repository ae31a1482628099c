#pragma once
// The panel base: what the toolbox's loader, scene manager and asset locations call of
// a panel. The panel base of the UI framework completes this class (template, states,
// steps and callbacks) without changing these members.

#include <cstdint>
#include <string>

#include "platform/core/system.h"
#include "toolbox/task/value_task.h"

namespace Norq::Game {

// The layer of a panel; each value is one bit, so listeners combine layers into a mask.
enum class UIType : int32_t {
    deflat = 2,
    MainUI = 4,
    PageUI = 8,
    WindowUI = 16,
    MessageUI = 32,
    FloatUI = 64,
    LoadingUI = 128,
    ControllerUI = 256,
    Guideline = 512,
};
std::string ToText(UIType type);

class AGuiBase : public virtual System::Object {
    NORQ_OBJECT(AGuiBase)
public:
    ~AGuiBase() override;

    // The panel's layer; each panel kind answers its own.
    virtual ::Norq::Game::UIType UIType() const = 0;

protected:
    AGuiBase();

    // Hooks of the panel's open and close steps.
    virtual ValueTask<> OpenUI();
    virtual void CloseUI();
};

// Renames a panel class's template: the location is looked up under NewName instead of
// the class name. Read from the class's own marks only (a subclass does not inherit it).
class UIRenameAttribute : public System::Attribute {
    NORQ_OBJECT(UIRenameAttribute)
public:
    explicit UIRenameAttribute(std::string name);
    ~UIRenameAttribute() override;

    std::string NewName;
};

}  // namespace Norq::Game
