#pragma once
// The UI host's frame work and its test view.
//
// In each frame's layout phase (after LateUpdate): the root canvases take their places,
// dirty layout groups lay out their children, then dirty graphics rebuild their meshes.
//
// Dump() gives the UI as text: per root canvas in drawing order (the first is drawn
// first, under the others), each active object under it by depth, with its screen
// rectangle [x, y, width, height] in pixels, the alpha the canvas groups give it, the
// groups' blocking flags, and what its UI components show (texts, sprite names,
// slider and scrollbar values, material parameters by name). Numbers have two
// decimals; nothing depends on addresses.

#include <string>

namespace Norq::Platform {

class UiHost {
public:
    static std::string Dump();
    // Runs the layout phase's work now.
    static void Layout();
};

}  // namespace Norq::Platform
