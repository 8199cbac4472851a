/*
 * Takes a curve's points one at a time and keeps at most four for each run of steps. Add finds a
 * point's run from its distance to the first step, and AppendTo writes the survivors out in step
 * order.
 */
#include "designer/sheet/reduced_curve.h"

#include <algorithm>

namespace velmarq::designer {

ReducedCurve::Run ReducedCurve::Joined(const Run& a, const Run& b) {
    if (a.empty) return b;
    if (b.empty) return a;
    // On a tie the earlier point stays, as it does within a run.
    return {false, a.first, b.lowest.y < a.lowest.y ? b.lowest : a.lowest,
            b.highest.y > a.highest.y ? b.highest : a.highest, b.last};
}

void ReducedCurve::Add(std::uint64_t step, double x, double y) {
    if (runs_.empty()) origin_ = step;
    // With most_ at 4 and single-step runs from step 0, step 4 would need a fifth run: the runs
    // pair up, length_ becomes 2, and the step falls in run 2. A far step may double more than
    // once.
    while ((step - origin_) / length_ >= most_) {
        std::vector<Run> joined((runs_.size() + 1) / 2);
        for (std::size_t i = 0; i < runs_.size(); ++i)
            joined[i / 2] = Joined(joined[i / 2], runs_[i]);
        runs_ = std::move(joined);
        length_ *= 2;
    }
    const auto index = static_cast<std::size_t>((step - origin_) / length_);
    if (index >= runs_.size()) runs_.resize(index + 1);  // steps without points leave runs empty
    Run& run = runs_[index];
    const Point point{step, x, y};
    if (run.empty) {
        run = {false, point, point, point, point};
        return;
    }
    if (y < run.lowest.y) run.lowest = point;
    if (y > run.highest.y) run.highest = point;
    run.last = point;
}

void ReducedCurve::AppendTo(plot::Curve& curve) const {
    for (const Run& run : runs_) {
        if (run.empty) continue;
        Point kept[] = {run.first, run.lowest, run.highest, run.last};
        std::sort(std::begin(kept), std::end(kept),
                  [](const Point& a, const Point& b) { return a.step < b.step; });
        for (std::size_t i = 0; i < std::size(kept); ++i) {
            // One point may be both first and lowest; sorting puts equal steps side by side, so
            // each is written once.
            if (i > 0 && kept[i].step == kept[i - 1].step) continue;
            curve.x.push_back(kept[i].x);
            curve.y.push_back(kept[i].y);
        }
    }
}

}  // namespace velmarq::designer
