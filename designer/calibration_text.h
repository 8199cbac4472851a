#pragma once

#include <string>
#include <string_view>

#include "designer/calibration.h"

namespace velmarq::designer {

// The calibration as numbered steps a technician follows at the bench, with its figures: the R3
// to fit, the pressure to apply and the output to trim to, the trim's sensitivity, the errors
// then left and the better test point; with select on test, the second reading and the table of
// what to fit instead. Pressures in `unit` (the unit the test pressure or the readings were typed
// in) and in the other system's unit beside it.
std::string CalibrationText(const Calibration& calibration, std::string_view unit);

}  // namespace velmarq::designer
