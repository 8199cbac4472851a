#pragma once

#include <QPainter>
#include <functional>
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
    PixelRect page;                  // the whole page
    std::vector<PixelRect> blocks;   // every text drawn: titles, lines, headings, table cells
    std::vector<PixelRect> figures;  // where each figure was drawn, in the order of the page
    PixelRect footer;                // zero height without a footer
};

// Paints the pages of one design on white pages of `width` by `height` device units, A4 or any
// other: `page` first, its figure in the room left between its sections and the footer when that
// room is enough to read the figure in, then on further pages the figure that was not, and the
// page's `further` items. Calls `nextPage` before each page after the first, for the device to
// start a fresh one. Returns each page's layout. Expects a running QGuiApplication and figures
// that FigureProblem accepts.
std::vector<SheetPageLayout> PaintSheetPages(QPainter& painter, const SheetPage& page, double width,
                                             double height, double unitsPerPoint,
                                             const std::function<void()>& nextPage);

}  // namespace velmarq::plot
