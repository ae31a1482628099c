#pragma once
// The start-up's one need of the opening screen, which the shell (a later layer) makes:
// the class of the loading panel the start-up's asset check feeds (the shell's
// DownloadUI). Declared here so the start-up never includes the shell; the shell
// defines it beside the screen.

#include "platform/core/type.h"

namespace Main::MainProject::UI {

const System::Type* OpeningDownloadUIType();

}  // namespace Main::MainProject::UI
