#include "plot/sheet_writer.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "plot/displayless_gui.h"
#include "plot/figure_data.h"
#include "plot/plot_writer.h"
#include "plot/sheet_painter.h"

namespace velmarq::plot {

namespace {

// 720 device units to the inch, ten to the point: fine enough for any line, and whole pixel
// sizes for fonts of half points.
constexpr int kDotsPerInch = 720;
constexpr double kUnitsPerPoint = kDotsPerInch / 72.0;

// A device that appends what the PDF writer writes to a string, so that the finished document is
// handed on without a copy of it: a sheet of ten thousand pages is some 150 MB.
class StringDevice final : public QIODevice {
  public:
    std::string bytes;

    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* /*data*/, qint64 /*size*/) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        bytes.append(data, static_cast<std::size_t>(size));
        return size;
    }
};

}  // namespace

// The application, the document's bytes and the writer onto them, for as long as pages come.
struct SheetDrawing {
    DisplaylessGui gui;
    StringDevice buffer;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    std::size_t pages = 0;
};

SheetDocument::SheetDocument(const std::string& title)
    : drawing_(std::make_unique<SheetDrawing>()) {
    SheetDrawing& d = *drawing_;
    if (d.gui.problem())
        throw PlotError("The design sheet cannot be drawn: " + *d.gui.problem() + ".");
    d.buffer.open(QIODevice::WriteOnly);
    d.writer = std::make_unique<QPdfWriter>(&d.buffer);
    d.writer->setResolution(kDotsPerInch);
    d.writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                        QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    d.writer->setTitle(QString::fromStdString(title));
    d.writer->setCreator(QStringLiteral("velmarq-design"));
}

SheetDocument::~SheetDocument() {
    if (drawing_ && drawing_->painter.isActive()) drawing_->painter.end();
}

void SheetDocument::AddPage(const SheetPage& page) {
    SheetDrawing& d = *drawing_;
    std::vector<const Figure*> figures;
    if (page.figure) figures.push_back(&*page.figure);
    for (const SheetItem& item : page.further) {
        if (item.figure) figures.push_back(&*item.figure);
    }
    for (const Figure* figure : figures) {
        if (const auto problem = FigureProblem(*figure)) {
            throw PlotError("The plots of page " + std::to_string(d.pages + 1) +
                            " of the design sheet cannot be drawn: " + *problem + ".");
        }
    }
    const auto startPage = [&d] {
        if (!d.painter.isActive()) {
            if (!d.painter.begin(d.writer.get())) {
                throw PlotError("The design sheet cannot be drawn: the PDF writer did not start.");
            }
        } else {
            d.writer->newPage();
        }
        d.painter.setRenderHint(QPainter::Antialiasing);
        d.painter.setRenderHint(QPainter::TextAntialiasing);
    };
    startPage();
    const QRect area = d.writer->pageLayout().fullRectPixels(kDotsPerInch);
    PaintSheetPages(d.painter, page, area.width(), area.height(), kUnitsPerPoint, [&] {
        ++d.pages;
        startPage();
    });
    ++d.pages;
}

std::size_t SheetDocument::pages() const { return drawing_->pages; }

std::string SheetDocument::Finish() {
    SheetDrawing& d = *drawing_;
    if (d.painter.isActive()) d.painter.end();
    d.buffer.close();
    return std::move(d.buffer.bytes);
}

}  // namespace velmarq::plot
