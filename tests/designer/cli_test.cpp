// velmarq-design end to end: the built program run as a user runs it, its output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace velmarq {
namespace {

namespace fs = std::filesystem;

// What one run of the program left behind. The status is 0, 1 or 2 as the program exited, or -1
// when it did not exit by itself; no test here expects -1, so a run ended by a signal cannot pass
// for a good one.
struct Outcome {
    int status = -1;
    // The two streams byte for byte, so that line ends, escapes and a last newline can be
    // compared.
    std::string out, err;
};

// Reads in binary mode, so a CSV's "\r\n" arrives as the program wrote it. A file that cannot be
// opened, like an empty one, gives an empty string and no failure of its own; the caller's
// comparison has to notice.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes one word for sh. Inside single quotes the shell leaves everything as it stands but the
// quote itself, which is written by closing the quotes, adding an escaped quote and opening them
// again: it's becomes 'it'\''s'. An empty argument becomes '' and so still reaches the program,
// which the cases with an empty option value depend on.
std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A folder of its own for each test: the input files, and the program's output streams.
class Sandbox {
  public:
    // Must be built inside a running test, as current_test_info() is null outside one and is
    // dereferenced here. The folder is named after the test, so two tests of one process do not
    // share files.
    Sandbox() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        // A parameterised test has slashes in its names, such as Cases/BadOptions and
        // AreRefusedWithAMessageAndStatus2/NoEdition. Left in, they would nest folders, and the
        // destructor would remove just the innermost.
        for (char& c : name) c = c == '/' ? '-' : c;
        // The process id keeps apart test processes that run at the same time, as a parallel test
        // runner starts them.
        folder_ = fs::temp_directory_path() /
                  ("velmarq-design-test-" + std::to_string(::getpid()) + "-" + name);
        fs::create_directories(folder_);
    }
    // Takes along what the test put in the folder: the inputs made by File, the streams of Run,
    // and the parts lists that the program wrote there. Paths into the folder must not be used
    // after the sandbox has gone.
    ~Sandbox() { fs::remove_all(folder_); }
    // A copy would name the same folder, and the first of the two to be destroyed would delete it
    // under the other.
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Writes `text` unchanged and returns the full path, replacing a file of that name. The names
    // stdin, stdout and stderr are the ones Run uses, so a file made under them lasts until the
    // next Run.
    fs::path File(const std::string& name, const std::string& text) const {
        fs::path file = folder_ / name;
        // The stream is a temporary, closed at the end of this statement: the text is on the disk
        // before the path is returned and a program can be started on it.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // Runs the program through sh and waits for it to end. Its three streams are files in the
    // folder, not pipes or a terminal, and each run overwrites those of the run before, which is
    // why the Outcome holds copies of the text. `input` is written to the file stdin first, so
    // without it the program reads an empty input rather than the test runner's own.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "") const {
        std::string command = Quoted(VELMARQ_DESIGN_PROGRAM);
        for (const std::string& argument : arguments) {
            command += ' ';
            command += Quoted(argument);
        }
        // The redirections are the shell's own syntax and stay outside the quotes; just the file
        // names are quoted.
        command += " <" + Quoted(File("stdin", input).string()) + " >" +
                   Quoted((folder_ / "stdout").string()) + " 2>" +
                   Quoted((folder_ / "stderr").string());
        const int raw = std::system(command.c_str());
        Outcome outcome;
        // system() returns a wait status, not an exit status: an exit with 2 is commonly 512 in
        // it. The macros take it apart, and a shell that did not exit normally gives -1.
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.out = Slurp(folder_ / "stdout");
        outcome.err = Slurp(folder_ / "stderr");
        return outcome;
    }

  private:
    fs::path folder_;
};

// `arguments` and then `more`.
std::vector<std::string> With(std::vector<std::string> arguments,
                              std::initializer_list<std::string> more) {
    // `arguments` is a copy, so one base command can be extended several times: With(run, {"1"})
    // and With(run, {"4"}) both start from the same `run`.
    arguments.insert(arguments.end(), more);
    return arguments;
}

// Splits at `end` and drops the separators. A separator at the very end opens no further line,
// while empty lines within are kept: "a\n\nb\n" gives a, an empty line and b. An empty text gives
// no lines at all, so an index into the result needs a size check or at(). `end` must not be
// empty: the search would find it at the same place each time and the loop would not move on.
std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(end, at)) != std::string::npos;
         at = next + end.size()) {
        lines.push_back(text.substr(at, next - at));
    }
    // What follows the last separator is a line too, though nothing ends it.
    if (at < text.size()) lines.push_back(text.substr(at));
    return lines;
}

// With the edition alone the entries are the defaults: 0 ft, 28 and 31 inHg, 1.25 and 8.25 V.
// Edition 20 is compared as a whole, so a change in rounding, spacing or the trailing points of
// the ohms shows here.
TEST(Cli, TextOnTheInitialEntriesIsTheWindowsTenLines) {
    Sandbox box;
    const Outcome edition20 = box.Run({"--edition", "20"});
    EXPECT_EQ(edition20.status, 0) << edition20.err;
    // The figures hang together: the wanted span of 7 V over a sensor swing of 4.249 - 3.792 =
    // 0.457 V is a gain of about 15.3. The two stage gains as printed multiply to 15.3120, not
    // 15.3122, since the lines are rounded one by one; do not work out one expected line from the
    // others.
    EXPECT_EQ(edition20.out,
              "R3 = 3420. Ohms\nR4 wiper to GND = 3762. Ohms\nLoVin = 3.792 Volts\n"
              "HiVin = 4.249 Volts\nGain, 1st stage = 3.9613\nGain, 2nd stage = 3.8654\n"
              "Overall Gain = 15.3122\nV3 (pin 3) = 5.4625 Volts\nBias, 1st stage = 2.8699 Volts\n"
              "Bias, 2nd stage = 3.3281 Volts\n");
    EXPECT_EQ(edition20.err, "");
    // The same layout when --format text is spelled out: R3 on the first line and the second gain
    // on the sixth, here with edition 30's values.
    const Outcome edition30 = box.Run({"--edition", "30", "--format", "text"});
    EXPECT_EQ(Lines(edition30.out)[0], "R3 = 1813. Ohms");
    EXPECT_EQ(Lines(edition30.out)[5], "Gain, 2nd stage = 3.799");
}

// The JSON carries the same design as the text, in numbers. Values known from the rounded text are
// compared within half of the text's last digit: 0.5 for an R3 printed in whole ohms, 5e-5 for a
// gain of four decimals.
TEST(Cli, JsonOnTheInitialEntriesHasTheRecordsValuesAndSettles) {
    Sandbox box;
    const Outcome outcome = box.Run({"--edition", "30", "--format", "json"});
    // Fatal, since parsing the output of a failed run would throw and hide what the program said
    // on its error stream.
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto json = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(json.at("Edition"), 30);
    EXPECT_EQ(json.at("PassCount"), 6);
    EXPECT_EQ(json.at("Settled"), true);
    EXPECT_NEAR(json.at("Design").at("R3Ohms").get<double>(), 1813, 0.5);
    EXPECT_NEAR(json.at("Design").at("Gain1").get<double>(), 4.0306, 5e-5);
    // Compared exactly: the JSON has to hold the double nearest to 3.791738, with no digits beyond
    // the sixth decimal.
    EXPECT_EQ(json.at("Design").at("LoVin").get<double>(), 3.791738);
    // The text's ten lines are in the JSON as strings, so index 9 is the last of them.
    EXPECT_EQ(json.at("ResultsText")[9], "Bias, 2nd stage = 3.2745 Volts");
    // Typed is a string, the entry as it was written, also where the default was used.
    EXPECT_EQ(json.at("Entries").at("LoVolt").at("Typed"), "1.25");
}

// CSV lines end in CR LF, so the split is made on both characters; a bare "\n" would leave a "\r"
// on the last field of a row.
TEST(Cli, CsvOnTheInitialEntriesIsAHeaderAndOneRow) {
    Sandbox box;
    const Outcome outcome = box.Run({"--edition", "20", "--format", "csv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto rows = Lines(outcome.out, "\r\n");
    ASSERT_EQ(rows.size(), 2U) << outcome.out;
    // rfind(text, 0) looks at position 0 alone and so means "starts with": it gives 0 on a match
    // and npos otherwise. The same form is used for the rows further down. The comma that ends the
    // wanted text pins the last name or number as a whole.
    EXPECT_EQ(rows[0].rfind("elevation_ft,lo_baro_inhg,hi_baro_inhg,lo_volt,hi_volt,R3Ohms,", 0),
              0U);
    EXPECT_EQ(rows[1].rfind("0,28,31,1.25,8.25,3420.475105985075,3762.025683304722,", 0), 0U)
        << rows[1];
}

// Ranges include both ends, so 0:1000:500 is three elevations and 8:9:1 two voltages: 3 x 2 = 6
// rows and the header. The elevation is the outer loop and changes slowest, the voltage the inner
// one.
TEST(Cli, SweepsEveryCombinationInOrder) {
    Sandbox box;
    const Outcome outcome = box.Run(
        {"--edition", "20", "--elevation", "0:1000:500", "--hi-volt", "8:9:1", "--format", "csv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto rows = Lines(outcome.out, "\r\n");
    ASSERT_EQ(rows.size(), 7U);
    const char* starts[] = {"0,28,31,1.25,8,",   "0,28,31,1.25,9,",    "500,28,31,1.25,8,",
                            "500,28,31,1.25,9,", "1000,28,31,1.25,8,", "1000,28,31,1.25,9,"};
    // Row 0 is the header, so the combination i stands in row i + 1.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rows[i + 1].rfind(starts[i], 0), 0U) << rows[i + 1];
}

// One list with a good site in metres, one that faults, one with too few fields and a good one
// after them. A bad site must keep its row and must not stop the sites below it.
TEST(Cli, ReadsASiteListWithAQuotedNameAndKeepsEveryRow) {
    Sandbox box;
    const fs::path sites = box.File("sites.csv",
                                    "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\r\n"
                                    "\"Summit, \"\"North\"\"\",1200 m,28,31,1.25,8.25\r\n"
                                    "Flat,0,28,28,1.25,8.25\r\n"
                                    "Short,1,2\r\n"
                                    "Base,0,28,31,1.25,8.25\r\n");
    const Outcome outcome =
        box.Run({"--edition", "20", "--sites", sites.string(), "--format", "csv"});
    // The run was carried through but some designs faulted: status 1. Status 2 is for a command or
    // a list that is refused as a whole.
    EXPECT_EQ(outcome.status, 1);
    const auto rows = Lines(outcome.out, "\r\n");
    ASSERT_EQ(rows.size(), 5U) << outcome.out;
    EXPECT_EQ(rows[1].rfind("2,\"Summit, \"\"North\"\"\",3937.007874015748,28,", 0), 0U) << rows[1];
    // The site Flat has 28 for both pressures, so there is no pressure span to divide by. The
    // message has no comma and is written without quotes, unlike the malformed line's below.
    EXPECT_TRUE(rows[2].ends_with(",Division by zero while computing OverallGain.")) << rows[2];
    EXPECT_TRUE(
        rows[3].ends_with(",\"Malformed line 4: expected 6 fields as in the header, "
                          "found 3\""))
        << rows[3];
    EXPECT_EQ(rows[4].rfind("5,Base,0,28,31,1.25,8.25,3420.475105985075,", 0), 0U) << rows[4];
    EXPECT_NE(outcome.err.find(sites.string() + ":4: malformed line: expected 6 fields"),
              std::string::npos)
        << outcome.err;
    // The two are Flat and Short. The malformed line counts among the 4 designs as well.
    EXPECT_NE(outcome.err.find("2 of 4 designs faulted"), std::string::npos) << outcome.err;
}

// The number of threads must not show in the output. The commands mix good and faulted rows, which
// take different paths, in all four output formats but jsonl; a row written out of order, or a
// message on the error stream in another order, makes the runs differ.
TEST(Cli, WritesTheSameBytesOnOneThreadAndOnEveryCore) {
    Sandbox box;
    std::string list = "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\r\n";
    // One line in five is malformed, 600 of the 3000. The others climb from 145400 to 145599 ft
    // again and again with i % 200, so good designs and faults take turns all through the list.
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        list += i % 5 == 1 ? "Short " + n + ",1,2\r\n"  // malformed
                           : "\"Site, " + n + "\"," + std::to_string(145400 + i % 200) +
                                 ",28,31,1.25,8.25\r\n";  // past 145492 ft, a fault
    }
    const fs::path sites = box.File("sites.csv", list);
    const std::vector<std::vector<std::string>> commands = {
        // a sweep across the logarithm's limit: runs of good rows and of faulted ones
        {"--edition", "20", "--elevation", "140000:150000:1", "--format", "csv"},
        {"--edition", "30", "--elevation", "145000:146000:10", "--series", "E96", "--format",
         "json"},
        {"--edition", "20", "--sites", sites.string(), "--format", "text"},
        {"--edition", "30", "--sites", sites.string(), "--format", "csv"},
    };
    // Taken by value, since the loop adds the thread count to its own copy.
    for (std::vector<std::string> command : commands) {
        // Run before --threads is added, so this one uses the program's own default.
        const Outcome everyCore = box.Run(command);
        command.insert(command.end(), {"--threads", "1"});
        const Outcome one = box.Run(command);
        // The last argument is the thread count added above; replacing it leaves the rest of the
        // command the same for both runs.
        command.back() = "6";
        const Outcome six = box.Run(command);
        // Status 1 and the count of faults show that the command did reach faulted rows; without
        // them the comparison would cover good rows alone.
        EXPECT_EQ(one.status, 1) << command[4];
        EXPECT_NE(one.err.find(" designs faulted"), std::string::npos) << one.err;
        for (const Outcome* other : {&everyCore, &six}) {
            EXPECT_EQ(other->status, one.status);
            // Compared with == inside EXPECT_TRUE, so that a failure prints one line and not two
            // outputs of thousands of rows.
            EXPECT_TRUE(other->out == one.out) << command[4] << ": the outputs differ";
            EXPECT_EQ(other->err, one.err);
        }
    }
}

// The name "-" stands for standard input. The text starts with the three bytes of a UTF-8 byte
// order mark, which must not become part of the first column's name, and its lines end in LF
// alone, where the other list ended them in CR LF.
TEST(Cli, ReadsTheSiteListFromStandardInputAsJson) {
    Sandbox box;
    const Outcome outcome =
        box.Run({"--edition", "30", "--sites", "-", "--format", "json"},
                "\xEF\xBB\xBFsite,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n"
                "\"A \"\"quoted\"\" name\",abc,28,31,1.25,8.25\nB,0,28,31,1.25,8.25\n");
    EXPECT_EQ(outcome.status, 1);
    const auto json = nlohmann::json::parse(outcome.out);
    // A site list gives an array with an object for each site, the faulted one included.
    ASSERT_EQ(json.size(), 2U);
    EXPECT_EQ(json[0].at("Site"), "A \"quoted\" name");
    // A fault is an object with its kind and the entry it lies in; a good design has Error present
    // and null, so a reader can test one key on each row.
    EXPECT_EQ(json[0].at("Error").at("Kind"), "conversion failure");
    EXPECT_EQ(json[0].at("Error").at("Where"), "Elevation");
    EXPECT_EQ(json[1].at("Site"), "B");
    EXPECT_EQ(json[1].at("Error"), nullptr);
    EXPECT_EQ(json[1].at("ResultsText")[0], "R3 = 1813. Ohms");
}

// --lo-baro 31 equals the default high reading of 31, so the span is zero. With one design the
// message goes to the error stream and standard output stays empty; in a list the same fault is a
// field of its row.
TEST(Cli, AFaultInOneDesignIsTheWindowsMessage) {
    Sandbox box;
    const Outcome outcome = box.Run({"--edition", "20", "--lo-baro", "31"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              "velmarq-design: Division by zero while computing OverallGain.\n"
              "Correct the entry and run the command again.\n");
    // A decimal comma is not taken for a list or cut off at the 8: the entry is refused and the
    // message writes the number out with a point.
    const Outcome notANumber = box.Run({"--edition", "30", "--hi-volt", "8,25"});
    EXPECT_EQ(notANumber.status, 1);
    // The window's message, and how to write the number.
    EXPECT_EQ(Lines(notANumber.err)[0],
              "velmarq-design: Conversion failure: HiVolt \"8,25\" is not a number. The decimal "
              "separator is a point: write 8.25.");
}

// The in-service options as a user types them: units of degrees Celsius and a wiring in any case
// taken; a reversed range, degrees Fahrenheit or a negative age refused with what to type, the
// status 2 and nothing on standard output.
TEST(Cli, TheInServiceOptionsSayWhatIsWrongAndWhatToType) {
    // First two commands that are taken, then a table of commands that are refused.
    Sandbox box;
    // The C is written as \x43 because a hex escape goes on for as long as hex digits follow:
    // "\xB0C" would be read as one escape and not as the degree sign's last byte and a C.
    const std::string degrees = "0 \xC2\xB0\x43:40C";  // 0 °C:40C
    // "Separate" is typed with a capital and shown in lower case. One year is "after 1 year"; the
    // run below with 2 has the plural.
    const Outcome taken =
        box.Run({"--edition", "20", "--series", "E96", "--worst-case", "--temperature", degrees,
                 "--sensor-supply", "Separate", "--years", "1"});
    ASSERT_EQ(taken.status, 0) << taken.err;
    EXPECT_NE(taken.out.find("\nIn service from 0 C to 40 C, calibrated at 25 C, after 1 year, "
                             "the sensor's supply a regulator of its own (separate):\n"),
              std::string::npos)
        << taken.out;
    // --years alone is enough for an analysis in service, at the calibration's 25 C and without
    // --worst-case.
    const Outcome alone = box.Run({"--edition", "20", "--series", "E96", "--years", "2"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find("\nIn service at 25 C, calibrated at 25 C, after 2 years,"),
              std::string::npos);
    // `options` follow --edition 20, and `says` is the whole first line of the error stream with
    // its newline, not a part of it. The messages quote what was typed and then give something
    // that would be taken.
    const struct {
        std::vector<std::string> options;
        const char* says;
    } refused[] = {
        {{"--temperature", "40:0"},
         "velmarq-design: --temperature \"40:0\": the low end 40 is above the high end 0; give "
         "the colder end first: 0:40\n"},
        {{"--temperature", "32F:104F"},
         "velmarq-design: --temperature \"32F:104F\": \"32F\" is in degrees Fahrenheit (0 "
         "degrees C): give degrees Celsius, such as 0:40\n"},
        {{"--temperature", "0:40", "--years", "-1"},
         "velmarq-design: --years \"-1\": the years since the calibration cannot be negative: "
         "give a number from 0 to 100, such as 2\n"},
        {{"--years", "1", "--sensor-supply", "seperate"},
         "velmarq-design: --sensor-supply \"seperate\": choose ratiometric (derived from the "
         "reference, the default) or separate (a supply of its own)\n"},
        {{"--sensor-supply", "separate"},
         "velmarq-design: --sensor-supply sets the tolerance and the coefficients of the "
         "sensor's supply, which only the analyses of the board's parts read: give --worst-case, "
         "--boards, --temperature, --years, --select-on-test, --sheet, --bom or --list-parts "
         "too, or leave it out\n"},
        {{"--years", "1", "--tempco", "chain=10ppm/yr"},
         "velmarq-design: --tempco \"chain=10ppm/yr\": --tempco gives a part's move per K; one "
         "per yr is for --drift\n"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> arguments = {"--edition", "20"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome outcome = box.Run(arguments);
        EXPECT_EQ(outcome.status, 2) << c.says;
        EXPECT_EQ(outcome.out, "");
        // Lines took the newline off, so it is put back before the comparison. at(0) throws on an
        // empty error stream instead of reading past the end.
        EXPECT_EQ(Lines(outcome.err).at(0) + "\n", c.says);
    }
}

// The worst case in service gives each end of the range once: a range of one temperature (the
// calibration's with --years alone, --temperature T, or LO:HI with LO = HI) is one end, not the
// same figures twice; a range has its two ends, the colder first.
TEST(Cli, TheWorstCaseInServiceGivesEachTemperatureOnce) {
    // `name` is just for the trace of a failure. `ends` lists, in order, the headings wanted, with
    // their indent and newline.
    Sandbox box;
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> ends;
    } cases[] = {
        {"years alone", {"--years", "2"}, {"    At 25 C:\n"}},
        {"one temperature", {"--temperature", "5"}, {"    At 5 C:\n"}},
        {"a range of one temperature", {"--temperature", "-10:-10"}, {"    At -10 C:\n"}},
        {"a range", {"--temperature", "-10:40"}, {"    At -10 C:\n", "    At 40 C:\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--edition", "30", "--series", "E96", "--worst-case"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome outcome = box.Run(arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        // The search is confined to the part from "In service" up to the error budget, so headings
        // elsewhere in the output are not counted. If no budget follows, the count passed to
        // substr is larger than the text and it takes the rest.
        const std::size_t block = outcome.out.find("\nIn service ");
        ASSERT_NE(block, std::string::npos) << outcome.out;
        const std::size_t budget = outcome.out.find("  Error budget", block);
        const std::string worst = outcome.out.substr(block, budget - block);
        // Collects each line that starts "    At ", newline included, by searching on from one
        // character past the last find. A range of one temperature printed twice would give two
        // equal entries here and fail.
        std::vector<std::string> shown;
        for (std::size_t at = worst.find("    At "); at != std::string::npos;
             at = worst.find("    At ", at + 1)) {
            shown.push_back(worst.substr(at, worst.find('\n', at) + 1 - at));
        }
        EXPECT_EQ(shown, c.ends) << worst;
    }
}

// The design works in ft and inHg; a suffix is converted on the way in, with or without a space
// before it, and the entry as typed is kept beside the number.
TEST(Cli, ConvertsUnitSuffixesAndEchoesTheConvertedValues) {
    Sandbox box;
    const Outcome json = box.Run(
        {"--edition", "20", "--elevation", "305 m", "--lo-baro", "948.2hPa", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto object = nlohmann::json::parse(json.out);
    // The expected values are the divisions themselves, compared exactly. A conversion that
    // multiplied by a rounded reciprocal could differ in the last bit and would fail.
    EXPECT_EQ(object.at("Entries").at("Elevation").at("Value").get<double>(), 305 / 0.3048);
    EXPECT_EQ(object.at("Entries").at("LoBaro").at("Value").get<double>(), 948.2 / 33.8639);
    EXPECT_EQ(object.at("Entries").at("LoBaro").at("Typed"), "948.2hPa");
    const Outcome text = box.Run({"--edition", "20", "--elevation", "305 m", "--units", "us"});
    const auto lines = Lines(text.out);
    // Ten lines of results, an empty one and one echo. With --units us just the elevation is
    // echoed, as the other entries were in us units already.
    ASSERT_EQ(lines.size(), 12U) << text.out;
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[11], "Elevation = 1000.6561679790026 ft (typed 305 m)");
    // Typed in metres, echoed in metric units: what was not typed in them, with what it was
    // read as.
    const Outcome metric = box.Run({"--edition", "20", "--elevation", "305 m"});
    // The find stops at the newline of the empty line, so the substr is the ten result lines. The
    // echo then turns round: the elevation was typed in metres and needs none, while the pressures
    // do: 28 x 33.8639 = 948.1892 hPa and 31 x 33.8639 = 1049.7809 hPa.
    EXPECT_EQ(metric.out, text.out.substr(0, text.out.find("\nElevation")) +
                              "\nLoBaro = 948.1892 hPa (typed 28, read as 28 inHg)\n"
                              "HiBaro = 1049.7809 hPa (typed 31, read as 31 inHg)\n");
    // the same design as typed in feet
    const Outcome feet = box.Run({"--edition", "20", "--elevation", "1000.6561679790026"});
    // The feet above are the 305 m as echoed in full. Typed back they have to give the same R3
    // line, so the echo can stand in for the entry.
    EXPECT_EQ(Lines(feet.out)[0], lines[0]);
}

// The design wants 1813 Ohm. The nearest E96 value is 1820, with 1780 and 1870 as its neighbours
// in the series; --r3 1800 adds a fourth, which need not be in any series.
TEST(Cli, ShowsTheStandardValues) {
    Sandbox box;
    const Outcome outcome = box.Run({"--edition", "30", "--series", "E96", "--r3", "1800"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto lines = Lines(outcome.out);
    // Index 11, as the ten results and an empty line come first.
    EXPECT_EQ(lines[11], "Standard values for R3, E96 (1 %), by the program's circuit model:");
    EXPECT_EQ(lines[12], "R3 = 1780. Ohms, one below the nearest");
    EXPECT_NE(outcome.out.find("R3 = 1820. Ohms, the nearest\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("R3 = 1870. Ohms, one above the nearest\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("R3 = 1800. Ohms, as given\n"), std::string::npos);
    // edition 30 trims at the low end: no error there
    EXPECT_NE(outcome.out.find("  At LoBaro: 1.2500 Volts, error 0.000 mV (0.0000 % of the span, "
                               "0.000 hPa)"),
              std::string::npos);
}

// A command that must be refused before anything is designed. `message` is a part of the error
// output, so a case can pin a whole line by including its newline or just the telling words.
struct BadCommand {
    // Becomes a part of the test's name, for which GoogleTest takes letters and digits and wants
    // no name twice in a suite; Sandbox puts it in its folder's name too.
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

// Found by GoogleTest through the namespace of BadCommand. Without it a failure would show the
// struct as raw bytes.
void PrintTo(const BadCommand& command, std::ostream* os) { *os << command.name; }

// Holds nothing itself; it gives the test its parameter. Each case builds its own Sandbox in the
// test's body.
class BadOptions : public ::testing::TestWithParam<BadCommand> {};

// What the refusals share: status 2, nothing on standard output and the pointer to --help. Files
// named in the table, such as s.csv or drawer.txt, are not made by the test, so a message about
// the options has to come before one about a file that cannot be read.
TEST_P(BadOptions, AreRefusedWithAMessageAndStatus2) {
    Sandbox box;
    const Outcome outcome = box.Run(GetParam().arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("Try 'velmarq-design --help' for more information."),
              std::string::npos)
        << outcome.err;
}

// To add a case, give it a new name and the words that tell its message from the others. Several
// stand just past a limit, so changing a limit means changing them: 1025 threads, 100000001
// boards, 1000001 of a quantity, spares of 1000.01. For the ranges, 0:1000:1e-9 alone has 10^12
// values, while 0:10000:1 and 5:9:0.0001 are allowed one by one and pass the limit together:
// 10,001 x 40,001 is about 4 x 10^8 designs against 10^8.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    ::testing::Values(
        BadCommand{"NoEdition", {}, "--edition is required"},
        BadCommand{"UnknownEdition",
                   {"--edition", "25"},
                   "--edition 25: there is no such edition; the editions are 20 and 30"},
        BadCommand{"EditionNotANumber", {"--edition", "twenty"}, "the editions are 20 and 30"},
        BadCommand{"Misspelt",
                   {"--edition", "20", "--elevaton", "5"},
                   "velmarq-design: unknown option --elevaton\n"},
        // a misspelt --edition is named, not reported as a missing one
        BadCommand{
            "MisspeltEdition", {"--editon", "20"}, "velmarq-design: unknown option --editon\n"},
        BadCommand{"StrayWord",
                   {"--edition", "20", "stray"},
                   "unexpected argument \"stray\"; every value follows its option"},
        BadCommand{"R3BeyondAGigaohm",
                   {"--edition", "20", "--r3", "1e300"},
                   "--r3 1e300: more than 1e9 ohms, the most a part can have; give R3 in ohms"},
        BadCommand{"StepSoSmallTheRangeHasATrillionRows",
                   {"--edition", "20", "--elevation", "0:1000:1e-9", "--format", "csv"},
                   "--elevation \"0:1000:1e-9\": 1000000000000 values, more than the 100000000 "
                   "designs of one run"},
        BadCommand{"RangesTogetherBeyondTheLimit",
                   {"--edition", "20", "--elevation", "0:10000:1", "--hi-volt", "5:9:0.0001"},
                   "the ranges together give more than the 100000000 designs of one run"},
        BadCommand{"UnknownFormat",
                   {"--edition", "20", "--format", "xml"},
                   "--format xml: not a format; choose text, json, jsonl or csv"},
        BadCommand{"UnknownUnits",
                   {"--edition", "20", "--units", "SI"},
                   "--units SI: choose metric (m, hPa) or us (ft, inHg)"},
        BadCommand{"UnknownSeries",
                   {"--edition", "20", "--series", "E6"},
                   "--series E6: not a series; choose E12, E24, E48, E96 or E192"},
        BadCommand{"R3NotANumber",
                   {"--edition", "20", "--r3", "3k3x"},
                   "--r3 3k3x: 'x' is no multiplier; write R, k or M; give R3 in ohms"},
        BadCommand{"R3PartNotANumber",
                   {"--edition", "20", "--r3", "3300+(1k//2x)"},
                   "--r3 3300+(1k//2x): 2x: 'x' is no multiplier; write R, k or M"},
        BadCommand{"TestPressureNotAReading",
                   {"--edition", "20", "--test-pressure", "1013hPx"},
                   "--test-pressure \"1013hPx\": give a sea-level corrected reading above 0, such "
                   "as 29.92, 1013.2hPa, 1013.2mbar or 101.32kPa"},
        BadCommand{"TestPressureNotAbove0",
                   {"--edition", "20", "--test-pressure=-5hPa"},
                   "--test-pressure \"-5hPa\": give a sea-level corrected reading above 0"},
        BadCommand{"BenchWithoutCalibration",
                   {"--edition", "20", "--series", "E96", "--boards", "10", "--meter-error", "1"},
                   "--meter-error is the bench of a calibration: give --test-pressure or "
                   "--select-on-test as well"},
        BadCommand{"MeterErrorInAWrongUnit",
                   {"--edition", "20", "--select-on-test", "--meter-error", "1V"},
                   "--meter-error \"1V\": give the bound in mV, from 0 (ideal) to 1000"},
        BadCommand{"TrimStepBelowZero",
                   {"--edition", "20", "--select-on-test", "--trim-step=-1"},
                   "--trim-step \"-1\": give the bound in Ohm, from 0 (ideal) to 10000"},
        BadCommand{"PressureErrorBeyondAnyBench",
                   {"--edition", "20", "--test-pressure", "1013hPa", "--pressure-error", "101"},
                   "--pressure-error \"101\": give the bound in hPa, from 0 (ideal) to 100"},
        BadCommand{"R3PartsNotANumber",
                   {"--edition", "20", "--series", "E96", "--r3-parts", "4"},
                   "--r3-parts 4: give the most parts to join, 1, 2 or 3"},
        BadCommand{"R3PartsWithoutValues",
                   {"--edition", "20", "--r3-parts", "2"},
                   "--r3-parts needs the values to join: --series, or --stock FILE"},
        BadCommand{"StockWithoutR3Parts",
                   {"--edition", "20", "--stock", "drawer.txt"},
                   "--stock needs --r3-parts N, the most parts to join"},

        BadCommand{"BadRange",
                   {"--edition", "20", "--elevation", "0:1000"},
                   "--elevation \"0:1000\": a range is FROM:TO:STEP"},
        BadCommand{"ZeroStep", {"--edition", "20", "--lo-volt", "1:2:0"}, "the step is zero"},
        BadCommand{"ThreadsNotANumber",
                   {"--edition", "20", "--threads", "all"},
                   "--threads all: give the number of threads, a whole number"},
        BadCommand{"FractionOfAThread",
                   {"--edition", "20", "--threads", "2.5"},
                   "--threads 2.5: give the number of threads"},
        BadCommand{"ThreadsBeyondTheLimit",
                   {"--edition", "20", "--threads", "1025"},
                   "--threads 1025: give the number of threads"},
        // what was typed is shown with its control characters as escapes, not sent to the
        // terminal
        BadCommand{"UnknownOptionWithAnEscape",
                   {"--edition", "20", "--\x1b[2Jx"},
                   "velmarq-design: unknown option --\\u001B[2Jx\n"},
        BadCommand{"StrayWordWithAnEscape",
                   {"--edition", "20", "\x1b]0;title\a"},
                   "unexpected argument \"\\u001B]0;title\\u0007\""},
        BadCommand{"FormatWithAnEscape",
                   {"--edition", "20", "--format", "\x1b[31mxml"},
                   "--format \\u001B[31mxml: not a format"},
        BadCommand{"EditionWithAnEscape",
                   {"--edition", "2\x1b[0m"},
                   "--edition 2\\u001B[0m: there is no such edition"},
        BadCommand{"SeriesWithAnEscape",
                   {"--edition", "20", "--series", "E\x1b"},
                   "--series E\\u001B: not a series"},
        BadCommand{"R3WithAnEscape",
                   {"--edition", "20", "--r3", "\x1b[2J"},
                   "--r3 \\u001B[2J: not a resistance; give R3 in ohms"},
        BadCommand{"RangeWithAnEscape",
                   {"--edition", "20", "--lo-volt", "\x1b[31m0:1:1"},
                   "--lo-volt \"\\u001B[31m0:1:1\": \"\\u001B[31m0\" is not a number"},
        // 1e17 + k: the doubles near 1e17 lie 16 apart, so 10,001 values would be 626 doubles
        BadCommand{"RangeWhoseValuesRepeatThroughRounding",
                   {"--edition", "20", "--elevation", "1e17:1.0000000000001e17:1"},
                   "--elevation \"1e17:1.0000000000001e17:1\": the step 1 is lost to rounding: "
                   "doubles near 1e+17 lie 16 apart, so FROM + k STEP is 1e+17 for k = 0 and 1; "
                   "take a larger step"},
        BadCommand{"SitesWithAnEntry",
                   {"--edition", "20", "--sites", "-", "--elevation", "5"},
                   "excludes"},
        BadCommand{
            "UnknownPart",
            {"--edition", "20", "--tolerance", "R4=1"},
            "--tolerance \"R4=1\": there is no part \"R4\"; the parts are stage1-feedback, "},
        BadCommand{"ToleranceOfTheSupply",
                   {"--edition", "20", "--tolerance", "supply=1"},
                   "the supply cancels out of the program's model"},
        BadCommand{"OffsetInPercent",
                   {"--edition", "20", "--tolerance", "sensor-offset=5%"},
                   "give sensor-offset's tolerance in mV"},
        BadCommand{"BoardsNotAWholeNumber",
                   {"--edition", "20", "--boards", "1e5"},
                   "--boards 1e5: give the number of boards, a whole number from 1 to 100000000"},
        BadCommand{"BoardsBeyondTheLimit",
                   {"--edition", "20", "--boards", "100000001"},
                   "a whole number from 1 to 100000000"},
        BadCommand{"SparesWithoutAPartsList",
                   {"--edition", "20", "--spares", "10"},
                   "--spares requires --bom"},
        BadCommand{"SparesJustBeyondTheMost",
                   {"--edition", "20", "--bom", "p.csv", "--spares", "1000.01"},
                   "--spares 1000.01: give the spares in percent of each row, from 0 to 1000 "
                   "with at most two decimals"},
        BadCommand{"SparesOfThreeDecimals",
                   {"--edition", "20", "--bom", "p.csv", "--spares", "2.125"},
                   "with at most two decimals"},
        BadCommand{"NegativeSpares",
                   {"--edition", "20", "--bom", "p.csv", "--spares", "-1"},
                   "with at most two decimals"},
        BadCommand{"QuantityOfNoBoards",
                   {"--edition", "20", "--bom", "p.csv", "--quantity", "0"},
                   "--quantity 0: give the boards to build of each design, a whole number from 1 "
                   "to 1000000"},
        BadCommand{"QuantityJustBeyondTheMost",
                   {"--edition", "20", "--bom", "p.csv", "--quantity", "1000001"},
                   "a whole number from 1 to 1000000"},
        BadCommand{
            "SeedWithoutBoards", {"--edition", "20", "--seed", "5"}, "--seed requires --boards"},
        BadCommand{"LimitWithoutBoardsOrSharing",
                   {"--edition", "20", "--limit", "0.5hPa"},
                   "--limit requires --boards (the yield within it) or --share-values"},
        BadCommand{"ShareValuesWithoutASiteList",
                   {"--edition", "20", "--series", "E96", "--share-values", "--limit", "0.5hPa"},
                   "--share-values shares R3 values over a site list: give --sites FILE"},
        BadCommand{"ShareValuesWithoutALimit",
                   {"--edition", "20", "--sites", "s.csv", "--series", "E96", "--share-values"},
                   "--share-values needs --limit VALUE, the error every site must stay within"},
        BadCommand{"ShareValuesWithoutValues",
                   {"--edition", "20", "--sites", "s.csv", "--share-values", "--limit", "20mV"},
                   "--share-values chooses from values you can order: give --series"},
        BadCommand{"ShareValuesWithAGivenR3",
                   {"--edition", "20", "--sites", "s.csv", "--series", "E96", "--r3", "3k4",
                    "--share-values", "--limit", "20mV"},
                   "--share-values chooses each site's R3: leave out --r3"},
        BadCommand{"ShareValuesOfThreeParts",
                   {"--edition", "20", "--sites", "s.csv", "--series", "E96", "--r3-parts", "3",
                    "--share-values", "--limit", "20mV"},
                   "--share-values joins at most two parts"},
        BadCommand{"ShareValuesWithALimitWithoutAUnit",
                   {"--edition", "20", "--sites", "s.csv", "--series", "E96", "--share-values",
                    "--limit", "20"},
                   "--limit \"20\": give the limit of the error at both ends"},
        BadCommand{"MinYieldWithoutSharing",
                   {"--edition", "20", "--boards", "10", "--limit", "20mV", "--min-yield", "95"},
                   "--min-yield is the yield each site's shared R3 must reach: give "
                   "--share-values"},
        BadCommand{"MinYieldWithoutBoards",
                   {"--edition", "20", "--sites", "s.csv", "--series", "E96", "--share-values",
                    "--limit", "20mV", "--min-yield", "95"},
                   "--min-yield is the yield of a Monte Carlo: give --boards N as well"},
        BadCommand{"MinYieldOfAHundred",
                   {"--edition", "20", "--sites", "s.csv", "--series", "E96", "--share-values",
                    "--limit", "20mV", "--boards", "10", "--min-yield", "100"},
                   "--min-yield 100: give the least yield in % of the boards, above 0 and below "
                   "100"},
        BadCommand{"MinYieldOfNothing",
                   {"--edition", "20", "--sites", "s.csv", "--series", "E96", "--share-values",
                    "--limit", "20mV", "--boards", "10", "--min-yield", "0"},
                   "--min-yield 0: give the least yield"},
        BadCommand{"MinYieldNotANumber",
                   {"--edition", "20", "--sites", "s.csv", "--series", "E96", "--share-values",
                    "--limit", "20mV", "--boards", "10", "--min-yield", "95x"},
                   "--min-yield 95x: give the least yield"},
        BadCommand{"LimitWithoutAUnit",
                   {"--edition", "20", "--boards", "10", "--limit", "0.5"},
                   "--limit \"0.5\": give the limit of the error at both ends as a number above 0 "
                   "and its unit, mV, hPa, mbar or % (of the span)"},
        BadCommand{"UnknownDistribution",
                   {"--edition", "20", "--boards", "10", "--distribution", "gauss"},
                   "--distribution gauss: choose uniform or normal"},
        BadCommand{"NoThreads",
                   {"--edition", "20", "--threads", "0"},
                   "--threads 0: give the number of threads, a whole number from 1 to 1024"},
        BadCommand{"PartsOfASweep",
                   {"--edition", "20", "--elevation", "0:1000:500", "--list-parts"},
                   "--list-parts lists the parts of one design's board"},
        // an empty value, as an unset variable in a script gives, was taken as no option: one
        // default design, nothing written, status 0
        BadCommand{"EmptySites",
                   {"--edition", "20", "--sites", "", "--sheet", "s.pdf", "--format", "csv"},
                   "--sites \"\": the value is empty; give FILE, or leave --sites out"},
        BadCommand{"EmptySheet",
                   {"--edition", "20", "--sheet", ""},
                   "--sheet \"\": the value is empty; give FILE, or leave --sheet out"},
        BadCommand{"EmptyPartsList",
                   {"--edition", "20", "--bom", ""},
                   "--bom \"\": the value is empty; give FILE, or leave --bom out"},
        BadCommand{"EmptyPlot",
                   {"--edition", "20", "--plot", ""},
                   "--plot \"\": the value is empty; give FILE, or leave --plot out"},
        BadCommand{"EmptyStock",
                   {"--edition", "20", "--r3-parts", "2", "--series", "E12", "--stock", ""},
                   "--stock \"\": the value is empty; give FILE, or leave --stock out"},
        BadCommand{"EmptyBoards",
                   {"--edition", "20", "--boards", ""},
                   "--boards \"\": the value is empty; give N, or leave --boards out"},
        BadCommand{"EmptySeed",
                   {"--edition", "20", "--boards", "10", "--seed", ""},
                   "--seed \"\": the value is empty; give S, or leave --seed out"},
        BadCommand{"EmptyTestPressure",
                   {"--edition", "20", "--test-pressure", ""},
                   "--test-pressure \"\": the value is empty; give N[inHg|hPa|mbar|kPa]"},
        BadCommand{"EmptySeries",
                   {"--edition", "20", "--series", ""},
                   "--series \"\": the value is empty; give SERIES, or leave --series out"},
        BadCommand{"EmptyR3Parts",
                   {"--edition", "20", "--series", "E12", "--r3-parts", ""},
                   "--r3-parts \"\": the value is empty; give N, or leave --r3-parts out"},
        BadCommand{"EmptyThreads",
                   {"--edition", "20", "--threads", ""},
                   "--threads \"\": the value is empty; give N, or leave --threads out"},
        BadCommand{"EmptyEntry",
                   {"--edition", "20", "--elevation", ""},
                   "--elevation \"\": the value is empty; give N[ft|m|km], or leave --elevation "
                   "out"},
        BadCommand{"EmptyR3",
                   {"--edition", "20", "--r3", ""},
                   "--r3 \"\": the value is empty; give OHMS, or leave --r3 out"},
        // two parts so small that in parallel they underflow to 0 ohms: once "R3 = 0 Ohms, as
        // given" with status 0 under --strict
        BadCommand{"R3OfPartsThatJoinToNothing",
                   {"--edition", "20", "--r3", "1e-170//1e-170", "--strict"},
                   "--r3 1e-170//1e-170: 1e-170: less than 1e-3 ohms, the least a part can have"},
        // 15,000 levels of parentheses once overran the stack (SIGSEGV, status 139)
        BadCommand{
            "R3NestedDeeperThanTheStack",
            {"--edition", "20", "--r3", std::string(15000, '(') + "1k" + std::string(15000, ')')},
            "parentheses nested more than 10 deep"},
        // a tolerance for a part of R3 that the R3 fitted does not have was ignored
        BadCommand{"ToleranceOfAThirdPartOfASeriesValue",
                   {"--edition", "20", "--series", "E96", "--tolerance", "R3c=7", "--worst-case"},
                   "--tolerance R3c: R3 is fitted as one part here, named R3, so there is no R3c"},
        BadCommand{"ToleranceOfAThirdPartOfTwo",
                   {"--edition", "20", "--r3", "1k+2k2", "--tolerance", "r3c=7", "--worst-case"},
                   "--tolerance R3c: R3 is fitted with at most 2 parts here, R3a and R3b, so "
                   "there is no R3c"},
        BadCommand{"ToleranceOfAThirdPartOfASearchOfTwo",
                   {"--edition", "20", "--series", "E96", "--r3-parts", "2", "--tolerance", "R3c=7",
                    "--worst-case"},
                   "R3 is fitted with at most 2 parts here, R3a and R3b"},
        // a coefficient or a drift for a part of R3 that the R3 fitted does not have was
        // ignored, where the tolerance's was refused
        BadCommand{
            "TempcoOfAThirdPartOfASeriesValue",
            {"--edition", "20", "--series", "E96", "--temperature", "0:40", "--tempco", "R3c=500"},
            "--tempco R3c: R3 is fitted as one part here, named R3, so there is no R3c"},
        BadCommand{"DriftOfASecondPartOfASeriesValue",
                   {"--edition", "30", "--series", "E96", "--years", "2", "--drift", "r3b=100"},
                   "--drift R3b: R3 is fitted as one part here, named R3, so there is no R3b"},
        BadCommand{"TempcoOfAThirdPartOfASearchOfTwo",
                   {"--edition", "20", "--series", "E96", "--r3-parts", "2", "--temperature",
                    "0:40", "--tempco", "R3c=500"},
                   "--tempco R3c: R3 is fitted with at most 2 parts here, R3a and R3b"},
        BadCommand{"ToleranceWithAnEscape",
                   {"--edition", "20", "--tolerance", "\x1b[2J=1"},
                   "--tolerance \"\\u001B[2J=1\": there is no part \"\\u001B[2J\""}),
    [](const auto& command) { return std::string(command.param.name); });

// The Monte Carlo through the program: the same bytes on one thread and on four, and no progress
// line on an error stream that is not a terminal.
TEST(Cli, RunsTheSameMonteCarloOnOneThreadAndOnFour) {
    Sandbox box;
    // Ends in --threads, so that With supplies the count. There is no --seed, so the default one
    // has to give the same boards in both runs.
    const std::vector<std::string> run = {"--edition",    "30",       "--series", "E96",
                                          "--worst-case", "--boards", "20000",    "--limit",
                                          "0.5hPa",       "--format", "json",     "--threads"};
    const Outcome a = box.Run(With(run, {"1"}));
    const Outcome b = box.Run(With(run, {"4"}));
    EXPECT_EQ(a.status, 0) << a.err;
    // An empty error stream means no warning and no progress line. It matters in its own right:
    // the comparison below is of standard output.
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out, b.out);
    const auto design = nlohmann::json::parse(a.out);
    // On a json that is not const, [] adds a null for a key that is not there, so an absent
    // MonteCarlo fails this comparison instead of throwing.
    EXPECT_EQ(design["MonteCarlo"]["Boards"], 20000);
    // In the JSON the percentile's key has a point; in the CSV the same column is spelled with an
    // underscore, P99_865.
    EXPECT_TRUE(design["MonteCarlo"]["HiErrorHectopascals"].contains("P99.865"));
}

// The error is compared as a whole: the path, the system's reason and no pointer to --help, since
// the command itself was well formed. Status 2, as no design was made.
TEST(Cli, SaysWhichSiteListItCannotRead) {
    Sandbox box;
    const Outcome outcome = box.Run({"--edition", "20", "--sites", "/nonexistent/sites.csv"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "velmarq-design: cannot read the site list /nonexistent/sites.csv: No such file or "
              "directory\n");
}

// Site lists that the system cannot read, or that never end: each is refused with the line it
// reached and why, at once.
TEST(Cli, SaysWhereASiteListCouldNotBeReadAndWhy) {
    Sandbox box;
    // Opening this file succeeds and the first read at address 0 fails, which tells an error while
    // reading apart from a file that cannot be opened. It must not be taken for an empty list.
    Outcome outcome = box.Run({"--edition", "20", "--sites", "/proc/self/mem"});  // EIO at once
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "velmarq-design: /proc/self/mem:1: the site list could not be read further: "
              "Input/output error\n");
    // This has no line end and no end of file. Without the limit on a line the program would go on
    // gathering one line until its memory ran out.
    outcome = box.Run({"--edition", "20", "--sites", "/dev/zero"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "velmarq-design: /dev/zero:1: the line is longer than 65536 bytes, the most that a "
              "line of a site list may hold\n");
    outcome = box.Run({"--edition", "20", "--sites", "/nonexistent/\x1b[2J.csv"});
    EXPECT_EQ(outcome.err,
              "velmarq-design: cannot read the site list /nonexistent/\\u001B[2J.csv: No such "
              "file or directory\n");
}

TEST(Cli, SaysASiteListThatIsAFolderIsAFolder) {
    Sandbox box;
    // File is called for the path it returns, whose parent is the sandbox's folder. The run writes
    // its own stdin file over this one, so the empty text does not matter.
    const fs::path folder = box.File("stdin", "").parent_path();
    const Outcome outcome = box.Run({"--edition", "20", "--sites", folder.string()});
    // A folder can be opened for reading on Linux and fails at the first read, so the reason has
    // to be carried over from there to the message.
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "velmarq-design: cannot read the site list " + folder.string() +
                               ": Is a directory\n");
}

// The resistance of parts joined as `connection` names it, worked out here from the sums and the
// conductances.
double Joined(const std::string& connection, const std::vector<double>& p) {
    // Two resistors side by side: the conductances add up. 1000 and 2200 give 1 / (0.001 +
    // 0.00045454...) = 687.5.
    const auto parallel = [](double a, double b) { return 1 / (1 / a + 1 / b); };
    if (connection == "single") return p.at(0);
    // Two or three parts. at(2) throws if a list of some other length comes with this connection,
    // where [2] would read past its end.
    if (connection == "series") return p.size() == 2 ? p[0] + p[1] : p[0] + p[1] + p.at(2);
    if (connection == "parallel") {
        return p.size() == 2 ? parallel(p[0], p[1]) : 1 / (1 / p[0] + 1 / p[1] + 1 / p.at(2));
    }
    // The order of the parts carries the meaning. Here the first is in series with the other two
    // in parallel; in parallel-series the first two are in series and the third lies across them:
    // 1000, 2200 and 4700 give 3200 x 4700 / 7900, about 1903.8.
    if (connection == "series-parallel") return p.at(0) + parallel(p.at(1), p.at(2));
    if (connection == "parallel-series") return parallel(p.at(0) + p.at(1), p.at(2));
    // ADD_FAILURE marks the test failed and goes on, which a function that returns a value needs;
    // the fatal assertions work in void functions alone.
    ADD_FAILURE() << "no such connection: " << connection;
    return 0;
}

// One search asked for in three formats. The JSON is checked against figures worked out here, then
// the text and the CSV against the JSON, and last the best option is fed back in through --r3.
TEST(Cli, R3FromADrawerIsItsPartsBestFirstInEveryFormat) {
    Sandbox box;
    const std::string drawer =
        box.File("drawer.txt", "# under the bench\n3k3\n120\n1k\n2k2 # two left\n4k7\n10k\n")
            .string();
    const std::vector<double> stock{120, 1000, 2200, 3300, 4700, 10000};
    // Ends in --format; the lambda `run` copies it and adds the name of the format.
    const std::vector<std::string> search{"--edition", "30",   "--r3-parts", "3",
                                          "--stock",   drawer, "--format"};
    const auto run = [&](const std::string& format) {
        std::vector<std::string> arguments = search;
        arguments.push_back(format);
        return box.Run(arguments);
    };
    const Outcome json = run("json");
    ASSERT_EQ(json.status, 0) << json.err;
    const auto options = nlohmann::json::parse(json.out).at("R3Options");
    // Fatal, as the loops and the comparisons with option 0 below count on the options being
    // there.
    ASSERT_EQ(options.size(), 5U);
    // The initial entries want 7000 mV over 28 to 31 inHg.
    const double millivoltsPerHectopascal = 7000 / (3 * 33.8639);
    // The error of the option before, to check the order of the list; errors are not below 0, so
    // the first option passes.
    double previous = 0;
    for (const auto& option : options) {
        const auto parts = option.at("Parts").get<std::vector<double>>();
        // The parts must be values from the drawer, and the ohms must follow from the parts and
        // the connection. Together they rule out a resistance that could not be built from the
        // stock.
        for (const double part : parts) {
            EXPECT_TRUE(std::find(stock.begin(), stock.end(), part) != stock.end()) << part;
        }
        EXPECT_DOUBLE_EQ(option.at("Ohms").get<double>(),
                         Joined(option.at("Connection").get<std::string>(), parts));
        EXPECT_TRUE(option.at("Trimmable").get<bool>());
        const double lo = option.at("LoErrorMillivolts").get<double>();
        const double hi = option.at("HiErrorMillivolts").get<double>();
        EXPECT_LT(std::fabs(lo), 1e-6);  // edition 30 trims the low end
        // best first on real parts: by the worst error with the parts at their tolerance
        const double onParts = option.at("ToleranceErrorMillivolts").get<double>();
        // Allows 0.01 mV the wrong way, so that options which are practically equal may stand in
        // either order.
        EXPECT_GE(onParts, previous - 0.01);
        EXPECT_GE(onParts, std::fabs(hi) - 1e-9) << "the parts exact are one of the corners' mean";
        previous = onParts;
        // The same error in other units: 7000 mV over 101.5917 hPa is about 68.9 mV per hPa, and
        // 7000 mV is the whole span. The allowance is relative to the error, so an error of
        // exactly 0 has to be 0 in these units too.
        EXPECT_NEAR(option.at("HiErrorHectopascals").get<double>(), hi / millivoltsPerHectopascal,
                    1e-12 * std::fabs(hi));
        EXPECT_NEAR(option.at("HiErrorPercentOfSpan").get<double>(), hi / 7000 * 100,
                    1e-12 * std::fabs(hi));
    }

    const Outcome text = run("text");
    ASSERT_EQ(text.status, 0) << text.err;
    // The heading and the start of the first option are sought as one piece, so the options must
    // follow it directly. The 6 counts the values in the drawer file without its comments.
    const std::size_t block = text.out.find(
        "R3 from up to 3 parts of the 6 values in stock, best first on parts of 1 % (the worst "
        "error with R3's parts at their tolerance, then the error with them exact), by the "
        "program's circuit model:\n1. ");
    ASSERT_NE(block, std::string::npos) << text.out;
    // Walks the text and the JSON side by side, so the options must be in the same order in both.
    for (std::size_t i = 0; i < options.size(); ++i) {
        // "1. (10k+120)//2.2k = 1807.142857 Ohms, parallel-series", ten digits of the ohms
        char ohms[32];
        // As the text shows the ohms: ten significant digits with no trailing zeros. 32 bytes are
        // ample for that form of a double.
        std::snprintf(ohms, sizeof ohms, "%.10g", options[i].at("Ohms").get<double>());
        const std::string line = std::to_string(i + 1) + ". ";
        // The newline before the number keeps "1. " from matching inside a figure, and the search
        // starts at the heading so that earlier lines do not count.
        const std::size_t at = text.out.find("\n" + line, block);
        ASSERT_NE(at, std::string::npos) << line;
        // From the number of the option to the end of its line: at + 1 steps over the newline
        // found before it.
        const std::string shown = text.out.substr(at + 1, text.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(shown.find(std::string(" = ") + ohms + " Ohms, " +
                             options[i].at("Connection").get<std::string>()),
                  std::string::npos)
            << shown;
    }

    const Outcome csv = run("csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> rows = Lines(csv.out, "\r\n");
    ASSERT_EQ(rows.size(), 2U);
    // The comma added at the end lets Lines see an empty last field: "a," split at commas is one
    // field, "a,," is two. Without it the row could come out shorter than the header. This way of
    // splitting knows nothing of quotes, so it serves for rows without quoted commas.
    const std::vector<std::string> header = Lines(rows[0] + ",", ",");
    const std::vector<std::string> row = Lines(rows[1] + ",", ",");
    ASSERT_EQ(header.size(), row.size());
    // Looks a field up by its column's name, so that a new column in between changes nothing here.
    // An unknown name is reported and gives an empty string; std::stod on that would throw.
    const auto field = [&](const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), name);
        EXPECT_NE(at, header.end()) << name;
        return at == header.end() ? std::string() : row[at - header.begin()];
    };
    // The digits in the CSV, read back, must give exactly the JSON's double, so they cannot be
    // rounded ones.
    EXPECT_EQ(std::stod(field("best_Ohms")), options[0].at("Ohms").get<double>());
    EXPECT_EQ(field("best_Connection"), options[0].at("Connection").get<std::string>());
    EXPECT_EQ(std::stod(field("best_HiErrorMillivolts")),
              options[0].at("HiErrorMillivolts").get<double>());
    EXPECT_EQ(field("best_Trimmable"), "true");
    // The best option's parts as --r3 takes them: checked with them, they give its figures.
    const Outcome given =
        box.Run({"--edition", "30", "--r3", field("best_R3"), "--format", "json"});
    ASSERT_EQ(given.status, 0) << field("best_R3") << ": " << given.err;
    // With --r3 and no series the given value is the one candidate, at index 0. The same ohms,
    // parts and error show that the search and the check of a given R3 work out a joined value
    // alike.
    const auto candidate =
        nlohmann::json::parse(given.out).at("StandardValues").at("Candidates").at(0);
    EXPECT_EQ(candidate.at("R3Ohms"), options[0].at("Ohms"));
    EXPECT_EQ(candidate.at("Parts"), options[0].at("Parts"));
    EXPECT_EQ(candidate.at("HiErrorMillivolts"), options[0].at("HiErrorMillivolts"));
}

// Sizes the potentiometer chain as parts that can be bought: R4, R9 and R8. The keys are checked
// first, so that one that is absent is named by the failure.
TEST(Cli, TheSizedChainIsInTheJsonAndTheCsvAlikeItsTotalTheModels) {
    Sandbox box;
    const Outcome json =
        box.Run({"--edition", "30", "--series", "E96", "--worst-case", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto trimmer = nlohmann::json::parse(json.out).at("Trimmer");
    for (const char* key : {"R4Ohms", "R9Ohms", "R8Ohms", "MarginLowPercent", "MarginHighPercent",
                            "MillivoltsPerTurn"}) {
        EXPECT_TRUE(trimmer.contains(key)) << key;
    }
    // However the chain is split, the three parts must add up to the 9.4k that edition 30's design
    // counts on; another total would move the wiper's voltage away from the model's.
    EXPECT_DOUBLE_EQ(trimmer.at("R4Ohms").get<double>() + trimmer.at("R9Ohms").get<double>() +
                         trimmer.at("R8Ohms").get<double>(),
                     9400);
    // At least 10 % of travel must be left at either end of the trimmer on the worst board looked
    // at.
    EXPECT_GE(trimmer.at("MarginLowPercent").get<double>(), 10);
    EXPECT_GE(trimmer.at("MarginHighPercent").get<double>(), 10);
    EXPECT_EQ(trimmer.at("BoardsLookedAt").get<int>(), 4097);  // the nominal board, 2^12 corners

    const Outcome csv =
        box.Run({"--edition", "30", "--series", "E96", "--worst-case", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> rows = Lines(csv.out, "\r\n");
    // The comma is added for the same reason as above: a last field that is empty would otherwise
    // be lost.
    const std::vector<std::string> header = Lines(rows.at(0) + ",", ",");
    const std::vector<std::string> row = Lines(rows.at(1) + ",", ",");
    for (const char* key : {"R4Ohms", "R9Ohms", "R8Ohms", "MillivoltsPerTurn"}) {
        // The CSV's names are the JSON's with trimmer_ in front. at - header.begin() is the place
        // of the column, used for the row.
        const auto at = std::find(header.begin(), header.end(), std::string("trimmer_") + key);
        ASSERT_NE(at, header.end()) << key;
        EXPECT_EQ(std::stod(row.at(at - header.begin())), trimmer.at(key).get<double>()) << key;
    }
    // Without an analysis, a sheet or a parts list the chain is not sized.
    const Outcome plain = box.Run({"--edition", "30", "--series", "E96", "--format", "json"});
    // --series alone does not size the chain, so the key is left out altogether rather than set to
    // null.
    EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("Trimmer"));
}

// --spares is a percentage: typed with its sign, "10%" or "10 %", it orders as "10" does; the
// sign alone, or twice, is refused with what to type.
// A --quantity that every site's own boards leave unused is said once on the error stream, the
// list counted from the sites' boards all the same; --strict takes it as the warning it is. One
// site with its boards left blank takes --quantity, and nothing is said.
TEST(Cli, SaysOnceThatAQuantityEverySiteOverridesIsNotUsed) {
    // The two lists are chosen to come to the same number of boards: 7 + 3 + 2 = 12 in the one,
    // and 7 + 5 = 12 in the other, where the site with no boards takes --quantity 5. The same row
    // of the parts list is therefore expected for both.
    Sandbox box;
    const std::string header = "site,elevation_m,lo_baro_hpa,hi_baro_hpa,lo_volt,hi_volt,boards\n";
    const fs::path every =
        box.File("every.csv", header +
                                  "A,4,950,1050,0.5,4.5,7\nB,900,950,1050,0.5,4.5,3\n"
                                  "C,1500,950,1050,0.5,4.5,2\n");
    const fs::path blank =
        box.File("blank.csv", header + "A,4,950,1050,0.5,4.5,7\nB,900,950,1050,0.5,4.5,\n");
    const std::string warning =
        "velmarq-design: warning: --quantity 5 is not used: every site of the list gives its own "
        "boards (its boards column), and the parts list counts those; leave a site's boards "
        "blank to build 5 of it\n";
    const fs::path parts = box.File("parts.csv", "");
    // Ends in --sites, so With supplies the list and, where wanted, --strict after it.
    const std::vector<std::string> run = {"--edition",  "30",    "--series",
                                          "E96",        "--bom", parts.string(),
                                          "--quantity", "5",     "--sites"};
    const Outcome told = box.Run(With(run, {every.string()}));
    EXPECT_EQ(told.status, 0);
    // Compared as a whole: the warning comes once, not once for each of the three sites, and
    // nothing else is said.
    EXPECT_EQ(told.err, warning);
    // The "\r\n" in front ties the match to the start of a row. 12 is the count from the sites'
    // own boards; with --quantity taken for all three sites it would be 15.
    EXPECT_NE(Slurp(parts).find("\r\nstage1-feedback,15000,12,1,12,12,"), std::string::npos)
        << Slurp(parts);
    EXPECT_EQ(box.Run(With(run, {every.string(), "--strict"})).status, 1);
    const Outcome taken = box.Run(With(run, {blank.string()}));
    EXPECT_EQ(taken.status, 0);
    EXPECT_EQ(taken.err, "");
    EXPECT_NE(Slurp(parts).find("\r\nstage1-feedback,15000,12,1,12,12,"), std::string::npos)
        << Slurp(parts);
    const Outcome without = box.Run(
        {"--edition", "30", "--series", "E96", "--bom", parts.string(), "--sites", every.string()});
    // No --quantity, no warning: boards columns that are all filled are quite in order by
    // themselves.
    EXPECT_EQ(without.err, "");
}

TEST(Cli, SparesTakeTheirPercentSign) {
    Sandbox box;
    const fs::path sites =
        box.File("sites.csv",
                 "site,elevation_m,lo_baro_hpa,hi_baro_hpa,lo_volt,hi_volt,boards\n"
                 "A,4,950,1050,0.5,4.5,7\nB,900,950,1050,0.5,4.5,3\n");
    // The parts list from the first spelling, which the others must match byte for byte.
    std::string plain;
    for (const char* spares : {"10", "10%", "10 %", " 10 %"}) {
        SCOPED_TRACE(spares);
        // Writes the file empty again before each spelling, so the list read below is this run's
        // and not the one before it.
        const fs::path parts = box.File("parts.csv", "");
        const Outcome run = box.Run({"--edition", "30", "--series", "E96", "--sites",
                                     sites.string(), "--bom", parts.string(), "--spares", spares});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string list = Slurp(parts);
        // Just the first spelling comes in here; its list is checked against a worked figure, so
        // that four equal but wrong lists cannot pass.
        if (plain.empty()) {
            plain = list;
            // 10 % of 10 boards' one stage-1 feedback resistor each: 11 to order
            EXPECT_NE(plain.find("\r\nstage1-feedback,15000,11,1,10,10,"), std::string::npos)
                << plain;
        }
        EXPECT_EQ(list, plain);
    }
    // A sign without a number, two signs and a sign in front. They must be refused rather than
    // read as 0 or 10, which would order a wrong number of parts without a word.
    for (const char* spares : {"%", "10%%", "%10"}) {
        SCOPED_TRACE(spares);
        const Outcome refused = box.Run({"--edition", "30", "--sites", sites.string(), "--bom",
                                         box.File("refused.csv", "").string(), "--spares", spares});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("give the spares in percent of each row"), std::string::npos)
            << refused.err;
    }
}

// The calibration's steps in the text say what a turn of the trimmer does once the chain is sized
// as parts, and why there is no such figure only while it is not: never both, never the one that
// contradicts the chain sized beside it. A turn of the 25-turn R4 is R4 / 25 ohms of the wiper's
// resistance to ground, so the figure per turn is near that many times the figure per ohm.
TEST(Cli, TheCalibrationStepsGiveATurnOfTheTrimmerOnceTheChainIsSized) {
    Sandbox box;
    // Both editions, as they trim at opposite ends of the span and with chains of different size.
    for (const char* edition : {"20", "30"}) {
        SCOPED_TRACE(std::string("edition ") + edition);
        const std::vector<std::string> calibrated = {"--edition", edition,           "--series",
                                                     "E96",       "--test-pressure", "1013hPa"};
        // --worst-case is what gets the chain sized; the command is otherwise the one that is run
        // unsized at the end.
        std::vector<std::string> sized = calibrated;
        sized.emplace_back("--worst-case");
        std::vector<std::string> asJson = sized;
        asJson.insert(asJson.end(), {"--format", "json"});
        const Outcome json = box.Run(asJson);
        ASSERT_EQ(json.status, 0) << json.err;
        const auto parsed = nlohmann::json::parse(json.out);
        const auto& trimmer = parsed.at("Trimmer");
        // The trimmer's own value out of the sized chain, not the whole chain's 10k or 9.4k.
        const double r4 = trimmer.at("R4Ohms").get<double>();
        const double perTurn = trimmer.at("MillivoltsPerTurn").get<double>();
        const double perOhm =
            std::fabs(parsed.at("Calibration").at("MillivoltsPerOhm").get<double>());
        // Compared within 2 %, since the two figures come from different parts of the output. The
        // one per ohm is taken without its sign, as the figure per turn is a size. With an R4 of
        // 1000 ohms, say, a turn would be 40 ohms.
        EXPECT_NEAR(perTurn, perOhm * r4 / 25, 0.02 * perTurn);

        const Outcome text = box.Run(sized);
        ASSERT_EQ(text.status, 0) << text.err;
        char figure[64];
        std::snprintf(figure, sizeof figure, "%.3f mV (", perTurn);
        // The figure is sought from this line on, so an equal number earlier in the text does not
        // count.
        const std::size_t turn = text.out.find("     One turn of R4, the ");
        ASSERT_NE(turn, std::string::npos) << text.out;
        EXPECT_NE(text.out.find(figure, turn), std::string::npos) << figure << "\n" << text.out;
        // The two wordings exclude each other: here the chain is sized and the excuse must not
        // appear; in the run below it is the other way round.
        EXPECT_EQ(text.out.find("No figure per degree"), std::string::npos) << text.out;

        const Outcome unsized = box.Run(calibrated);
        ASSERT_EQ(unsized.status, 0) << unsized.err;
        EXPECT_NE(unsized.out.find("No figure per degree of the trimmer"), std::string::npos)
            << unsized.out;
        EXPECT_EQ(unsized.out.find("One turn of R4"), std::string::npos) << unsized.out;
    }
}

// A single part keeps the plain form, in the JSON without a Parts key; joined parts bring their
// list and their connection with them.
TEST(Cli, AGivenR3OfOnePartIsShownAsBeforeAndOfSeveralWithItsParts) {
    Sandbox box;
    const Outcome one = box.Run({"--edition", "20", "--r3", "3k4", "--format", "json"});
    ASSERT_EQ(one.status, 0) << one.err;
    const auto single = nlohmann::json::parse(one.out).at("StandardValues").at("Candidates").at(0);
    EXPECT_EQ(single.at("R3Ohms"), 3400);
    EXPECT_FALSE(single.contains("Parts"));
    // 3k4 and 3400 are one value in two spellings, so the whole output has to be the same; the
    // text shows the value and not the spelling.
    EXPECT_EQ(box.Run({"--edition", "20", "--r3", "3k4"}).out,
              box.Run({"--edition", "20", "--r3", "3400"}).out);

    const Outcome joined = box.Run({"--edition", "20", "--r3", "3300+(1k//2k2)"});
    ASSERT_EQ(joined.status, 0) << joined.err;
    // 1000 and 2200 in parallel are 687.5 ohms, so the sum is 3987.5, shown to the whole ohm as
    // 3988. The parts are written out again in the program's short form, 3.3k for 3300.
    EXPECT_NE(joined.out.find("\nR3 = 3988. Ohms, as given (3.3k+(1k//2.2k))\n"), std::string::npos)
        << joined.out;
    const auto three = nlohmann::json::parse(
        box.Run({"--edition", "20", "--r3", "(1k+2k2)//4k7", "--format", "json"}).out);
    const auto candidate = three.at("StandardValues").at("Candidates").at(0);
    EXPECT_EQ(candidate.at("Connection"), "parallel-series");
    // The parts are in the order in which they were typed, which for this connection says which
    // two are in series. The series pair must stay in front of the part that lies across it.
    EXPECT_EQ(candidate.at("Parts"), (std::vector<double>{1000, 2200, 4700}));
    EXPECT_DOUBLE_EQ(candidate.at("R3Ohms").get<double>(), 3200.0 * 4700 / 7900);
}

TEST(Cli, SaysWhichStockFileItCannotReadAndWhereItIsWrong) {
    Sandbox box;
    const std::vector<std::string> search{"--edition", "20", "--r3-parts", "2", "--stock"};
    // Copies `search`, which ends in --stock, and adds the file to it.
    const auto with = [&](const std::string& file) {
        std::vector<std::string> arguments = search;
        arguments.push_back(file);
        return box.Run(arguments);
    };
    const Outcome missing = with("/nonexistent/drawer.txt");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "velmarq-design: cannot read the stock file /nonexistent/drawer.txt: No such file "
              "or directory\n");
    // As with the site list, File is used for its path; the parent is the sandbox's folder, which
    // is then handed in as the stock file.
    const fs::path folder = box.File("stdin", "").parent_path();
    EXPECT_EQ(with(folder.string()).err, "velmarq-design: cannot read the stock file " +
                                             folder.string() + ": Is a directory\n");
    const fs::path drawer = box.File("drawer\x1b.txt", "# on hand\n3k3\n\n120\n1k\x1b[2J\n");
    const Outcome bad = with(drawer.string());
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "velmarq-design: " + (folder / "drawer\\u001B.txt").string() +
                           ":5: 1k\\u001B[2J: not a resistance; give one value in ohms a line, "
                           "such as 3400, 3k4 or 4R7\n");
}

// Runs `command` with sh and returns its exit status.
int Shell(const std::string& command) {
    // The command goes to sh as it stands, so callers quote file names themselves and can use
    // redirections, traps and pipes, which Run has no room for. Of a pipeline sh gives the status
    // of the last command.
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A stock file that the reading cannot finish, or whose values the search cannot close on, is
// refused at once with its line; one just inside the limits is taken.
TEST(Cli, RefusesAStockFileBeyondItsBoundsAtOnce) {
    Sandbox box;
    const struct {
        const char* name;
        std::string file;  // a path, or the text of a file made in the sandbox
        // Tells how `file` is to be read: true for a text to be written to st.txt, false for the
        // path of a file that the system has already.
        bool made;
        int status;
        std::string says;  // on standard error, or in the first line of the output
    } cases[] = {
        // read to its end past the limit: for ever
        {"/dev/zero", "/dev/zero", false, 2,
         "velmarq-design: /dev/zero:1: a line longer than 200 bytes; give one value a line\n"},
        // a read that fails with EIO is not the end of the file
        {"/proc/self/mem", "/proc/self/mem", false, 2,
         "velmarq-design: /proc/self/mem:1: the file could not be read further: Input/output "
         "error\n"},
        // 1e-170 // 1e-170 is 0 ohms: the search spun at 100 % for ever
        {"a part below a milliohm", "1k\n1e-170\n", true, 2,
         "st.txt:2: 1e-170: less than 1e-3 ohms, the least a part can have"},
        // the line ends of an old Macintosh, as a site list takes them
        {"lines ended by CR alone", "1k\r2k2\r3k3\r", true, 0, "R3 = 3420. Ohms"},
        // the most counts different values
        {"2001 lines of one value",
         [] {
             // 2001 lines stand just above the 2000 different values that a stock may hold, but
             // they are one value. A limit that counted lines would refuse them.
             std::string same;
             for (int i = 0; i < 2001; ++i) same += "3k3\n";
             return same;
         }(),
         true, 0, "R3 = 3420. Ohms"},
    };
    for (const auto& c : cases) {
        // The name st.txt is the same for each made file, and the expected message begins with it;
        // the folder in front of it changes from run to run.
        const std::string path = c.made ? box.File("st.txt", c.file).string() : c.file;
        const Outcome outcome = box.Run({"--edition", "20", "--r3-parts", "2", "--stock", path});
        EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.err;
        // A refusal must leave standard output empty. A stock that is taken is checked by the
        // start of the output instead, the design's own R3 line.
        if (c.status == 2) {
            EXPECT_EQ(outcome.out, "") << c.name;
            EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.name << ": " << outcome.err;
        } else {
            EXPECT_EQ(outcome.out.rfind(c.says, 0), 0U) << c.name << ": " << outcome.out;
        }
    }
}

// A site list read from standard input redirected from a file is kept as the file it is: the
// parts list may not be written over it under its own name.
TEST(Cli, KeepsASiteListReadFromStandardInput) {
    // `list` is used twice: written to the file stdin here to learn its path, and handed to Run,
    // which writes the same bytes there again before the program starts.
    Sandbox box;
    const std::string list =
        "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\nValley,350,28,31,1.25,8.25\n";
    const fs::path input = box.File("stdin", list);
    // The list is named "-" and the parts list by the file's path, so the names differ as text.
    // The program has to find out that its standard input is that very file.
    const Outcome outcome =
        box.Run({"--edition", "20", "--sites", "-", "--bom", input.string()}, list);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("--bom " + input.string() +
                               " names the site list that the run reads; name another file"),
              std::string::npos)
        << outcome.err;
    // The refusal has to come before the file is opened for writing, which would empty it.
    EXPECT_EQ(Slurp(input), list);
    // a parts list of its own is written
    const fs::path parts = box.File("parts.csv", "");
    EXPECT_EQ(box.Run({"--edition", "20", "--sites", "-", "--bom", parts.string()}, list).status,
              0);
    EXPECT_NE(Slurp(parts).find("Valley"), std::string::npos);
}

// A part from a milliohm to a gigaohm: just beyond either end is refused with the limit the
// message names, at it is taken.
TEST(Cli, R3IsRefusedJustBelowTheLeastThatItsMessageNames) {
    // Takes the limit out of the message instead of writing it down twice, then tries the limit
    // itself and the nearest double on the wrong side of it. The message and the check thus cannot
    // drift apart.
    Sandbox box;
    const std::string says = "less than ";
    const Outcome tiny = box.Run({"--edition", "20", "--r3", "1e-300"});
    const std::size_t from = tiny.err.find(says);
    ASSERT_NE(from, std::string::npos) << tiny.err;
    const std::size_t start = from + says.size();
    // The text from behind "less than " up to the next space.
    const std::string limit = tiny.err.substr(start, tiny.err.find(' ', start) - start);
    EXPECT_EQ(limit, "1e-3");
    EXPECT_EQ(box.Run({"--edition", "20", "--r3", limit}).status, 0) << limit;
    char below[32];
    // nextafter gives the largest double below the limit, and to_chars writes it in the shortest
    // form that reads back as the same double; rounded digits could land on the limit itself. The
    // result has no terminating zero, so the string is made from the two pointers.
    const auto written =
        std::to_chars(below, below + sizeof below, std::nextafter(std::stod(limit), 0.0));
    const Outcome under = box.Run({"--edition", "20", "--r3", {below, written.ptr}});
    EXPECT_EQ(under.status, 2);
    EXPECT_NE(under.err.find(says + limit + " ohms, the least a part can have"), std::string::npos)
        << under.err;
}

// A warning that standard error does not take is a failure the status says; a run with
// nothing to say is not.
TEST(Cli, AWarningLostOnAFullErrorStreamIsStatus2) {
    // /dev/full takes no byte: each write to it fails with "No space left on device". --lo-baro
    // 950 without a unit is read as inHg and brings a warning.
    const std::string program = Quoted(VELMARQ_DESIGN_PROGRAM);
    EXPECT_EQ(Shell(program + " --edition 20 --lo-baro 950 >/dev/null 2>/dev/full"), 2);
    // The same command with a stream that takes the warning. It shows that the 2 above comes from
    // the lost message and not from the warning.
    EXPECT_EQ(Shell(program + " --edition 20 --lo-baro 950 >/dev/null 2>/dev/null"), 0);
    EXPECT_EQ(Shell(program + " --edition 20 >/dev/null 2>/dev/full"), 0);
}

// Figures for a person: a tolerance as typed, a huge limit or test pressure in its shortest form
// rather than in 300 digits; and a figure beyond the doubles is an empty CSV field where the JSON
// has null, never "inf".
TEST(Cli, WritesEveryFigureFiniteAndShort) {
    // Small figures first, then limits and pressures near the largest double, then entries whose
    // results pass it.
    Sandbox box;
    const Outcome parts = box.Run({"--edition", "20", "--tolerance", "chain=7", "--list-parts"});
    EXPECT_NE(parts.out.find("  7 %   100 ppm/K    0 ppm/yr  potentiometer chain"),
              std::string::npos)
        << parts.out;
    // 7 % kept as 0.07 and multiplied by 100 again is 7.000000000000001 in doubles; a tolerance
    // must be shown as it was typed.
    EXPECT_EQ(parts.out.find("7.000000000000001"), std::string::npos) << parts.out;
    const Outcome json =
        box.Run({"--edition", "20", "--tolerance", "chain=7", "--list-parts", "--format", "json"});
    EXPECT_EQ(json.out.find("7.000000000000001"), std::string::npos) << json.out;

    const Outcome limit =
        box.Run({"--edition", "20", "--series", "E96", "--boards", "10", "--limit", "1e308mV"});
    EXPECT_NE(limit.out.find("Yield within +-1e+308 mV (+-1e+308 mV) at both ends"),
              std::string::npos)
        << limit.out;
    const Outcome pressure =
        box.Run({"--edition", "20", "--series", "E96", "--test-pressure", "1e308hPa"});
    EXPECT_NE(pressure.out.find("Apply 1e+308 hPa (2.9529971444517614e+306 inHg)"),
              std::string::npos)
        << pressure.out;
    for (const std::string& text : {limit.out, pressure.out}) {
        // A run of nineteen zeros is the mark of a number written out in full instead of with an
        // exponent.
        EXPECT_EQ(text.find("0000000000000000000"), std::string::npos) << text;
    }
    const Outcome mbar =
        box.Run({"--edition", "20", "--series", "E96", "--boards", "10", "--limit", "0.5mbar"});
    EXPECT_EQ(mbar.status, 0) << mbar.err;
    // A millibar is a hectopascal and is shown as one. With 7000 mV over 101.5917 hPa, 0.5 hPa is
    // 34.452 mV.
    EXPECT_NE(mbar.out.find("Yield within +-0.5 hPa (+-34.452 mV)"), std::string::npos);

    // R3 near 1e300: the root-sum-square of the sensitivities overflows
    const std::vector<std::string> huge{"--edition", "20",    "--lo-volt",   "0",
                                        "--hi-volt", "1e300", "--worst-case"};
    // Two copies, as `huge` itself is run below for the text.
    std::vector<std::string> csv = huge, asJson = huge;
    csv.insert(csv.end(), {"--format", "csv"});
    asJson.insert(asJson.end(), {"--format", "json"});
    const auto rows = Lines(box.Run(csv).out, "\r\n");
    ASSERT_EQ(rows.size(), 2U);
    const nlohmann::json design = nlohmann::json::parse(box.Run(asJson).out);
    std::istringstream header(rows[0]), row(rows[1]);
    int nulls = 0;
    // Goes through the header and the row in step and ends with the shorter of the two. Empty
    // fields come through as empty values, which is what is looked for here.
    for (std::string name, value;
         std::getline(header, name, ',') && std::getline(row, value, ',');) {
        EXPECT_NE(value, "inf") << name;
        EXPECT_NE(value, "-inf") << name;
        // At LoBaro the root-sum-square overflows; at HiBaro, which edition 20's trim holds,
        // every sensitivity is 0 and so is their root-sum-square.
        if (name.starts_with("SensitivityRss_Lo")) {
            EXPECT_EQ(value, "") << name;
            ++nulls;
        } else if (name.starts_with("SensitivityRss_Hi")) {
            EXPECT_EQ(value, "0") << name;
        }
    }
    // One for each unit of the error: mV, hPa and percent of the span. Counting them makes sure
    // that the columns were there to be checked; with other names the loop would pass without
    // looking at any.
    EXPECT_EQ(nulls, 3) << "the three root-sum-squares at LoBaro";
    EXPECT_TRUE(design["SensitivityRss"]["LoMillivolts"].is_null()) << design.dump();
    const Outcome text = box.Run(huge);
    EXPECT_NE(text.out.find("Root-sum-square at the tolerances: at LoBaro too large for a double,"),
              std::string::npos)
        << text.out;
    // Looks for the three letters anywhere, so a word such as "information" added to this output
    // would fail it too.
    EXPECT_EQ(text.out.find("inf"), std::string::npos) << text.out;
}

// An R3 given whose board would give an output no stage can is warned of, as the design's own
// results are (--strict fails it): 1e9+1e9 once predicted -2,959,420 V at LoBaro without a word.
TEST(Cli, WarnsOfAGivenR3ThatNoBoardCanFollow) {
    Sandbox box;
    // Each part is at the limit of 1e9 ohms and is accepted; it is the sum of 2e9 that gives an
    // output below ground. The result is still written with status 0, and --strict makes the
    // warning a failure.
    const Outcome warned = box.Run({"--edition", "20", "--r3", "1e9+1e9"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_NE(warned.err.find("warning: R3 = 1000M+1000M Ohms, as given, would give "
                              "-2959420.087 V at LoBaro, below the board's ground, which no stage "
                              "can give; check the value of R3"),
              std::string::npos)
        << warned.err;
    EXPECT_EQ(box.Run({"--edition", "20", "--r3", "1e9+1e9", "--strict"}).status, 1);
    // 3420 ohms is within an ohm of the 3420.48 that the design wants, so there is nothing to warn
    // of even under --strict.
    const Outcome fine = box.Run({"--edition", "20", "--r3", "3300+120", "--strict"});
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.err, "");
}

// `arguments` is a piece of a shell command and not quoted, so the shell splits it into words at
// the spaces.
struct FullDiskCase {
    const char* name;
    const char* arguments;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class OntoAFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// Run always sends standard output to a file in the sandbox, so this builds its command itself.
// The error stream is compared as a whole: one line, however many writes failed.
TEST_P(OntoAFullDisk, SaysOnceThatNoOutputWasWritten) {
    Sandbox box;
    const fs::path err = box.File("stderr", "");
    const int status = Shell(Quoted(VELMARQ_DESIGN_PROGRAM) + " " + GetParam().arguments +
                             " >/dev/full 2>" + Quoted(err.string()));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(Slurp(err),
              "velmarq-design: the output could not be written: No space left on device\n");
}

// From the single line of --version to a sweep of 100,001 rows. Short outputs and long ones, and
// both kinds of list, must end in the same one message and status.
INSTANTIATE_TEST_SUITE_P(
    Commands, OntoAFullDisk,
    ::testing::Values(FullDiskCase{"OneDesign", "--edition 20"},
                      FullDiskCase{"CsvSweep", "--edition 20 --elevation 0:100000:1 --format csv"},
                      FullDiskCase{"JsonSweep", "--edition 30 --elevation 0:1000:1 --format json"},
                      FullDiskCase{"Help", "--help"}, FullDiskCase{"Version", "--version"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Cli, StopsQuietlyAndAtOnceWhenTheReaderHasGone) {
    // With SIGPIPE ignored, as some shells and supervisors leave it, a closed pipe is EPIPE: the
    // run must end there, not design the other 99,999,999 rows, and say nothing.
    Sandbox box;
    const fs::path err = box.File("stderr", "");
    // A file of its own for the program's status, as the status of the pipeline is that of head.
    const fs::path status = box.File("status", "");
    // A signal ignored by the shell stays ignored in the programs it starts, so writing to the
    // closed pipe fails with an error instead of ending the program. head takes one byte and
    // leaves. timeout passes the program's own status on, and gives 124 if the minute runs out,
    // which the comparison with 2 would show.
    Shell("trap '' PIPE; { timeout 60 " + Quoted(VELMARQ_DESIGN_PROGRAM) +
          " --edition 20 --elevation 1:100000000:1 --format csv 2>" + Quoted(err) + "; echo $? >" +
          Quoted(status) + "; } | head -c 1 >/dev/null");
    EXPECT_EQ(Slurp(status), "2\n");
    EXPECT_EQ(Slurp(err), "");
}

TEST(Cli, StandardValuesOfHugeFiguresStayReadable) {
    // 1e200 V wanted: the candidates' volts have some 200 digits before the point.
    Sandbox box;
    const Outcome text = box.Run({"--edition", "20", "--hi-volt", "1e200", "--series", "E12"});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char c : text.out) {
        // Byte by byte, so that a figure cut short or written past a buffer's end shows up as
        // something other than printable ASCII.
        ASSERT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "byte " << int(c) << " in " << text.out;
    }
    // At the end the trim holds, the output is the one wanted: 1e200 as its double is.
    EXPECT_NE(text.out.find("  At HiBaro: 99999999999999996973"), std::string::npos) << text.out;
    const Outcome json =
        box.Run({"--edition", "20", "--hi-volt", "1e200", "--series", "E12", "--format", "json"});
    // accept() checks the syntax and does not throw, so a failure can print the output.
    EXPECT_TRUE(nlohmann::json::accept(json.out)) << json.out;
}

TEST(Cli, HelpDescribesTheOptionsAndTheModel) {
    Sandbox box;
    const Outcome outcome = box.Run({"--help"});
    EXPECT_EQ(outcome.status, 0);
    // Among them are limits that other tests run into: 65536 bytes for a line of a site list, 200
    // bytes for a line of stock, 10 levels of parentheses, 1e-3 and 1e9 ohms. A changed limit
    // needs the help, the messages and those tests changed together.
    for (const char* text :
         {"--edition", "--elevation", "--sites", "--series", "--r3", "--plot", "FROM:TO:STEP",
          "program's", "circuit model", "Exit status", "at most 100000000 designs",
          // the bounds of every reader
          "at most 65536 bytes",
          "at most 2000 different values and 100000\n  lines of at most 200 bytes",
          "from 1e-3 to 1e9 ohms", "nested at most 10 deep", "refuses an empty one"}) {
        EXPECT_NE(outcome.out.find(text), std::string::npos) << text;
    }
}

// The program's own exit status for a design with a warning: 0, and 1 under --strict; the
// design is written either way.
TEST(Cli, AWarningFailsTheRunOnlyUnderStrict) {
    Sandbox box;
    // 950 and 1050 are meant as hPa but have no unit, so they are read as inHg. The design still
    // goes through, which is why it takes a warning to notice.
    const Outcome warned = box.Run({"--edition", "30", "--lo-baro", "950", "--hi-baro", "1050"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_NE(warned.err.find("warning: LoBaro 950 read as inHg gives a sensor voltage of "),
              std::string::npos)
        << warned.err;
    const Outcome strict =
        box.Run({"--edition", "30", "--lo-baro", "950", "--hi-baro", "1050", "--strict"});
    EXPECT_EQ(strict.status, 1);
    // --strict changes the status alone; the design is written just as without it.
    EXPECT_EQ(strict.out, warned.out);
    // With the unit typed the same numbers bring no warning, so --strict has nothing to fail on.
    const Outcome right =
        box.Run({"--edition", "30", "--lo-baro", "950hPa", "--hi-baro", "1050hPa", "--strict"});
    EXPECT_EQ(right.status, 0);
    EXPECT_EQ(right.err, "");
}

TEST(Cli, HelpShowsTheUnitsEachEntryTakes) {
    Sandbox box;
    const Outcome outcome = box.Run({"--help"});
    for (const char* option :
         {"--elevation N[ft|m|km] ", "--lo-baro N[inHg|hPa|mbar|kPa] ",
          "--hi-baro N[inHg|hPa|mbar|kPa] ", "--test-pressure N[inHg|hPa|mbar|kPa]"}) {
        EXPECT_NE(outcome.out.find(option), std::string::npos) << option << " in " << outcome.out;
    }
}

// The upper end of the range, tried as the lower one is: the limit is read from the message,
// accepted as it stands and refused one double above.
TEST(Cli, R3IsRefusedJustBeyondTheLimitThatItsMessageNames) {
    Sandbox box;
    const std::string says = "more than ";
    const Outcome huge = box.Run({"--edition", "20", "--r3", "1e300"});
    const std::size_t from = huge.err.find(says);
    ASSERT_NE(from, std::string::npos) << huge.err;
    const std::size_t start = from + says.size();
    const std::string limit = huge.err.substr(start, huge.err.find(' ', start) - start);

    const Outcome atTheLimit = box.Run({"--edition", "20", "--r3", limit});
    EXPECT_EQ(atTheLimit.status, 0) << limit << ": " << atTheLimit.err;
    char beyond[32];
    // The smallest double above the limit in its shortest exact form. For 1e9 the next double is
    // about 1.2e-7 larger, so a check with any slack would let it through.
    const auto written =
        std::to_chars(beyond, beyond + sizeof beyond, std::nextafter(std::stod(limit), INFINITY));
    const Outcome overTheLimit = box.Run({"--edition", "20", "--r3", {beyond, written.ptr}});
    EXPECT_EQ(overTheLimit.status, 2);
    EXPECT_NE(overTheLimit.err.find(says + limit + " ohms, the most a part can have"),
              std::string::npos)
        << overTheLimit.err;
}

TEST(Cli, VersionIs100) {
    Sandbox box;
    const Outcome outcome = box.Run({"--version"});
    EXPECT_EQ(outcome.status, 0);
    // No other line and no warning; the newline is a part of what scripts read.
    EXPECT_EQ(outcome.out, "velmarq-design 1.00\n");
}

// --- A new user's first minutes: which edition, metric in and out, streams, site lists -------

// The fields of a CSV line that quotes none, by the header's names.
std::map<std::string, std::string> RowByName(const std::string& header, const std::string& row) {
    // Starts with one empty field and opens another at each comma, so an empty field at the end is
    // kept and an empty line is one field. Lines would drop the last one, hence no added comma is
    // needed here.
    const auto split = [](const std::string& line) {
        std::vector<std::string> fields(1);
        for (const char c : line) {
            if (c == ',') {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        return fields;
    };
    const std::vector<std::string> names = split(header);
    const std::vector<std::string> fields = split(row);
    // A quoted comma would make the counts differ and is reported here; the loop below then pairs
    // names and fields as far as both go.
    EXPECT_EQ(names.size(), fields.size()) << row;
    std::map<std::string, std::string> named;
    for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) named[names[i]] = fields[i];
    return named;
}

TEST(Cli, WithoutAnEditionSaysWhichBoardEachIsAndHowToCompareThem) {
    Sandbox box;
    // The list named here is not made by the test. The edition has to be asked for first, before
    // the file is looked at.
    const Outcome outcome = box.Run({"--sites", "stations.csv"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    // The whole text is pinned, down to the empty line before the pointer to --help, as it is what
    // a first run of the program shows.
    EXPECT_EQ(outcome.err,
              "velmarq-design: --edition is required: it names the board you build.\n"
              "  --edition 20: stage 1 15k over 2.7k, stage-2 legs 2.2k and 2.7k, a 10k chain,\n"
              "                designed and trimmed at the high end of the span.\n"
              "  --edition 30: stage 1 15k over 2.7k, stage-2 legs 1.2k and 1.5k, a 9.4k chain,\n"
              "                designed and trimmed at the low end of the span.\n"
              "  Choose the edition whose board you build; compare the boards' parts\n"
              "  with --edition 20 --list-parts and --edition 30 --list-parts.\n\n"
              "Try 'velmarq-design --help' for more information.\n");
    // --help says the same, and each board's parts are those --list-parts lists.
    const Outcome help = box.Run({"--help"});
    EXPECT_NE(help.out.find("Editions, the board each designs:\n  --edition 20: stage 1 15k over"),
              std::string::npos)
        << help.out;
    const Outcome parts30 = box.Run({"--edition", "30", "--list-parts", "--format", "jsonl"});
    ASSERT_EQ(parts30.status, 0) << parts30.err;
    // The parts of edition 30 by name. They are compared with the words of the message above,
    // 1.2k, 1.5k and 9.4k, so that the message cannot describe another board than the one
    // designed.
    std::map<std::string, double> nominal;
    for (const std::string& line : Lines(parts30.out)) {
        const auto part = nlohmann::json::parse(line);
        nominal[part.at("Part")] = part.at("Nominal");
    }
    EXPECT_EQ(nominal.at("stage2-leg-a"), 1200);
    EXPECT_EQ(nominal.at("stage2-leg-b"), 1500);
    EXPECT_NEAR(nominal.at("chain"), 9400, 1e-9);
}

// --units: the entries' numbers in m and hPa beside those in ft and inHg, whose columns stay;
// by default as typed, a site list's as its header names its units.
TEST(Cli, GivesTheEntriesInTheUnitsAskedForOrTyped) {
    Sandbox box;
    // Three metric units, one for each entry: km, kPa and mbar. The columns wanted are m and hPa
    // whichever of them was typed.
    const std::vector<std::string> sweep = {"--edition", "30",    "--elevation", "1.2km",
                                            "--lo-baro", "95kPa", "--hi-baro",   "1050mbar",
                                            "--format",  "csv"};
    // Runs a command of one design and gives its row by column names. at() throws if the output
    // has fewer lines, so an empty output ends the test here.
    const auto rowOf = [&](const std::vector<std::string>& arguments) {
        const Outcome outcome = box.Run(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const auto lines = Lines(outcome.out, "\r\n");
        EXPECT_EQ(lines.size(), 2U) << outcome.out;
        return RowByName(lines.at(0), lines.at(1));
    };
    const auto typed = rowOf(sweep);
    // The numbers typed, exact in the metric units; the window's columns as they always were.
    EXPECT_EQ(typed.at("elevation_m"), "1200");
    EXPECT_EQ(typed.at("lo_baro_hpa"), "950");
    EXPECT_EQ(typed.at("hi_baro_hpa"), "1050");
    // The factor is built in the order in which the km are converted, and the comparison is exact;
    // 1200 / 0.3048 is the same length but may differ in the last bit.
    EXPECT_EQ(std::stod(typed.at("elevation_ft")), 1.2 / (0.3048 / 1000));
    EXPECT_EQ(typed.at("lo_volt"), "1.25");
    // Volts are the same in both systems, so they get no second column.
    EXPECT_EQ(typed.count("lo_volt_v"), 0U);
    const auto inUs = rowOf(With(sweep, {"--units", "us"}));
    EXPECT_EQ(inUs.count("elevation_m"), 0U);
    // --units chooses which columns are added. The number that the design was worked out with must
    // not change with it.
    EXPECT_EQ(inUs.at("elevation_ft"), typed.at("elevation_ft"));
    // Typed in feet and inches of mercury, asked in metric: converted from the design's numbers.
    const auto converted =
        rowOf({"--edition", "20", "--elevation", "1000", "--units", "metric", "--format", "csv"});
    // 304.8 m and 948.1892 hPa, compared as the products themselves and therefore to the last bit.
    EXPECT_EQ(std::stod(converted.at("elevation_m")), 1000 * 0.3048);
    EXPECT_EQ(std::stod(converted.at("lo_baro_hpa")), 28 * 33.8639);

    // A site list whose header names its units: metric by default, its numbers as typed.
    const fs::path sites = box.File("stations.csv",
                                    "site,elevation_m,lo_baro_hpa,hi_baro_hpa,lo_volt,hi_volt\n"
                                    "Harbour,4,950,1050,0.5,4.5\n"
                                    "Hut,1655,950,1050,0.5,4.5\n");
    const Outcome text = box.Run({"--edition", "30", "--sites", sites.string()});
    EXPECT_EQ(text.status, 0) << text.err;
    // The line under the first one. The numbers are those of the file, 4 m and 950 hPa, and have
    // not been through ft and inHg and back.
    EXPECT_EQ(
        Lines(text.out).at(1),
        "Elevation = 4 m, LoBaro = 950 hPa, HiBaro = 1050 hPa, LoVolt = 0.5 V, HiVolt = 4.5 V");
    const Outcome json =
        box.Run({"--edition", "30", "--sites", sites.string(), "--format", "json"});
    const auto hut = nlohmann::json::parse(json.out).at(1).at("Entries");
    // The cell holds just 1655; the unit comes from the column's name, and Typed joins the two so
    // that the entry can be read without the header.
    EXPECT_EQ(hut.at("Elevation").at("Typed"), "1655 m");
    EXPECT_EQ(hut.at("Elevation").at("MetricValue"), 1655);
    EXPECT_EQ(hut.at("Elevation").at("MetricUnit"), "m");
    EXPECT_EQ(hut.at("LoBaro").at("MetricUnit"), "hPa");
    EXPECT_FALSE(hut.at("LoVolt").contains("MetricValue"));
    const Outcome asUs = box.Run(
        {"--edition", "30", "--sites", sites.string(), "--units", "us", "--format", "json"});
    EXPECT_FALSE(nlohmann::json::parse(asUs.out)
                     .at(1)
                     .at("Entries")
                     .at("Elevation")
                     .contains("MetricValue"));
}

// A site list whose rows give units but for one: that one is read in the window's unit, and the
// run says so; --strict makes it a failure.
TEST(Cli, WarnsOfASiteWithoutAUnitAmongSitesWithOne) {
    Sandbox box;
    const fs::path sites = box.File("stations.csv",
                                    "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n"
                                    "Harbour,4 m,950 hPa,1050 hPa,0.5,4.5\n"
                                    "Valley,350,950 hPa,1050 hPa,0.5,4.5\n"
                                    "Hut,1655 m,950 hPa,1050 hPa,0.5,4.5\n");
    const std::string warning =
        "velmarq-design: warning: Elevation: 1 of 3 sites gives no unit (line 3: \"350\") and is "
        "read in ft, while the others give one; write the unit after each number, or name it in "
        "the header (elevation_m)\n";
    const Outcome outcome =
        box.Run({"--edition", "30", "--sites", sites.string(), "--format", "csv"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, warning);
    const Outcome strict = box.Run({"--edition", "30", "--sites", sites.string(), "--strict"});
    // Under --strict the warning itself stays the same, word for word; just the status tells the
    // runs apart.
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err, warning);
    // Every row with its unit, or every row without: nothing to say.
    const fs::path agreed = box.File("agreed.csv",
                                     "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n"
                                     "Harbour,4,28,31,0.5,4.5\n"
                                     "Valley,350,28,31,0.5,4.5\n");
    EXPECT_EQ(box.Run({"--edition", "30", "--sites", agreed.string(), "--strict"}).status, 0);
}

// JSON Lines: one design a line, each the JSON array's object, written as the rows are designed.
TEST(Cli, WritesJsonLinesOneDesignALine) {
    Sandbox box;
    // Five designs, 0 to 4000 in steps of 1000, on three threads, so the order of the lines is
    // tested as well as their content.
    const std::vector<std::string> sweep = {"--edition",   "20",       "--elevation",
                                            "0:4000:1000", "--series", "E24",
                                            "--threads",   "3",        "--format"};
    const Outcome array = box.Run(With(sweep, {"json"}));
    const Outcome lines = box.Run(With(sweep, {"jsonl"}));
    ASSERT_EQ(lines.status, 0) << lines.err;
    const auto designs = nlohmann::json::parse(array.out);
    const auto each = Lines(lines.out);
    ASSERT_EQ(each.size(), 5U) << lines.out;
    // The last line is ended too, so that lines can be appended or read one at a time.
    EXPECT_TRUE(lines.out.ends_with("}\n"));
    for (std::size_t i = 0; i < each.size(); ++i) {
        // Compared as parsed objects: the array may be laid out over several lines, and the order
        // of the keys does not count.
        EXPECT_EQ(nlohmann::json::parse(each[i]), designs.at(i)) << i;
    }
    // One design is one line too, the same object as the JSON's.
    const Outcome one = box.Run({"--edition", "30", "--format", "jsonl"});
    EXPECT_EQ(Lines(one.out).size(), 1U);
    // A single design is an object by itself in both formats, not an array of one.
    EXPECT_EQ(nlohmann::json::parse(one.out),
              nlohmann::json::parse(box.Run({"--edition", "30", "--format", "json"}).out));
}

// A spreadsheet's CSV with semicolons and decimal commas: the columns read, each decimal comma
// told how to write it; the header that is not the one wanted shown beside the one wanted.
TEST(Cli, ReadsASemicolonSiteListAndSaysHowToWriteADecimalComma) {
    Sandbox box;
    // With semicolons as separators "0,5" stays one field. Split at commas, the last row would
    // have the wrong number of fields and a message that did not help.
    const fs::path sites = box.File("stations.csv",
                                    "site;elevation;lo_baro;hi_baro;lo_volt;hi_volt\r\n"
                                    "Harbour;4 m;950 hPa;1050 hPa;0.5;4.5\r\n"
                                    "Hut;1655 m;950 hPa;1050 hPa;0,5;4.5\r\n");
    const Outcome outcome =
        box.Run({"--edition", "30", "--sites", sites.string(), "--format", "jsonl"});
    // One bad value in one row: the other site is designed, and the run ends with 1.
    EXPECT_EQ(outcome.status, 1);
    const auto rows = Lines(outcome.out);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_TRUE(nlohmann::json::parse(rows[0]).at("Error").is_null());
    EXPECT_EQ(nlohmann::json::parse(rows[1]).at("Error").at("Message"),
              "Conversion failure: LoVolt \"0,5\" is not a number. The decimal separator is a "
              "point: write 0.5.");
    // The first two columns have other names, and without them no row can be read, so the list is
    // refused as a whole with status 2. The ö is a letter and is shown as it is, unlike a control
    // character.
    const fs::path wrong = box.File("wrong.csv", "Station;Höhe;lo_baro;hi_baro;lo_volt;hi_volt\n");
    const Outcome refused = box.Run({"--edition", "30", "--sites", wrong.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(":1: the header row lacks the columns site, elevation; it names "
                               "\"Station\", \"Höhe\", \"lo_baro\""),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("(read as separated by semicolons). A site list's header names "
                               "site, elevation, lo_baro"),
              std::string::npos)
        << refused.err;
}

// The R3 options ranked by yield, each against option 1 on the same boards: the text, the JSON
// and the CSV say the same of which are indistinguishable from it, and the boards that pass with
// one alone account for the difference in yield, board for board. Two designs: one whose options
// are all of two parts and split either way, one where a simpler option is as good as option 1.
TEST(Cli, TheOptionsRankedByYieldSayWhichTheBoardsDoNotTellFromOptionOne) {
    Sandbox box;
    struct Case {
        std::vector<std::string> run;
        std::string simplest;  // the --r3 the text offers for option 1, if a simpler one serves
        std::string advice;    // what the text says to fit
        bool someBelow;        // whether some option is below option 1 on these boards
    };
    // A drawer of single values and values that pair up, for the third case, in which option 1 is
    // a single part.
    const fs::path stock =
        box.File("stock.txt", "3480\n976000\n3920\n30100\n3740\n47500\n3320\n147\n");
    // The edition, the elevation and the numbers of boards are chosen together with the advice
    // expected. Other values may change which options the boards can tell apart, and with that the
    // sentence.
    const std::vector<Case> cases = {
        {{"--edition", "20", "--elevation", "1000", "--series", "E24", "--r3-parts", "2",
          "--boards", "3000", "--seed", "11", "--limit", "1hPa"},
         "",
         "as many parts as option 1: fit whichever is easiest to buy, or give more --boards to "
         "tell them apart.\n",
         true},
        {{"--edition", "30", "--elevation", "350", "--series", "E24", "--r3-parts", "3", "--boards",
          "1000", "--limit", "1hPa"},
         "1500+330",
         "serves as well: give it as --r3 1500+330.\n",
         true},
        // a single part of the stock first, and the pairs as good on these boards
        {{"--edition", "20", "--elevation", "350", "--stock", stock.string(), "--r3-parts", "2",
          "--boards", "20000", "--limit", "0.5hPa"},
         "",
         "They have more parts than option 1: fit option 1.\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run[1] + " at " + c.run[3] + ", " + c.run[4]);
        const Outcome json = box.Run(With(c.run, {"--format", "json"}));
        ASSERT_EQ(json.status, 0) << json.err;
        const nlohmann::json design = nlohmann::json::parse(json.out);
        const nlohmann::json& options = design.at("R3Options");
        ASSERT_EQ(options.size(), 5U);
        const double boards = design.at("MonteCarlo").at("Boards").get<double>();
        // Option 1 is the one the others are measured against, so it has no figures against
        // itself.
        EXPECT_FALSE(options[0].contains("IndistinguishableFromFirst"));
        EXPECT_FALSE(options[0].contains("BoardsOnlyFirstPasses"));
        // The numbers of the options as the text counts them, from 1; the option at index k is
        // number k + 1.
        std::vector<std::size_t> alike, below;
        const Outcome text = box.Run(c.run);
        ASSERT_EQ(text.status, 0) << text.err;
        for (std::size_t k = 1; k < options.size(); ++k) {
            const nlohmann::json& option = options[k];
            const auto onlyFirst = option.at("BoardsOnlyFirstPasses").get<std::uint64_t>();
            const auto onlyThis = option.at("BoardsOnlyThisPasses").get<std::uint64_t>();
            // Each yield counts the boards both pass plus those it alone passes.
            EXPECT_NEAR(
                options[0].at("YieldPercent").get<double>() -
                    option.at("YieldPercent").get<double>(),
                100 * (static_cast<double>(onlyFirst) - static_cast<double>(onlyThis)) / boards,
                1e-9);
            // The limit is 5 %: an option whose p-value is 0.05 or more counts as
            // indistinguishable. The exact McNemar test looks at the boards that pass with one of
            // the two alone; those on which both agree say nothing about a difference.
            const bool indistinguishable = option.at("IndistinguishableFromFirst").get<bool>();
            EXPECT_EQ(indistinguishable, option.at("PairedPValue").get<double>() >= 0.05);
            (indistinguishable ? alike : below).push_back(k + 1);
            // The wording follows the first count, "1 passes" but "3 pass". The line stops before
            // the p-value, whose digits are not compared.
            const std::string line =
                "   Against option 1 on the same boards: " + std::to_string(onlyFirst) +
                (onlyFirst == 1 ? " passes" : " pass") + " with option 1 alone, " +
                std::to_string(onlyThis) + " with this one alone (exact McNemar test, ";
            const std::size_t at = text.out.find(line);
            ASSERT_NE(at, std::string::npos) << line << "\n" << text.out;
            // The rest of that line. Its end must give the same verdict as the JSON's flag.
            const std::string verdict = text.out.substr(at, text.out.find('\n', at) - at);
            EXPECT_TRUE(verdict.ends_with(indistinguishable
                                              ? "): indistinguishable from option 1 on these boards"
                                              : "): below option 1 on these boards"))
                << verdict;
        }
        // Fatal, since the sentence built below needs at least one number.
        ASSERT_FALSE(alike.empty());
        EXPECT_EQ(!below.empty(), c.someBelow);
        // Joins the numbers as the sentence has them: 2, 4 and 5 become "2, 4 and 5", two of them
        // "2 and 3", and one stands by itself.
        std::string places;
        for (std::size_t i = 0; i < alike.size(); ++i) {
            if (i > 0) places += i + 1 == alike.size() ? " and " : ", ";
            places += std::to_string(alike[i]);
        }
        EXPECT_NE(text.out.find((alike.size() == 1 ? "Option " : "Options ") + places +
                                (alike.size() == 1 ? " is" : " are") +
                                " indistinguishable from option 1 on these boards"),
                  std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find(c.advice), std::string::npos) << text.out;
        const Outcome csv = box.Run(With(c.run, {"--format", "csv"}));
        ASSERT_EQ(csv.status, 0) << csv.err;
        const auto lines = Lines(csv.out, "\r\n");
        ASSERT_EQ(lines.size(), 2U);
        const auto row = RowByName(lines[0], lines[1]);
        // The CSV tells it in three fields: how many, which, and the simplest R3 among them.
        EXPECT_EQ(row.at("best_IndistinguishableCount"), std::to_string(alike.size()));
        // The same numbers with spaces between them, so that the field needs no quotes in a CSV.
        std::string listed;
        for (const std::size_t place : alike) {
            if (!listed.empty()) listed += ' ';
            listed += std::to_string(place);
        }
        EXPECT_EQ(row.at("best_IndistinguishableOptions"), listed);
        // Where no simpler option serves as well, the column holds option 1's own R3 and is not
        // left empty.
        EXPECT_EQ(row.at("best_SimplestIndistinguishableR3"),
                  c.simplest.empty() ? row.at("best_R3") : c.simplest);
    }
}

// What a data user reads: the yield in % as the text gives it, the error at the end the trim
// holds written as 0, the best option's parts as numbers.
TEST(Cli, GivesTheYieldInPercentTheHeldEndAsZeroAndThePartsAsNumbers) {
    // Edition 20 with two parts at most and 2000 boards, so one run fills the columns of the
    // search, the worst case, the sensitivities and the Monte Carlo.
    Sandbox box;
    const std::vector<std::string> run = {"--edition",  "20",      "--series",     "E96",
                                          "--r3-parts", "2",       "--worst-case", "--boards",
                                          "2000",       "--limit", "0.5hPa"};
    const Outcome outcome = box.Run(With(run, {"--format", "csv"}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto lines = Lines(outcome.out, "\r\n");
    ASSERT_EQ(lines.size(), 2U);
    const auto row = RowByName(lines[0], lines[1]);
    // The percentage must follow from the count in the same row: 1900 of 2000 boards would be 95.
    // It is compared exactly and so must not be rounded in the CSV.
    EXPECT_EQ(std::stod(row.at("MonteCarlo_YieldPercent")),
              100.0 * std::stod(row.at("MonteCarlo_WithinLimit")) / 2000);
    const Outcome text = box.Run(run);
    char shown[32];
    // The text has the same yield to three decimals, behind the count of boards. "%%" prints one
    // percent sign.
    std::snprintf(shown, sizeof shown, "(%.3f %%", std::stod(row.at("MonteCarlo_YieldPercent")));
    EXPECT_NE(text.out.find(std::string("at both ends: ") + row.at("MonteCarlo_WithinLimit") + " " +
                            shown),
              std::string::npos)
        << text.out;
    // Edition 20 is trimmed at the high end: every error there is 0, written so.
    for (const char* held :
         {"nearest_HiErrorMillivolts", "best_HiErrorMillivolts", "WorstCase_HiErrorMillivolts_Min",
          "WorstCase_HiErrorMillivolts_Max", "SensitivityRss_HiMillivolts",
          "MonteCarlo_HiErrorMillivolts_StdDev", "MonteCarlo_HiErrorHectopascals_P99_865"}) {
        // Compared as text: a remainder of rounding such as 1e-13, a "-0" or a "0.000" would fail,
        // though all are near zero as numbers.
        EXPECT_EQ(row.at(held), "0") << held;
    }
    // The other end does have an error. Without this, a program that wrote 0 in all columns would
    // pass the loop above.
    EXPECT_NE(row.at("nearest_LoErrorMillivolts"), "0");
    // And the text says so, with no corner to name for it.
    EXPECT_NE(text.out.find("  At HiBaro, the design point:\n    held by the trim at every "
                            "corner: 0.000 mV (0.0000 % of the span, 0.000 hPa)\n"),
              std::string::npos)
        << text.out;
    // The best option's parts, joined as best_R3 says.
    const double a = std::stod(row.at("best_Part1Ohms"));
    const double b = std::stod(row.at("best_Part2Ohms"));
    // The column for a third part exists even when two are the most asked for; it is empty and not
    // 0, as there is no such part.
    EXPECT_EQ(row.at("best_Part3Ohms"), "");
    const std::string connection = row.at("best_Connection");
    // Two parts can be joined in these two ways only, and the check below relies on it.
    ASSERT_TRUE(connection == "series" || connection == "parallel") << connection;
    // Allows for the rounding of the sum or of the three divisions, in proportion to the size of
    // the parts.
    EXPECT_NEAR(std::stod(row.at("best_Ohms")),
                connection == "series" ? a + b : 1 / (1 / a + 1 / b), 1e-9 * (a + b));
    // Column names keep clear of the point, which many tools take for access to a member; the
    // percentile 99.865 is therefore written 99_865.
    for (const auto& [name, field] : row) EXPECT_EQ(name.find('.'), std::string::npos) << name;
}

}  // namespace
}  // namespace velmarq
