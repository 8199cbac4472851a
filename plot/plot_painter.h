#pragma once

#include <QPainter>

#include "plot/figure.h"
#include "plot/plot_layout.h"

// Paints a figure where its layout says, onto any painter (an image, an SVG generator). It
// knows nothing of files.
namespace velmarq::plot {

// Paints the whole picture, background included, `layout` being LayOut(figure).
void PaintFigure(QPainter& painter, const Figure& figure, const FigureLayout& layout);

}  // namespace velmarq::plot
