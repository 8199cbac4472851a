/*
 * Checks a figure before layout and measures the extent of its numbers. FigureProblem goes through
 * the panels in order and returns the first fault as a sentence, or nothing. The checks for finite
 * numbers run before the extents are taken, so an infinite span can then only mean overflow.
 * XExtent and YExtent feed a shared point visitor into a running minimum and maximum, and the
 * layout builds its axis ranges from them. No state is kept between calls.
 */
#include "plot/figure_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

namespace velmarq::plot {

namespace {

std::string Number(double value) {
    char text[32];
    // to_chars writes no terminating null, so the string is built from the start of the buffer to
    // the returned end. Its shortest form that reads back as the same double fits in 32
    // characters.
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Point(double x, double y) { return "x = " + Number(x) + ", y = " + Number(y); }

std::string PanelName(const Panel& panel, std::size_t index) {
    // Panels are counted from 1 for the user: index 0 with the y label "Output (V)" becomes panel
    // 1 ("Output (V)").
    std::string name = "panel " + std::to_string(index + 1);
    if (!panel.yLabel.empty()) name += " (\"" + panel.yLabel + "\")";
    return name;
}

bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Calls `visit` with every (x, y) that the panel draws.
void ForEachPoint(const Panel& panel, const std::function<void(double, double)>& visit) {
    for (const Curve& curve : panel.curves) {
        // Stopping at the shorter list keeps the extents from reading past an end when x and y
        // differ in length.
        const std::size_t count = std::min(curve.x.size(), curve.y.size());
        for (std::size_t i = 0; i < count; ++i) visit(curve.x[i], curve.y[i]);
    }
    for (const Marker& marker : panel.markers) visit(marker.x, marker.y);
    for (const BarSeries& series : panel.bars) {
        for (const Bar& bar : series.bars) {
            // Two opposite corners are enough, as x and y extents are taken separately: a bar from
            // 1 to 2 on base 0 with value 5 gives x 1 to 2 and y 0 to 5.
            visit(bar.left, series.base);
            visit(bar.right, bar.value);
        }
    }
}

// Starts inverted, so the first value added sets both ends. With nothing added lo stays above hi,
// and extent() gives 0 to 0 instead of infinities.
struct Bounds {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void Add(double value) {
        lo = std::min(lo, value);
        hi = std::max(hi, value);
    }
    Extent extent() const { return lo <= hi ? Extent{lo, hi} : Extent{}; }
};

std::optional<std::string> SpanProblem(const char* axis, Extent extent, const std::string& where) {
    // Two finite ends can still be too far apart: from -1e308 to 1e308 the difference exceeds the
    // largest double and becomes infinite.
    if (std::isfinite(extent.hi - extent.lo)) return std::nullopt;
    return std::string("the ") + axis + " values of " + where +
           " are too far apart to draw (from " + Number(extent.lo) + " to " + Number(extent.hi) +
           ")";
}

std::optional<std::string> BarsProblem(const BarSeries& series, const std::string& panelName) {
    std::string problem = "bars \"" + series.label + "\" in " + panelName;
    if (series.bars.empty()) return problem += " have no bars";
    if (!std::isfinite(series.base)) {
        problem += " stand on a base that is not a finite number (";
        problem += Number(series.base);
        return problem += ")";
    }
    for (std::size_t i = 0; i < series.bars.size(); ++i) {
        const Bar& bar = series.bars[i];
        if (!std::isfinite(bar.left) || !std::isfinite(bar.right) || !std::isfinite(bar.value)) {
            // Either fault only adds its wording here; the bar's position and value are appended
            // once, below the branches.
            problem += " have a bar that is not at finite numbers";
        } else if (!(bar.left < bar.right)) {
            problem += " have a bar whose left is not left of its right";
        } else {
            continue;
        }
        problem += " (bar " + std::to_string(i + 1) + ": from x = ";
        problem += Number(bar.left);
        problem += " to ";
        problem += Number(bar.right);
        problem += ", value ";
        problem += Number(bar.value);
        return problem += ")";
    }
    return std::nullopt;
}

std::optional<std::string> PanelProblem(const Panel& panel, std::size_t index) {
    const std::string name = PanelName(panel, index);
    if (panel.curves.empty() && panel.markers.empty() && panel.bars.empty())
        return name + " has nothing to draw: no series and no markers";
    for (const BarSeries& series : panel.bars) {
        if (auto problem = BarsProblem(series, name)) return problem;
    }
    for (const Curve& curve : panel.curves) {
        const std::string curveName = "series \"" + curve.label + "\" in " + name;
        // Must come before the loop below, which indexes y by the length of x.
        if (curve.x.size() != curve.y.size())
            return curveName + " has " + std::to_string(curve.x.size()) + " x values but " +
                   std::to_string(curve.y.size()) + " y values";
        if (curve.x.empty()) return curveName + " has no points";
        for (std::size_t i = 0; i < curve.x.size(); ++i) {
            if (!Finite(curve.x[i], curve.y[i]))
                return curveName + " has a point that is not a finite number (point " +
                       std::to_string(i + 1) + ": " + Point(curve.x[i], curve.y[i]) + ")";
        }
    }
    for (const Marker& marker : panel.markers) {
        if (!Finite(marker.x, marker.y))
            return "marker \"" + marker.label + "\" in " + name + " is not at a finite point (" +
                   Point(marker.x, marker.y) + ")";
    }
    for (const XRule& rule : panel.rules) {
        if (!std::isfinite(rule.x))
            return "the line \"" + rule.label + "\" in " + name +
                   " is not at a finite x (x = " + Number(rule.x) + ")";
    }
    // A negative scale passes, since it only reverses the right axis. Zero is refused because the
    // painter divides right ticks by the scale.
    if (panel.right && !(std::isfinite(panel.right->scale) && panel.right->scale != 0)) {
        return "the right axis of " + name + " has a scale that is not a finite number other " +
               "than zero (" + Number(panel.right->scale) + ")";
    }
    // Checked per panel, as each has its own y axis, and last, once its values are known to be
    // finite.
    return SpanProblem("y", YExtent(panel), name);
}

}  // namespace

std::optional<std::string> FigureProblem(const Figure& figure) {
    if (figure.panels.empty()) return "the figure has nothing to draw: it has no panels";
    for (std::size_t i = 0; i < figure.panels.size(); ++i) {
        if (auto problem = PanelProblem(figure.panels[i], i)) return problem;
    }
    // The x span covers the whole figure because the panels share one x axis, so two panels that
    // pass alone can fail together.
    return SpanProblem("x", XExtent(figure), "the figure");
}

Extent XExtent(const Figure& figure) {
    Bounds bounds;
    for (const Panel& panel : figure.panels) {
        ForEachPoint(panel, [&](double x, double) { bounds.Add(x); });
        // Rules have an x but no y, so they are added here and not in the shared visitor.
        for (const XRule& rule : panel.rules) bounds.Add(rule.x);
    }
    return bounds.extent();
}

Extent YExtent(const Panel& panel) {
    Bounds bounds;
    ForEachPoint(panel, [&](double, double y) { bounds.Add(y); });
    return bounds.extent();
}

std::vector<std::string> LegendLabels(const Panel& panel) {
    std::vector<std::string> labels;
    // Legend rows are matched to swatches by index: with two bar series, label 2 belongs to curve
    // 0. Empty labels are therefore kept, and this order must agree with the painter's.
    for (const BarSeries& series : panel.bars) labels.push_back(series.label);
    for (const Curve& curve : panel.curves) labels.push_back(curve.label);
    return labels;
}

}  // namespace velmarq::plot
