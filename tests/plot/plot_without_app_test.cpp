// WritePlot in a program that has no QGuiApplication, as the command-line designer: it must
// make its own on the offscreen platform, whatever QT_QPA_PLATFORM says (this test runs with
// it set to a platform that cannot start here), and leave none behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>

#include "plot/plot_writer.h"
#include "tests/plot/example_figures.h"
#include "tests/plot/picture_reading.h"

namespace velmarq::plot {
namespace {

namespace fs = std::filesystem;

TEST(WithoutApplication, WritesBothFormatsAndLeavesNoApplication) {
    const fs::path folder =
        fs::temp_directory_path() / ("velmarq-plot-no-app-" + std::to_string(getpid()));
    fs::create_directories(folder);
    ASSERT_EQ(QCoreApplication::instance(), nullptr);

    WritePlot(testing::TransferFigure(), folder / "transfer.png");
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    WritePlot(testing::SweepFigure(), folder / "sweep.svg");
    WritePlot(testing::SweepFigure(), folder / "sweep.png");
    EXPECT_EQ(QCoreApplication::instance(), nullptr);

    EXPECT_EQ(QImage(testing::QtPath(folder / "transfer.png")).size(), QSize(900, 600));
    EXPECT_EQ(QImage(testing::QtPath(folder / "sweep.png")).size(), QSize(900, 850));
    EXPECT_EQ(testing::XmlProblem(folder / "sweep.svg"), "");
    fs::remove_all(folder);
}

TEST(WithoutApplication, ACoreApplicationIsNotEnough) {
    int argc = 1;
    char name[] = "plot_without_app_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication core(argc, argv);
    const fs::path file = fs::temp_directory_path() / "velmarq-plot-core-only.png";
    try {
        WritePlot(testing::TransferFigure(), file);
        FAIL() << "no PlotError";
    } catch (const PlotError& error) {
        EXPECT_NE(std::string(error.what()).find("needs a QGuiApplication"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace velmarq::plot
