#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "plot/figure.h"

// Writes a Figure as an SVG or PNG picture. The drawing itself is Qt's; nothing of Qt shows
// here, so a program without windows includes this header alone.
namespace velmarq::plot {

// A picture that could not be written; what() says which file and why, for the user.
class PlotError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class PlotFormat { Svg, Png };

// The format named by the file's extension (".svg" / ".png", any case), or nothing.
std::optional<PlotFormat> PlotFormatOf(const std::filesystem::path& file);

// Draws `figure` into `file` (SVG or PNG by extension), without any display: works with no
// QGuiApplication running (it makes one on Qt's offscreen platform if needed) and with one.
// The picture is 900 pixels wide, 600 high for one panel and 250 higher for each further panel;
// the SVG has the same size in its own units. The picture is drawn whole in memory first and
// then written as every file of the programs is (files/safe_file.h): a plain file is replaced
// in one rename, a link, a named pipe or a device is written in place, and what the user may
// not write is refused. Throws PlotError for an unknown extension, an empty figure, non-finite
// data, or a file that cannot be written.
void WritePlot(const Figure& figure, const std::filesystem::path& file);

// Throws the PlotError that WritePlot would throw for `file` as things stand, before anything
// is drawn: an unknown extension, a missing folder, a file the user may not write (see
// CheckFileWritable). Makes, opens and changes nothing.
void CheckPlotFile(const std::filesystem::path& file);

}  // namespace velmarq::plot
