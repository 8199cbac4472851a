#pragma once

// What the picture of a made-up sweep (designer_test_support.h) must keep of its rows, checked
// against every row: each kept point a row's own, at most four points to each of twice as many
// runs as the picture, `width` pixels wide, has pixel columns, the ends of the curve and of its
// gap, the one spike, and each pixel column's lowest and highest. The same checks for a million
// rows in the programs' picture and for the few of a picture test's narrow one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "plot/figure.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer::testing {

// A curve of a made-up sweep's figure, with the figure its rows give.
struct MadeUpCurve {
    const plot::Curve& curve;
    double (*y)(std::uint64_t row);
};

template <class Sweep>
std::vector<MadeUpCurve> MadeUpCurves(const plot::Figure& f) {
    std::vector<MadeUpCurve> curves;
    for (const MadeUpCurveOf& of : MadeUpCurvesOf<Sweep>()) {
        curves.push_back({f.panels.at(of.panel).curves.at(of.curve), of.y});
    }
    return curves;
}

inline std::uint64_t RowAt(double elevation) { return static_cast<std::uint64_t>(elevation * 2); }

// The first row from `row` on, going by `by`, that did not fault.
template <class Sweep>
std::uint64_t SucceededFrom(std::uint64_t row, int by) {
    while (Sweep::Faults(row)) row = by > 0 ? row + 1 : row - 1;
    return row;
}

template <class Sweep>
void ExpectEveryKeptPointARowsOwn(const plot::Figure& f, int width = plot::kPictureWidth) {
    ASSERT_EQ(f.panels.size(), 3U);
    ASSERT_EQ(f.panels[1].curves.size(), 2U) << "the re-trimmed wiper is 40 Ohms apart";
    for (const MadeUpCurve& c : MadeUpCurves<Sweep>(f)) {
        // at least a point to each pixel column, at most four to each of twice as many
        EXPECT_GE(c.curve.x.size(), static_cast<std::size_t>(width)) << c.curve.label;
        EXPECT_LE(c.curve.x.size(), 8U * static_cast<std::size_t>(width)) << c.curve.label;
        for (std::size_t i = 0; i < c.curve.x.size(); ++i) {
            const std::uint64_t row = RowAt(c.curve.x[i]);
            ASSERT_EQ(c.curve.x[i], Sweep::Elevation(row));
            ASSERT_FALSE(Sweep::Faults(row)) << c.curve.label << " at row " << row;
            if (i > 0) {
                ASSERT_GT(c.curve.x[i], c.curve.x[i - 1]) << c.curve.label;
            }
            ASSERT_EQ(c.curve.y[i], c.y(row)) << c.curve.label << " at row " << row;
        }
    }
}

// The line runs from the first row that succeeded to the last, and joins across the stretch of
// faulted rows from the row before it to the row after it, as drawn from every row.
template <class Sweep>
void ExpectTheEndsOfTheCurveAndOfItsGap(const plot::Figure& f) {
    const double first = Sweep::Elevation(SucceededFrom<Sweep>(0, 1));
    const double last = Sweep::Elevation(SucceededFrom<Sweep>(Sweep::kRows - 1, -1));
    const double beforeGap = Sweep::Elevation(SucceededFrom<Sweep>(Sweep::kGapFrom - 1, -1));
    const double afterGap = Sweep::Elevation(SucceededFrom<Sweep>(Sweep::kGapTo, 1));
    for (const MadeUpCurve& c : MadeUpCurves<Sweep>(f)) {
        EXPECT_EQ(c.curve.x.front(), first) << c.curve.label;
        EXPECT_EQ(c.curve.x.back(), last) << c.curve.label;
        const auto after = std::find(c.curve.x.begin(), c.curve.x.end(), afterGap);
        ASSERT_NE(after, c.curve.x.end()) << c.curve.label;
        EXPECT_EQ(*(after - 1), beforeGap) << c.curve.label;
    }
}

template <class Sweep>
void ExpectTheSingleSpike(const plot::Figure& f, int width = plot::kPictureWidth) {
    ASSERT_FALSE(Sweep::Faults(Sweep::kSpikeRow));
    const plot::Curve& r3 = MadeUpCurves<Sweep>(f)[0].curve;
    const auto highest = std::max_element(r3.y.begin(), r3.y.end());
    EXPECT_EQ(*highest, Sweep::kSpikeOhms);
    const auto at = static_cast<std::size_t>(highest - r3.y.begin());
    EXPECT_EQ(r3.x[at], Sweep::Elevation(Sweep::kSpikeRow));
    // the spike's neighbours are kept too, so it is drawn as a spike and not as a ramp
    EXPECT_EQ(r3.y[at - 1], Sweep::R3(RowAt(r3.x[at - 1])));
    EXPECT_LE(r3.x[at] - r3.x[at - 1], r3.x.back() / width);
    EXPECT_LE(r3.x[at + 1] - r3.x[at], r3.x.back() / width);
}

template <class Sweep>
void ExpectTheHighestAndLowestOfEveryPixelColumn(const plot::Figure& f,
                                                 int width = plot::kPictureWidth) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (const MadeUpCurve& c : MadeUpCurves<Sweep>(f)) {
        const plot::Curve& curve = c.curve;
        // The columns of a picture as wide as the data, found from every row. The rows are
        // reduced in runs narrower than such a column, and a run may straddle two, so the kept
        // points of a column and of its neighbours must reach the column's lowest and highest.
        const double first = curve.x.front();
        const double columnWidth = (curve.x.back() - first) / width;
        const auto column = [&](double x) { return static_cast<int>((x - first) / columnWidth); };
        std::vector<double> lowest(width + 1, kInfinity);
        std::vector<double> highest(width + 1, -kInfinity);
        for (std::uint64_t row = 0; row < Sweep::kRows; ++row) {
            if (Sweep::Faults(row)) continue;
            const int col = column(Sweep::Elevation(row));
            lowest[col] = std::min(lowest[col], c.y(row));
            highest[col] = std::max(highest[col], c.y(row));
        }
        for (int col = 0; col <= width; ++col) {
            if (lowest[col] == kInfinity) continue;  // the stretch of faulted rows
            double keptLowest = kInfinity;
            double keptHighest = -kInfinity;
            for (std::size_t i = 0; i < curve.x.size(); ++i) {
                if (std::abs(column(curve.x[i]) - col) > 1) continue;
                keptLowest = std::min(keptLowest, curve.y[i]);
                keptHighest = std::max(keptHighest, curve.y[i]);
            }
            EXPECT_LE(keptLowest, lowest[col]) << curve.label << ", column " << col;
            EXPECT_GE(keptHighest, highest[col]) << curve.label << ", column " << col;
        }
    }
}

}  // namespace velmarq::designer::testing
