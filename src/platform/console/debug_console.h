#pragma once
// The in-game debug console stand-in: its launch button is shown or hidden and its
// opening gesture listened to or not. Nothing is drawn; the state is readable.

namespace Norq::Platform {

class DebugConsole {
public:
    static void SetLaunchButtonShown(bool shown);
    static void SetGestureListening(bool listening);
    static bool LaunchButtonShown();
    static bool GestureListening();
    // Hidden and deaf, as at start.
    static void ResetForTests();
};

}  // namespace Norq::Platform
