#include "platform/console/debug_console.h"

#include <atomic>

namespace Norq::Platform {
namespace {
std::atomic<bool> shown{false};
std::atomic<bool> listening{false};
}  // namespace

void DebugConsole::SetLaunchButtonShown(bool value) { shown = value; }
void DebugConsole::SetGestureListening(bool value) { listening = value; }
bool DebugConsole::LaunchButtonShown() { return shown; }
bool DebugConsole::GestureListening() { return listening; }
void DebugConsole::ResetForTests() {
    shown = false;
    listening = false;
}

}  // namespace Norq::Platform
