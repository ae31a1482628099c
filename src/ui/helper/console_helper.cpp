#include "ui/helper/console_helper.h"

#include "platform/console/debug_console.h"

namespace Main::MainProject::Helper {

void ConsoleHelper::ShowConsole() {
    Norq::Platform::DebugConsole::SetLaunchButtonShown(true);
    Norq::Platform::DebugConsole::SetGestureListening(true);
}

void ConsoleHelper::CloseConsole() {
    Norq::Platform::DebugConsole::SetLaunchButtonShown(false);
    Norq::Platform::DebugConsole::SetGestureListening(false);
}

}  // namespace Main::MainProject::Helper
