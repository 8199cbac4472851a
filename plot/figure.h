#pragma once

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

struct Panel {           // one chart; panels are stacked top to bottom, sharing x
    std::string yLabel;  // with its unit, e.g. "Output (V)"
    std::vector<Curve> curves;
    std::vector<Marker> markers;
};

struct Figure {
    std::string title;
    std::string xLabel;         // with its unit, e.g. "Barometric reading (inHg)"
    std::vector<Panel> panels;  // at least one
};

}  // namespace velmarq::plot
