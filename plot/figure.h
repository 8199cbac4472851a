#pragma once

#include <optional>
#include <string>
#include <vector>

// What a picture shows, in standard types only: the caller fills it in, plot_writer.h draws it.
// Texts are UTF-8.
namespace velmarq::plot {

// Every picture is this many pixels wide (plot_writer.h): a curve needs no more points across.
inline constexpr int kPictureWidth = 900;

enum class LineStyle { Solid, Dashed, Steps };  // Steps: horizontal then vertical (a staircase)

struct Curve {
    std::string label;         // shown in the legend
    std::vector<double> x, y;  // same length; drawn in order
    LineStyle style = LineStyle::Solid;
};

// A bar standing on its series' base over x from `left` to `right`, up (or down) to `value`:
// a histogram's bin and its count, or one part's share of an error budget.
struct Bar {
    double left = 0, right = 0;  // left < right
    double value = 0;
    std::string label{};  // written over the bar's end when it fits within the bar's width
};

// Bars filled in a pale tint of their colour and outlined in it. A panel's bar series take its
// first colours and are named first in its legend, its curves the colours after them.
struct BarSeries {
    std::string label;  // shown in the legend
    std::vector<Bar> bars;
    // What the bars stand on. When every bar of a panel stands on one base and every value of the
    // panel lies on one side of it, the panel's axis begins at the base.
    double base = 0;
};

struct Marker {  // a marked point, e.g. a wanted output
    std::string label;
    double x = 0, y = 0;
};

// A vertical line across the whole height of a panel at `x`, dashed in the markers' dark grey,
// its label at its top: a limit either side of an error, a pressure applied at the bench. It
// widens the panel's x extent to take it in, and alone gives a panel nothing to draw.
struct XRule {
    std::string label;
    double x = 0;
};

// The panel's values once more on its right, in another unit: right = left x scale (a negative
// scale runs the right axis the other way), e.g. an error in mV on the left and in hPa of the
// reading on the right.
struct RightAxis {
    std::string label;  // with its unit, e.g. "Error (hPa)"
    double scale = 1;   // finite, not zero
};

struct Panel {           // one chart; panels are stacked top to bottom, sharing x
    std::string yLabel;  // with its unit, e.g. "Output (V)"
    std::vector<Curve> curves;
    std::vector<Marker> markers;
    std::optional<RightAxis> right{};
    // False when the curves are those of the panel above, in the same order (so in the same
    // colours and dashes): its legend names them, and this panel draws none.
    bool legend = true;
    std::vector<BarSeries> bars{};  // drawn under the curves and the markers
    std::vector<XRule> rules{};     // drawn over the bars, under the curves
};

struct Figure {
    std::string title;
    std::string xLabel;         // with its unit, e.g. "Barometric reading (inHg)"
    std::vector<Panel> panels;  // at least one
    // When not empty, the x axis names these instead of numbers: category i stands at x = i + 1,
    // its name under it on up to two lines within its share of the width (an error budget's
    // parts, each with its bars from i + 0.6 to i + 1.4).
    std::vector<std::string> xCategories{};
};

}  // namespace velmarq::plot
