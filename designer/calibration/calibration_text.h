#pragma once

#include <string>

#include "designer/calibration/calibration.h"

namespace velmarq::designer {

// The calibration as numbered steps a technician follows at the bench, with its figures: the R3
// to fit, the pressure to apply and the output to trim to, the trim's sensitivity, the errors
// then left and the better test point; with select on test, the second reading and the table of
// what to fit instead. Pressures in the unit the test pressure was typed in (the design point's
// entry, without one) and in the other system's unit beside it.
std::string CalibrationText(const Calibration& calibration);

// Where the select-on-test table's R3s come from: "values of E96", "the best of up to 2 parts of
// the stock".
std::string SelectOnTestPartsText(const SelectOnTest& table);

// What the text says when a calibration was asked for but there is no R3 to fit.
inline constexpr const char* kNoCalibration =
    "Calibration: there is no R3 to fit (R3 is not positive; give one with --r3), so no "
    "calibration.\n";

}  // namespace velmarq::designer
