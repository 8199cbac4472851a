#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "designer/tolerance/board_calibration.h"
#include "designer/tolerance/drawn_board_trim.h"

namespace velmarq::designer {

// The worst case of a board's tolerances: every varied part (a tolerance above 0) at its low or
// its high limit, 2^k corners for k parts, the wiper re-trimmed at each corner as DrawnBoardTrimmer
// trims it, or each corner calibrated as a procedure says (board_calibration.h) on an ideal bench
// with a replacement R3's parts at their values; and each end's error at its extremes over the
// corners, with the corner that gives it.

// A corner: for each of DrawnBoardTrimmer::Parts(), -1 at its low limit, +1 at its high limit, 0
// for a part held exact.
using Corner = std::vector<int>;

struct Extreme {
    double millivolts = 0;
    Corner corner;
};

struct EndExtremes {
    Extreme min, max;
};

struct WorstCase {
    std::size_t corners = 0;              // 2^k
    std::size_t untrimmableCorners = 0;   // boards that no wiper on the chain trims, left out
    std::size_t outsideTableCorners = 0;  // read outside every row of the table, left out
    std::optional<EndExtremes> lo, hi;    // nothing when no corner is trimmable
};

// Corner `mask` of the `varied` parts (indices into `parts`): varied[j] at its high limit where bit
// j of `mask` is set, else at its low, written into `corner` (+1 or -1) and into `deviations` (the
// part's tolerance, signed). Parts not varied are left as they are.
inline void SetCorner(std::size_t mask, const std::vector<std::size_t>& varied,
                      const std::vector<ToleratedPart>& parts, Corner& corner,
                      std::vector<double>& deviations) {
    for (std::size_t j = 0; j < varied.size(); ++j) {
        const std::size_t i = varied[j];
        const bool high = ((mask >> j) & 1U) != 0;
        corner[i] = high ? 1 : -1;
        deviations[i] = high ? parts[i].tolerance : -parts[i].tolerance;
    }
}

// The most parts varied at once: 2^16 corners, each a trim.
inline constexpr std::size_t kMostCornerParts = 16;

// Throws std::invalid_argument for more than kMostCornerParts parts varied.
WorstCase FindWorstCase(const DrawnBoardTrimmer& boards,
                        const BoardCalibration* calibration = nullptr);

// How each end's error moves with one part: the error with the part one unit above its nominal
// value (+1 % of a resistor or of the span, +1 mV of offset) less the nominal board's, the wiper
// re-trimmed, every other part nominal; and that times the part's tolerance.
struct Sensitivity {
    std::string part;
    // Millivolts per unit; nothing when the nominal board or the moved one cannot be trimmed.
    std::optional<double> loPerUnit, hiPerUnit;
    double toleranceInUnits = 0;  // ToleratedPart::ToleranceInUnits
    std::string unit;             // ToleratedPart::ToleranceUnit: "%" or "mV"
};

struct Sensitivities {
    std::vector<Sensitivity> parts;  // the larger of the two ends' sizes first
    // The root-sum-square of every part's sensitivity times its tolerance, in millivolts; nothing
    // when a varied part's sensitivity is missing.
    std::optional<double> loRssMillivolts, hiRssMillivolts;
};

// With a calibration, each board trimmed as its first trim alone trims it
// (BoardCalibration::TrimOnly): the sensitivity of a table's choice of R3 is no figure to act on.
Sensitivities FindSensitivities(const DrawnBoardTrimmer& boards,
                                const BoardCalibration* calibration = nullptr);

}  // namespace velmarq::designer
