#pragma once

#include <string>
#include <vector>

// The numbers of an axis: the range it shows and its ticks at round numbers (1, 2 or 5 times a
// power of ten). Pure arithmetic; where the axis goes on the picture is plot_layout's job.
namespace velmarq::plot {

struct AxisRange {
    double min = 0, max = 1;
};

// The range that shows every value from `lo` to `hi` (lo <= hi, both finite, hi - lo finite),
// widened on each side by `margin` times the span. Values all equal, or equal to within a
// billionth of their size, get a range a tenth of their size either side of them (±1 around
// zero): a flat line then sits in the middle of its panel with readable ticks.
AxisRange ShownRange(double lo, double hi, double margin);

// The round step (1, 2 or 5 times a power of ten) that cuts `span` (> 0) into at most
// `maxSteps` (>= 1) intervals, the smallest such step.
double NiceStep(double span, int maxSteps);

// The multiples of `step` within `range`, each computed afresh as k * step.
std::vector<double> TicksIn(AxisRange range, double step);

// A tick's label: as many decimals as `step` needs and no more, never "-0"; very large or very
// small values in exponent form.
std::string TickLabel(double value, double step);

}  // namespace velmarq::plot
