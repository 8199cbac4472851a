#pragma once

#include "core/circuit_model.h"

namespace velmarq {

// The point size the windows were drawn for: the twips layout assumes a small interface font,
// and Qt's default on Linux would clip captions and wrap the result lines. The family and the
// colours stay Qt's.
inline constexpr double kInterfacePointSize = 7.5;

// Gives the running application its font, icon, version and what screen readers need. Tests
// call it too, so that they see the windows as users do.
void SetUpApplication(const CircuitModel& model);

// Runs one program: the main window for `model`'s edition, until no window of it is left.
// The program takes no command line: whatever it was started with is ignored.
int RunVelmarq(const CircuitModel& model);

}  // namespace velmarq
