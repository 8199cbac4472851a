// The reduced curve against the rule worked out here from every point at once: the runs are
// of the shortest length, a power of two, that leaves no more runs than the most from the first
// point's step to the last one's; of each run, its first, lowest, highest and last point.
#include "designer/sheet/reduced_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmarq::designer {
namespace {

struct Point {
    std::uint64_t step;
    double x, y;
};

// What the picture keeps of `points`, from all of them.
plot::Curve Kept(const std::vector<Point>& points, std::uint64_t most) {
    plot::Curve curve;
    if (points.empty()) return curve;
    const std::uint64_t origin = points.front().step;
    const std::uint64_t reach = points.back().step - origin;
    std::uint64_t length = 1;
    while (reach / length >= most) length *= 2;
    std::map<std::uint64_t, std::vector<Point>> runs;
    for (const Point& p : points) runs[(p.step - origin) / length].push_back(p);
    for (const auto& [index, run] : runs) {
        // min_element and max_element give the first of equals: the earlier point on a tie.
        const auto lowest = std::min_element(
            run.begin(), run.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
        const auto highest = std::min_element(
            run.begin(), run.end(), [](const Point& a, const Point& b) { return a.y > b.y; });
        std::vector<Point> kept = {run.front(), *lowest, *highest, run.back()};
        std::sort(kept.begin(), kept.end(),
                  [](const Point& a, const Point& b) { return a.step < b.step; });
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i > 0 && kept[i].step == kept[i - 1].step) continue;
            curve.x.push_back(kept[i].x);
            curve.y.push_back(kept[i].y);
        }
    }
    return curve;
}

// Points at the steps from `first` to `first + count - 1`, every fifth one missing when `gaps`,
// their y with many ties.
std::vector<Point> PointsOf(std::uint64_t first, std::uint64_t count, bool gaps) {
    std::vector<Point> points;
    for (std::uint64_t step = first; step < first + count; ++step) {
        if (gaps && step % 5 == 2 && step != first && step + 1 != first + count) continue;
        points.push_back(
            {step, 0.25 * static_cast<double>(step), static_cast<double>((step * 7919) % 13)});
    }
    return points;
}

class ReducedCurveOfMost : public ::testing::TestWithParam<std::uint64_t> {};

// At the counts where the runs double, one point either side, and in between.
TEST_P(ReducedCurveOfMost, KeepsWhatTheRuleKeepsAndNoMoreRunsThanItsMost) {
    const std::uint64_t most = GetParam();
    for (std::uint64_t length = 1; length <= 16; length *= 2) {
        for (const std::uint64_t count :
             {most * length - 1, most * length, most * length + 1, most * length + length / 2}) {
            for (const bool gaps : {false, true}) {
                const std::vector<Point> points = PointsOf(3, count, gaps);
                ReducedCurve reduced(most);
                for (const Point& p : points) reduced.Add(p.step, p.x, p.y);
                plot::Curve curve;
                reduced.AppendTo(curve);
                const plot::Curve expected = Kept(points, most);
                SCOPED_TRACE(std::to_string(count) + " points" + (gaps ? " with gaps" : ""));
                EXPECT_EQ(curve.x, expected.x);
                EXPECT_EQ(curve.y, expected.y);
                EXPECT_LE(curve.x.size(), 4 * most);
                if (points.size() <= most) {
                    EXPECT_EQ(curve.x.size(), points.size()) << "a short curve keeps every point";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Mosts, ReducedCurveOfMost, ::testing::Values(1, 2, 3, 5, 8, 1800),
                         [](const ::testing::TestParamInfo<std::uint64_t>& row) {
                             return "most_" + std::to_string(row.param);
                         });

}  // namespace
}  // namespace velmarq::designer
