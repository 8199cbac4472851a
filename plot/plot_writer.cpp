/*
 * Turns a figure into the bytes of a PNG or SVG in memory, then hands them over to be written in
 * one piece. WritePlot settles the format and checks the figure before Draw lays it out, so a
 * failure up to then leaves the file untouched. Both formats share one layout and PaintFigure, and
 * differ in the device painted on. Fail turns a reason into a PlotError that names the file.
 */
#include "plot/plot_writer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>
#include <string>

#include "files/safe_file.h"
#include "files/write_failure.h"
#include "plot/displayless_gui.h"
#include "plot/figure_data.h"
#include "plot/plot_layout.h"
#include "plot/plot_painter.h"
#include "plot/plot_style.h"

namespace velmarq::plot {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPictureContents = "picture";

[[noreturn]] void Fail(const fs::path& file, const std::string& reason) {
    throw PlotError(DescribeWriteFailure(kPictureContents, file, reason));
}

QByteArray DrawPng(const Figure& figure, const FigureLayout& layout, const fs::path& file) {
    // The pixels start out undefined; PaintFigure's background fill covers them all.
    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    {
        // The inner scope ends the painting before the image is encoded.
        QPainter painter(&image);
        PaintFigure(painter, figure, layout);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setText(QStringLiteral("Title"), QString::fromStdString(figure.title));
    if (!writer.write(image)) Fail(file, writer.errorString().toStdString());
    return bytes;
}

// The SVG generator gives the size in millimetres at its resolution, which viewers turn back
// into pixels at resolutions of their own (Qt 90 dpi, browsers 96), and it names the one font
// family, which a viewer without that font replaces by its default, often a serif. So the
// picture is stated in pixels, as wide as the PNG everywhere, with a generic fall-back family.
QByteArray InPixelsWithFallbackFont(const QByteArray& svg, const FigureLayout& layout) {
    // Matches the opening tag, whose size becomes 900 by 600 for one panel. The view box keeps the
    // same numbers, so one unit is one pixel. Text that does not match is left as it is, so both
    // patterns must follow what the generator writes.
    static const QRegularExpression size(QStringLiteral(R"(<svg width="[^"]*" height="[^"]*")"));
    const QString header =
        QStringLiteral(R"(<svg width="%1" height="%2")").arg(layout.width).arg(layout.height);
    QString text = QString::fromUtf8(svg);
    text.replace(size, header);
    const QString family = QStringLiteral(R"(font-family="%1")").arg(style::kFontFamily);
    text.replace(family, QStringLiteral(R"(font-family="%1, sans-serif")").arg(style::kFontFamily));
    return text.toUtf8();
}

QByteArray DrawSvg(const Figure& figure, const FigureLayout& layout, const fs::path& file) {
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(layout.width, layout.height));
    generator.setViewBox(QRect(0, 0, layout.width, layout.height));
    generator.setTitle(QString::fromStdString(figure.title));
    QPainter painter;
    if (!painter.begin(&generator)) Fail(file, "the SVG generator did not start");
    PaintFigure(painter, figure, layout);
    // The generator completes the document when painting ends, so the buffer must not be read
    // earlier.
    painter.end();
    return InPixelsWithFallbackFont(buffer.data(), layout);
}

// The picture, drawn whole in memory.
QByteArray Draw(const Figure& figure, PlotFormat format, const fs::path& file) {
    // Stands before the layout, which measures texts, and lives until the drawing is done.
    const DisplaylessGui gui;
    if (gui.problem()) Fail(file, *gui.problem());
    const FigureLayout layout = LayOut(figure);
    return format == PlotFormat::Png ? DrawPng(figure, layout, file)
                                     : DrawSvg(figure, layout, file);
}

PlotFormat RequireFormat(const fs::path& file) {
    const std::optional<PlotFormat> format = PlotFormatOf(file);
    if (!format) Fail(file, "its name must end in .svg or .png");
    return *format;
}

}  // namespace

std::optional<PlotFormat> PlotFormatOf(const fs::path& file) {
    std::string extension = file.extension().string();
    // "Plot.PNG" counts as PNG, while "plot.svg.gz" has the extension ".gz" and gives nothing. The
    // unsigned char matters because tolower is undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".svg") return PlotFormat::Svg;
    if (extension == ".png") return PlotFormat::Png;
    return std::nullopt;
}

void CheckPlotFile(const fs::path& file) {
    // Called for its exception alone; the format is not needed here.
    RequireFormat(file);
    try {
        CheckFileWritable(file);
    } catch (const FileWriteError& error) {
        Fail(file, error.what());
    }
}

void WritePlot(const Figure& figure, const fs::path& file) {
    const PlotFormat format = RequireFormat(file);
    // Has to come before Draw, as LayOut takes only figures that pass this check.
    if (const auto problem = FigureProblem(figure)) Fail(file, *problem);
    const QByteArray bytes = Draw(figure, format, file);
    try {
        // The length is passed along because a PNG contains zero bytes, at which a C string would
        // end.
        WriteFileSafely(file, std::string_view(bytes.constData(), std::size_t(bytes.size())),
                        kPictureContents);
    } catch (const FileWriteError& error) {
        // If the old contents are gone, the message also carries the notice about a torn file.
        if (error.oldContentsKept()) Fail(file, error.what());
        throw PlotError(DescribeWriteFailure(kPictureContents, file, error.what()) + " " +
                        TornFileNotice(kPictureContents));
    }
}

}  // namespace velmarq::plot
