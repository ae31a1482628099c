#pragma once
// The layer of a panel. Declared in the toolbox beside the UI service that takes it.

#include <cstdint>
#include <string>

#include "platform/core/flags.h"
#include "platform/core/type_builder.h"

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
NORQ_FLAGS(UIType)
std::string ToText(UIType type);

}  // namespace Norq::Game

NORQ_DECLARE_TYPE(Norq::Game::UIType)
