#pragma once
// Shows or hides the in-game debug console's launch button.

namespace Main::MainProject::Helper {

class ConsoleHelper {
public:
    // Launch button shown, touch gesture listened to.
    static void ShowConsole();
    // Launch button hidden, gesture no longer listened to.
    static void CloseConsole();
};

}  // namespace Main::MainProject::Helper
