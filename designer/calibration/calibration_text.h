#pragma once

#include <optional>
#include <string>

#include "designer/calibration/calibration.h"
#include "designer/tolerance/trimmer_sizing.h"

namespace velmarq::designer {

// The calibration as numbered steps a technician follows at the bench, with its figures: the R3
// to fit, the pressure to apply and the output to trim to, the trim's sensitivity, the errors
// then left and the better test point; with select on test, the second reading and the table of
// what to fit instead. Pressures in the unit the test pressure was typed in (the design point's
// entry, without one) and in the other system's unit beside it. With the chain sized as parts
// (`trimmer`), what a turn of R4 moves the output by; without it, why no such figure is given.
std::string CalibrationText(const Calibration& calibration,
                            const std::optional<Trimmer>& trimmer = std::nullopt);

// Where the select-on-test table's R3s come from: "values of E96", "the best of up to 2 parts of
// the stock".
std::string SelectOnTestPartsText(const SelectOnTest& table);

// How a select-on-test table's last column reads: "The error then left at both ends is within
// the last column for 99.73 % of the boards ...", and one row's band, "-48.2 to +47.1", marked
// " *" where the row gives its worst case.
std::string RemainingBandText(const SelectOnTest& table);
std::string RemainingRangeText(const SelectOnTestRow& row);

// An error a trim leaves, as engineers write it: to 0.01 mV, with what it costs in hPa beside it
// ("+19.40 mV (+0.282 hPa)"), or "within 0.01 mV" below it, which no bench can act on, or
// "nothing (the trim sets it)" at the end the board is trimmed at. The
// largest of two as a magnitude: "at most 15.25 mV (0.221 hPa)", or "within 0.01 mV".
std::string ErrorLeftText(const ErrorFigures& error);
std::string LargestLeftText(const ErrorFigures& error);

// What the text says when a calibration was asked for but there is no R3 to fit.
inline constexpr const char* kNoCalibration =
    "Calibration: there is no R3 to fit (R3 is not positive; give one with --r3), so no "
    "calibration.\n";

}  // namespace velmarq::designer
