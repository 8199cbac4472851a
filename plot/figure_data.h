#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot/figure.h"

// What a figure holds, before anything is drawn: whether it can be drawn at all, and the
// extent of its numbers.
namespace velmarq::plot {

// What makes `figure` impossible to draw (no panels, a panel without points, a curve whose x
// and y differ in length or that has no points, a number that is not finite, a right axis with
// a zero or non-finite scale, a bar series without bars or with a bar not at finite numbers or
// whose left is not left of its right, values too far apart for a double to hold their span), as a
// sentence for the user; nothing when it can be drawn.
std::optional<std::string> FigureProblem(const Figure& figure);

struct Extent {
    double lo = 0, hi = 0;
};

// The smallest and largest x of every curve, marker and bar of every panel; the panels share it.
Extent XExtent(const Figure& figure);

// The smallest and largest y of the panel's curves, markers and bars (their bases too).
Extent YExtent(const Panel& panel);

// What the panel's legend names, in order: its bar series, then its curves.
std::vector<std::string> LegendLabels(const Panel& panel);

}  // namespace velmarq::plot
