// velmarq-design --plot end to end: the picture files that the program writes, opened with Qt's
// PNG and SVG readers, hold the curves where the designs' numbers put them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/entries/reading_units.h"
#include "designer/entries/sweep.h"
#include "designer/sheet/figures.h"
#include "designer/sheet/service_figures.h"
#include "plot/plot_layout.h"
#include "plot/plot_painter.h"
#include "plot/plot_style.h"
#include "plot/plot_writer.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"
#include "tests/designer/reduced_sweep_checks.h"

namespace velmarq::designer {
namespace {

namespace fs = std::filesystem;

fs::path Picture(const std::string& name) {
    return fs::temp_directory_path() /
           ("velmarq-design-plot-" + std::to_string(::getpid()) + "-" + name);
}

int RunProgram(const std::string& arguments) {
    const std::string command =
        std::string("'") + VELMARQ_DESIGN_PROGRAM + "' " + arguments + " > /dev/null";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool ColourNear(const QImage& image, plot::PixelPoint at, const QColor& colour, int radius = 2) {
    for (int y = int(at.y) - radius; y <= int(at.y) + radius; ++y) {
        for (int x = int(at.x) - radius; x <= int(at.x) + radius; ++x) {
            if (!image.valid(x, y)) continue;
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <=
                40) {
                return true;
            }
        }
    }
    return false;
}

// A dozen points of each curve of panel `panel` (not its ends, where the chart's frame is drawn
// over it) lie on a pixel of the curve's own colour. Points where another curve, a marker or its
// label is drawn within a few pixels are passed over.
// Returns how many points were checked.
int ExpectCurvesWhereTheNumbersSay(const QImage& image, const plot::Figure& figure,
                                   std::size_t panel) {
    const plot::FigureLayout layout = plot::LayOut(figure);
    EXPECT_EQ(image.width(), layout.width);
    EXPECT_EQ(image.height(), layout.height);
    const auto& curves = figure.panels[panel].curves;
    const auto covered = [&](std::size_t s, plot::PixelPoint at) {
        for (const plot::Marker& marker : figure.panels[panel].markers) {
            const plot::PixelPoint m = plot::PixelOf(layout, panel, marker.x, marker.y);
            if (std::hypot(m.x - at.x, m.y - at.y) < 10) return true;
            if (at.x > m.x && at.x < m.x + 150 && std::fabs(at.y - m.y) < 35) return true;
        }
        for (std::size_t other = 0; other < curves.size(); ++other) {
            if (other == s) continue;
            for (std::size_t i = 0; i < curves[other].x.size(); ++i) {
                const plot::PixelPoint p =
                    plot::PixelOf(layout, panel, curves[other].x[i], curves[other].y[i]);
                if (std::hypot(p.x - at.x, p.y - at.y) < 8) return true;
            }
        }
        return false;
    };
    int checked = 0;
    for (std::size_t s = 0; s < curves.size(); ++s) {
        const std::size_t step = std::max<std::size_t>(1, curves[s].x.size() / 12);
        for (std::size_t i = step / 2; i + 1 < curves[s].x.size(); i += step) {
            const plot::PixelPoint at =
                plot::PixelOf(layout, panel, curves[s].x[i], curves[s].y[i]);
            if (covered(s, at)) continue;
            ++checked;
            // a dashed curve may have a gap here: look along it a little further
            const int radius = curves[s].style == plot::LineStyle::Dashed ? 6 : 2;
            EXPECT_TRUE(ColourNear(image, at, plot::style::CurveColour(s), radius))
                << curves[s].label << " at x " << curves[s].x[i];
        }
    }
    return checked;
}

TEST(PlotCli, DrawsTheTransferCurvesOfOneDesignIntoAPng) {
    const fs::path png = Picture("transfer.png");
    ASSERT_EQ(RunProgram("--edition 20 --series E12 --plot '" + png.string() + "'"), 0);
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    const plot::Figure figure = TransferFigure(
        testing::Designed(Edition::E20, InitialEntryTexts(), StandardValueRequest{Series::E12, {}}),
        Edition::E20);
    ASSERT_EQ(figure.panels[0].curves.size(), 4U);  // the design and three candidates
    EXPECT_GE(ExpectCurvesWhereTheNumbersSay(image, figure, 0), 12);
    const plot::FigureLayout layout = plot::LayOut(figure);
    for (const plot::Marker& marker : figure.panels[0].markers) {
        EXPECT_TRUE(ColourNear(image, plot::PixelOf(layout, 0, marker.x, marker.y),
                               plot::style::kMarker, 1))
            << marker.label;
    }
    // far from every curve: the bottom right of the chart is empty
    EXPECT_FALSE(
        ColourNear(image, plot::PixelOf(layout, 0, 31, 1), plot::style::CurveColour(0), 6));
    fs::remove(png);
}

TEST(PlotCli, DrawsAnElevationSweepWithTheStandardStaircaseIntoAnSvg) {
    const fs::path svg = Picture("sweep.svg");
    ASSERT_EQ(RunProgram("--edition 20 --elevation 0:10000:250 --series E24 --format csv --plot '" +
                         svg.string() + "'"),
              0);
    QSvgRenderer renderer(QString::fromStdString(svg.string()));
    ASSERT_TRUE(renderer.isValid());
    QImage image(renderer.defaultSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();

    const Sweep sweep(velmarq::testing::Entries("0:10000:250"));
    ElevationSweepFigure expected(Edition::E20, Series::E24);
    for (std::uint64_t row = 0; row < sweep.size(); ++row) {
        DesignRecord record;
        record.typed = sweep.RowAt(row);
        RunDesign(record, ModelOf(Edition::E20), {{Series::E24, {}}}, false);
        expected.Add(record);
    }
    const plot::Figure figure = expected.Figure();
    EXPECT_GE(ExpectCurvesWhereTheNumbersSay(image, figure, 0) +
                  ExpectCurvesWhereTheNumbersSay(image, figure, 1),
              20);
    fs::remove(svg);
}

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One design in service: beside the transfer picture, the band against temperature where the
// record's numbers say, and the budget's bars; none of them of a range of one temperature, and
// neither for a sweep.
TEST(PlotCli, DrawsTheBoardInServiceBesideTheTransfer) {
    const fs::path folder = Picture("in-service");
    fs::create_directories(folder);
    const std::string service = "--edition 20 --series E96 --boards 2000 --limit 0.5hPa --years 1";
    ASSERT_EQ(
        RunProgram(service + " --temperature 0:40 --plot '" + (folder / "t.png").string() + "'"),
        0);
    const QImage band(QString::fromStdString((folder / "t-in-service.png").string()));
    ASSERT_FALSE(band.isNull());
    DesignRequest request{.standard = {Series::E96, {}}};
    request.tolerance.monteCarlo =
        MonteCarloAsked{.boards = 2000, .limit = ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    request.tolerance.inService = ServiceConditions{.loCelsius = 0, .hiCelsius = 40, .years = 1};
    request.tolerance.serviceBand = true;
    const DesignRecord record = testing::Designed(Edition::E20, InitialEntryTexts(), request);
    const std::optional<plot::Figure> figure = ServiceBandFigure(record, Edition::E20);
    ASSERT_TRUE(figure);
    EXPECT_GE(ExpectCurvesWhereTheNumbersSay(band, *figure, 0) +
                  ExpectCurvesWhereTheNumbersSay(band, *figure, 1),
              30);
    const QImage bars(QString::fromStdString((folder / "t-budget.png").string()));
    ASSERT_FALSE(bars.isNull());
    const std::optional<plot::Figure> budget = ErrorBudgetFigure(record, Edition::E20);
    ASSERT_TRUE(budget);
    const plot::FigureLayout layout = plot::LayOut(*budget);
    for (std::size_t s = 0; s < 2; ++s) {
        const plot::Bar& first = budget->panels[0].bars[s].bars.front();
        const plot::PixelPoint inside =
            plot::PixelOf(layout, 0, (first.left + first.right) / 2, first.value / 2);
        EXPECT_TRUE(ColourNear(bars, inside, plot::style::BarFill(s), 1)) << s;
    }
    EXPECT_TRUE(fs::exists(folder / "t.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    fs::remove_all(folder);

    fs::create_directories(folder);
    ASSERT_EQ(RunProgram(service + " --plot '" + (folder / "y.png").string() + "'"), 0);
    EXPECT_TRUE(fs::exists(folder / "y-budget.png"));
    EXPECT_FALSE(fs::exists(folder / "y-in-service.png"));
    ASSERT_EQ(
        RunProgram(service + " --elevation 0:1000:500 --format csv --temperature 0:40 --plot '" +
                   (folder / "s.png").string() + "'"),
        0);
    EXPECT_FALSE(fs::exists(folder / "s-budget.png"));
    EXPECT_FALSE(fs::exists(folder / "s-in-service.png"));
    fs::remove_all(folder);
}

// One calibrated design with its boards counted against a limit: beside the transfer picture, now
// of the R3 fitted trimmed at the test pressure, the histogram of the boards' error where the
// record's counts put its bars; none without a calibration, without a limit, or for a sweep.
TEST(PlotCli, DrawsTheCalibratedBoardsBesideTheTransfer) {
    const fs::path folder = Picture("boards");
    fs::create_directories(folder);
    const std::string boards = "--edition 20 --series E96 --boards 2000 --limit 0.5hPa";
    const std::string calibrated = boards + " --test-pressure 1013hPa --select-on-test";
    ASSERT_EQ(RunProgram(calibrated + " --plot '" + (folder / "t.png").string() + "'"), 0);
    const QImage histogram(QString::fromStdString((folder / "t-boards.png").string()));
    ASSERT_FALSE(histogram.isNull());
    DesignRequest request{.standard = {Series::E96, {}}};
    request.tolerance.monteCarlo =
        MonteCarloAsked{.boards = 2000, .limit = ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    request.calibration.testPressure = ReadTyped("1013hPa", "test pressure");
    request.calibration.selectOnTest = true;
    const DesignRecord record = testing::Designed(Edition::E20, InitialEntryTexts(), request);
    const std::optional<plot::Figure> figure = CalibratedErrorFigure(record);
    ASSERT_TRUE(figure);
    const plot::FigureLayout layout = plot::LayOut(*figure);
    int tall = 0;
    for (std::size_t end = 0; end < 2; ++end) {
        for (const plot::Bar& bar : figure->panels[end].bars[0].bars) {
            // bars of a few pixels' height or more, away from the limit's lines
            if (bar.value < 40 || std::fabs(bar.left) > 30) continue;
            const plot::PixelPoint inside =
                plot::PixelOf(layout, end, (bar.left + bar.right) / 2, bar.value / 2);
            EXPECT_TRUE(ColourNear(histogram, inside, plot::style::BarFill(0), 1))
                << "end " << end << " bar at " << bar.left;
            ++tall;
        }
    }
    EXPECT_GT(tall, 10);
    // The transfer picture marks the test pressure with a dark line across its panels.
    const QImage transfer(QString::fromStdString((folder / "t.png").string()));
    const plot::Figure transferFigure = TransferFigure(record, Edition::E20);
    ASSERT_FALSE(transferFigure.panels[0].rules.empty());
    const plot::FigureLayout transferLayout = plot::LayOut(transferFigure);
    const double x = transferFigure.panels[0].rules[0].x;
    const plot::PanelLayout& output = transferLayout.panels[0];
    int dark = 0;
    for (double y = output.plot.top + 40; y < output.plot.bottom() - 2; y += 3) {
        dark += ColourNear(transfer, {plot::PixelOf(transferLayout, 0, x, 0).x, y},
                           QColor(0x10, 0x10, 0x10), 1)
                    ? 1
                    : 0;
    }
    EXPECT_GT(dark, 10);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    fs::remove_all(folder);

    fs::create_directories(folder);
    ASSERT_EQ(RunProgram(boards + " --plot '" + (folder / "n.png").string() + "'"), 0);
    EXPECT_FALSE(fs::exists(folder / "n-boards.png")) << "no calibration";
    ASSERT_EQ(RunProgram("--edition 20 --series E96 --boards 2000 --test-pressure 1013hPa "
                         "--plot '" +
                         (folder / "l.png").string() + "'"),
              0);
    EXPECT_FALSE(fs::exists(folder / "l-boards.png")) << "no limit";
    ASSERT_EQ(RunProgram(calibrated + " --elevation 0:1000:500 --format csv --plot '" +
                         (folder / "s.png").string() + "'"),
              0);
    EXPECT_FALSE(fs::exists(folder / "s-boards.png")) << "a sweep";
    fs::remove_all(folder);
}

// The pictures beside --plot's are asked before the design, as its own is.
TEST(PlotCli, ABoardInServicePictureThatCannotBeWrittenIsRefusedFirst) {
    const fs::path folder = Picture("in-service-refused");
    fs::create_directories(folder / "t-budget.png");  // a folder where the picture would go
    const fs::path err = Picture("in-service-refused.err");
    EXPECT_EQ(RunProgram("--edition 20 --series E96 --temperature 0:40 --plot '" +
                         (folder / "t.png").string() + "' 2> '" + err.string() + "'"),
              2);
    EXPECT_NE(Slurp(err).find("t-budget.png"), std::string::npos) << Slurp(err);
    EXPECT_FALSE(fs::exists(folder / "t.png"));
    fs::remove_all(folder);
    fs::remove(err);
}

TEST(PlotCli, RefusesAPictureItCannotDraw) {
    EXPECT_EQ(RunProgram("--edition 20 --plot picture.gif 2> /dev/null"), 2);
    EXPECT_EQ(RunProgram("--edition 20 --lo-volt 1:2:0.5 --plot picture.png 2> /dev/null"), 2);
    EXPECT_EQ(RunProgram("--edition 20 --plot /nonexistent/folder/picture.png 2> /dev/null"), 2);
}

// A million elevations for a picture that cannot be written: refused before the first design,
// with nothing on the output.
TEST(PlotCli, APictureThatCannotBeWrittenIsRefusedBeforeTheSweep) {
    const fs::path out = Picture("refused.out");
    const fs::path err = Picture("refused.err");
    EXPECT_EQ(RunProgram("--edition 20 --elevation 0:999999:1 --format csv --plot "
                         "/nonexistent/folder/p.svg > '" +
                         out.string() + "' 2> '" + err.string() + "'"),
              2);
    EXPECT_EQ(Slurp(out), "");
    EXPECT_EQ(Slurp(err),
              "velmarq-design: The picture \"p.svg\" could not be written in the folder "
              "/nonexistent/folder: No such file or directory.\n");
    fs::remove(out);
    fs::remove(err);
}

// A name as long as a name may be, of a file already there: the writer's temporary name must
// fit beside it.
TEST(PlotCli, ReplacesAPictureWhoseNameIsAsLongAsANameMayBe) {
    const fs::path folder = Picture("long-name");
    fs::create_directories(folder);
    const fs::path file = folder / (std::string(251, 'n') + ".svg");
    std::ofstream(file) << "old";
    EXPECT_EQ(RunProgram("--edition 20 --plot '" + file.string() + "'"), 0);
    EXPECT_TRUE(QSvgRenderer(QString::fromStdString(file.string())).isValid());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

// A narrow picture of a sweep long enough that each of its runs of rows, narrower than a pixel
// column, holds many rows, and short enough to be drawn from every row at once in a moment.
constexpr plot::PictureSize kNarrow{600, 700};
using PictureSweep = testing::MadeUpSweepOf<19'200>;

QImage Painted(const plot::Figure& figure, plot::PictureSize size) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    QPainter painter(&image);
    plot::PaintFigure(painter, figure, plot::LayOut(figure, size));
    painter.end();
    return image;
}

// The picture of a sweep drawn from the points its reduction keeps looks as the one drawn from
// every row: each pixel inked in one has ink within a pixel of it in the other. What the points
// keep is checked against every row first, as for a million rows in the programs' picture
// (figures_test.cpp).
TEST(ReducedSweep, LooksAsTheSweepDrawnFromEveryRow) {
    const plot::Figure& reduced = testing::MadeUpSweepFigure<PictureSweep, kNarrow.width>();
    testing::ExpectEveryKeptPointARowsOwn<PictureSweep>(reduced, kNarrow.width);
    testing::ExpectTheEndsOfTheCurveAndOfItsGap<PictureSweep>(reduced);
    testing::ExpectTheSingleSpike<PictureSweep>(reduced, kNarrow.width);
    testing::ExpectTheHighestAndLowestOfEveryPixelColumn<PictureSweep>(reduced, kNarrow.width);
    plot::Figure whole = reduced;
    for (const testing::MadeUpCurveOf& of : testing::MadeUpCurvesOf<PictureSweep>()) {
        plot::Curve& curve = whole.panels.at(of.panel).curves.at(of.curve);
        EXPECT_LT(3 * curve.x.size(), PictureSweep::kRows) << curve.label << ": hardly reduced";
        curve.x.clear();
        curve.y.clear();
        for (std::uint64_t row = 0; row < PictureSweep::kRows; ++row) {
            if (PictureSweep::Faults(row)) continue;
            curve.x.push_back(PictureSweep::Elevation(row));
            curve.y.push_back(of.y(row));
        }
    }
    const QImage a = Painted(reduced, kNarrow);
    const QImage b = Painted(whole, kNarrow);
    const int width = a.width();
    const int height = a.height();
    // Ink: a pixel darker than the light grey of the grid in some channel.
    const auto inkOf = [&](const QImage& image) {
        std::vector<char> ink(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                ink[static_cast<std::size_t>(y) * width + x] =
                    std::min({qRed(line[x]), qGreen(line[x]), qBlue(line[x])}) < 150 ? 1 : 0;
            }
        }
        return ink;
    };
    const std::vector<char> inkA = inkOf(a);
    const std::vector<char> inkB = inkOf(b);
    const auto at = [&](const std::vector<char>& ink, int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               ink[static_cast<std::size_t>(y) * width + x] != 0;
    };
    const auto inkNear = [&](const std::vector<char>& ink, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (at(ink, x + dx, y + dy)) return true;
            }
        }
        return false;
    };
    int inkedPixels = 0;
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            inkedPixels += at(inkA, x, y) ? 1 : 0;
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
            if (at(inkA, x, y)) {
                EXPECT_TRUE(inkNear(inkB, x, y)) << "ink at " << x << "," << y << " only reduced";
            }
            if (at(inkB, x, y)) {
                EXPECT_TRUE(inkNear(inkA, x, y)) << "ink at " << x << "," << y << " only whole";
            }
        }
    }
    EXPECT_GT(inkedPixels, 10'000) << "the curves and texts are drawn";
    std::cout << differing << " of " << width * height << " pixels differ\n";
}

}  // namespace
}  // namespace velmarq::designer

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QGuiApplication app(argc, argv);  // offscreen: the layout measures texts
    return RUN_ALL_TESTS();
}
