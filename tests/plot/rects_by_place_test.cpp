// The rectangles a label's place is checked against, found by where they lie, are those a
// check of every rectangle finds.
#include "plot/rects_by_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace velmarq::plot {
namespace {

bool AnyOf(const std::vector<QRectF>& rects, const QRectF& rect) {
    return std::any_of(rects.begin(), rects.end(),
                       [&](const QRectF& other) { return other.intersects(rect); });
}

TEST(RectsByPlace, FindWhatACheckOfEveryRectangleFinds) {
    std::mt19937 random(2026);
    // On a coarse grid, so that many rectangles touch edge to edge without overlapping: those
    // do not intersect, as Qt counts it, though their closed boxes meet.
    const auto coordinate = [&](int most) {
        return static_cast<double>(std::uniform_int_distribution<int>(0, most)(random)) * 2.5;
    };
    const auto rect = [&] {
        return QRectF(coordinate(200), coordinate(120), coordinate(8) + 2.5, coordinate(4) + 2.5);
    };
    std::vector<QRectF> dots(400);
    for (QRectF& dot : dots) dot = rect();
    const RectsByPlace packed(dots);
    RectsByPlace added;
    std::vector<QRectF> addedSoFar;
    int hits = 0;
    int touches = 0;
    for (int i = 0; i < 20000; ++i) {
        const QRectF asked = rect();
        const bool expected = AnyOf(dots, asked);
        ASSERT_EQ(packed.AnyIntersects(asked), expected) << i;
        hits += expected ? 1 : 0;
        const bool touching = std::any_of(dots.begin(), dots.end(), [&](const QRectF& d) {
            return !d.intersects(asked) && d.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).intersects(asked);
        });
        touches += touching && !expected ? 1 : 0;
        ASSERT_EQ(added.AnyIntersects(asked), AnyOf(addedSoFar, asked)) << i;
        if (i % 10 == 0) {
            added.Add(asked);
            addedSoFar.push_back(asked);
        }
    }
    // both answers were met many times, and rectangles that only touch were asked about
    EXPECT_GT(hits, 1000);
    EXPECT_LT(hits, 19000);
    EXPECT_GT(touches, 50);
}

}  // namespace
}  // namespace velmarq::plot
