// One velmarq-design command run in memory: what goes onto the output and the error stream, and
// the exit status, without the program.
#include "designer/design_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/edition_models.h"
#include "designer/figures.h"
#include "tests/common/initial_results.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

struct Outcome {
    int status = -1;
    std::string out, err;
};

// A picture writer that keeps what it is asked to draw, draws only SVG, and fails with `failure`
// when that is set.
class KeptPictures final : public PictureWriter {
  public:
    bool DrawsFormatOf(const std::string& file) const override { return file.ends_with(".svg"); }
    std::optional<std::string> Draw(const plot::Figure& figure,
                                    const std::string& file) const override {
        drawn.emplace_back(figure, file);
        return failure;
    }

    std::optional<std::string> failure;
    mutable std::vector<std::pair<plot::Figure, std::string>> drawn;
};

// Runs `command` with `model`, its output and its messages kept in memory and `input` as its
// standard input.
Outcome RunInMemory(const DesignCommand& command, const CircuitModel& model,
                    const PictureWriter* pictures = nullptr, const std::string& input = "") {
    testing::MemoryStream out;
    OutputSink sink(out.get());
    std::ostringstream err;
    std::istringstream in(input);
    Outcome outcome;
    outcome.status = RunCommand(command, model, pictures, {sink, err, in});
    outcome.out = out.Text();
    outcome.err = err.str();
    return outcome;
}

Outcome RunInMemory(const DesignCommand& command, Edition edition = Edition::E20,
                    const PictureWriter* pictures = nullptr, const std::string& input = "") {
    return RunInMemory(command, ModelOf(edition), pictures, input);
}

std::string Usage(const std::string& message) {
    return "velmarq-design: " + message + "\nTry 'velmarq-design --help' for more information.\n";
}

// The window's results box as lines of text.
std::string ResultLines(Edition edition) {
    std::string lines(velmarq::testing::InitialResults(edition));
    for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) lines.erase(at, 1);
    return lines + '\n';
}

TEST(RunCommand, OneDesignIsTheWindowsResultsLineByLine) {
    for (const Edition edition : kEditions) {
        const Outcome outcome = RunInMemory({}, edition);
        EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
        EXPECT_EQ(outcome.out, ResultLines(edition));
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(RunCommand, AFaultIsTheWindowsMessageAndOnlyJsonAndCsvKeepTheRow) {
    const char* message =
        "velmarq-design: Division by zero while computing OverallGain.\n"
        "Correct the entry and run the command again.\n";
    const Outcome text = RunInMemory({.typed = Entries("0", "31")});
    EXPECT_EQ(text.status, kExitFault);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, message);

    const Outcome json = RunInMemory({.format = OutputFormat::Json, .typed = Entries("0", "31")});
    EXPECT_EQ(json.status, kExitFault);
    EXPECT_EQ(json.err, message);
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object.at("Error").at("Kind"), "division by zero");
    EXPECT_EQ(object.at("Error").at("Where"), "OverallGain");
}

// Edition 20's pass, but the wiper swings between 0.34 and 0.66 and never settles.
class SwingingModel final : public velmarq::testing::OnTheBoardOf {
  public:
    SwingingModel() : OnTheBoardOf(ModelOf(Edition::E20)) {}
    Edition edition() const override { return Edition::E20; }
    void EvaluatePass(DesignState& s) const override {
        ModelOf(Edition::E20).EvaluatePass(s);
        s.NextWiper = 1 - s.Wiper;
    }
};

TEST(RunCommand, SaysWhenTheWiperDidNotSettleAndShowsTheLastPass) {
    const Outcome outcome = RunInMemory({}, SwingingModel());
    EXPECT_EQ(outcome.status, kExitOk);
    EXPECT_EQ(outcome.err,
              "velmarq-design: note: the wiper did not settle within 100 passes; the results are "
              "those of the last pass.\n");
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 10) << outcome.out;
}

struct CountCase {
    const char* name;
    DesignCommand command;
    int status;
    const char* err;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class SweepCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(SweepCounts, SayHowManyDesignsFaultedAndWhereToLook) {
    const Outcome outcome = RunInMemory(GetParam().command);
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_EQ(outcome.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepCounts,
    ::testing::Values(
        CountCase{.name = "NoneFaulted",
                  .command = {.typed = Entries("0:1000:500")},
                  .status = kExitOk,
                  .err = ""},
        CountCase{.name = "AllFaultedInText",
                  .command = {.typed = Entries("0:1000:500", "31")},
                  .status = kExitFault,
                  .err = "velmarq-design: 3 of 3 designs faulted; their blocks say why.\n"},
        CountCase{.name = "AllFaultedInCsv",
                  .command = {.format = OutputFormat::Csv, .typed = Entries("0:1000:500", "31")},
                  .status = kExitFault,
                  .err = "velmarq-design: 3 of 3 designs faulted; their rows say why under "
                         "error.\n"},
        CountCase{.name = "OneOfTwoInJson",
                  .command = {.format = OutputFormat::Json, .typed = Entries("0", "28:31:3")},
                  .status = kExitFault,
                  .err = "velmarq-design: 1 of 2 designs faulted; their rows say why under "
                         "error.\n"},
        // a range of one value is a sweep of one row, not a single design
        CountCase{.name = "TheOneRowOfARange",
                  .command = {.typed = Entries("0:0:1", "31")},
                  .status = kExitFault,
                  .err = "velmarq-design: 1 of 1 design faulted; their blocks say why.\n"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(RunCommand, ARangeThatCannotBeRunIsAUsageError) {
    const Outcome outcome = RunInMemory({.typed = Entries("0:1000")});
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, Usage("--elevation \"0:1000\": a range is FROM:TO:STEP, three numbers"));
}

TEST(RunCommand, ReadsTheSiteListFromTheInputAndNamesEachMalformedLine) {
    const Outcome outcome =
        RunInMemory({.format = OutputFormat::Csv, .sites = "-"}, Edition::E30, nullptr,
                    "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n"
                    "A,0,28,31,1.25,8.25\n"
                    "Short,1,2\n"
                    "B,0,28,31,1.25,8.25\n");
    EXPECT_EQ(outcome.status, kExitFault);
    EXPECT_EQ(outcome.err,
              "velmarq-design: standard input:3: malformed line: expected 6 fields as in the "
              "header, found 3\n"
              "velmarq-design: 1 of 3 designs faulted; their rows say why under error.\n");
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 4) << outcome.out;
    EXPECT_NE(outcome.out.find("\n2,A,0,28,31,1.25,8.25,1812.9787511128147,"), std::string::npos)
        << outcome.out;
}

TEST(RunCommand, SaysWhichSiteListItCannotReadAndWritesNothing) {
    namespace fs = std::filesystem;
    const std::string folder = fs::temp_directory_path().string();
    const struct {
        std::string sites, input{}, err;
    } cases[] = {
        {.sites = "/nonexistent/sites.csv",
         .err = "velmarq-design: cannot read the site list /nonexistent/sites.csv: No such file "
                "or directory\n"},
        {.sites = folder,
         .err = "velmarq-design: cannot read the site list " + folder + ": Is a directory\n"},
        {.sites = "-",
         .input = "site,elevation\n",
         .err = "velmarq-design: standard input: the header row lacks the columns lo_baro, "
                "hi_baro, lo_volt, hi_volt; it must name site, elevation, lo_baro, hi_baro, "
                "lo_volt and hi_volt\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunInMemory({.format = OutputFormat::Json, .sites = c.sites},
                                            Edition::E20, nullptr, c.input);
        EXPECT_EQ(outcome.status, kExitUsage) << c.sites;
        EXPECT_EQ(outcome.out, "") << c.sites;
        EXPECT_EQ(outcome.err, c.err);
    }
}

TEST(RunCommand, RefusesAPictureItCannotDrawBeforeDesigning) {
    const KeptPictures pictures;
    const struct {
        DesignCommand command;
        const PictureWriter* pictures;
        std::string err;
    } cases[] = {
        {.command = {.plot = "p.svg"},
         .pictures = nullptr,
         .err = Usage("--plot: this velmarq-design was built without pictures (no Qt)")},
        {.command = {.plot = "p.gif"},
         .pictures = &pictures,
         .err = Usage("--plot p.gif: name a picture file ending in .svg or .png")},
        {.command = {.typed = Entries("0", "28:30:1"), .plot = "p.svg"},
         .pictures = &pictures,
         .err = Usage("--plot draws one design, or a sweep over the elevation alone")},
        {.command = {.sites = "-", .plot = "p.svg"},
         .pictures = &pictures,
         .err = Usage("--plot draws one design, or a sweep over the elevation alone")},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunInMemory(c.command, Edition::E20, c.pictures);
        EXPECT_EQ(outcome.status, kExitUsage);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
    }
    EXPECT_TRUE(pictures.drawn.empty());
}

TEST(RunCommand, DrawsTheTransferCurvesOfOneDesignAfterItsOutput) {
    KeptPictures pictures;
    DesignCommand command{.plot = "one.svg"};
    command.standard.series = Series::E12;
    const Outcome outcome = RunInMemory(command, Edition::E30, &pictures);
    EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
    EXPECT_EQ(outcome.out.rfind(ResultLines(Edition::E30), 0), 0U);
    ASSERT_EQ(pictures.drawn.size(), 1U);
    EXPECT_EQ(pictures.drawn[0].second, "one.svg");
    const plot::Figure expected = TransferFigure(
        testing::Designed(Edition::E30, InitialEntryTexts(), command.standard), Edition::E30);
    const plot::Figure& drawn = pictures.drawn[0].first;
    EXPECT_EQ(drawn.title, expected.title);
    ASSERT_EQ(drawn.panels.size(), 1U);
    ASSERT_EQ(drawn.panels[0].curves.size(), 4U);  // the design and three candidates
    for (std::size_t s = 0; s < 4; ++s) {
        EXPECT_EQ(drawn.panels[0].curves[s].y, expected.panels[0].curves[s].y) << s;
    }
}

TEST(RunCommand, DrawsAnElevationSweepOfTheRowsThatSucceeded) {
    KeptPictures pictures;
    const Outcome outcome = RunInMemory(
        {.format = OutputFormat::Json, .typed = Entries("0:1000:500"), .plot = "sweep.svg"},
        Edition::E20, &pictures);
    EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
    EXPECT_EQ(nlohmann::json::parse(outcome.out).size(), 3U);
    ASSERT_EQ(pictures.drawn.size(), 1U);
    const plot::Figure& figure = pictures.drawn[0].first;
    ASSERT_EQ(figure.panels.size(), 2U);  // R3, and the R4 wiper
    EXPECT_EQ(figure.panels[0].curves[0].x, (std::vector<double>{0, 500, 1000}));
    EXPECT_EQ(figure.panels[0].curves[0].y[0],
              testing::Designed(Edition::E20, Entries()).state.R3Ohms);
}

TEST(RunCommand, DrawsNoSweepWhenEveryDesignFaulted) {
    KeptPictures pictures;
    const Outcome outcome = RunInMemory({.typed = Entries("0:1000:500", "31"), .plot = "sweep.svg"},
                                        Edition::E20, &pictures);
    EXPECT_EQ(outcome.status, kExitFault);
    EXPECT_EQ(outcome.err,
              "velmarq-design: 3 of 3 designs faulted; their blocks say why.\n"
              "velmarq-design: no design succeeded, so sweep.svg is not drawn.\n");
    EXPECT_TRUE(pictures.drawn.empty());
}

TEST(RunCommand, APictureThatCannotBeWrittenIsStatus2AfterTheOutput) {
    KeptPictures pictures;
    pictures.failure = "The picture \"p.svg\" could not be written: Permission denied.";
    for (const std::string elevation : {"0", "0:1000:500"}) {
        const Outcome outcome =
            RunInMemory({.typed = Entries(elevation), .plot = "p.svg"}, Edition::E20, &pictures);
        EXPECT_EQ(outcome.status, kExitUsage) << elevation;
        EXPECT_NE(outcome.out.find(ResultLines(Edition::E20)), std::string::npos) << elevation;
        EXPECT_EQ(outcome.err, "velmarq-design: " + *pictures.failure + '\n');
    }
    EXPECT_EQ(pictures.drawn.size(), 2U);
}

// Runs `command` onto /dev/full and returns its status and its messages.
Outcome RunOntoAFullDisk(const DesignCommand& command, const PictureWriter* pictures = nullptr) {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) return {};
    Outcome outcome;
    {
        OutputSink sink(full);
        std::ostringstream err;
        std::istringstream in;
        outcome.status = RunCommand(command, ModelOf(Edition::E20), pictures, {sink, err, in});
        outcome.err = err.str();
    }
    std::fclose(full);
    return outcome;
}

constexpr const char* kDiskFull =
    "velmarq-design: the output could not be written: No space left on device\n";

TEST(RunCommand, OntoAFullDiskSaysOnceThatNoOutputWasWritten) {
    for (const DesignCommand& command : {DesignCommand{}, DesignCommand{.format = OutputFormat::Csv,
                                                          .typed = Entries("0:100000:1")}}) {
        const Outcome outcome = RunOntoAFullDisk(command);
        EXPECT_EQ(outcome.status, kExitUsage);
        EXPECT_EQ(outcome.err, kDiskFull);
    }
}

TEST(RunCommand, TakesASweepOfAMillionElevationsForAPicture) {
    // The full disk stops the run at its first block of output, long before the millionth row.
    const KeptPictures pictures;
    const Outcome outcome = RunOntoAFullDisk(
        {.format = OutputFormat::Csv, .typed = Entries("1:1000000:1"), .plot = "p.svg"}, &pictures);
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.err, kDiskFull);
}

TEST(OutputFailed, IsSilentOnlyForAReaderThatHasGone) {
    std::ostringstream err;
    EXPECT_EQ(OutputFailed(err, OutputError(EPIPE)), kExitUsage);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(OutputFailed(err, OutputError(EIO)), kExitUsage);
    EXPECT_EQ(err.str(), "velmarq-design: the output could not be written: Input/output error\n");
}

}  // namespace
}  // namespace velmarq::designer
