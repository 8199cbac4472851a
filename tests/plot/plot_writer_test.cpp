/*
 * Draws figures with WritePlot, reads the files back as pixels or as SVG text, and compares them
 * with the places that LayOut and PixelOf give for the same figure. LayOut must therefore be
 * called with the very figure that was written, or the pixel positions mean nothing. The tests of
 * layout alone write no file, and refusals are judged by the text of the PlotError or of
 * FigureProblem. Tests on PlotFolder write into a folder of their own, while the example pictures
 * go to one that is kept. The main at the end makes the QGuiApplication that the fonts and the
 * drawing rely on before a test runs.
 */
#include "plot/plot_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QSvgRenderer>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>

#include "plot/figure_data.h"
#include "plot/plot_layout.h"
#include "plot/plot_style.h"
#include "tests/plot/example_figures.h"
#include "tests/plot/picture_reading.h"

namespace velmarq::plot {
namespace {

namespace fs = std::filesystem;
using testing::QtPath;
using testing::RenderSvg;
using testing::XmlProblem;

// A fresh folder per test (ctest runs tests side by side), removed afterwards.
class PlotFolder : public ::testing::Test {
  protected:
    // Process id, suite and test name together make the folder's name, so two processes running
    // the same test at once do not share a folder.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // A parameterised test has slashes in both names, as in
        // Lines/CurveIsDrawnWhereTheNumbersSay and AndNowhereElse/Solid_png. Left in, they would
        // nest folders, and TearDown would remove the innermost and leave its parents behind.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        folder_ =
            fs::temp_directory_path() / ("velmarq-plot-" + std::to_string(getpid()) + "-" + name);
        // Process ids come round again, so a run that was killed may have left a folder of this
        // name. ReplacesAnExistingFile counts the entries and needs to start from none.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // GoogleTest calls this after a failed ASSERT too, so the pictures of a failing test are gone
    // as well.
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// Whether a refusal names the picture and its folder as the report's refusals do:
// The picture "a.svg" could not be written in the folder /tmp/x: ...
bool NamesTheFile(const std::string& message, const fs::path& file) {
    // Fixes the beginning of the message only. What follows the colon is the reason, which the
    // callers look for separately.
    return message.starts_with("The picture \"" + file.filename().string() +
                               "\" could not be written in the folder " +
                               file.parent_path().string() + ": ");
}

// The picture in `file` as a reader sees it: PNG decoded, SVG rendered.
QImage ReadPicture(const fs::path& file) {
    // PlotFormatOf gives an optional, so a name with no known extension compares unequal and goes
    // to the QImage reader. A file that cannot be decoded gives a null image of size 0 by 0, which
    // the callers' size checks catch.
    if (PlotFormatOf(file) == PlotFormat::Svg) return RenderSvg(file);
    return QImage(QtPath(file));
}

// Compares channel by channel with the limit included: with a tolerance of 40, a red of 200
// accepts 160 to 240. Alpha is ignored.
bool Matches(QRgb pixel, const QColor& colour, int tolerance) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The edge pixels of a smoothed line are mixed with what lies behind them, so an exact match would
// miss much of a thin curve. Marker and bar checks look inside a filled area and use tighter
// limits of their own.
constexpr int kTolerance = 40;

// Whether a pixel within `radius` of `at` has the colour.
bool ColourNear(const QImage& image, PixelPoint at, const QColor& colour, int radius = 2) {
    // The search covers a square rather than a circle: radius 2 is 5 by 5 pixels around the pixel
    // that holds the point.
    for (int y = static_cast<int>(at.y) - radius; y <= static_cast<int>(at.y) + radius; ++y) {
        for (int x = static_cast<int>(at.x) - radius; x <= static_cast<int>(at.x) + radius; ++x) {
            // Points close to the border reach outside the picture, where QImage::pixel has no
            // valid answer, so valid must be asked first.
            if (image.valid(x, y) && Matches(image.pixel(x, y), colour, kTolerance)) return true;
        }
    }
    return false;
}

// Projects p on the segment and measures to the foot; t is how far along the foot lies, 0 at a and
// 1 at b. With a = (0, 0), b = (10, 0) and p = (13, 4), t is 130 / 100 = 1.3, held to 1, and the
// distance is hypot(3, 4) = 5.
double DistanceToSegment(PixelPoint p, PixelPoint a, PixelPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Two equal ends would make this 0 / 0. They come up in a staircase with two equal values in a
    // row, whose riser has no height; t = 0 then measures to that one point.
    double t = length2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A line of fewer than two points has no segment and gives infinity, so a coloured pixel beside it
// counts as stray.
double DistanceToLine(PixelPoint p, const std::vector<PixelPoint>& line) {
    double nearest = INFINITY;
    // Written as i + 1 < size because size() - 1 would wrap round to a huge number on an empty
    // line.
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        nearest = std::min(nearest, DistanceToSegment(p, line[i], line[i + 1]));
    return nearest;
}

// Left and top edges belong to the rectangle, right and bottom do not, so rectangles that share an
// edge never both claim a point.
bool Inside(PixelPoint p, const PixelRect& rect) {
    return p.x >= rect.left && p.x < rect.right() && p.y >= rect.top && p.y < rect.bottom();
}

// The line a curve should make on the picture, worked out from its numbers here, not taken
// from the drawing code: a staircase runs across first, then up or down.
std::vector<PixelPoint> ExpectedLine(const FigureLayout& layout, std::size_t panel,
                                     const Curve& curve) {
    // A curve of n points gives n corners when joined directly and 2n - 1 as a staircase: the
    // zigzag's 11 points become 11 or 21.
    std::vector<PixelPoint> line;
    for (std::size_t i = 0; i < curve.x.size(); ++i) {
        // The extra corner sits at the new x and the old y. From (0, 0) to (1, 3) the staircase
        // passes (1, 0). The first point has no predecessor, hence i > 0.
        if (curve.style == LineStyle::Steps && i > 0)
            line.push_back(PixelOf(layout, panel, curve.x[i], curve.y[i - 1]));
        line.push_back(PixelOf(layout, panel, curve.x[i], curve.y[i]));
    }
    return line;
}

// A zigzag whose every corner is somewhere else, so that a wrong joining order shows.
Curve Zigzag(LineStyle style) {
    // No two neighbouring values are equal, so every riser of the staircase has a height and every
    // segment a length to sample.
    return {"zigzag", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 3, 1, 4, 1, 5, 9, 2, 6, 5, 3}, style};
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
struct LineCase {
    const char* name;
    LineStyle style;
    bool inLowerPanel;  // below a panel holding only a marker
};

// The extension keeps its dot and is appended to the file name, which makes WritePlot choose the
// format.
struct DrawnCase {
    LineCase line;
    const char* extension;
};

// GoogleTest finds PrintTo by the argument's namespace, so it has to stay beside the type. Without
// it, a failing case of such a struct would be shown as raw bytes.
void PrintTo(const DrawnCase& c, std::ostream* out) { *out << c.line.name << " " << c.extension; }

// PlotFolder already derives from ::testing::Test, so only the parameter interface is added here;
// TestWithParam would bring in a second Test base.
class CurveIsDrawnWhereTheNumbersSay : public PlotFolder,
                                       public ::testing::WithParamInterface<DrawnCase> {};

// Checks both directions: points along the expected line must carry the curve's colour, and pixels
// of that colour must lie close to the line. The first finds a part left undrawn, the second a
// wrong joining order or a stray stroke.
TEST_P(CurveIsDrawnWhereTheNumbersSay, AndNowhereElse) {
    const DrawnCase& c = GetParam();
    Figure figure{"One known line", "Time (s)", {}};
    // The marker's x of 5 lies within the curve's 0 to 10, so the upper panel does not widen the
    // shared x axis. Its y near 1013 is far from the zigzag's values, so using the wrong panel's y
    // axis would show.
    if (c.line.inLowerPanel)
        figure.panels.push_back({"Pressure (hPa)", {}, {{"only a marker", 5, 1013}}});
    figure.panels.push_back({"Output (V)", {Zigzag(c.line.style)}, {}});
    const std::size_t panel = figure.panels.size() - 1;
    const fs::path file = folder_ / (std::string("line") + c.extension);

    WritePlot(figure, file);
    const QImage image = ReadPicture(file);
    const FigureLayout layout = LayOut(figure);
    // A picture of another size would put the layout's positions on the wrong pixels, so the test
    // stops here rather than report many false misses.
    ASSERT_EQ(image.width(), layout.width);
    ASSERT_EQ(image.height(), layout.height);
    // Index 0 holds in the lower panel too, since the panel above it has no curve.
    const QColor colour = style::CurveColour(0);
    const std::vector<PixelPoint> line =
        ExpectedLine(layout, panel, figure.panels[panel].curves[0]);

    // On the line: every sampled point of every segment (a dashed line only in its dashes).
    int sampled = 0, found = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        // Nine samples per segment, t from 0.1 to 0.9. Adding 0.1 repeatedly ends at
        // 0.9999999999999999, so a bound of 1.0 would let in a tenth sample right at the corner;
        // 0.95 keeps clear of the rounding.
        for (double t = 0.1; t < 0.95; t += 0.1, ++sampled) {
            const PixelPoint at{line[i].x + t * (line[i + 1].x - line[i].x),
                                line[i].y + t * (line[i + 1].y - line[i].y)};
            const bool near = ColourNear(image, at, colour);
            found += near;
            // A single sample of a dashed line may rightly fall in a gap, so dashed lines are
            // judged by the total below.
            if (c.line.style != LineStyle::Dashed) {
                EXPECT_TRUE(near) << "segment " << i << " t " << t << " at " << at.x << "," << at.y;
            }
        }
    }
    // The zigzag has 10 segments of 9 samples, 90 in all: more than 30 must be on a dash and at
    // least one must be in a gap. A solid line would find all 90.
    if (c.line.style == LineStyle::Dashed) {
        EXPECT_GT(found, sampled / 3);
        EXPECT_LT(found, sampled);  // and gaps between the dashes
    }

    // Off the line: no pixel of the curve's colour but in the legend's swatch.
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!Matches(image.pixel(x, y), colour, kTolerance)) continue;
            // Pixel x covers the span from x to x + 1, so its centre is half a pixel further on,
            // in the same coordinates as the layout.
            const PixelPoint centre{x + 0.5, y + 0.5};
            // The legend shows the same colour away from the line and is left out. Only this
            // panel's legend needs it, as the marker's panel has no curve.
            if (Inside(centre, layout.panels[panel].legend)) continue;
            ++coloured;
            // The 3 pixels leave room for the line's own thickness and its smoothed edge.
            EXPECT_LE(DistanceToLine(centre, line), 3.0) << "stray pixel at " << x << "," << y;
            // Ends at the first failure, including one from the samples above. A misplaced line
            // would otherwise be reported once for each of its pixels.
            if (HasFailure()) return;
        }
    }
    // The loop above is content with a picture that has none of the colour, so a fair amount of it
    // is asked for as well.
    EXPECT_GT(coloured, 100);
}

// Four lines in two formats make eight cases. The extensions are string literals, so the pointers
// kept in the cases stay valid after this returns.
std::vector<DrawnCase> DrawnCases() {
    const LineCase lines[] = {{"Solid", LineStyle::Solid, false},
                              {"Staircase", LineStyle::Steps, false},
                              {"Dashed", LineStyle::Dashed, false},
                              {"InLowerPanel", LineStyle::Solid, true}};
    std::vector<DrawnCase> cases;
    for (const LineCase& line : lines) {
        for (const char* extension : {".png", ".svg"}) cases.push_back({line, extension});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, CurveIsDrawnWhereTheNumbersSay, ::testing::ValuesIn(DrawnCases()),
                         [](const auto& row) {
                             // The + 1 steps over the dot, which a test name may not contain: the
                             // first case is called Solid_png.
                             return std::string(row.param.line.name) + "_" +
                                    (row.param.extension + 1);
                         });

// The two points (0, 0) and (10, 10) make one step, whose line has three corners: (0, 0), (10, 0)
// and (10, 10).
TEST_F(PlotFolder, AStaircaseDoesNotCutTheCorner) {
    const Figure figure{"", "x", {{"y", {{"step", {0, 10}, {0, 10}, LineStyle::Steps}}, {}}}};
    const fs::path file = folder_ / "steps.png";
    WritePlot(figure, file);
    const QImage image(QtPath(file));
    const FigureLayout layout = LayOut(figure);
    const QColor colour = style::CurveColour(0);
    // Across at the low level to x = 10, then up: the corner is drawn, the diagonal is not.
    EXPECT_TRUE(ColourNear(image, PixelOf(layout, 0, 9.5, 0), colour));
    EXPECT_TRUE(ColourNear(image, PixelOf(layout, 0, 10, 0.5), colour));
    // Absence is tested over a wider square, 9 by 9 pixels, so that a diagonal drawn slightly off
    // its place would still be caught.
    EXPECT_FALSE(ColourNear(image, PixelOf(layout, 0, 5, 5), colour, 4));
    EXPECT_FALSE(ColourNear(image, PixelOf(layout, 0, 0.5, 9.5), colour, 4));
}

TEST_F(PlotFolder, MarkersAreDarkDotsAtTheirPoints) {
    Figure figure = testing::TransferFigure();
    const fs::path file = folder_ / "transfer.png";
    WritePlot(figure, file);
    const QImage image(QtPath(file));
    const FigureLayout layout = LayOut(figure);
    // The very pixel under the point is read, with no search around it, because a filled dot
    // covers its own centre.
    for (const Marker& marker : figure.panels[0].markers) {
        const PixelPoint at = PixelOf(layout, 0, marker.x, marker.y);
        EXPECT_TRUE(Matches(image.pixel(static_cast<int>(at.x), static_cast<int>(at.y)),
                            style::kMarker, 30))
            << marker.label;
    }
}

// Three equal values leave a data span of 0, which cannot be scaled to a height. The axis has to
// be opened out evenly on both sides of 4.5, which puts the value at half the plot's height.
TEST_F(PlotFolder, AFlatSeriesRunsThroughTheMiddleOfItsPanel) {
    const Figure figure{"Flat", "x (s)", {{"y (V)", {{"flat", {0, 5, 10}, {4.5, 4.5, 4.5}}}, {}}}};
    const fs::path file = folder_ / "flat.png";
    WritePlot(figure, file);
    const FigureLayout layout = LayOut(figure);
    const PixelRect& plot = layout.panels[0].plot;
    EXPECT_NEAR(PixelOf(layout, 0, 5, 4.5).y, plot.top + plot.height / 2, 1e-9);
    EXPECT_GE(layout.panels[0].y.ticks.size(), 3u);
    const QImage image(QtPath(file));
    EXPECT_TRUE(ColourNear(image, PixelOf(layout, 0, 2.5, 4.5), style::CurveColour(0)));
}

// Here both axes have a span of 0, and a curve of one point has no segment to stroke, so it must
// show as a dot. The radius of 1 asks for the dot close to the centre itself.
TEST_F(PlotFolder, ALonePointIsADotInTheMiddle) {
    const Figure figure{"One point", "x (s)", {{"y (V)", {{"alone", {3}, {7}}}, {}}}};
    const fs::path file = folder_ / "point.svg";
    WritePlot(figure, file);
    const FigureLayout layout = LayOut(figure);
    const PixelRect& plot = layout.panels[0].plot;
    const PixelPoint at = PixelOf(layout, 0, 3, 7);
    EXPECT_NEAR(at.x, plot.left + plot.width / 2, 1e-9);
    EXPECT_NEAR(at.y, plot.top + plot.height / 2, 1e-9);
    EXPECT_TRUE(ColourNear(RenderSvg(file), at, style::CurveColour(0), 1));
}

TEST_F(PlotFolder, PictureSizeGrowsWithThePanels) {
    for (const auto& [figure, height] :
         {std::pair{testing::TransferFigure(), 600}, std::pair{testing::SweepFigure(), 850}}) {
        // Both rounds use the same two names, so the second figure also has to replace the first
        // one's files.
        const fs::path png = folder_ / "size.png";
        const fs::path svg = folder_ / "size.svg";
        WritePlot(figure, png);
        WritePlot(figure, svg);
        EXPECT_EQ(QImage(QtPath(png)).size(), QSize(900, height));
        const QSvgRenderer renderer(QtPath(svg));
        // The default size comes from the SVG's width and height, the view box from its own
        // attribute. When they agree, one unit in the drawing is one pixel, and positions from the
        // layout hold in both formats.
        EXPECT_EQ(renderer.defaultSize(), QSize(900, height));
        EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 900, height));
    }
}

TEST_F(PlotFolder, ReplacesAnExistingFile) {
    const fs::path file = folder_ / "old.png";
    // The unnamed stream closes at the end of this statement, so the old content is on disk before
    // WritePlot runs.
    std::ofstream(file) << "not a picture";
    WritePlot(testing::TransferFigure(), file);
    EXPECT_EQ(QImage(QtPath(file)).size(), QSize(900, 600));
    // Counts the folder's entries: one means that the picture took the old file's place and
    // nothing else, such as a temporary file, was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// --- Layout -----------------------------------------------------------------------------------

bool Within(const PixelRect& inner, const PixelRect& outer) {
    // Touching edges are allowed, so a rectangle lies within itself.
    return inner.left >= outer.left && inner.top >= outer.top && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// Asks whether the tick is a whole number of steps, with room for rounding: 0.3 / 0.1 comes out as
// 2.9999999999999996 and passes, 0.25 / 0.1 is half a step off and fails. It does not judge
// whether the step itself is a round number.
bool IsRoundMultiple(double tick, double step) {
    return std::abs(tick / step - std::round(tick / step)) < 1e-6;
}

// Holds the function rather than its result, so that the figure is built inside the test and not
// when the table is.
struct NamedFigure {
    const char* name;
    Figure (*figure)();
};

void PrintTo(const NamedFigure& c, std::ostream* out) { *out << c.name; }

class LayoutOf : public ::testing::TestWithParam<NamedFigure> {};

// Runs down the picture once, with the lowest edge so far in `above`: first the title's bottom,
// then that of each plot area. A panel that starts higher than this overlaps its predecessor or
// the title.
TEST_P(LayoutOf, KeepsEverythingApartAndOnThePicture) {
    const Figure figure = GetParam().figure();
    const FigureLayout layout = LayOut(figure);
    const PixelRect picture{0, 0, static_cast<double>(layout.width),
                            static_cast<double>(layout.height)};
    EXPECT_TRUE(Within(layout.title, picture));
    EXPECT_TRUE(Within(layout.xTitle, picture));
    double above = layout.title.bottom();
    for (const PanelLayout& panel : layout.panels) {
        EXPECT_TRUE(Within(panel.plot, picture));
        EXPECT_TRUE(Within(panel.legend, picture));
        EXPECT_GE(panel.plot.top, above) << "panels overlap or cover the title";
        // The position in the layout's vector gives the index of the matching panel in the figure.
        // This works only while `panel` is a reference into that vector; a copy would make the
        // subtraction meaningless.
        const Panel& source = figure.panels[&panel - layout.panels.data()];
        if (source.legend) {
            EXPECT_GT(panel.legend.left, panel.plot.right()) << "legend over the curves";
        }
        // A panel whose legend is switched off must have no label boxes at all, not boxes that are
        // merely left undrawn.
        EXPECT_EQ(panel.legendLabels.size(), source.legend ? LegendLabels(source).size() : 0);
        for (const PixelRect& label : panel.legendLabels) EXPECT_TRUE(Within(label, panel.legend));
        above = panel.plot.bottom();
        EXPECT_EQ(panel.plot.left, layout.panels[0].plot.left) << "x axis not shared";
        EXPECT_EQ(panel.plot.width, layout.panels[0].plot.width) << "x axis not shared";
    }
    // After the loop `above` is the bottom of the lowest plot area, under which the tick labels
    // and then the x title follow.
    EXPECT_GT(layout.xTickLabelTop, above);
    EXPECT_GT(layout.xTitle.top, layout.xTickLabelTop);
    EXPECT_LT(layout.yTitleCentre, layout.panels[0].plot.left);
}

TEST_P(LayoutOf, PutsTicksAtRoundNumbersInsideTheAxes) {
    // The layout needs a name here because `axes` keeps pointers into it.
    const FigureLayout layout = LayOut(GetParam().figure());
    std::vector<const AxisLayout*> axes{&layout.x};
    for (const PanelLayout& panel : layout.panels) axes.push_back(&panel.y);
    for (const AxisLayout* axis : axes) {
        EXPECT_GE(axis->ticks.size(), 3u);
        EXPECT_LE(axis->ticks.size(), 12u);
        for (double tick : axis->ticks) {
            EXPECT_TRUE(IsRoundMultiple(tick, axis->step)) << tick << " step " << axis->step;
            // The slack is a billionth of a step, so a tick on the end of the axis is not refused
            // for a rounding error.
            EXPECT_GE(tick, axis->range.min - 1e-9 * axis->step);
            EXPECT_LE(tick, axis->range.max + 1e-9 * axis->step);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, LayoutOf,
                         ::testing::Values(NamedFigure{"Transfer", &testing::TransferFigure},
                                           NamedFigure{"Sweep", &testing::SweepFigure},
                                           NamedFigure{"Error", &testing::ErrorFigure},
                                           NamedFigure{"Histogram", &testing::HistogramFigure},
                                           NamedFigure{"Budget", &testing::BudgetFigure}),
                         [](const auto& row) { return std::string(row.param.name); });

// Named categories: one tick at each, at 1, 2, ..., half a step of room either side, and two
// lines for their names between the bottom panel and the x title.
TEST(Categories, StandAtOneTwoAndSoOnWithTwoLinesForTheirNames) {
    const Figure figure = testing::BudgetFigure();
    const FigureLayout layout = LayOut(figure);
    // Whole numbers and halves are exact in a double, so these compare without a tolerance. Five
    // names run from 1 - 0.5 to 5 + 0.5.
    EXPECT_EQ(layout.x.ticks, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(layout.x.range.min, 0.5);
    EXPECT_EQ(layout.x.range.max, 5.5);
    // The same figure without its names is the yardstick: its tick labels take one line.
    Figure numbered = figure;
    numbered.xCategories.clear();
    const FigureLayout plain = LayOut(numbered);
    const double labelRow = layout.xTitle.top - layout.xTickLabelTop;
    const double plainRow = plain.xTitle.top - plain.xTickLabelTop;
    // Taking the gap off the plain row leaves one line's height, and the named row must hold at
    // least 1.8 of these plus the gap. If a line were 15 high and the gap 5, the plain row would
    // be 20 and the named one at least 1.8 * 15 + 5 = 32.
    EXPECT_GT(labelRow, 1.8 * (plainRow - style::kAxisTitleGap) + style::kAxisTitleGap - 1e-9);
    EXPECT_LT(layout.panels[0].plot.height, plain.panels[0].plot.height);
}

TEST(Legend, WrapsLongLabelsAndCountsWhatDoesNotFit) {
    Panel panel{"Output (V)", {}, {}};
    const std::string longLabel = "E96 candidate: R3 3320 Ω, R4 wiper to GND 2100 Ω, error +1.2 mV";
    // Only the first label is long. The rest are a single letter, so label 1 gives the height of
    // one line to measure the others by.
    for (int i = 0; i < 30; ++i) panel.curves.push_back({i == 0 ? longLabel : "s", {0, 1}, {0, 1}});
    const FigureLayout layout = LayOut({"Many", "x (s)", {panel}});
    const PanelLayout& chart = layout.panels[0];
    const double lineHeight = chart.legendLabels[1].height;
    EXPECT_GT(chart.legendLabels[0].height, 1.5 * lineHeight) << "long label not wrapped";
    // Even the long label may not push the legend beyond three tenths of the picture, 270 pixels
    // of 900; the extra 1 allows for rounding.
    EXPECT_LE(chart.legend.width, 0.3 * layout.width + 1);
    EXPECT_LT(chart.legendLabels.size(), 30u);
    EXPECT_GT(chart.legendLabels.size(), 10u);
    EXPECT_LE(chart.legend.bottom(), chart.plot.bottom()) << "legend runs below its panel";
    // The legend's box must reach a full line below the last label shown, which is where the count
    // of those left out goes.
    EXPECT_GE(chart.legend.bottom(), chart.legendLabels.back().bottom() + lineHeight)
        << "no room for the count of the rest";
}

TEST(RightAxis, ShowsThePanelsValuesInItsOwnUnitAtRoundNumbers) {
    const Figure figure = testing::ErrorFigure();
    const FigureLayout layout = LayOut(figure);
    const PanelLayout& error = layout.panels[1];
    ASSERT_TRUE(error.right.has_value());
    EXPECT_FALSE(layout.panels[0].right.has_value());
    const double scale = figure.panels[1].right->scale;
    // the same span as the left axis, in hPa; the scale is negative, so the ends swap
    EXPECT_NEAR(error.right->range.min, error.y.range.max * scale, 1e-12);
    EXPECT_NEAR(error.right->range.max, error.y.range.min * scale, 1e-12);
    EXPECT_GE(error.right->ticks.size(), 3u);
    for (const double tick : error.right->ticks) {
        EXPECT_TRUE(IsRoundMultiple(tick, error.right->step)) << tick;
    }
    // room for its labels and title between the plot area and the legend
    EXPECT_GT(layout.rightTitleCentre, error.plot.right());
    EXPECT_LT(layout.rightTitleCentre, layout.panels[0].legend.left);
}

// Zero would turn all left values into 0 and leave the right axis no span; infinity and NaN give
// no usable ends. FigureProblem is asked directly, so no file is involved, and its text counts
// panels from 1: index 1 is panel 2.
TEST(RightAxis, AScaleThatCannotBeDrawnIsRefused) {
    for (const double scale : {0.0, double(INFINITY), double(NAN)}) {
        Figure figure = testing::ErrorFigure();
        figure.panels[1].right->scale = scale;
        const auto problem = FigureProblem(figure);
        ASSERT_TRUE(problem.has_value()) << scale;
        EXPECT_NE(problem->find("right axis of panel 2"), std::string::npos) << *problem;
    }
}

TEST(Legend, RunsOnBesideThePanelsBelowThatHaveNoneOfTheirOwn) {
    Figure figure = testing::ErrorFigure();
    // Both panels get the five long labels, yet only the upper one lists its curves; the height of
    // 0 checked at the end shows that the lower panel has no legend of its own.
    for (int i = 0; i < 5; ++i) {
        for (Panel& panel : figure.panels) {
            panel.curves.push_back({"candidate " + std::to_string(i) + " with a label that wraps",
                                    {940, 1060},
                                    {0, 1}});
        }
    }
    // The picture is made small so that the labels need more height than the upper panel has. The
    // legend may then run on, but no lower than the bottom of the panel beneath.
    const FigureLayout layout = LayOut(figure, {730, 460});
    const PanelLayout& top = layout.panels[0];
    EXPECT_EQ(top.legendLabels.size(), figure.panels[0].curves.size()) << "every curve named";
    EXPECT_GT(top.legend.bottom(), top.plot.bottom()) << "the room beside the panel below unused";
    EXPECT_LE(top.legend.bottom(), layout.panels[1].plot.bottom());
    EXPECT_EQ(layout.panels[1].legend.height, 0);
}

// A height of 400 leaves the panels little room, which is where a tick spacing chosen by height
// alone could leave an axis with one or two ticks.
TEST(LowPanels, StillHaveThreeTicksOnTheirAxis) {
    const FigureLayout layout = LayOut(testing::ErrorFigure(), {730, 400});
    for (const PanelLayout& panel : layout.panels) {
        EXPECT_GE(panel.y.ticks.size(), 3u) << panel.plot.height;
    }
}

// --- Example pictures, kept in the build folder for a look --------------------------------------

TEST(ExamplePictures, OpenInRealReaders) {
    // The folder's path is a macro set by the build. Nothing removes the folder, so each run
    // writes over the pictures of the last.
    const fs::path folder = VELMARQ_PLOT_PICTURES;
    fs::create_directories(folder);
    const std::pair<const char*, Figure> examples[] = {
        {"transfer", testing::TransferFigure()},
        {"sweep", testing::SweepFigure()},
        {"error", testing::ErrorFigure()},
        {"histogram", testing::HistogramFigure()},
        {"budget", testing::BudgetFigure()},
        {"flat",
         {"A flat series", "Time (s)", {{"Output (V)", {{"flat", {0, 10}, {2.5, 2.5}}}, {}}}}},
        {"point",
         {"A single point", "Time (s)", {{"Output (V)", {{"alone", {3}, {7}}}, {{"it", 3, 7}}}}}}};
    for (const auto& [name, figure] : examples) {
        const fs::path png = folder / (std::string(name) + ".png");
        const fs::path svg = folder / (std::string(name) + ".svg");
        WritePlot(figure, png);
        WritePlot(figure, svg);
        const QImage decoded(QtPath(png));
        EXPECT_FALSE(decoded.isNull()) << png;
        EXPECT_EQ(XmlProblem(svg), "") << svg;
        EXPECT_TRUE(QSvgRenderer(QtPath(svg)).isValid()) << svg;
        const QImage rendered = RenderSvg(svg);
        // Size is the one thing compared between the two formats, and a mismatch ends the whole
        // test, leaving the later examples unwritten.
        ASSERT_EQ(rendered.size(), decoded.size()) << svg;

        // The legend's texts are in the SVG as text, every character intact (the generator
        // writes a run of text per script, so "Ω" stands apart from the digits before it).
        std::string texts;
        // A legend's label wrapped is two texts: compared without the blanks.
        const auto bare = [](std::string text) {
            std::erase(text, ' ');
            return text;
        };
        // The texts are joined with nothing between them, so a label split over two texts is whole
        // again: "over the" and "limit" become "overthelimit", as does the label searched for.
        // This relies on the parts following each other in the file.
        for (const std::string& text : testing::SvgTexts(svg)) texts += bare(text);
        for (const Panel& panel : figure.panels) {
            for (const std::string& label : LegendLabels(panel))
                EXPECT_NE(texts.find(bare(label)), std::string::npos) << label;
            // The names of upright lines are not among LegendLabels, so they are looked for on
            // their own.
            for (const XRule& rule : panel.rules)
                EXPECT_NE(texts.find(bare(rule.label)), std::string::npos) << rule.label;
        }
    }
}

// --- Bars and lines across ---------------------------------------------------------------------

// Known counts in bins of unequal widths, one bar empty, the line of a limit and a curve over them.
Figure KnownBars() {
    // The last bars cover 5 to 8 and 8 to 10. The limit at 6.5 runs through the middle of the
    // first of these, and the curve at 2 crosses the bars, so the test below has to step round
    // both.
    Panel panel{"Boards", {{"over", {0, 10}, {2, 2}}}, {}};
    panel.bars.push_back(
        {"counts", {{0, 1, 3}, {1, 2, 7}, {2, 4, 0}, {4, 5, 12}, {5, 8, 5}, {8, 10, 1}}, 0});
    panel.rules = {{"limit", 6.5}};
    return {"Bars", "Error (mV)", {panel}};
}

class BarsAreDrawn : public PlotFolder, public ::testing::WithParamInterface<const char*> {};

// For each bar, tests a point just above its top and one halfway up, at three places across its
// width, then the curve, the limit's line and the legend's order.
TEST_P(BarsAreDrawn, FromTheAxisToTheirCountsAndNoHigher) {
    const Figure figure = KnownBars();
    const fs::path file = folder_ / (std::string("bars") + GetParam());
    WritePlot(figure, file);
    const QImage image = ReadPicture(file);
    const FigureLayout layout = LayOut(figure);
    const PanelLayout& panel = layout.panels[0];
    // The bars rise from the axis: nothing below a count of 0 is shown, the top has its margin.
    EXPECT_EQ(panel.y.range.min, 0);
    // The tallest bar is 12, so the axis must go beyond it.
    EXPECT_GT(panel.y.range.max, 12);
    const QColor fill = style::BarFill(0);
    for (const Bar& bar : figure.panels[0].bars[0].bars) {
        // Sampled a few pixels inside the bar's corners, from the axis's numbers: the fill
        // within, white or grid beyond its top.
        const PixelPoint low = PixelOf(layout, 0, bar.left, 0);
        const PixelPoint high = PixelOf(layout, 0, bar.right, bar.value);
        for (const double t : {0.2, 0.5, 0.8}) {
            const double x = low.x + t * (high.x - low.x);
            // The bar from 5 to 8 has its sample at t = 0.5 exactly on 6.5, where the line hides
            // the fill.
            if (std::abs(x - PixelOf(layout, 0, 6.5, 0).x) < 4) continue;  // the limit's line
            // Pixel rows count downwards, so subtracting 4 moves up, out of the bar. For the bar
            // of count 0 this is the one check made, just over the axis.
            const PixelPoint above{x, high.y - 4};
            EXPECT_FALSE(ColourNear(image, above, fill, 1)) << bar.left << " above " << bar.value;
            if (bar.value == 0) continue;
            const PixelPoint inside{x, (low.y + high.y) / 2};
            // A bar of count 4 would have its middle at 2, right under the curve. Such a sample is
            // passed over, as its colour says nothing about the bar.
            if (std::abs(inside.y - PixelOf(layout, 0, 0, 2).y) < 4) continue;  // the curve
            EXPECT_TRUE(Matches(image.pixel(static_cast<int>(inside.x), static_cast<int>(inside.y)),
                                fill, 12))
                << bar.left << " to " << bar.right;
        }
    }
    // The curve takes the colour after the bars', the limit's line the markers' grey.
    EXPECT_TRUE(ColourNear(image, PixelOf(layout, 0, 0.5, 2), style::CurveColour(1)));
    EXPECT_FALSE(ColourNear(image, PixelOf(layout, 0, 0.5, 2), style::CurveColour(0), 1));
    // A thin dark line, smoothed over the two pixel columns nearest it: the darker of them.
    int dark = 0;
    // Rounding to the nearest column edge picks the two columns a thin line touches: at 300.3 it
    // gives 300, and columns 299 and 300 are read; at 300.7 it gives 301, for 300 and 301.
    const int column = static_cast<int>(std::lround(PixelOf(layout, 0, 6.5, 0).x));
    // Leaves out the top 30 rows and the bottom 2, which is where the 32 in the limits below comes
    // from.
    for (int y = static_cast<int>(panel.plot.top) + 30; y < panel.plot.bottom() - 2; ++y) {
        dark += std::min(qGray(image.pixel(column - 1, y)), qGray(image.pixel(column, y))) < 140;
    }
    // With 400 rows read, between 160 and 360 must be dark. A solid line would come near 400, a
    // line not drawn far below 160.
    EXPECT_GT(dark, 0.4 * (panel.plot.height - 32)) << "the limit's dashes";
    EXPECT_LT(dark, 0.9 * (panel.plot.height - 32)) << "the limit's gaps";
    // The legend names the bars first, then the curve.
    ASSERT_EQ(panel.legendLabels.size(), 2u);
    EXPECT_EQ(LegendLabels(figure.panels[0]), (std::vector<std::string>{"counts", "over"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, BarsAreDrawn, ::testing::Values(".png", ".svg"),
                         [](const auto& row) { return std::string(row.param + 1); });

// The two flags say which end of the axis must lie exactly on the end of the data, with no margin.
// Both are false when bars stand on either side of the base.
struct BarRangeCase {
    const char* name;
    std::vector<BarSeries> bars;
    bool minAtBase, maxAtBase;
};

void PrintTo(const BarRangeCase& c, std::ostream* out) { *out << c.name; }

class BarRange : public ::testing::TestWithParam<BarRangeCase> {};

TEST_P(BarRange, BeginsAtTheBaseOnlyWhenEveryValueIsOnOneSideOfIt) {
    const BarRangeCase& c = GetParam();
    Panel panel{"y", {}, {}};
    panel.bars = c.bars;
    const FigureLayout layout = LayOut({"", "x", {panel}});
    const AxisRange range = layout.panels[0].y.range;
    const Extent extent = YExtent(panel);
    // A little less than the margin really given, so that the strict comparisons pass. For
    // AllAbove the extent is 0 to 5 and the margin here 0.25: the axis must end above 5.25, and 6
    // % takes it to 5.3.
    const double margin = 0.05 * (extent.hi - extent.lo);  // ShownRange's is 6 %
    // An exact comparison is right here, as an end without margin is the extent's own number; a
    // false flag demands that the two differ.
    EXPECT_EQ(range.min == extent.lo, c.minAtBase) << range.min;
    EXPECT_EQ(range.max == extent.hi, c.maxAtBase) << range.max;
    if (!c.minAtBase) {
        EXPECT_LT(range.min, extent.lo - margin);
    }
    if (!c.maxAtBase) {
        EXPECT_GT(range.max, extent.hi + margin);
    }
}

// In BasesDiffer each series is above its own base, but the bases are 0 and 1. With no common line
// to stand on, both ends get a margin.
INSTANTIATE_TEST_SUITE_P(
    Table, BarRange,
    ::testing::Values(
        BarRangeCase{"AllAbove", {{"a", {{0, 1, 5}, {1, 2, 3}}, 0}}, true, false},
        BarRangeCase{"AllBelow", {{"a", {{0, 1, -5}, {1, 2, -3}}, 0}}, false, true},
        BarRangeCase{"AboveARaisedBase", {{"a", {{0, 1, 15}, {1, 2, 13}}, 10}}, true, false},
        BarRangeCase{"BothSides", {{"a", {{0, 1, 5}, {1, 2, -3}}, 0}}, false, false},
        BarRangeCase{"BasesDiffer", {{"a", {{0, 1, 5}}, 0}, {"b", {{1, 2, 5}}, 1}}, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PlotFolder, ABarsLabelIsWrittenOverItWhereItFits) {
    Panel panel{"Boards", {}, {}};
    // The first bar is 5 wide and the second 0.2, on the same axis. The label that does not fit
    // must be left out whole, not shortened.
    panel.bars.push_back(
        {"counts", {{0, 5, 40, "wide bin"}, {5, 5.2, 30, "a label far wider than its bar"}}, 0});
    const fs::path svg = folder_ / "labels.svg";
    WritePlot({"", "x", {panel}}, svg);
    std::string texts;
    // One text to a line keeps the listing readable when a check fails.
    for (const std::string& text : testing::SvgTexts(svg)) texts += text + "\n";
    EXPECT_NE(texts.find("wide bin"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("far wider"), std::string::npos) << texts;
}

// --- What cannot be drawn or written ------------------------------------------------------------

struct FormatCase {
    const char* name;
    const char* file;
    // Empty means that the name is not that of a picture.
    std::optional<PlotFormat> format;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.file; }

class PlotFormatOfTest : public ::testing::TestWithParam<FormatCase> {};

// Works on the name alone; none of these files exists.
TEST_P(PlotFormatOfTest, ReadsTheExtensionInAnyCase) {
    EXPECT_EQ(PlotFormatOf(GetParam().file), GetParam().format);
}

// By the rules of std::filesystem a name that begins with its only dot has no extension, so ".png"
// is refused, and a dot in a folder's name does not count.
INSTANTIATE_TEST_SUITE_P(Table, PlotFormatOfTest,
                         ::testing::Values(FormatCase{"Svg", "out/curve.svg", PlotFormat::Svg},
                                           FormatCase{"SvgUpper", "CURVE.SVG", PlotFormat::Svg},
                                           FormatCase{"Png", "curve.png", PlotFormat::Png},
                                           FormatCase{"PngMixed", "curve.PnG", PlotFormat::Png},
                                           FormatCase{"Jpeg", "curve.jpg", std::nullopt},
                                           FormatCase{"NoExtension", "curve", std::nullopt},
                                           FormatCase{"OnlyTheWord", "svg", std::nullopt},
                                           FormatCase{"HiddenFileNamedPng", ".png", std::nullopt},
                                           FormatCase{"SvgThenMore", "curve.svg.txt", std::nullopt},
                                           FormatCase{"InAFolderNamedPng", "pictures.png/curve",
                                                      std::nullopt}),
                         [](const auto& row) { return std::string(row.param.name); });

// The panel's name is fixed because the expected messages quote it, as in panel 1 ("Output (V)").
Figure WithCurve(Curve curve) { return {"t", "x", {{"Output (V)", {std::move(curve)}, {}}}}; }

// The figure comes from a function so that a case can take an example and spoil one detail; `says`
// is the part of the message that must appear.
struct BadFigureCase {
    const char* name;
    std::function<Figure()> figure;
    const char* says;
};

void PrintTo(const BadFigureCase& c, std::ostream* out) { *out << c.name; }

class BadFigure : public PlotFolder, public ::testing::WithParamInterface<BadFigureCase> {};

TEST_P(BadFigure, IsRefusedWithWhatIsWrongAndNoFile) {
    const fs::path file = folder_ / "bad.png";
    try {
        WritePlot(GetParam().figure(), file);
        // FAIL returns from the test at once, so the check for the file is reached only after a
        // refusal. An exception of another type is not caught here and GoogleTest reports it as a
        // failure.
        FAIL() << "no PlotError";
    } catch (const PlotError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(NamesTheFile(message, file)) << message;
        EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
    }
    // The refusal has to come without even an empty file being left behind.
    EXPECT_FALSE(fs::exists(file));
}

// The messages count from 1 while the code that spoils the figure counts from 0: bars[4] is
// reported as bar 5, and the second panel as panel 2.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFigure,
    ::testing::Values(
        BadFigureCase{"NoPanels",
                      [] {
                          return Figure{"t", "x", {}};
                      },
                      "it has no panels"},
        BadFigureCase{"EmptyPanel",
                      [] {
                          Figure figure = testing::TransferFigure();
                          figure.panels.push_back({"Wiper (Ω)", {}, {}});
                          return figure;
                      },
                      "panel 2 (\"Wiper (Ω)\") has nothing to draw"},
        BadFigureCase{"SeriesWithoutPoints",
                      [] {
                          return WithCurve({"ideal", {}, {}});
                      },
                      "series \"ideal\" in panel 1 (\"Output (V)\") has no points"},
        BadFigureCase{"LengthsDiffer",
                      [] {
                          return WithCurve({"ideal", {1, 2, 3}, {1, 2}});
                      },
                      "has 3 x values but 2 y values"},
        BadFigureCase{"NanY",
                      [] {
                          return WithCurve({"ideal", {1, 2, 3}, {1, NAN, 3}});
                      },
                      "not a finite number (point 2: x = 2, y = nan)"},
        BadFigureCase{"InfiniteX",
                      [] {
                          return WithCurve({"ideal", {1, INFINITY}, {1, 2}});
                      },
                      "(point 2: x = inf, y = 2)"},
        BadFigureCase{"MarkerAtNan",
                      [] {
                          Figure figure = testing::TransferFigure();
                          figure.panels[0].markers.push_back({"high end", 31.5, -NAN});
                          return figure;
                      },
                      "marker \"high end\" in panel 1 (\"Output (V)\") is not at a finite point"},
        BadFigureCase{"BarsWithoutBars",
                      [] {
                          Figure figure = testing::HistogramFigure();
                          figure.panels[1].bars[0].bars.clear();
                          return figure;
                      },
                      "bars \"Boards per 1 mV\" in panel 2 (\"HiBaro boards\") have no bars"},
        BadFigureCase{"BarBackwards",
                      [] {
                          Figure figure = testing::HistogramFigure();
                          figure.panels[0].bars[0].bars[2] = {3, 2, 10};
                          return figure;
                      },
                      "a bar whose left is not left of its right (bar 3: from x = 3 to 2"},
        BadFigureCase{"BarOfNoWidth",
                      [] {
                          Figure figure = testing::HistogramFigure();
                          // Equal ends are refused like swapped ones: a bar needs its left
                          // strictly less than its right.
                          figure.panels[0].bars[0].bars[0] = {1, 1, 10};
                          return figure;
                      },
                      "a bar whose left is not left of its right (bar 1"},
        BadFigureCase{"BarAtNan",
                      [] {
                          Figure figure = testing::HistogramFigure();
                          figure.panels[0].bars[0].bars[4].value = NAN;
                          return figure;
                      },
                      "a bar that is not at finite numbers (bar 5"},
        BadFigureCase{"BaseAtInfinity",
                      [] {
                          Figure figure = testing::HistogramFigure();
                          figure.panels[0].bars[0].base = INFINITY;
                          return figure;
                      },
                      "stand on a base that is not a finite number (inf)"},
        BadFigureCase{"RuleAtNan",
                      [] {
                          Figure figure = testing::HistogramFigure();
                          figure.panels[0].rules[1].x = NAN;
                          return figure;
                      },
                      "the line \"+6.9 mV\" in panel 1 (\"LoBaro boards\") is not at a finite x"},
        BadFigureCase{"OnlyALine",
                      [] {
                          // A panel with just an upright line counts as empty, since the line
                          // brings no y values for an axis.
                          Figure figure = testing::TransferFigure();
                          figure.panels.push_back({"Wiper (Ω)", {}, {}});
                          figure.panels.back().rules.push_back({"test", 30});
                          return figure;
                      },
                      "panel 2 (\"Wiper (Ω)\") has nothing to draw"},
        BadFigureCase{"SpanBeyondDouble",
                      [] {
                          // Each value is finite, but their difference of 2e308 is beyond the
                          // largest double, about 1.8e308, and becomes infinity. Checking the
                          // points one by one would not find it.
                          return WithCurve({"wide", {0, 1}, {-1e308, 1e308}});
                      },
                      "y values of panel 1 (\"Output (V)\") are too far apart to draw"}),
    [](const auto& row) { return std::string(row.param.name); });

// The path is made by a function of the folder because that exists only after SetUp, and because
// some cases first put something in the way.
struct BadFileCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> file;
    const char* reason;
};

void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.name; }

class BadFile : public PlotFolder, public ::testing::WithParamInterface<BadFileCase> {};

// The figure is a good one, so the refusal can only be about the path. Whether a file exists
// afterwards is not asked, since in NameIsAFolder something does stand at that path.
TEST_P(BadFile, IsRefusedNamingTheFileAndTheReason) {
    const fs::path file = GetParam().file(folder_);
    try {
        WritePlot(testing::TransferFigure(), file);
        FAIL() << "no PlotError";
    } catch (const PlotError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(NamesTheFile(message, file)) << message;
        EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    }
}

// The reasons for folders are the system's own words for the error, so these cases depend on its
// English messages.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFile,
    ::testing::Values(BadFileCase{"UnknownExtension", [](const fs::path& f) { return f / "a.jpg"; },
                                  "its name must end in .svg or .png"},
                      BadFileCase{"NoExtension", [](const fs::path& f) { return f / "a"; },
                                  "its name must end in .svg or .png"},
                      BadFileCase{"MissingFolder",
                                  [](const fs::path& f) { return f / "missing" / "a.svg"; },
                                  "No such file or directory"},
                      BadFileCase{"FolderIsAFile",
                                  [](const fs::path& f) {
                                      // Makes an ordinary file where the path needs a folder; the
                                      // stream closes at once.
                                      std::ofstream(f / "file") << "x";
                                      return f / "file" / "a.png";
                                  },
                                  "Not a directory"},
                      BadFileCase{"NameIsAFolder",
                                  [](const fs::path& f) {
                                      fs::create_directory(f / "taken.png");
                                      return f / "taken.png";
                                  },
                                  "directory"}),
    [](const auto& row) { return std::string(row.param.name); });

// The x axis' title ends in its unit, which an ellipsis would take: on a figure narrower than
// its title (a sheet's page beside the legend) it takes the width below the legends, whole,
// inside the picture and clear of every legend; on a wide one it stays under the plot areas.
struct TitleRoomCase {
    const char* name;
    int width;
};

void PrintTo(const TitleRoomCase& room, std::ostream* out) { *out << room.name; }

class XTitleRoom : public ::testing::TestWithParam<TitleRoomCase> {};

TEST_P(XTitleRoom, HoldsTheWholeTitleInsideThePictureAndClearOfTheLegends) {
    Figure figure = testing::ErrorFigure();
    figure.xLabel = "Barometric reading, sea-level corrected (hPa)";
    const FigureLayout layout = LayOut(figure, {GetParam().width, 700});
    // The width the title needs in the font of the axis titles. Measuring it needs the
    // QGuiApplication made in main.
    const double advance = QFontMetricsF(style::AxisTitleFont())
                               .horizontalAdvance(QString::fromStdString(figure.xLabel));
    // At least the full width of the text means that nothing has to be cut off for an ellipsis.
    EXPECT_GE(layout.xTitle.width, advance);
    EXPECT_GE(layout.xTitle.left, 0);
    EXPECT_LE(layout.xTitle.right(), layout.width);
    const PixelRect& plot = layout.panels.back().plot;
    // A title that fits under the plot area must stay exactly there; only a longer one may spread
    // to either side. The last panel stands for all, since they share left edge and width.
    if (advance <= plot.width) {
        EXPECT_EQ(layout.xTitle.left, plot.left);
        EXPECT_EQ(layout.xTitle.width, plot.width);
    }
    // A title wider than the plot area can reach under the legends, so it must start below the
    // lowest of them, box and labels alike.
    for (const PanelLayout& panel : layout.panels) {
        EXPECT_GE(layout.xTitle.top, panel.legend.bottom());
        for (const PixelRect& label : panel.legendLabels)
            EXPECT_GE(layout.xTitle.top, label.bottom());
    }
}

constexpr TitleRoomCase kTitleRooms[] = {
    {"AloneAtItsOwnWidth", 900}, {"OnASheetsPage", 560}, {"Narrow", 430}};

INSTANTIATE_TEST_SUITE_P(Widths, XTitleRoom, ::testing::ValuesIn(kTitleRooms),
                         [](const auto& room) { return std::string(room.param.name); });

}  // namespace
}  // namespace velmarq::plot

// GoogleTest takes its own flags out of argv first, so Qt sees only the rest. The application must
// outlive RUN_ALL_TESTS, and as a local of main it does.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // listing needs no platform
    QGuiApplication app(argc, argv);  // the platform comes from QT_QPA_PLATFORM (offscreen)
    return RUN_ALL_TESTS();
}
