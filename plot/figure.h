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

struct Marker {  // a marked point, e.g. a wanted output
    std::string label;
    double x = 0, y = 0;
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
};

struct Figure {
    std::string title;
    std::string xLabel;         // with its unit, e.g. "Barometric reading (inHg)"
    std::vector<Panel> panels;  // at least one
};

}  // namespace velmarq::plot
