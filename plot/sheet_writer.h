#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "plot/plot_writer.h"  // PlotError
#include "plot/sheet.h"

// The design sheet as a PDF document, drawn page by page with Qt's own PDF writer, without any
// display. Nothing of Qt shows here, so a program without windows includes this header alone.
// The document is held in memory until it is whole; writing it to a file is the caller's
// business, so that every file goes through one writer.
namespace velmarq::plot {

struct SheetDrawing;

class SheetDocument {
  public:
    // An empty A4 document whose metadata names `title`. Works with no QGuiApplication running
    // (it makes one on Qt's offscreen platform for as long as the document lives) and with one.
    // Throws PlotError when the program runs a QCoreApplication, which cannot draw text.
    explicit SheetDocument(const std::string& title);
    ~SheetDocument();
    SheetDocument(const SheetDocument&) = delete;
    SheetDocument& operator=(const SheetDocument&) = delete;

    // Draws `page` as the next page, and what follows it (its figure without room on it, its
    // further items) on the pages after, its texts as text. Throws PlotError for a figure that
    // cannot be drawn (FigureProblem says why), before anything of the page is drawn.
    void AddPage(const SheetPage& page);
    std::size_t pages() const;  // drawn so far, every design's further pages counted

    // Ends the document and returns its bytes. At least one page must have been added.
    std::string Finish();

  private:
    std::unique_ptr<SheetDrawing> drawing_;
};

}  // namespace velmarq::plot
