#pragma once
// Process-wide switches the host sets before the code that reads them first runs
// (C#'s AppContext switches). A reader usually reads its switch once and keeps it.

#include <string_view>

namespace System {

struct AppContext {
    static void SetSwitch(std::string_view switchName, bool isEnabled);
    // False when the switch was never set.
    static bool TryGetSwitch(std::string_view switchName, bool& isEnabled);
    // Forgets every switch (tests).
    static void ResetSwitches();
};

}  // namespace System
