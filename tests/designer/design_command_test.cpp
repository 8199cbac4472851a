// One velmarq-design command run in memory: what goes onto the output and the error stream, and
// the exit status, without the program.
#include "designer/run/design_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/edition_models.h"
#include "core/shown_text.h"
#include "designer/entries/reading_units.h"
#include "designer/entries/sweep.h"
#include "designer/sheet/design_sheet.h"
#include "designer/sheet/figures.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/in_service.h"
#include "designer/tolerance/tolerance_text.h"
#include "designer/tolerance/yield_interval.h"
#include "tests/common/initial_results.h"
#include "tests/common/sample_counts.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

// What one run of the command leaves behind. The two streams are kept apart because the tests
// check that messages never mix into the designs, so that a script can read the output by itself.
struct Outcome {
    // A process cannot exit with a negative status, so -1 marks an Outcome that no run has filled
    // in. RunOntoAFullDisk returns such a one when it cannot open the device, and the test's
    // comparison of the status then fails.
    int status = -1;
    std::string out, err;
};

// A design sheet that keeps its pages, its document a line that counts them.
class KeptSheet final : public SheetDrawing {
  public:
    // The pages belong to the KeptPictures that started the sheet, not to the sheet. The run owns
    // and destroys the sheet, yet the test still reads the pages afterwards. The writer must
    // therefore outlive each sheet it starts.
    explicit KeptSheet(std::vector<plot::SheetPage>& pages) : pages_(pages) {}
    std::optional<std::string> AddPage(const plot::SheetPage& page) override {
        pages_.push_back(page);
        return std::nullopt;
    }
    // The count is of the whole shared vector, so it includes pages left by an earlier sheet of
    // the same writer. A test that draws two sheets and compares their text has to clear `pages`
    // in between. After one sheet of four sites the text is "%PDF of 4 pages".
    std::string Finish() override { return "%PDF of " + std::to_string(pages_.size()) + " pages"; }

  private:
    std::vector<plot::SheetPage>& pages_;
};

// A picture writer that keeps what it is asked to draw, draws only SVG, and fails with `failure`
// when that is set; its sheets keep their pages.
class KeptPictures final : public PictureWriter {
  public:
    // The comparison is of the last four characters, case included: "p.svg" is drawn, "p.gif" is
    // not. The list of endings in the refusal message comes from the command, not from here, so it
    // may name .png though this writer says no to it.
    bool DrawsFormatOf(const std::string& file) const override { return file.ends_with(".svg"); }
    // An empty optional means that the file can be written. The question is recorded before it is
    // answered, so a test can tell from `asked` that the run asked, and how often, even when the
    // answer was a refusal.
    std::optional<std::string> CannotWrite(const std::string& file) const override {
        asked.push_back(file);
        return refusal;
    }
    // The figure is copied and kept before `failure` is returned, so `drawn` counts attempts, not
    // successes. A test of a failing picture can thus still see that the drawing was tried once
    // per run.
    std::optional<std::string> Draw(const plot::Figure& figure,
                                    const std::string& file) const override {
        drawn.emplace_back(figure, file);
        return failure;
    }

    // The sheet goes to the caller, who owns it, but it writes into this object's `pages`.
    // `sheetTitles` gets one entry per sheet started, whatever the number of pages, which is how a
    // test sees that a list of sites made a single document.
    std::unique_ptr<SheetDrawing> StartSheet(const std::string& title) const override {
        sheetTitles.push_back(title);
        return std::make_unique<KeptSheet>(pages);
    }

    // Set by a test before the run: the message that Draw hands back, which the command is
    // expected to print after its own prefix. Left empty, each drawing succeeds.
    std::optional<std::string> failure;
    std::optional<std::string> refusal;  // of CannotWrite
    // Mutable because the interface's methods are const and the command holds the writer through a
    // pointer to const. The records are the writer's log, read by the test once the run has
    // returned.
    mutable std::vector<std::pair<plot::Figure, std::string>> drawn;
    mutable std::vector<std::string> asked;  // of CannotWrite
    mutable std::vector<std::string> sheetTitles;
    mutable std::vector<plot::SheetPage> pages;
};

// A fresh folder for the files a test's run writes, removed afterwards.
class RunFolder : public ::testing::Test {
  protected:
    // The folder is named after the process and the test, so tests running at the same time in
    // several processes do not write into each other's files. Both parts are needed: one process
    // runs many tests, and many processes may run the same one.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("velmarq-design-command-" + std::to_string(::getpid()) + "-" + info->name());
        // Process numbers are used again, and a run that was killed never reached TearDown.
        // Clearing the folder first keeps such leftovers from satisfying, or spoiling, a check on
        // which files exist.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // Only builds the path; nothing is created. Tests rely on this when they check afterwards that
    // a refused output does not exist.
    std::string File(const std::string& name) const { return (folder_ / name).string(); }
    // Binary, so that the CSV files' \r\n line ends arrive as written and can be searched for. A
    // file that cannot be opened reads as an empty string, so a missing file fails the comparison
    // of its contents instead of stopping the test.
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path folder_;
};

// A site list of three sites, one of which faults, as a user types it.
constexpr const char* kThreeSites =
    "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n"
    "Summit,3000 m,950 hPa,1050 hPa,1.25,8.25\n"
    "Harbour,4 m,950 hPa,1050 hPa,1.25,8.25\n"
    "Typo,12x,28,31,1.25,8.25\n"
    "Valley,800 m,950 hPa,1050 hPa,1.25,8.25\n";

// Runs `command` with `model`, its output and its messages kept in memory and `input` as its
// standard input.
Outcome RunInMemory(const DesignCommand& command, const CircuitModel& model,
                    const PictureWriter* pictures, std::istream& in) {
    // The order of declaration matters here: the sink uses the stream that `out` owns, and locals
    // are destroyed in reverse, so the sink goes first while its stream is still there.
    testing::MemoryStream out;
    OutputSink sink(out.get());
    std::ostringstream err;
    Outcome outcome;
    // The command gets its sink, error stream and input from the caller and touches neither the
    // real standard streams nor exit(). This is what lets one process run it many times and
    // compare the text.
    outcome.status = RunCommand(command, model, pictures, {sink, err, in});
    outcome.out = out.Text();
    outcome.err = err.str();
    return outcome;
}

// The form for a model of the test's own and for input given as text. No input is an empty stream,
// so a command that reads "-" by mistake meets the end of its input rather than waiting at the
// terminal. A null `pictures` stands for a build without a picture library.
Outcome RunInMemory(const DesignCommand& command, const CircuitModel& model,
                    const PictureWriter* pictures = nullptr, const std::string& input = "") {
    std::istringstream in(input);
    return RunInMemory(command, model, pictures, in);
}

// The form most tests use, with the edition's own model. Which overload a call means is settled by
// its second argument, an Edition or a CircuitModel, and a call with the command alone lands here,
// on edition 20.
Outcome RunInMemory(const DesignCommand& command, Edition edition = Edition::E20,
                    const PictureWriter* pictures = nullptr, const std::string& input = "") {
    return RunInMemory(command, ModelOf(edition), pictures, input);
}

// The text of a command line that is refused: the message and then the hint at --help. Other
// failures return kExitUsage too, such as an unreadable site list or a full disk, but without the
// hint, so their tests spell out the whole message and do not use this.
std::string Usage(const std::string& message) {
    return "velmarq-design: " + message + "\nTry 'velmarq-design --help' for more information.\n";
}

// The window's results box as lines of text.
std::string ResultLines(Edition edition) {
    // The window separates its lines with \r\n and the command with \n. Each turn of the loop
    // erases one \r, so "a\r\nb" becomes "a\nb", and the loop ends when no pair is left. The
    // newline added at the end is the one that closes the command's last line.
    std::string lines(velmarq::testing::InitialResults(edition));
    for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) lines.erase(at, 1);
    return lines + '\n';
}

// An empty command is one design of the initial entries as text. Comparing the whole output for
// each edition means that a changed digit, label or line order in either the window or the command
// shows up here. The error stream must stay empty too, since a script may take anything on it for
// trouble.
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
    // LoBaro is typed as 31 and HiBaro keeps its initial 31, so the pressure span is 0 and the
    // gain has nothing to divide by. Text output of a single faulted design is empty: the message
    // on the error stream is all there is.
    const Outcome text = RunInMemory({.typed = Entries("0", "31")});
    EXPECT_EQ(text.status, kExitFault);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, message);

    // The same entries as JSON give the same status and the same message, but the output now holds
    // the row as well, so a script can find the reason without reading the error stream.
    const Outcome json = RunInMemory({.format = OutputFormat::Json, .typed = Entries("0", "31")});
    EXPECT_EQ(json.status, kExitFault);
    EXPECT_EQ(json.err, message);
    // One design is written as a JSON object, where a sweep is an array of rows. Parsing is a
    // check in itself: malformed output throws, and so does at() on a name that is absent, and
    // either one fails the test.
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object.at("Error").at("Kind"), "division by zero");
    EXPECT_EQ(object.at("Error").at("Where"), "OverallGain");
}

// Readings in hPa typed without their unit: the design is shown as computed, the warnings go to
// the error stream, and only --strict makes the status say so.
TEST(RunCommand, WarnsOfAReadingTypedWithoutItsUnitAndFailsOnlyWhenStrict) {
    for (const Edition edition : kEditions) {
        // 950 without a unit is taken as 950 inHg, some 32170 hPa, which is far from any weather
        // but still a number that can be computed with. So the design goes through and the slip
        // can only be told as a warning.
        const DesignCommand command{.typed = Entries("0", "950", "1050")};
        const Outcome warned = RunInMemory(command, edition);
        EXPECT_EQ(warned.status, kExitOk);
        // The ten lines are those of an ordinary result. The warnings must not be among them,
        // which is why the count is taken on the output alone.
        EXPECT_EQ(std::count(warned.out.begin(), warned.out.end(), '\n'), 10) << warned.out;
        EXPECT_TRUE(warned.err.starts_with(
            "velmarq-design: warning: LoBaro 950 read as inHg gives a sensor voltage of "))
            << warned.err;
        EXPECT_NE(warned.err.find("did you mean 950hPa?\n"), std::string::npos) << warned.err;
        EXPECT_NE(warned.err.find("did you mean 1050hPa?\n"), std::string::npos) << warned.err;

        DesignCommand strict = command;
        // The strict run is compared with the plain one text for text: the option may change the
        // status and nothing else. A script can therefore add it without having to read the output
        // differently.
        strict.strict = true;
        const Outcome failed = RunInMemory(strict, edition);
        EXPECT_EQ(failed.status, kExitFault);
        EXPECT_EQ(failed.out, warned.out);
        EXPECT_EQ(failed.err, warned.err);

        // With the units typed there is nothing to warn of, and the strict run succeeds. Without
        // this half, a command that failed every strict run would pass.
        strict.typed = Entries("0", "950hPa", "1050hPa");
        const Outcome right = RunInMemory(strict, edition);
        EXPECT_EQ(right.status, kExitOk);
        EXPECT_EQ(right.err, "");
    }
}

// The calibration in JSON under the names scripts read, with the figures of the calibration
// itself; each design's warnings, none for a board that can be built.
TEST(RunCommand, JsonCarriesTheCalibrationTheTableAndTheWarnings) {
    // The expected figures are not typed in but taken from a record designed here with the same
    // request. The test thus checks that the JSON passes on the calibration's numbers unchanged,
    // and stays right when the calculation itself is changed.
    DesignCommand command{.format = OutputFormat::Json};
    command.request.standard.series = Series::E96;
    command.request.calibration.testPressure = ReadTyped("1013hPa", "test pressure");
    command.request.calibration.selectOnTest = true;
    const Outcome outcome = RunInMemory(command, Edition::E30);
    ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
    const auto object = nlohmann::json::parse(outcome.out);
    const DesignRecord r = testing::Designed(Edition::E30, InitialEntryTexts(), command.request);
    ASSERT_TRUE(r.calibration.has_value());
    const Calibration& c = *r.calibration;
    const auto& json = object.at("Calibration");
    // The pressure comes back as typed, 1013 with its unit, not converted to inHg.
    EXPECT_EQ(json.at("TestPressure"), 1013);
    EXPECT_EQ(json.at("TestPressureUnit"), "hPa");
    // The doubles are compared exactly, without a tolerance. That works only as long as the JSON
    // writes enough digits for each number to be read back as the same double; rounding for looks
    // would fail here.
    EXPECT_EQ(json.at("SetOutputVolts"), c.test.setOutputVolts);
    EXPECT_EQ(json.at("MillivoltsPerOhm"), c.test.millivoltsPerOhm);
    EXPECT_EQ(json.at("HectopascalsPerOhm"), c.test.hectopascalsPerOhm);
    EXPECT_EQ(json.at("LoErrorMillivolts"), c.test.lo.millivolts);
    EXPECT_EQ(json.at("HiErrorMillivolts"), c.test.hi.millivolts);
    // The calibration works on the fitted part, not on the computed resistance. At these entries
    // the site-list test further down finds 1812.98 for edition 30. Its neighbours in E96 are 1780
    // and 1820, and 1820 is the nearer.
    EXPECT_EQ(json.at("R3Ohms"), 1820);
    const auto& rows = object.at("SelectOnTest");
    // The sizes must match before the loop, which indexes both tables by the same i. ASSERT ends
    // the test here, where EXPECT would go on and read past the end of the shorter one.
    ASSERT_EQ(rows.size(), c.selectOnTest->rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SelectOnTestRow& row = c.selectOnTest->rows[i];
        EXPECT_EQ(rows[i].at("MeasuredErrorMillivolts"),
                  nlohmann::json::array({row.measuredFromMillivolts, row.measuredToMillivolts}));
        // One part per row, so the list has one element, the connection is "single" and the row's
        // Ohms repeat the part's. The list form is kept even for one part, so a reader of the JSON
        // needs no special case.
        EXPECT_EQ(rows[i].at("Parts"), nlohmann::json::array({row.r3.Ohms()}));
        EXPECT_EQ(rows[i].at("Connection"), "single");
        EXPECT_EQ(rows[i].at("Ohms"), row.r3.Ohms());
        EXPECT_EQ(rows[i].at("RemainingErrorMillivolts"),
                  nlohmann::json::array({row.remainingLowMillivolts, row.remainingHighMillivolts}));
        EXPECT_EQ(rows[i].at("RemainingErrorBasis"), RemainingBasisName(row.remainingBasis));
        EXPECT_EQ(rows[i].at("RemainingErrorBoards"), row.remainingBoards);
    }
    // The table in one row: the widest of its rows' bands, and the rows given as worst case.
    double low = rows.at(0).at("RemainingErrorMillivolts").at(0);
    // The band starts from the first row's own limits and not from 0, since a table whose rows all
    // lay on one side of zero would otherwise be widened to reach it.
    double high = rows.at(0).at("RemainingErrorMillivolts").at(1);
    int worst = 0;
    for (const auto& row : rows) {
        // The summary is worked out again from the JSON's own rows, so the two places where a
        // script may read the remaining error cannot drift apart. For rows of -2 to 3 and -5 to 1,
        // the expected band is -5 to 3.
        low = std::min(low, row.at("RemainingErrorMillivolts").at(0).get<double>());
        high = std::max(high, row.at("RemainingErrorMillivolts").at(1).get<double>());
        worst += row.at("RemainingErrorBasis") == "worst-case" ? 1 : 0;
    }
    EXPECT_EQ(json.at("SelectOnTestRemainingLowMillivolts"), low);
    EXPECT_EQ(json.at("SelectOnTestRemainingHighMillivolts"), high);
    EXPECT_EQ(json.at("SelectOnTestWorstCaseRows"), worst);
    // Guards the check before it: were no row given as worst case, 0 would equal 0 and the count
    // would prove nothing.
    EXPECT_GT(worst, 0) << "the table's far rows, which few boards find";
    // With no warnings the name is still there, holding an empty array and not null, so a script
    // can loop over it unconditionally.
    EXPECT_EQ(object.at("Warnings"), nlohmann::json::array());

    // Only LoBaro lacks its unit here, so the first warning has to be about it. The list must not
    // be empty before its first element is read, hence the ASSERT.
    const Outcome slipped =
        RunInMemory({.format = OutputFormat::Json, .typed = Entries("0", "950", "1050hPa")});
    const auto warnings = nlohmann::json::parse(slipped.out).at("Warnings");
    ASSERT_FALSE(warnings.empty());
    EXPECT_TRUE(warnings[0].get<std::string>().ends_with("did you mean 950hPa?"));
}

// CSV: the calibration's columns when asked for, and the warnings of each row in one column.
TEST(RunCommand, CsvCarriesTheCalibrationAndTheWarnings) {
    // The range 28:29:1 makes two rows, LoBaro 28 and 29, so the calibration's columns are tested
    // in a sweep, where each row carries its own figures.
    DesignCommand command{.format = OutputFormat::Csv, .typed = Entries("0", "28:29:1")};
    command.request.calibration.testPressure = ReadTyped("29.5", "test pressure");
    const Outcome outcome = RunInMemory(command);
    ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
    // The header is cut off at the first \r\n, without the line end. The names are looked for with
    // a comma on both sides, so that a name is matched whole and not as part of a longer one; the
    // last group has none after it because it may end the line.
    const std::string header = outcome.out.substr(0, outcome.out.find("\r\n"));
    for (const char* column :
         {",calibration_TestPressure,calibration_TestPressureUnit,", ",calibration_SetOutputVolts,",
          ",calibration_MillivoltsPerOhm,",
          ",calibration_LoErrorMillivolts,calibration_HiErrorMillivolts,", ",warnings,error"}) {
        EXPECT_NE(header.find(column), std::string::npos) << column << " in " << header;
    }
    // 29.5 was typed without a unit and is reported with the one it was read in, inHg. The commas
    // around the piece tie the values to neighbouring columns.
    EXPECT_NE(outcome.out.find(",29.5,inHg,false,"), std::string::npos) << outcome.out;

    const Outcome slipped =
        RunInMemory({.format = OutputFormat::Csv, .typed = Entries("0", "950", "1050hPa")});
    // The quotation mark in front is the start of a quoted CSV field, so this also shows that the
    // field begins with the message itself.
    EXPECT_NE(slipped.out.find("\"LoBaro 950 read as inHg gives a sensor voltage of "),
              std::string::npos)
        << slipped.out;
}

// A sweep says each kind of warning once, with the number of designs that had it.
TEST(RunCommand, ASweepWarnsOncePerKindWithTheCount) {
    // LoBaro takes 28, 29, 30 and 31, four designs, and HiBaro is 1050 without its unit in each of
    // them. The one slip is thus made four times, which is where the count in the message comes
    // from.
    DesignCommand command{.format = OutputFormat::Csv, .typed = Entries("0", "28:31:1")};
    command.typed.HiBaro = "1050";
    const Outcome outcome = RunInMemory(command);
    EXPECT_EQ(outcome.status, kExitOk);
    const std::string first =
        "velmarq-design: warning: HiBaro 1050 read as inHg gives a sensor voltage of ";
    EXPECT_TRUE(outcome.err.starts_with(first)) << outcome.err;
    EXPECT_NE(outcome.err.find("did you mean 1050hPa? (in 4 of 4 designs)\n"), std::string::npos)
        << outcome.err;
    // The search starts at position 1 to step over the message already found at position 0. A
    // second hit would mean that the warning was repeated for another row, which in a long sweep
    // would bury everything else.
    EXPECT_EQ(outcome.err.find(first, 1), std::string::npos) << outcome.err;
    command.strict = true;
    EXPECT_EQ(RunInMemory(command).status, kExitFault);
}

// Edition 20's pass, but the wiper swings between 0.34 and 0.66 and never settles.
class SwingingModel final : public velmarq::testing::OnTheBoardOf {
  public:
    SwingingModel() : OnTheBoardOf(ModelOf(Edition::E20)) {}
    Edition edition() const override { return Edition::E20; }
    void EvaluatePass(DesignState& s) const override {
        // The real pass comes first, so every other result is edition 20's own, and then only the
        // next wiper position is replaced. In the other order the real pass could overwrite the
        // value set here. From 0.34 the next is 0.66, then 0.34 again, so two passes in a row
        // never agree.
        ModelOf(Edition::E20).EvaluatePass(s);
        s.NextWiper = 1 - s.Wiper;
    }
};

TEST(RunCommand, SaysWhenTheWiperDidNotSettleAndShowsTheLastPass) {
    const Outcome outcome = RunInMemory({}, SwingingModel());
    // Not settling is reported as a note, not as a fault: the status stays good and the ten result
    // lines are written. The message has to say that they come from the last pass, since nothing
    // in the figures shows it.
    EXPECT_EQ(outcome.status, kExitOk);
    EXPECT_EQ(outcome.err,
              "velmarq-design: note: the wiper did not settle within 100 passes; the results are "
              "those of the last pass.\n");
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 10) << outcome.out;
}

// One command with the exact error stream it should leave. `err` is the whole stream and not a
// piece of it, so a case also fails on a message too many.
struct CountCase {
    const char* name;
    DesignCommand command;
    int status;
    const char* err;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failing case would be shown as the bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class SweepCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(SweepCounts, SayHowManyDesignsFaultedAndWhereToLook) {
    const Outcome outcome = RunInMemory(GetParam().command);
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_EQ(outcome.err, GetParam().err);
}

// The elevations 0:1000:500 are 0, 500 and 1000, and with LoBaro at 31, equal to HiBaro, all three
// fault. In 28:31:3 only the second value, 31, does, hence 1 of 2. The wording follows the format:
// text has blocks, CSV and JSON have rows with an error field. The noun follows the total, so one
// row is "1 of 1 design".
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

// Two numbers lack the step. The range is refused as a whole before anything is written, so a
// caller never has to tell a half-finished output from a complete one.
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
    // The malformed line does not stop the list: it counts as a design that faulted, so it is in
    // the total of 3 and the sites after it are still designed.
    EXPECT_EQ(outcome.status, kExitFault);
    EXPECT_EQ(outcome.err,
              "velmarq-design: standard input:3: malformed line: expected 6 fields as in the "
              "header, found 3\n"
              "velmarq-design: 1 of 3 designs faulted; their rows say why under error.\n");
    // Four line ends are the header and one row for each of the three lines, the malformed one
    // included. The rows of the output thus match the lines of the list one to one.
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 4) << outcome.out;
    EXPECT_NE(outcome.out.find("\n2,A,0,28,31,1.25,8.25,1812.9787511128147,"), std::string::npos)
        << outcome.out;
}

TEST(RunCommand, SaysWhichSiteListItCannotReadAndWritesNothing) {
    namespace fs = std::filesystem;
    // The temporary folder stands in for a path that exists and can be named but not read as a
    // list, so the reason given is a different one from that of a missing file.
    const std::string folder = fs::temp_directory_path().string();
    // `input` has an initialiser of its own so that the cases that read a file can leave it out.
    // It matters only to the case that reads standard input.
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
         .err = "velmarq-design: standard input:1: the header row lacks the columns lo_baro, "
                "hi_baro, lo_volt, hi_volt; it names \"site\", \"elevation\". A site list's "
                "header names site, elevation, lo_baro, hi_baro, lo_volt and hi_volt, in any "
                "order, each entry's name optionally with its unit (elevation_m, lo_baro_hpa); "
                "further columns are ignored\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunInMemory({.format = OutputFormat::Json, .sites = c.sites},
                                            Edition::E20, nullptr, c.input);
        EXPECT_EQ(outcome.status, kExitUsage) << c.sites;
        // JSON is the format asked for, and even its opening bracket must not appear. An empty
        // output is easy to tell apart; a started array would be a file that no parser takes.
        EXPECT_EQ(outcome.out, "") << c.sites;
        EXPECT_EQ(outcome.err, c.err);
    }
}

// Three refusals at different depths: no picture writer at all, a file name that the writer does
// not draw, and a sweep over LoBaro, whose rows are no curve over elevation. Each has to come
// before the first design, or a long run would end with nothing to show for it.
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
         .err = Usage("--plot draws one design, a sweep over the elevation alone, or a site list")},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunInMemory(c.command, Edition::E20, c.pictures);
        EXPECT_EQ(outcome.status, kExitUsage);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
    }
    // The writer is shared by the cases, so a single check at the end covers them all: none of the
    // refusals may have drawn first.
    EXPECT_TRUE(pictures.drawn.empty());
}

TEST(RunCommand, DrawsTheTransferCurvesOfOneDesignAfterItsOutput) {
    KeptPictures pictures;
    DesignCommand command{.plot = "one.svg"};
    command.request.standard.series = Series::E12;
    const Outcome outcome = RunInMemory(command, Edition::E30, &pictures);
    EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the window's lines. More may follow, because a series was asked for.
    EXPECT_EQ(outcome.out.rfind(ResultLines(Edition::E30), 0), 0U);
    ASSERT_EQ(pictures.drawn.size(), 1U);
    EXPECT_EQ(pictures.drawn[0].second, "one.svg");
    // The expected figure is built directly from a record with the same request. The test then
    // checks what the command passes to the writer, not what the curves should look like.
    const plot::Figure expected = TransferFigure(
        testing::Designed(Edition::E30, InitialEntryTexts(), command.request), Edition::E30);
    const plot::Figure& drawn = pictures.drawn[0].first;
    EXPECT_EQ(drawn.title, expected.title);
    ASSERT_EQ(drawn.panels.size(), 2U);  // the output, and its error
    // The y values are compared exactly: both figures come from the same calculation on the same
    // entries, so even a difference in the last digit would mean that the command designed
    // something else.
    for (std::size_t panel = 0; panel < 2; ++panel) {
        ASSERT_EQ(drawn.panels[panel].curves.size(), 4U);  // the design and three candidates
        for (std::size_t s = 0; s < 4; ++s) {
            EXPECT_EQ(drawn.panels[panel].curves[s].y, expected.panels[panel].curves[s].y) << s;
        }
    }
}

TEST(RunCommand, DrawsAnElevationSweepOfTheRowsThatSucceeded) {
    KeptPictures pictures;
    // The output is JSON while the picture is drawn on the side, so the run has to serve both from
    // the same rows. The three elevations 0, 500 and 1000 appear as three array elements and as
    // the three x values.
    const Outcome outcome = RunInMemory(
        {.format = OutputFormat::Json, .typed = Entries("0:1000:500"), .plot = "sweep.svg"},
        Edition::E20, &pictures);
    EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
    EXPECT_EQ(nlohmann::json::parse(outcome.out).size(), 3U);
    ASSERT_EQ(pictures.drawn.size(), 1U);
    const plot::Figure& figure = pictures.drawn[0].first;
    ASSERT_EQ(figure.panels.size(), 2U);  // R3, and the R4 wiper
    EXPECT_EQ(figure.panels[0].curves[0].x, (std::vector<double>{0, 500, 1000}));
    // Entries() without arguments has the elevation 0, which is the sweep's first row. Its R3 is
    // the first point of the first panel's first curve.
    EXPECT_EQ(figure.panels[0].curves[0].y[0],
              testing::Designed(Edition::E20, Entries()).state.R3Ohms);
}

// A picture of a long sweep on many threads is the one its rows give in order, whether the run
// keeps only the picture's numbers of each row or, for a parts list, whole records.
TEST_F(RunFolder, DrawsALongSweepAsItsRowsInOrderGiveItOnAnyThreads) {
    // past the logarithm's limit at 145492 ft: the last rows fault
    const EntryTexts typed = Entries("143000:146000:0.75");
    // The series is named twice below, in this request for the designs and in the figure's
    // constructor for its curves. The two must agree, or the expected picture would be of another
    // run.
    const StandardValueRequest request{.series = Series::E24};
    ElevationSweepFigure expected(Edition::E20, Series::E24);
    const Sweep sweep(typed);
    // 3000 ft in steps of 0.75 are 4000 steps and so 4001 rows, just over the limit asserted. A
    // larger step would leave the reduction untested while the rest still passed.
    ASSERT_GT(sweep.size(), 4000U) << "enough rows to be reduced";
    // The reference is built in the plainest way, one row after another on one thread, the faulted
    // rows at the end included. Whatever the run does with blocks and threads has to give this
    // same figure.
    for (std::uint64_t row = 0; row < sweep.size(); ++row) {
        expected.Add(testing::Designed(Edition::E20, sweep.RowAt(row), request));
    }
    const plot::Figure want = expected.Figure();
    // Four runs: with and without a parts list, each on 1 and on 7 threads. Seven does not divide
    // 4001 evenly, so the threads cannot all get the same share of the rows.
    for (const bool withParts : {false, true}) {
        for (const unsigned threads : {1U, 7U}) {
            KeptPictures pictures;
            const Outcome outcome = RunInMemory({.format = OutputFormat::Csv,
                                                 .request = {.standard = request},
                                                 .typed = typed,
                                                 .plot = "sweep.svg",
                                                 .bom = withParts ? File("parts.csv") : "",
                                                 .threads = threads},
                                                Edition::E20, &pictures);
            EXPECT_EQ(outcome.status, kExitFault) << "the rows past the limit fault";
            ASSERT_EQ(pictures.drawn.size(), 1U) << outcome.err;
            const plot::Figure& drawn = pictures.drawn[0].first;
            // Each count is asserted before the loop that indexes by it. A figure with a panel or
            // a curve too few then ends the test with a message instead of a read out of bounds.
            ASSERT_EQ(drawn.panels.size(), want.panels.size());
            for (std::size_t p = 0; p < want.panels.size(); ++p) {
                ASSERT_EQ(drawn.panels[p].curves.size(), want.panels[p].curves.size());
                for (std::size_t c = 0; c < want.panels[p].curves.size(); ++c) {
                    const plot::Curve& got = drawn.panels[p].curves[c];
                    EXPECT_EQ(got.label, want.panels[p].curves[c].label);
                    // Exact equality of the points also fixes their order. If blocks of rows were
                    // joined as the threads finish, the same points could appear in another
                    // sequence, and this would fail on 7 threads though not on 1.
                    EXPECT_EQ(got.x, want.panels[p].curves[c].x) << got.label;
                    EXPECT_EQ(got.y, want.panels[p].curves[c].y) << got.label;
                }
            }
        }
    }
}

// The parts list of no sites would be a header that orders nothing: it is told of like the rest.
TEST_F(RunFolder, AnEmptySiteListSaysSoInsteadOfItsPictureItsSheetAndItsPartsList) {
    KeptPictures pictures;
    const std::string sheet = File("empty.pdf");
    const std::string bom = File("empty.csv");
    // The list has a good header and no lines after it, so it is neither unreadable nor malformed.
    // All three side outputs are asked for at once to see that each is told of separately.
    const Outcome outcome =
        RunInMemory({.sites = "-", .plot = "sites.svg", .sheet = sheet, .bom = bom}, Edition::E20,
                    &pictures, "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt,boards\n");
    // An empty list is not an error: nothing faulted and nothing failed to be written. The
    // messages are there because a user who looks for the files would otherwise find them missing
    // without a reason.
    EXPECT_EQ(outcome.status, kExitOk);
    EXPECT_EQ(outcome.err,
              "velmarq-design: the site list has no sites, so sites.svg is not drawn.\n"
              "velmarq-design: the site list has no sites, so " +
                  sheet +
                  " is not written.\n"
                  "velmarq-design: the site list has no sites, so " +
                  bom + " is not written.\n");
    EXPECT_TRUE(pictures.drawn.empty());
    EXPECT_FALSE(std::filesystem::exists(sheet));
    EXPECT_FALSE(std::filesystem::exists(bom));
}

TEST(RunCommand, DrawsNoSweepWhenEveryDesignFaulted) {
    KeptPictures pictures;
    const Outcome outcome = RunInMemory({.typed = Entries("0:1000:500", "31"), .plot = "sweep.svg"},
                                        Edition::E20, &pictures);
    // The missing picture adds a message but does not change the status, which stays that of the
    // faulted designs. The count of faults comes first, since it is the reason for the second
    // message.
    EXPECT_EQ(outcome.status, kExitFault);
    EXPECT_EQ(outcome.err,
              "velmarq-design: 3 of 3 designs faulted; their blocks say why.\n"
              "velmarq-design: no design succeeded, so sweep.svg is not drawn.\n");
    EXPECT_TRUE(pictures.drawn.empty());
}

TEST(RunCommand, APictureThatCannotBeWrittenIsStatus2AfterTheOutput) {
    KeptPictures pictures;
    pictures.failure = "The picture \"p.svg\" could not be written: Permission denied.";
    // One design and a sweep are both tried, as each must go on to write its results and report
    // the picture afterwards.
    for (const std::string elevation : {"0", "0:1000:500"}) {
        const Outcome outcome =
            RunInMemory({.typed = Entries(elevation), .plot = "p.svg"}, Edition::E20, &pictures);
        EXPECT_EQ(outcome.status, kExitUsage) << elevation;
        // The single design's lines are searched for anywhere in the output, because in a sweep
        // they stand inside a block with text of its own around them.
        EXPECT_NE(outcome.out.find(ResultLines(Edition::E20)), std::string::npos) << elevation;
        EXPECT_EQ(outcome.err, "velmarq-design: " + *pictures.failure + '\n');
    }
    // Two runs, two attempts, though both failed: the writer records a figure before it returns
    // its failure.
    EXPECT_EQ(pictures.drawn.size(), 2U);
}

// Runs `command` onto /dev/full and returns its status and its messages.
Outcome RunOntoAFullDisk(const DesignCommand& command, const PictureWriter* pictures = nullptr) {
    // On Linux this device can be opened for writing, but each write to it fails with ENOSPC, as a
    // full disk does. It lets a test reach that error without filling anything.
    std::FILE* full = std::fopen("/dev/full", "w");
    // Where the device does not exist, the status stays -1 and the caller's comparison fails with
    // a message, instead of a null stream being used.
    if (full == nullptr) return {};
    Outcome outcome;
    {
        // The sink lives in a block of its own so that it is gone before the stream is closed.
        // Declared outside, it would still hold a closed stream, and anything it did on
        // destruction would use it.
        OutputSink sink(full);
        std::ostringstream err;
        std::istringstream in;
        outcome.status = RunCommand(command, ModelOf(Edition::E20), pictures, {sink, err, in});
        outcome.err = err.str();
    }
    std::fclose(full);
    return outcome;
}

// This has no hint at --help, which separates a failed write from a refused command line. The two
// share their exit status, so the tests tell them apart by this text.
constexpr const char* kDiskFull =
    "velmarq-design: the output could not be written: No space left on device\n";

TEST(RunCommand, OntoAFullDiskSaysOnceThatNoOutputWasWritten) {
    // The two commands fail at different moments. One design is ten lines, which may all wait in a
    // buffer until the end, while the sweep has 100001 rows and overflows any such buffer on the
    // way. Either way the message may appear once only.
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
    // The picture and the million rows are accepted together: the limit on pages that --sheet has
    // does not apply to --plot. A refusal would return kExitUsage as well, so it is the message
    // that shows the run had started.
    const Outcome outcome = RunOntoAFullDisk(
        {.format = OutputFormat::Csv, .typed = Entries("1:1000000:1"), .plot = "p.svg"}, &pictures);
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.err, kDiskFull);
}

// A list whose reading fails part way keeps the rows read before, written out whole, and says
// where and why the reading stopped.
TEST(RunCommand, ASiteListThatCannotBeReadOnIsStatus2AfterTheRowsBeforeIt) {
    std::string list = "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n";
    // Twenty rows are more than the reader will get, so the end of the rows in the output can only
    // come from the failure and not from the end of the list.
    for (int i = 0; i < 20; ++i) list += "Base,0,28,31,1,8\n";
    // The header (47 bytes), six rows of 17 bytes, and 3 bytes of line 8.
    testing::FaultyBuffer buffer(list, 47 + 6 * 17 + 3, testing::ReadFailure(EIO));
    std::istream in(&buffer);
    const Outcome outcome = RunInMemory({.format = OutputFormat::Json, .sites = "-"},
                                        ModelOf(Edition::E20), nullptr, in);
    // The failure is not a fault of a design but of the reading, and it decides the status even
    // though the six designs are good. Otherwise a script would take a cut-off list for a complete
    // one.
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.err,
              "velmarq-design: standard input:8: the site list could not be read further: "
              "Input/output error\n");
    EXPECT_EQ(nlohmann::json::parse(outcome.out).size(), 6U);
}

TEST(RunCommand, APictureThatCannotBeWrittenIsRefusedBeforeTheFirstDesign) {
    KeptPictures pictures;
    pictures.refusal =
        "The picture \"p.svg\" could not be written in the folder /x: No such file "
        "or directory.";
    // The second range is a million designs. Finding out only at the end that the picture has
    // nowhere to go would waste the whole run, so the question is asked first.
    for (const std::string elevation : {"0", "0:999999:1"}) {
        const Outcome outcome =
            RunInMemory({.typed = Entries(elevation), .plot = "p.svg"}, Edition::E20, &pictures);
        EXPECT_EQ(outcome.status, kExitUsage) << elevation;
        EXPECT_EQ(outcome.out, "") << elevation;
        EXPECT_EQ(outcome.err, "velmarq-design: " + *pictures.refusal + '\n');
    }
    // One question for each of the two runs, and no drawing: the refusal was given before Draw was
    // ever reached.
    EXPECT_EQ(pictures.asked, (std::vector<std::string>{"p.svg", "p.svg"}));
    EXPECT_TRUE(pictures.drawn.empty());
}

TEST(RunCommand, DrawsASiteListsR3AndWiperSiteBySiteInTheOrderOfElevation) {
    KeptPictures pictures;
    const Outcome outcome = RunInMemory({.format = OutputFormat::Csv,
                                         .request = {.standard = {Series::E96, {}}},
                                         .sites = "-",
                                         .plot = "sites.svg"},
                                        Edition::E30, &pictures, kThreeSites);
    EXPECT_EQ(outcome.status, kExitFault) << "one site faulted";
    ASSERT_EQ(pictures.drawn.size(), 1U) << outcome.err;
    const plot::Figure& figure = pictures.drawn[0].first;
    EXPECT_EQ(figure.xLabel, "Site elevation (m)");
    std::vector<std::string> names;
    // The markers are in the order of elevation, 4 m, 800 m and 3000 m, not in that of the list,
    // which begins with Summit. Typo has no elevation that can be read and so has no marker.
    for (const plot::Marker& marker : figure.panels.at(0).markers) names.push_back(marker.label);
    EXPECT_EQ(names, (std::vector<std::string>{"Harbour", "Valley", "Summit"}));
    ASSERT_EQ(figure.panels[0].curves.size(), 2U);
    EXPECT_EQ(figure.panels[0].curves[1].style, plot::LineStyle::Steps);
}

TEST_F(RunFolder, WritesASheetOfOnePagePerSiteAndOnePartsListForTheWholeList) {
    KeptPictures pictures;
    const std::string sheet = File("sites.pdf");
    const std::string bom = File("parts.csv");
    // The same list as in the picture test, now with a sheet and a parts list. The status is that
    // of the faulted site, but both files are still written in full for the others.
    const Outcome outcome = RunInMemory(
        {.request = {.standard = {Series::E96, {}}}, .sites = "-", .sheet = sheet, .bom = bom},
        Edition::E30, &pictures, kThreeSites);
    EXPECT_EQ(outcome.status, kExitFault);
    // the order lacks the faulted site's boards, and says which
    EXPECT_EQ(outcome.err,
              "velmarq-design: 1 of 4 designs faulted; their blocks say why.\n"
              "velmarq-design: warning: the parts list orders nothing for 1 of the 4 designs, "
              "Typo (line 4): it faulted or has no R3 to fit, so its boards are not counted; mend "
              "it and run again before the order is placed\n");
    // one page per site, in the list's order, the faulted one too, numbered of the whole
    ASSERT_EQ(pictures.pages.size(), 4U);
    // The sheet keeps the order of the list, unlike the picture, so a reader can lay the pages
    // beside it. The faulted site has its page between its neighbours, which keeps "page 3 of 4"
    // in step with the list.
    const char* titles[] = {"Summit", "Harbour", "Typo", "Valley"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pictures.pages[i].title.rfind(titles[i], 0), 0U) << pictures.pages[i].title;
        // The total in each footer is 4, the faulted site included, so the number of sites has to
        // be known before the first page is drawn.
        EXPECT_NE(pictures.pages[i].footer.find("page " + std::to_string(i + 1) + " of 4"),
                  std::string::npos);
    }
    EXPECT_EQ(pictures.sheetTitles,
              (std::vector<std::string>{"Velmarq edition 30 design sheet: standard input"}));
    EXPECT_EQ(Read(sheet), "%PDF of 4 pages");
    // one order: each fixed part once for each of the three sites designed
    const auto rows = testing::CsvRows(Read(bom));
    ASSERT_GT(rows.size(), 1U);
    // Row 0 is the header. Had the file nothing else, the loop would check nothing and still pass,
    // so the size is asserted first.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // R3 is what differs from site to site, so its rows cover fewer boards than the fixed
        // parts and cannot be held to the same count.
        if (rows[i][0] == "R3") continue;
        EXPECT_EQ(rows[i][4], "3") << rows[i][0];  // boards
        // For the fixed resistors and the trimmer, the last column names the sites that use the
        // part. The three are in the list's order and Typo is left out, in agreement with the 3
        // boards checked above.
        if (rows[i][6] == "Resistor" || rows[i][6] == "Trimmer") {
            EXPECT_EQ(rows[i][13], "Summit; Harbour; Valley") << rows[i][0];
        }
    }
}

// The replacement kit and the sized chain draw their boards on the run's threads from inside the
// rows a site list designs on them: the same list on one thread and on several.
TEST_F(RunFolder, APartsListWithTheKitIsTheSameOnAnyNumberOfThreads) {
    std::string sites = "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt,boards\n";
    // More sites than threads in every build, so that each thread designs rows of its own.
    const auto siteCount = static_cast<int>(velmarq::testing::SampleCount(24, 12));
    // The sites lie 100 m apart and ask for 1, 2, 3, 1, 2, 3 boards in turn. With both varying, a
    // row that landed in the wrong place or was counted twice would change the list.
    for (int i = 0; i < siteCount; ++i) {
        sites += 'S';
        sites += std::to_string(i);
        sites += ',';
        sites += std::to_string(100 * i);
        sites += " m,950 hPa,1050 hPa,0.5,4.5,";
        sites += std::to_string(1 + i % 3);
        sites += '\n';
    }
    std::string lists[2];
    for (const unsigned threads : {1U, 6U}) {
        // The command is built anew for each thread count, so nothing is carried over from one run
        // to the next. The number goes in twice, for the rows here and for the boards drawn within
        // a row below, since the two kinds of work share the threads.
        DesignCommand command{.sites = "-", .bom = File("kit.csv"), .threads = threads};
        command.request.standard.series = Series::E96;
        command.request.calibration.selectOnTest = true;
        command.request.replacementKit = true;
        command.request.sizeTrimmer = true;
        command.request.tolerance.threads = threads;
        // The seed is fixed, so both runs draw the same boards. Any difference between the lists
        // is then due to the threads and not to chance.
        command.request.tolerance.monteCarlo =
            MonteCarloAsked{.boards = 2000, .seed = 3, .limit = {}};
        const Outcome outcome = RunInMemory(command, Edition::E30, nullptr, sites);
        EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
        // Both runs write to the same name, so the file has to be read before the next run
        // replaces it.
        lists[threads == 1 ? 0 : 1] = Read(File("kit.csv"));
    }
    // Makes sure that the kit really is in the list. Two lists without it would be equal as well,
    // and the comparison would not have tested what it is for.
    EXPECT_NE(lists[0].find("R3 kit"), std::string::npos) << lists[0];
    EXPECT_EQ(lists[0], lists[1]);
}

TEST_F(RunFolder, WritesTheSheetAndThePartsListOfOneDesignAndOfASweep) {
    KeptPictures pictures;
    // The ending is in capitals on purpose: the check for .pdf must not depend on case.
    const std::string sheet = File("one.PDF");
    const std::string bom = File("one.csv");
    Outcome outcome = RunInMemory({.sheet = sheet, .bom = bom}, Edition::E20, &pictures);
    EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
    ASSERT_EQ(pictures.pages.size(), 1U);
    EXPECT_EQ(pictures.pages[0].title, "Velmarq edition 20 design");
    // The row is searched for with the line ends on both sides, so it must match as a whole line.
    // A design that has no site name is called by its number, #1.
    EXPECT_NE(Read(bom).find("\r\nstage1-feedback,15000,1,1,1,1,Resistor,stage-1 feedback "
                             "resistor,E12,1,50,,,#1\r\n"),
              std::string::npos)
        << Read(bom);

    // The sheets of one writer share this vector. Without the clearing, the three pages of the
    // sweep would follow the page of the first run, and both the count and the index below would
    // be off by one.
    pictures.pages.clear();
    outcome = RunInMemory({.typed = Entries("0:1000:500"), .sheet = sheet, .bom = bom},
                          Edition::E20, &pictures);
    EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
    ASSERT_EQ(pictures.pages.size(), 3U);
    EXPECT_EQ(pictures.pages[2].title, "Design 3 of 3 – Velmarq edition 20");
    // Three designs use the part, so the counts that were 1 are now 3, save the one that stays 1
    // per board, and the users are written as a range. The files of the first run are replaced,
    // not added to.
    EXPECT_NE(Read(bom).find("\r\nstage1-feedback,15000,3,1,3,3,Resistor,stage-1 feedback "
                             "resistor,E12,1,50,,,#1-#3\r\n"),
              std::string::npos)
        << Read(bom);
}

TEST_F(RunFolder, RefusesASheetOrPartsListItCannotMakeBeforeTheFirstDesign) {
    KeptPictures pictures;
    const std::string sites = File("sites.csv");
    // The stream is a temporary that closes at the end of the statement, so the text is on the
    // disk before any command is run. The same holds for the stock files.
    std::ofstream(sites) << kThreeSites;
    // A drawer's stock file under names an output might take.
    const std::string kDrawer = "1k\n2k2\n3k3\n";
    const std::string stock = File("drawer.txt");
    // A stock file may have any name, and a picture or a sheet is accepted only with its own
    // ending. To test that --sheet and --plot refuse to overwrite the stock, it has to exist under
    // .pdf and .svg too.
    const std::string stockPdf = File("drawer.pdf");
    const std::string stockSvg = File("drawer.svg");
    for (const std::string& file : {stock, stockPdf, stockSvg}) std::ofstream(file) << kDrawer;
    // A folder that leads back to itself, a dangling link, and a link out of the folder.
    std::filesystem::create_directory_symlink(".", folder_ / "selfdir");
    // The target does not exist yet, and a relative target counts from the folder of the link.
    // Writing d.pdf would thus create new.csv beside it, which is a clash that comparing the names
    // or asking for existing files would miss.
    std::filesystem::create_symlink("new.csv", folder_ / "d.pdf");
    std::filesystem::create_symlink("../new.svg", folder_ / "link.svg");
    // Spells a file from the current folder, so that one file gets two different names. The checks
    // have to compare where the names lead and not their letters.
    const auto relative = [](const std::string& file) {
        return std::filesystem::relative(file, std::filesystem::current_path()).string();
    };
    // Equal names get the message "name the same file"; different names that meet get "lead to one
    // file" with the resolved path. The range 0:10000:1 is 10001 designs, one page over the limit.
    // In selfdir/../new.svg the link must be followed before the "..": that gives the folder's
    // parent, where link.svg leads too, while shortening the text first would give the folder
    // itself.
    const struct {
        DesignCommand command;
        const PictureWriter* pictures;
        std::string err;
    } cases[] = {
        {.command = {.sheet = File("s.pdf")},
         .pictures = nullptr,
         .err = Usage("--sheet: this velmarq-design was built without pictures (no Qt)")},
        {.command = {.sheet = File("s.txt")},
         .pictures = &pictures,
         .err = Usage("--sheet " + File("s.txt") + ": name a PDF file ending in .pdf")},
        {.command = {.typed = Entries("0:10000:1"), .sheet = File("s.pdf")},
         .pictures = &pictures,
         .err = Usage("--sheet draws at most 10000 pages, one per design, and this sweep makes "
                      "10001; take a larger step")},
        {.command = {.bom = "-"},
         .pictures = &pictures,
         .err = Usage("--bom -: name a file; standard output takes the designs")},
        {.command = {.sheet = File("same.pdf"), .bom = File("same.pdf")},
         .pictures = &pictures,
         .err = Usage("--sheet and --bom name the same file " + File("same.pdf") +
                      "; name two files")},
        {.command = {.sites = sites, .bom = sites},
         .pictures = &pictures,
         .err = Usage("--bom " + sites +
                      " names the site list that the run reads; name "
                      "another file")},
        {.command = {.bom = File("missing/parts.csv")},
         .pictures = &pictures,
         .err = "velmarq-design: The parts list \"parts.csv\" could not be written in the folder " +
                File("missing") + ": No such file or directory.\n"},
        // the stock file, which the next run reads, is no output of this one
        {.command = {.stock = stock, .bom = stock},
         .pictures = &pictures,
         .err = Usage("--bom " + stock +
                      " names the stock file that the run reads; name another file")},
        {.command = {.stock = stockPdf, .sheet = relative(stockPdf)},
         .pictures = &pictures,
         .err = Usage("--sheet " + relative(stockPdf) +
                      " names the stock file that the run reads; name another file")},
        {.command = {.plot = File("selfdir/drawer.svg"), .stock = stockSvg},
         .pictures = &pictures,
         .err = Usage("--plot " + File("selfdir/drawer.svg") +
                      " names the stock file that the run reads; name another file")},
        {.command = {.sites = relative(sites), .bom = File("selfdir/sites.csv")},
         .pictures = &pictures,
         .err = Usage("--bom " + File("selfdir/sites.csv") +
                      " names the site list that the run reads; name another file")},
        // one new file reached two ways: through a linked folder, absolute and relative, and
        // through a dangling link, which the writer follows to create its target
        {.command = {.sheet = File("selfdir/new3.pdf"), .bom = File("new3.pdf")},
         .pictures = &pictures,
         .err = Usage("--sheet " + File("selfdir/new3.pdf") + " and --bom " + File("new3.pdf") +
                      " lead to one file, " + File("new3.pdf") + "; name two files")},
        {.command = {.sheet = File("new4.pdf"), .bom = relative(File("new4.pdf"))},
         .pictures = &pictures,
         .err = Usage("--sheet " + File("new4.pdf") + " and --bom " + relative(File("new4.pdf")) +
                      " lead to one file, " + File("new4.pdf") + "; name two files")},
        {.command = {.sheet = File("d.pdf"), .bom = File("new.csv")},
         .pictures = &pictures,
         .err = Usage("--sheet " + File("d.pdf") + " and --bom " + File("new.csv") +
                      " lead to one file, " + File("new.csv") + "; name two files")},
        {.command = {.plot = File("link.svg"), .bom = File("selfdir/../new.svg")},
         .pictures = &pictures,
         .err = Usage("--plot " + File("link.svg") + " and --bom " + File("selfdir/../new.svg") +
                      " lead to one file, " + (folder_.parent_path() / "new.svg").string() +
                      "; name two files")},
    };
    // All cases share the folder and the writer. That works because a refused command leaves
    // nothing behind; a case that wrote a file would change what the later ones meet.
    for (const auto& c : cases) {
        const Outcome outcome = RunInMemory(c.command, Edition::E20, c.pictures);
        EXPECT_EQ(outcome.status, kExitUsage) << c.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
    }
    EXPECT_TRUE(pictures.pages.empty());
    EXPECT_TRUE(pictures.drawn.empty());
    // The message alone does not prove that the file was spared: a run could open it for writing,
    // which empties it, and then refuse. So the contents are read back.
    EXPECT_EQ(Read(sites), kThreeSites) << "the site list is untouched";
    for (const std::string& file : {stock, stockPdf, stockSvg}) {
        EXPECT_EQ(Read(file), kDrawer) << file << " is untouched";
    }
    // A check that tried out a name by creating the file would leave an empty one behind. These
    // are the names that the refused commands would have written to.
    for (const char* made : {"new3.pdf", "new4.pdf", "new.csv"}) {
        EXPECT_FALSE(std::filesystem::exists(File(made))) << made << " is not made";
    }
}

TEST(RunCommand, RefusesASiteListOfMoreSitesThanASheetHasPagesBeforeTheFirstDesign) {
    std::string list = "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n";
    // The loop runs up to and including the limit, which makes 10001 sites, the smallest list that
    // is too long.
    for (std::uint64_t i = 0; i <= kMostSheetPages; ++i) {
        list += 's';
        list += std::to_string(i);
        list += ",0,28,31,1.25,8.25\n";
    }
    KeptPictures pictures;
    // A sweep's length can be worked out from its range, but a list on standard input has to be
    // read to be counted. The run must still do so before the first design, as the empty output
    // shows.
    const Outcome outcome =
        RunInMemory({.sites = "-", .sheet = "never.pdf"}, Edition::E20, &pictures, list);
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, Usage("--sheet draws at most 10000 pages, one per site, and the site "
                                 "list standard input has more; split the list"));
    EXPECT_TRUE(pictures.pages.empty());
}

// Names from outside reach the messages with their control characters as escapes, as the
// entries' messages have them.
TEST(RunCommand, ShowsControlCharactersInNamesAsEscapes) {
    KeptPictures pictures;
    // The name is refused for its ending, and the message has to repeat it. Printed raw, ESC [2J
    // would clear the terminal that shows the message.
    Outcome outcome = RunInMemory({.plot = "\x1b[2J.gif"}, Edition::E20, &pictures);
    EXPECT_EQ(outcome.err,
              Usage("--plot \\u001B[2J.gif: name a picture file ending in .svg or .png"));
    outcome = RunInMemory({.sites = "/nonexistent/\x1b[2J.csv"});
    EXPECT_EQ(outcome.err,
              "velmarq-design: cannot read the site list /nonexistent/\\u001B[2J.csv: No such "
              "file or directory\n");
    outcome = RunInMemory({.sites = "-"}, Edition::E20, nullptr,
                          "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n"
                          "\x1b[2JEvil,\x1b[31m0,28,31,1,8\n"
                          "Short,1\n");
    // The inner find gives the end of the first line and the outer one, starting behind it, the
    // end of the second, so these are the first two lines of the output. The typed elevation is
    // quoted there as well as the name, and both need their escapes.
    EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n', outcome.out.find('\n') + 1)),
              "Site: \\u001B[2JEvil (line 2)\n"
              "Elevation = \\u001B[31m0 ft, LoBaro = 28 inHg, HiBaro = 31 inHg, LoVolt = 1 V, "
              "HiVolt = 8 V");
    EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos) << outcome.out;
}

// An error stream that takes nothing, as standard error onto a full disk (2>/dev/full).
class FullBuffer final : public std::streambuf {
  protected:
    // The class sets up no buffer area, so each character written comes here at once. The
    // end-of-file value tells the stream that it was not taken, and the stream goes bad, which is
    // how the command can notice.
    int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
};

// A warning or a message that cannot be said is a run that did not go as asked: the status
// says so, where before a warning went unheard with status 0.
TEST(RunCommand, AWarningThatCannotBeWrittenMakesTheStatusSaySo) {
    // Each case but the last has something to say. The warned design would end with kExitOk if it
    // could say so. The fault is asked for as CSV because a faulted design in text writes no
    // output, which the check below requires. In the sweep, 200000 ft is past the logarithm's
    // limit.
    const struct {
        const char* name;
        DesignCommand command;
        int status;  // with the error stream full
    } cases[] = {
        {"a warning", {.typed = Entries("0", "950", "1050")}, kExitUsage},
        {"a fault", {.format = OutputFormat::Csv, .typed = Entries("12x")}, kExitUsage},
        {"the faults of a sweep", {.typed = Entries("0:200000:100000")}, kExitUsage},
        {"nothing to say", {}, kExitOk},
    };
    for (const auto& c : cases) {
        testing::MemoryStream out;
        OutputSink sink(out.get());
        FullBuffer full;
        std::ostream err(&full);
        std::istringstream in;
        // Calls the command directly, since RunInMemory brings an error stream of its own that
        // takes everything.
        EXPECT_EQ(RunCommand(c.command, ModelOf(Edition::E20), nullptr, {sink, err, in}), c.status)
            << c.name;
        EXPECT_FALSE(out.Text().empty()) << c.name << ": the designs are written all the same";
    }
}

// A site's name reaches neither CSV with a control character in it: ESC sequences, a BEL, a
// NUL, a right-to-left override and bad UTF-8 are escapes, as the text output has them, and
// every row of either file is one line.
TEST_F(RunFolder, WritesNoControlCharacterOfASiteNameIntoEitherCsv) {
    const std::string evil = "\x1b]0;owned\aHut\x1b[2J";
    // The NUL is added as a string of length 1, because a literal with one inside would end there
    // when joined. The last site has a line break within its quotes and a faulty elevation: it
    // must stay one record and yet be absent from the parts list.
    const std::string list = "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n\"" + evil +
                             "\",0,28,31,1.25,8.25\n\"A\u202eB\",0,28,31,1.25,8.25\n" + "\"nul" +
                             std::string(1, '\0') + "x\",0,28,31,1.25,8.25\n" +
                             "\"bad\xff,\r\nline\",12x,28,31,1.25,8.25\n";
    const std::string bom = File("parts.csv");
    const Outcome outcome = RunInMemory({.format = OutputFormat::Csv, .sites = "-", .bom = bom},
                                        Edition::E20, nullptr, list);
    EXPECT_EQ(outcome.status, kExitFault) << outcome.err;
    // The two files are written by different parts of the command, so both go through the same
    // test of each byte.
    for (const std::string& csv : {outcome.out, Read(bom)}) {
        for (std::size_t i = 0; i < csv.size(); ++i) {
            // Plain char may be signed, and a byte such as 0xE2 would then compare as negative.
            // The cast makes the range check below mean what it says.
            const auto byte = static_cast<unsigned char>(csv[i]);
            // Only a \r directly before a \n, or a \n directly after a \r, passes as a line end. A
            // single one of either would have come from a name. The test of i keeps the look back
            // from going before the first byte.
            const bool lineEnd =
                csv.compare(i, 2, "\r\n") == 0 || (byte == '\n' && i > 0 && csv[i - 1] == '\r');
            EXPECT_TRUE(lineEnd || (byte >= 0x20 && byte < 0x7F))
                << "byte " << int(byte) << " at " << i;
        }
        // These three bytes are U+202E, the right-to-left override, in UTF-8. It is no control
        // byte, so it needs a check by name.
        EXPECT_EQ(csv.find("\xe2\x80\xae"), std::string::npos);
    }
    const auto rows = testing::CsvRows(outcome.out);
    // The header and four sites. The name with the line break in it would have made a sixth row if
    // its break had been written as it came.
    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[1][1], "\\u001B]0;owned\\u0007Hut\\u001B[2J");
    EXPECT_EQ(rows[2][1], "A\\u202EB");
    EXPECT_EQ(rows[3][1], "nul\\0x");
    EXPECT_EQ(rows[4][1], "bad\\xFF,\\u000D\\u000Aline");
    EXPECT_EQ(rows[1][1], ShownText(evil, kShowAll)) << "as the text output shows it";
    const auto parts = testing::CsvRows(Read(bom));
    ASSERT_GT(parts.size(), 1U);
    // The first part is used by the three sites that were designed, joined with "; ". The fourth
    // faulted, so its name does not appear, while the others have the same escapes as in the first
    // file.
    EXPECT_EQ(parts[1][13], "\\u001B]0;owned\\u0007Hut\\u001B[2J; A\\u202EB; nul\\0x");
}

// R3 near the top of the doubles: the standard value above it is beyond them. The design is a
// fault that says so, and a sweep goes on past it.
TEST(RunCommand, AStandardValueBeyondTheDoublesIsAFaultNotAnAbort) {
    DesignCommand command{.typed = Entries("0", "28", "31", "0", "2.5e305")};
    command.request.standard.series = Series::E12;
    const std::string fault =
        "velmarq-design: Overflow: a result too large for a double while computing the standard "
        "values for R3.\n";
    // A double ends near 1.797e308, and the E12 value after 1.5e308 would be 1.8e308. R3 itself
    // can still be held, so the fault is laid to the standard values and not to R3.
    Outcome outcome = RunInMemory(command);
    EXPECT_EQ(outcome.status, kExitFault);
    EXPECT_EQ(outcome.err, fault + "Correct the entry and run the command again.\n");

    command.format = OutputFormat::Json;
    // HiVolt takes three values: 1, about 1.25e305 and 2.5e305. The first is an ordinary design
    // and the last is the one that just faulted, so the test sees both kinds in one run.
    command.typed = Entries("0", "28", "31", "0", "1:2.5e305:1.25e305");
    outcome = RunInMemory(command);
    EXPECT_EQ(outcome.status, kExitFault) << outcome.err;
    const nlohmann::json rows = nlohmann::json::parse(outcome.out);
    ASSERT_EQ(rows.size(), 3U);
    // The good row has its Error as null and its standard values filled in, which shows that the
    // overflow in a later row did not spoil it.
    EXPECT_TRUE(rows[0]["Error"].is_null());
    EXPECT_FALSE(rows[0]["StandardValues"].is_null());
    EXPECT_EQ(rows[2]["Error"]["Message"],
              "Overflow: a result too large for a double while computing the standard values for "
              "R3.");
}

TEST(RunCommand, AGivenR3BelowOneOhmIsShownWithItsDigits) {
    DesignCommand command;
    // A part below one ohm would read as 0 if it were rounded to whole ohms, so its digits have to
    // be kept.
    command.request.standard.givenR3 = SinglePart(0.4);
    const Outcome outcome = RunInMemory(command);
    EXPECT_EQ(outcome.status, kExitOk);
    EXPECT_NE(outcome.out.find("\nR3 = 0.4 Ohms, as given\n"), std::string::npos) << outcome.out;
}

TEST(RunCommand, SearchesNoPartsForAnR3ThatIsNotPositiveAndSaysSo) {
    // Falling output: edition 20's R3 comes out negative.
    DesignCommand command{.typed = Entries("0", "28", "31", "8.25", "1.25")};
    // A series and up to two parts are asked for, so that there is a search to be left out. The
    // design itself is no fault: the status is good and the output ends with the reason.
    command.request.standard.series = Series::E96;
    command.request.standard.r3Parts = 2;
    const Outcome text = RunInMemory(command);
    EXPECT_EQ(text.status, kExitOk) << text.err;
    EXPECT_TRUE(
        text.out.ends_with("R3 from up to 2 parts of E96, best first on parts of 1 % (the "
                           "worst error with R3's parts at their tolerance, then the error with "
                           "them exact), by the program's circuit model:\nR3 is not positive: no "
                           "combination comes near it\n"))
        << text.out;
    command.format = OutputFormat::Json;
    const nlohmann::json json = nlohmann::json::parse(RunInMemory(command).out);
    // The name is there with an empty list. A script sees that the search was asked for and found
    // nothing, which a missing name would leave open.
    EXPECT_TRUE(json.at("R3Options").empty());
    command.format = OutputFormat::Csv;
    const auto rows = testing::CsvRows(RunInMemory(command).out);
    ASSERT_EQ(rows.size(), 2U);
    int best = 0;
    // The columns are found by their prefix in the header, and the same index is looked up in the
    // row. The columns must exist and be empty, so that the table keeps its shape whether or not a
    // design has options.
    for (std::size_t i = 0; i < rows[0].size(); ++i) {
        if (!rows[0][i].starts_with("best_")) continue;
        ++best;
        EXPECT_EQ(rows[1].at(i), "") << rows[0][i];
    }
    EXPECT_EQ(best, 14);  // best_R3 ... best_Trimmable, best_Part1Ohms to best_Part3Ohms
}

// --- The tolerance analysis -----------------------------------------------------------------

DesignCommand ToleranceCommand(OutputFormat format = OutputFormat::Text) {
    // Shared by the tests below: both analyses, 3000 boards of a fixed seed, and a limit of 0.5
    // hPa for the yield. The fixed seed makes the figures repeatable, so tests may compare them
    // exactly.
    DesignCommand command;
    command.format = format;
    command.request.standard.series = Series::E96;
    command.request.tolerance.worstCase = true;
    command.request.tolerance.monteCarlo = MonteCarloAsked{
        .boards = 3000, .seed = 7, .limit = ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    // The figures below are of the resistors and the sensor: the reference, the sensor's supply
    // and the amplifiers are held exact.
    command.request.tolerance.settings = {
        {"reference", 0}, {"sensor-supply", 0}, {"stage1-amp-offset", 0}, {"stage2-amp-offset", 0}};
    return command;
}

TEST(RunCommand, ListsTheBoardsPartsInEachFormat) {
    DesignCommand command;
    // Lists the parts in place of the design's results. The setting for the chain must show up in
    // the list, as it is meant for checking what an analysis would use.
    command.listParts = true;
    command.request.tolerance.settings = {{"chain", 5}};
    const Outcome text = RunInMemory(command);
    EXPECT_EQ(text.status, kExitOk) << text.err;
    for (const char* line : {"  chain                   10000  ohm            5 %   100 ppm/K    0 "
                             "ppm/yr  potentiometer",
                             "  sensor-offset               0  mV           70 mV    0.1 mV/K   "
                             "0.5 mV/yr  sensor offset",
                             "Not varied: the model's supply (5 V)"}) {
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
    }
    command.format = OutputFormat::Json;
    const Outcome json = RunInMemory(command, Edition::E30);
    const nlohmann::json parts = nlohmann::json::parse(json.out);
    // The resistors, R3, the sensor, the reference, the sensor's supply and the amplifiers, then
    // the bench's three bounds.
    ASSERT_EQ(parts.size(), 15U);
    // The board's own twelve parts come first, at 0 to 11, and the bench's three bounds follow.
    // The order is part of what is tested, since every check here goes by index.
    EXPECT_EQ(parts[12]["Part"], "meter-error");
    EXPECT_EQ(parts[12]["Tolerance"].get<double>(), kCarefulBench.meterErrorMillivolts);
    EXPECT_EQ(parts[13]["Part"], "trim-step");
    EXPECT_EQ(parts[14]["Part"], "pressure-error");
    EXPECT_EQ(parts[14]["ToleranceUnit"], "hPa");
    EXPECT_EQ(parts[2]["Part"], "chain");
    // edition 30's chain as its pass sums it, (5.6 + 1.8) + 2 kOhm
    EXPECT_NEAR(parts[2]["Nominal"].get<double>(), 9400, 1e-9);
    EXPECT_EQ(parts[2]["Unit"], "ohm");
    EXPECT_EQ(parts[2]["Tolerance"], 5);
    EXPECT_EQ(parts[7]["Part"], "sensor-offset");
    EXPECT_EQ(parts[7]["ToleranceUnit"], "mV");
    EXPECT_EQ(parts[8]["Part"], "reference");
    EXPECT_EQ(parts[8]["Nominal"], 10);
    EXPECT_EQ(parts[8]["Unit"], "V");
    EXPECT_EQ(parts[11]["Part"], "stage2-amp-offset");
    EXPECT_EQ(parts[11]["ToleranceUnit"], "mV");
    EXPECT_EQ(parts[11]["Tolerance"], 0.5);
    EXPECT_EQ(parts[9]["Tolerance"], 0.1);  // derived from the reference by a matched divider

    // A regulator of the sensor's own: its tolerance, coefficient and drift in every format.
    command.request.tolerance.sensorSupply = SensorSupplyWiring::Separate;
    // With a regulator of its own the sensor's supply no longer follows the reference, and its
    // tolerance goes from 0.1 to 1 %.
    EXPECT_EQ(nlohmann::json::parse(RunInMemory(command).out)[9]["Tolerance"], 1);
    command.format = OutputFormat::Text;
    const std::string separate = RunInMemory(command).out;
    const char* line =
        "  sensor-supply               5  V              1 %   100 ppm/K  100 ppm/yr";
    EXPECT_NE(separate.find(line), std::string::npos) << separate;
    command.format = OutputFormat::Csv;
    EXPECT_NE(RunInMemory(command).out.find("\nsensor-supply,5,V,1,%,100,ppm/K,100,ppm/yr\r\n"),
              std::string::npos);
    command.format = OutputFormat::Json;
    // Back to the default wiring, so that the refusals below are not due to the setting before.
    command.request.tolerance.sensorSupply = SensorSupplyWiring::Ratiometric;

    // A list is of one board, and a sweep has several, so it is refused as a usage error. A
    // negative R3 is a matter of the design instead, and gives a fault.
    command.typed = Entries("0:1000:500");
    EXPECT_EQ(RunInMemory(command).status, kExitUsage);
    command.typed = Entries("0", "28", "31", "8.25", "1.25");  // R3 below zero: no board
    const Outcome none = RunInMemory(command);
    EXPECT_EQ(none.status, kExitFault);
    EXPECT_EQ(none.err,
              "velmarq-design: R3 is not positive, so there is no board whose parts to list.\n");
}

TEST(RunCommand, ShowsTheWorstCaseAndTheMonteCarloInEveryUnit) {
    const Outcome outcome = RunInMemory(ToleranceCommand());
    EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
    // The three units agree with each other. The span is 7 V over 3 inHg, about 101.59 hPa, so 1
    // hPa is 68.903 mV. The limit of 0.5 hPa is then 34.452 mV, and -526.209 mV is -7.5173 % of
    // 7000 mV and -7.637 hPa.
    for (const char* piece :
         {"Tolerances, by the program's circuit model, with R3 = 3400 Ohms (the nearest):\n",
          "Worst case over 256 corners",
          "  At LoBaro:\n    lowest  -526.209 mV (-7.5173 % of the span, -7.637 hPa)\n",
          "  Root-sum-square at the tolerances: at LoBaro 267.324 mV",
          "Monte Carlo of 3000 boards (seed 7)",
          "  Yield within +-0.5 hPa (+-34.452 mV) at both ends: ", "    % span ", "    hPa "}) {
        EXPECT_NE(outcome.out.find(piece), std::string::npos) << piece << "\n" << outcome.out;
    }
    EXPECT_EQ(outcome.err, "");  // no progress line but on a terminal
}

// The budget's last column: the share of a part's error that the calibration removes, "none"
// with the error before where the trim at one end leaves more at the budget's end than the
// uncalibrated board had (edition 30's chain, trimmed at the low end), "-" for a part held exact.
TEST(RunCommand, TheBudgetSaysWhatTheCalibrationRemovesAndWhereItRemovesNone) {
    DesignCommand command = ToleranceCommand();
    command.request.tolerance.worstCase = false;
    // This replaces the settings from ToleranceCommand, so the second amplifier's offset is now
    // the one part held exact and the rest have their usual tolerances. That gives the table at
    // least one row for the "-".
    command.request.tolerance.settings = {{"stage2-amp-offset", 0}};
    command.request.tolerance.inService = ServiceConditions{.loCelsius = 0, .hiCelsius = 40};
    const Outcome outcome = RunInMemory(command, Edition::E30);
    ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
    const DesignRecord record =
        testing::Designed(Edition::E30, InitialEntryTexts(), command.request);
    // value() throws when the optional is empty, so a request that produced no budget fails the
    // test at this point and not with a read of nothing.
    const ErrorBudget& budget = record.tolerance.value().budget.value();
    int none = 0;
    int some = 0;
    int exact = 0;
    // The search for each part starts from this heading, because the same names may stand in an
    // earlier table of the output.
    const std::size_t table = outcome.out.find("  Error budget at ");
    ASSERT_NE(table, std::string::npos) << outcome.out;
    for (const BudgetRow& row : budget.rows) {
        // A row is left out only when both figures are zero. A part held exact is still listed if
        // it adds an error in service, and that is the row which shows "-".
        if (row.Worst() == 0 && row.toleranceBefore == 0) continue;  // not listed
        // The line break and the two blanks in front, and the blank behind, make the name match as
        // a whole: a source whose name begins like another's is not taken for it.
        const std::size_t at = outcome.out.find("\n  " + row.source + " ", table);
        ASSERT_NE(at, std::string::npos) << row.source;
        // `at` is the line break before the row, so the text starts at at + 1. With breaks at 10
        // and 50 the length is 39, the characters 11 to 49.
        const std::string line =
            outcome.out.substr(at + 1, outcome.out.find('\n', at + 1) - at - 1);
        std::string expected;
        if (row.toleranceBefore == 0) {
            expected = "  -";
            ++exact;
        } else if (row.toleranceLeft > row.toleranceBefore) {
            // More error is left than there was. A share would come out negative, so the word is
            // printed with the error before. If the two were equal, the last branch would print
            // 0.0 %.
            expected = "  none, " + Fixed(row.toleranceBefore, 3) + " mV before";
            ++none;
        } else {
            // For 20 mV before and 5 mV left the share is 15 / 20, printed as "75.0 % of 20.000
            // mV".
            const double share = (row.toleranceBefore - row.toleranceLeft) / row.toleranceBefore;
            expected =
                "  " + Fixed(100 * share, 1) + " % of " + Fixed(row.toleranceBefore, 3) + " mV";
            ++some;
        }
        EXPECT_TRUE(line.ends_with(expected)) << line << "\n" << expected;
    }
    // Each of the three forms must have occurred at least once. Otherwise a change in the figures
    // could leave a branch untried without any test noticing.
    EXPECT_GT(none, 0);
    EXPECT_GT(some, 0);
    EXPECT_GT(exact, 0);
}

TEST(RunCommand, WritesTheSameMonteCarloOnOneThreadAndOnMany) {
    DesignCommand command = ToleranceCommand();
    command.request.tolerance.threads = 1;
    // The run on one thread is the reference, and the whole output is compared, not only the
    // yield. Each board's draws must therefore depend on the seed and the board and not on the
    // thread that happens to take it.
    const Outcome one = RunInMemory(command);
    command.request.tolerance.threads = 7;
    EXPECT_EQ(RunInMemory(command).out, one.out);
    // Another seed has to change the output. If it did not, the equality above would hold even for
    // a run that ignored its draws.
    command.request.tolerance.monteCarlo->seed = 8;
    EXPECT_NE(RunInMemory(command).out, one.out);
}

TEST(RunCommand, SaysWhereADesignHasNoBoardToAnalyse) {
    DesignCommand command = ToleranceCommand();
    command.typed = Entries("0", "28", "31", "8.25", "1.25");  // R3 below zero
    const Outcome outcome = RunInMemory(command);
    // The analysis has nothing to work on, but the design was computed, so the status stays good.
    // This differs from --list-parts, where the list is all that was asked for and a negative R3
    // is a fault.
    EXPECT_EQ(outcome.status, kExitOk);
    EXPECT_TRUE(outcome.out.ends_with(std::string("\n") + kNoBoardToAnalyse)) << outcome.out;
}

// The JSON's and the CSV's figures are the analysis' own, each in its three units.
TEST(RunCommand, GivesTheTolerancesInJsonAndCsvByTheSameNames) {
    const DesignCommand command = ToleranceCommand(OutputFormat::Json);
    const Outcome json = RunInMemory(command);
    ASSERT_EQ(json.status, kExitOk) << json.err;
    const nlohmann::json design = nlohmann::json::parse(json.out);

    const DesignRecord record =
        testing::Designed(Edition::E20, InitialEntryTexts(), command.request);
    const ToleranceReport& report = record.tolerance.value();
    const ErrorScale scale(record.state);
    const nlohmann::json& worst = design.at("WorstCase");
    // Of the twelve parts four are held exact by the request, which leaves eight, each at its low
    // or its high end: 2 to the power of 8 is 256.
    EXPECT_EQ(worst.at("Corners"), 256);
    EXPECT_EQ(worst.at("LoErrorMillivolts").at("Min").get<double>(),
              report.worstCase->lo->min.millivolts);
    EXPECT_EQ(worst.at("LoErrorHectopascals").at("Max").get<double>(),
              scale.In(ErrorUnit::Hectopascals, report.worstCase->lo->max.millivolts));
    // A corner is given as one sign per part. The chain at -1 means that the lowest error is
    // reached with the chain at the low end of its tolerance.
    EXPECT_EQ(worst.at("LoErrorMillivolts").at("MinCorner").at("chain"), -1);
    // A percent of the reference moves the output most, though it is held exact.
    EXPECT_EQ(design.at("Sensitivity").at(0).at("Part"), "reference");
    // The analysis and the JSON must agree on the order as well, as both are read at index 0.
    EXPECT_EQ(design.at("Sensitivity").at(0).at("LoMillivoltsPerUnit").get<double>(),
              report.sensitivities->parts[0].loPerUnit.value());
    EXPECT_EQ(design.at("SensitivityRss").at("LoMillivolts").get<double>(),
              report.sensitivities->loRssMillivolts.value());
    const nlohmann::json& mc = design.at("MonteCarlo");
    EXPECT_EQ(mc.at("Boards"), 3000);
    EXPECT_EQ(mc.at("Seed"), 7);
    EXPECT_EQ(mc.at("Distribution"), "uniform");
    EXPECT_EQ(mc.at("WithinLimit").get<std::uint64_t>(), report.monteCarlo->withinLimit.value());
    // The divisor is the number of boards asked for, so boards that miss the limit for whatever
    // reason count against the yield.
    EXPECT_EQ(mc.at("Yield").get<double>(),
              static_cast<double>(*report.monteCarlo->withinLimit) / 3000);
    // The third percentile of the record goes by the name P99.865 in JSON. In the CSV header the
    // point becomes an underscore, as the check further down shows.
    EXPECT_EQ(mc.at("LoErrorMillivolts").at("P99.865").get<double>(),
              report.monteCarlo->lo->percentiles[2]);
    EXPECT_EQ(mc.at("LoErrorPercentOfSpan").at("Mean").get<double>(),
              scale.In(ErrorUnit::PercentOfSpan, report.monteCarlo->lo->mean));
    EXPECT_EQ(design.at("Tolerances").at("Parts").size(), 12U);

    DesignCommand sweep = ToleranceCommand(OutputFormat::Csv);
    sweep.typed = Entries("0:1000:1000", "28", "31", "1.25", "1.25:8.25:7");  // the first faults
    // Two elevations and two values of HiVolt make four designs, HiVolt changing fastest. With
    // HiVolt at 1.25, equal to LoVolt, the span is zero, so the first and the third fault. The
    // second has elevation 0 and 8.25 V, the initial entries.
    const Outcome csv = RunInMemory(sweep);
    std::vector<std::string> lines;
    std::istringstream rows(csv.out);
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5U) << csv.out;
    // Counting commas stands in for counting fields, which holds as long as no field here has a
    // comma inside quotes. Entries with messages that contain one would need a real CSV reader.
    const auto fields = [](const std::string& line) {
        return std::count(line.begin(), line.end(), ',');
    };
    // A faulted row has no analysis and must still have its empty fields, or everything after them
    // would slide under the wrong names.
    for (const std::string& line : lines) EXPECT_EQ(fields(line), fields(lines[0])) << line;
    const std::string& header = lines[0];
    EXPECT_NE(header.find(",WorstCase_Corners,WorstCase_UntrimmableCorners,"
                          "WorstCase_LoErrorMillivolts_Min,"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find(",MonteCarlo_HiErrorHectopascals_P99_865,elevation_typed,"),
              std::string::npos);
    // The second row is the initial entries: the same worst case as the JSON's.
    EXPECT_NE(lines[2].find(",256,0," + Shortest(report.worstCase->lo->min.millivolts) + ","),
              std::string::npos)
        << lines[2];
}

// A calibrated Monte Carlo says which procedure it is of, on which bench, how many boards the
// table could not place and how sure its yield is: the same in the JSON and in the CSV's columns.
TEST(RunCommand, GivesTheProcedureBenchAndYieldIntervalInJsonAndCsv) {
    DesignCommand command = ToleranceCommand(OutputFormat::Json);
    // Only the Monte Carlo is wanted here: the procedure, the bench and the interval are
    // properties of the boards drawn, not of the corners.
    command.request.tolerance.worstCase = false;
    command.request.tolerance.monteCarlo->distribution = Distribution::Uniform;
    command.request.calibration.selectOnTest = true;
    // Three different numbers, so that two bounds swapped on their way into the output would be
    // noticed.
    command.request.calibration.bench = {
        .meterErrorMillivolts = 2, .trimStepOhms = 3, .pressureErrorHectopascals = 0.25};
    const Outcome json = RunInMemory(command);
    ASSERT_EQ(json.status, kExitOk) << json.err;
    const nlohmann::json mc = nlohmann::json::parse(json.out).at("MonteCarlo");
    const DesignRecord record =
        testing::Designed(Edition::E20, InitialEntryTexts(), command.request);
    const ErrorStatistics& stats = record.tolerance.value().monteCarlo.value();
    EXPECT_EQ(mc.at("Procedure"), "select-on-test");
    EXPECT_EQ(mc.at("OutsideTable").get<std::uint64_t>(), stats.outsideTable);
    EXPECT_EQ(mc.at("Bench").at("MeterErrorMillivolts"), 2);
    EXPECT_EQ(mc.at("Bench").at("TrimStepOhms"), 3);
    EXPECT_EQ(mc.at("Bench").at("PressureErrorHectopascals"), 0.25);
    // The interval is computed here from the record's own counts. It is Wilson's, which stays
    // between 0 and 1 and is not symmetrical about the yield.
    const YieldInterval interval = WilsonInterval95(*stats.withinLimit, stats.boards);
    ASSERT_EQ(mc.at("YieldInterval95").size(), 2U);
    EXPECT_EQ(mc.at("YieldInterval95").at(0).get<double>(), interval.lo);
    EXPECT_EQ(mc.at("YieldInterval95").at(1).get<double>(), interval.hi);
    // Strictly inside holds only for a yield between 0 and 1: with no board within the limit the
    // interval begins at the yield, and with all of them it ends there. The request has to give
    // some of each.
    EXPECT_LT(interval.lo, mc.at("Yield").get<double>());
    EXPECT_GT(interval.hi, mc.at("Yield").get<double>());

    command.format = OutputFormat::Csv;
    const Outcome csv = RunInMemory(command);
    ASSERT_EQ(csv.status, kExitOk) << csv.err;
    std::istringstream lines(csv.out);
    std::string header;
    std::string row;
    std::getline(lines, header);
    std::getline(lines, row);
    // A plain split at the commas, without regard to quotes, enough for this one row. The line
    // ends with \r after getline, so the last field keeps it and must not be compared by value.
    const auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
        return fields;
    };
    const std::vector<std::string> names = split(header);
    const std::vector<std::string> values = split(row);
    // A missing name returns "(none)", which shows up in the failed comparison. Looking up its
    // position in the row would otherwise go past the end.
    const auto column = [&](const std::string& name) {
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? std::string("(none)")
                                 : values.at(static_cast<std::size_t>(at - names.begin()));
    };
    EXPECT_EQ(column("MonteCarlo_Procedure"), "select-on-test");
    EXPECT_EQ(column("MonteCarlo_OutsideTable"), std::to_string(stats.outsideTable));
    EXPECT_EQ(column("MonteCarlo_YieldInterval95_Lo"), Shortest(interval.lo));
    EXPECT_EQ(column("MonteCarlo_YieldInterval95_Hi"), Shortest(interval.hi));
    EXPECT_EQ(column("MonteCarlo_Bench_TrimStepOhms"), "3");
    EXPECT_EQ(column("MonteCarlo_Bench_PressureErrorHectopascals"), "0.25");
}

// A scale that reverses the errors' order, the readings falling as the output rises: a low
// extreme in mV is a high one in hPa, and the percentiles swap ends.
TEST(ErrorsInUnits, SwapTheExtremesWhereTheScaleReverses) {
    // The low end is 1 V at a reading of 31 and the high end 5 V at 28, so the output rises while
    // the pressure falls. The span is 4 V in the output and -3 inHg in the readings.
    DesignState design;
    design.LoVolts = 1;
    design.HiVolts = 5;
    design.SiteInputs[1] = 31;
    design.SiteInputs[2] = 28;
    const ErrorScale scale(design);
    ASSERT_TRUE(scale.Reverses(ErrorUnit::Hectopascals));
    // The extremes and the percentiles are not symmetrical about zero, so a conversion that
    // changed the sign but left the ends in place would give other numbers.
    const EndStatistics mv{
        .mean = 1, .stdDev = 2, .min = -3, .max = 4, .percentiles = {-2, 0.5, 3}};
    const EndStatistics hpa = InUnit(mv, scale, ErrorUnit::Hectopascals);
    EXPECT_EQ(hpa.min, scale.In(ErrorUnit::Hectopascals, 4));
    EXPECT_EQ(hpa.max, scale.In(ErrorUnit::Hectopascals, -3));
    // Whatever the sign of the scale, the minimum must remain the smaller one. Converting each
    // field by itself would give a minimum above the maximum.
    EXPECT_LT(hpa.min, hpa.max);
    EXPECT_EQ(hpa.percentiles[0], scale.In(ErrorUnit::Hectopascals, 3));
    EXPECT_EQ(hpa.percentiles[2], scale.In(ErrorUnit::Hectopascals, -2));
    // A spread has no direction: the scale's sign must not reach it, though it does reach the
    // mean.
    EXPECT_GT(hpa.stdDev, 0);
    const EndStatistics percent = InUnit(mv, scale, ErrorUnit::PercentOfSpan);
    // The percentage goes by the output's span, 4000 mV and positive, so the low end stays the low
    // end: -3 mV is -0.075 %.
    EXPECT_EQ(percent.min, 100 * -3.0 / 4000);  // the span rises: no swap
}

TEST(OutputFailed, IsSilentOnlyForAReaderThatHasGone) {
    std::ostringstream err;
    // EPIPE means that the reader has closed the pipe, as when the output goes to a program that
    // stops after a few lines. The user has what he wanted and needs no message, but the status
    // still says that the output is not complete.
    EXPECT_EQ(OutputFailed(err, OutputError(EPIPE)), kExitUsage);
    EXPECT_EQ(err.str(), "");
    // The same stream is used on purpose: it is still empty from the first call, so the text below
    // is that of this error alone.
    EXPECT_EQ(OutputFailed(err, OutputError(EIO)), kExitUsage);
    EXPECT_EQ(err.str(), "velmarq-design: the output could not be written: Input/output error\n");
}

}  // namespace
}  // namespace velmarq::designer
