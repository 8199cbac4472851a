// What a picture leaves on disk, case by case: the same cases as the report's
// (tests/common/file_cases.h), with velmarq-design's WritePlot as the writer. No application
// runs in the test itself: WritePlot makes its own in each child, as in velmarq-design.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "plot/plot_writer.h"
#include "tests/common/file_cases.h"
#include "tests/plot/example_figures.h"

namespace velmarq::plot {
namespace {

namespace fs = std::filesystem;
using namespace velmarq::testing::file_cases;

constexpr const char* kPicture = "picture.svg";

// A picture larger than the small disk of the cases: one curve of many points.
Figure BigFigure() {
    Curve curve{"many points", {}, {}};
    for (int i = 0; i < 20000; ++i) {
        curve.x.push_back(i);
        curve.y.push_back(std::sin(i * 0.01) * 1000 + i * 0.001);
    }
    return Figure{"Many points", "x", {Panel{"y", {curve}, {}}}};
}

Figure FigureFor(bool big) { return big ? BigFigure() : testing::TransferFigure(); }

Outcome Write(const std::string& name, bool big) {
    try {
        WritePlot(FigureFor(big), name);
    } catch (const PlotError& error) {
        const std::string message = error.what();
        return {Said(message),
                message.find("may now hold part of the new picture") == std::string::npos};
    }
    return {};
}

std::string Check(const std::string& name) {
    try {
        CheckPlotFile(name);
    } catch (const PlotError& error) {
        return Said(error.what());
    }
    return "";
}

// The bytes of the picture, as WritePlot writes them in a child process of its own.
std::string PictureBytes(bool big) {
    const fs::path folder = fs::temp_directory_path() /
                            ("velmarq-picture-" + std::to_string(::getpid()) + (big ? "-big" : ""));
    fs::create_directories(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            WritePlot(FigureFor(big), folder / kPicture);
        } catch (...) {
        }
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    std::string bytes = ReadAll(folder / kPicture);
    fs::remove_all(folder);
    return bytes;
}

class PictureFileCases : public FileCaseTest<FileCase> {};

TEST_P(PictureFileCases, LeaveTheFolderAsTheSystemsRulesAllow) {
    static const Written picture{kPicture, PictureBytes(false), PictureBytes(true)};
    ASSERT_LT(picture.bytes.size(), std::size_t{1} << 16) << "more than a pipe holds";
    ASSERT_GT(picture.bigBytes.size(), std::size_t{1} << 17) << "less than fills the small disk";
    Run(picture, {Check, Write});
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureFileCases, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace velmarq::plot
