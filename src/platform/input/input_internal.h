#pragma once
// Inside the input layer. Platform code only.

namespace Norq::Platform::detail {

// The pointer phase hook, registered on first use after each host reset: the collider
// press path, then the UI's pointer stage.
void EnsurePointerPhase();
// The UI layer installs its stage (the event system) once.
void SetUiPointerStage(void (*stage)());
// Runs the collider press path now (the pointer phase calls it).
void ProcessColliderPresses();

}  // namespace Norq::Platform::detail
