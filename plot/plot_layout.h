#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "plot/axis_ticks.h"
#include "plot/figure.h"

// Where everything of a figure goes on its picture, in pixels from the top left corner (the
// SVG uses the same units). The drawing follows it; tests use it to check that a curve is
// drawn where its numbers say. Programs that only write pictures have no use for it.
// LayOut measures texts, so it needs a running QGuiApplication (WritePlot makes sure of one).
namespace velmarq::plot {

struct PixelPoint {
    double x = 0, y = 0;
};

struct PixelRect {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

struct AxisLayout {
    AxisRange range;
    double step = 1;
    std::vector<double> ticks;
};

struct PanelLayout {
    PixelRect plot;  // the framed area the curves are drawn in
    AxisLayout y;
    // The right axis, its range and ticks in the right axis's own unit, when the panel has one.
    std::optional<AxisLayout> right;
    PixelRect legend;  // right of the plot area; zero size when the panel has no curves
    // The label of each bar series and curve named in the legend (LegendLabels, figure_data.h),
    // wrapped to the legend's width; those
    // that do not fit beside the panel are counted in a last row below them.
    std::vector<PixelRect> legendLabels;
};

struct FigureLayout {
    int width = 0, height = 0;
    PixelRect title;  // zero height without a title
    AxisLayout x;     // shared by every panel
    std::vector<PanelLayout> panels;
    double yTitleCentre = 0;      // x of the middle of the upright y axis titles
    double rightTitleCentre = 0;  // the same for the titles of the right axes
    double xTickLabelTop = 0;     // below the bottom panel
    PixelRect xTitle;             // below the bottom panel's tick labels
};

struct PictureSize {
    int width = 0, height = 0;
};

// The size of a picture of `figure` on its own: 900 pixels wide, 600 high for one panel and 250
// higher for each further panel.
PictureSize DefaultSize(const Figure& figure);

// The layout of a figure that FigureProblem accepts, at its default size or at `size` (a page
// of the design sheet gives its figure the room that the page has left).
FigureLayout LayOut(const Figure& figure);
FigureLayout LayOut(const Figure& figure, PictureSize size);

// The pixel at which the point (x, y) of the panel with index `panel` is drawn; y in the unit
// of the panel's left axis.
PixelPoint PixelOf(const FigureLayout& layout, std::size_t panel, double x, double y);

}  // namespace velmarq::plot
