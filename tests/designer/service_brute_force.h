/*
 * Collects the lowest and highest lo and hi readings in millivolts over the sign combinations of
 * the parts, for a test to compare with a computed band. An outer loop puts the toleranced parts
 * at plus or minus their tolerance and trims that board; an inner loop shifts the moving parts and
 * reads the board at the wiper its own trim gave. Both loops double with each part they take in,
 * so the caller has to keep those parts few.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/tolerances.h"

// The board in service at one temperature by brute force: every corner of the tolerances
// trimmed at the design point, then every corner of the moves in service read on it.
namespace velmarq::designer::testing {

// Each range starts inverted, so the first reading replaces both of its ends; it stays infinite if
// no corner could be trimmed.
struct BruteForceExtremes {
    double loMin = std::numeric_limits<double>::infinity();
    double loMax = -std::numeric_limits<double>::infinity();
    double hiMin = std::numeric_limits<double>::infinity();
    double hiMax = -std::numeric_limits<double>::infinity();
};

// `parts` as `boards` holds them, calibrated at 25 °C, read at `celsius` after `years`.
inline BruteForceExtremes ServiceExtremesOfEveryCorner(const DrawnBoardTrimmer& boards,
                                                       const std::vector<ToleratedPart>& parts,
                                                       double celsius, double years) {
    // Parts left out keep a deviation of 0 and cost no corners: 3 varied and 4 moving parts make 8
    // trims and 8 * 16 = 128 readings.
    std::vector<std::size_t> varied, moving;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].tolerance != 0) varied.push_back(i);
        if (parts[i].tempco != 0 || parts[i].driftPerYear != 0) moving.push_back(i);
    }
    BruteForceExtremes x;
    for (std::size_t a = 0; a < std::size_t{1} << varied.size(); ++a) {
        std::vector<double> initial(parts.size(), 0.0);
        for (std::size_t j = 0; j < varied.size(); ++j) {
            const ToleratedPart& p = parts[varied[j]];
            // Bit j of the corner's number picks the sign of the j-th varied part: a = 5 of three
            // parts is plus, minus, plus.
            initial[varied[j]] = (a >> j & 1U) != 0 ? p.tolerance : -p.tolerance;
        }
        const DrawnBoardTrim calibrated = boards.Trim(initial);
        EXPECT_TRUE(calibrated.trimmable);
        // The expectation marks the test failed but does not stop it, so the corner is skipped
        // here to keep its readings out of the extremes.
        if (!calibrated.trimmable) continue;
        for (std::size_t b = 0; b < std::size_t{1} << moving.size(); ++b) {
            std::vector<double> moved = initial;
            for (std::size_t j = 0; j < moving.size(); ++j) {
                const ToleratedPart& p = parts[moving[j]];
                // Temperature and drift are taken as pushing the same way, the farthest they can
                // together; the distance from 25 is absolute since the bit below gives the sign.
                // At 5 °C after 2 years, a tempco t and a yearly drift of 0.0005 give 20 t +
                // 0.001.
                const double limit = p.tempco * std::fabs(celsius - 25) + p.driftPerYear * years;
                moved[moving[j]] += (b >> j & 1U) != 0 ? limit : -limit;
            }
            // The wiper stays where calibration left it; trimming again would take the moves in
            // service back out of the reading.
            const DrawnBoardTrim read = boards.ReadAt(moved, calibrated.wiper);
            x.loMin = std::min(x.loMin, read.loMillivolts);
            x.loMax = std::max(x.loMax, read.loMillivolts);
            x.hiMin = std::min(x.hiMin, read.hiMillivolts);
            x.hiMax = std::max(x.hiMax, read.hiMillivolts);
        }
    }
    return x;
}

}  // namespace velmarq::designer::testing
