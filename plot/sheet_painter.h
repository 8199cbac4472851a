#pragma once

#include <QPainter>
#include <vector>

#include "plot/plot_layout.h"
#include "plot/sheet.h"

// Paints one page of the design sheet onto any painter (a PDF page, an image for the tests), in
// the device's own units: the sheet's sizes are in points, times `unitsPerPoint`. It knows
// nothing of files.
namespace velmarq::plot {

// Where the parts of a page went, in device units, for the tests to check that nothing leaves
// the page or covers anything else.
struct SheetPageLayout {
    PixelRect page;                   // the whole page
    std::vector<PixelRect> blocks;    // every text drawn: titles, lines, headings, table cells
    std::optional<PixelRect> figure;  // where the figure was drawn, when there was room
    PixelRect footer;                 // zero height without a footer
};

// Paints `page` on a white page of `width` by `height` device units, the page's A4 or any other.
// Its figure gets the room left between the sections and the footer; with less room than a
// figure can be read in, a line says so instead. Expects a running QGuiApplication and a
// figure that FigureProblem accepts.
SheetPageLayout PaintSheetPage(QPainter& painter, const SheetPage& page, double width,
                               double height, double unitsPerPoint);

}  // namespace velmarq::plot
