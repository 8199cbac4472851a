#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/worst_case.h"

namespace velmarq::designer {

// Every corner of a board's tolerances (each varied part at its low or its high limit, 2^k
// corners for k parts) trimmed at the design point as DrawnBoardTrimmer::Trim trims it, and what
// the worst case and the chain's sizing read of them: each end's error at its extremes with the
// first corner, in the order of the corners' mask, that gives it; the lowest and the highest
// wiper; the corners no wiper trims.
struct DesignPointCorners {
    std::size_t corners = 0;             // 2^k
    std::size_t untrimmableCorners = 0;  // no wiper on the chain trims them
    std::optional<EndExtremes> lo, hi;   // nothing when no corner is trimmable
    std::optional<double> lowestWiper, highestWiper;
    // How many corners were trimmed one by one; the others were shown by a bound to be
    // trimmable and to hold no extreme.
    std::size_t cornersTrimmed = 0;
};

// The same figures, bit for bit, as trimming every corner, but the corners that differ only in
// the board's small sources (the reference, the sensor's supply, the amplifiers' offsets) are
// bounded together first, and trimmed one by one only where the bound cannot rule out an extreme.
// Throws std::invalid_argument for more than kMostCornerParts parts varied.
DesignPointCorners FindDesignPointCorners(const DrawnBoardTrimmer& boards);

// What the bounds show of each corner, by mask: the wiper it is trimmed to and the error it leaves
// at the end away from the design point lie within these; nothing where no bound was shown (the
// corner is trimmed). For a test of the bounds themselves.
struct CornerBound {
    double wiperLow = 0, wiperHigh = 0;
    double errorLow = 0, errorHigh = 0;  // millivolts
};
std::vector<std::optional<CornerBound>> BoundEveryCorner(const DrawnBoardTrimmer& boards);

// The worst case that the corners give (FindWorstCase's without a calibration).
WorstCase WorstCaseOf(const DesignPointCorners& corners);

}  // namespace velmarq::designer
