/*
 * Follows a report from text to bytes to disk. BuildReportText joins the header, the five entries
 * and the results into one CR LF text, EncodeWindows1252 turns UTF-8 into one byte a character,
 * and WriteReportFile puts the encoded text and a closing line break into Output.txt in the
 * current folder. The layout tests add that closing break themselves, so that their sizes are
 * those of the file. The encoder is held against literal bytes and against iconv's table. The file
 * tests change the current folder of the whole process, so within one process they have to run one
 * after another.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/design_iteration.h"
#include "core/edition20/edition20_model.h"
#include "core/results_text.h"
#include "report/report_file.h"
#include "report/report_text.h"
#include "report/windows1252.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/initial_results.h"

namespace velmarq {
namespace {

namespace fs = std::filesystem;

// The callback overwrites `shown` each time it is called, so what comes back is the text of the
// last display step. The state is new in every call, so no test inherits another's passes.
std::string Edition20Results() {
    DesignState state;
    std::string shown;
    Calculate(state, InitialEntryTexts(), Edition20Model(),
              [&](const DesignState& s) { shown = BuildResultsText(s); });
    return shown;
}

TEST(ReportText, AfterOneCalculateHoldsSixteenLines) {
    const std::string text = BuildReportText("", InitialEntryTexts(), Edition20Results()) + "\r\n";
    // 70 bytes of entries with their empty line, 254 of results and the 2 of the closing line
    // break.
    EXPECT_EQ(text.size(), 326u);
    const std::string entries =
        "Elev = 0\r\nLoBaro = 28\r\nHiBaro = 31\r\nLoVolts = 1.25\r\nHiVolts = 8.25\r\n\r\n";
    EXPECT_EQ(text.substr(0, entries.size()), entries);
    EXPECT_EQ(text.substr(entries.size()), std::string(testing::kEdition20InitialResults) + "\r\n");
}

TEST(ReportText, BeforeAnyCalculateEndsWithThreeLineBreaks) {
    const std::string text = BuildReportText("", InitialEntryTexts(), "") + "\r\n";
    // With no results only the 70 bytes of entries and the closing line break remain. The last 20
    // bytes are the 14 of "HiVolts = 8.25" and three breaks.
    EXPECT_EQ(text.size(), 72u);
    EXPECT_EQ(text.substr(text.size() - 20), "HiVolts = 8.25\r\n\r\n\r\n");
}

TEST(ReportText, WritesEntriesAsTyped) {
    // The builder reads no numbers: blanks, a comma and a stray letter come through unchanged, and
    // an empty entry still gets its line, which then ends in the blank after "=".
    const EntryTexts entries{" 0 ", "2x8", "", "1,25", "8.25e0"};
    EXPECT_EQ(BuildReportText("", entries, "body"),
              "Elev =  0 \r\nLoBaro = 2x8\r\nHiBaro = \r\nLoVolts = 1,25\r\nHiVolts = 8.25e0\r\n"
              "\r\nbody");
}

struct HeaderCase {
    const char* name;
    const char* header;
    const char* start;  // how the report begins
};

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// HeaderCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class ReportHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReportHeaders, StandInFrontWithNoSeparator) {
    const std::string text = BuildReportText(GetParam().header, InitialEntryTexts(), "");
    EXPECT_EQ(text.substr(0, std::string(GetParam().start).size()), GetParam().start);
}

// These names hold blanks, which a GoogleTest name may not, so no name generator is given: the
// tests are numbered and the name shows through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportHeaders,
    ::testing::Values(HeaderCase{"none", "", "Elev = 0\r\n"},
                      HeaderCase{"design text", "Header Text", "Header TextElev = 0\r\n"},
                      HeaderCase{"ending in a line break", "Site A\r\n", "Site A\r\nElev = 0\r\n"},
                      HeaderCase{"several lines", "Site A\r\nBoard 7\r\n\r\n",
                                 "Site A\r\nBoard 7\r\n\r\nElev = 0\r\n"}));

// Whatever the boxes hold, the report's lines end only in CR LF and it holds no NUL.
struct LineBreakCase {
    const char* name;  // the fault it catches
    // The texts here are std::string rather than const char* because one row holds NUL bytes, at
    // which a C string would end.
    std::string header;
    EntryTexts entries;
    std::string body;
    std::string expected;
};

void PrintTo(const LineBreakCase& c, std::ostream* os) { *os << c.name; }

class ReportLineBreaks : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(ReportLineBreaks, AreCrLfOnly) {
    const LineBreakCase& row = GetParam();
    EXPECT_EQ(BuildReportText(row.header, row.entries, row.body), row.expected);
}

// The rows that vary only the header or the results share these two: the entries as typed, and the
// 70 bytes they become in a report.
const EntryTexts kInitial = InitialEntryTexts();
const std::string kEntries =
    "Elev = 0\r\nLoBaro = 28\r\nHiBaro = 31\r\nLoVolts = 1.25\r\nHiVolts = 8.25\r\n\r\n";

// An entry must stay on one line, so a break inside it becomes a blank, and CR LF counts as one
// break: "0\r\n1" gives "0 1". Header and results keep their breaks, each rewritten as CR LF;
// "\n\r" is two breaks, not one. The strings with a NUL pass their length, since the constructor
// would otherwise stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportLineBreaks,
    ::testing::Values(
        LineBreakCase{"entry_line_feed_made_a_line_of_its_own",
                      "",
                      {"0", "28\nHiBaro = 99", "31", "1.25", "8.25"},
                      "",
                      "Elev = 0\r\nLoBaro = 28 HiBaro = 99\r\nHiBaro = 31\r\nLoVolts = "
                      "1.25\r\nHiVolts = 8.25\r\n\r\n"},
        LineBreakCase{"entry_cr_lf_and_lone_cr_become_one_space_each",
                      "",
                      {"0\r\n1", "2\r8", "31", "1.25", "8.25"},
                      "",
                      "Elev = 0 1\r\nLoBaro = 2 8\r\nHiBaro = 31\r\nLoVolts = 1.25\r\nHiVolts = "
                      "8.25\r\n\r\n"},
        LineBreakCase{"header_lone_line_feed_becomes_cr_lf", "Site A\nBoard 7\r\n", kInitial, "",
                      "Site A\r\nBoard 7\r\n" + kEntries},
        LineBreakCase{"results_lone_cr_and_lf_become_cr_lf", "", kInitial, "a\rb\nc\r\nd\n\r",
                      kEntries + "a\r\nb\r\nc\r\nd\r\n\r\n"},
        LineBreakCase{"nul_anywhere_becomes_a_question_mark",
                      std::string("H\0", 2),
                      {std::string("0\0", 2), "28", "31", "1.25", "8.25"},
                      std::string("x\0y", 3),
                      "H?Elev = 0?\r\nLoBaro = 28\r\nHiBaro = 31\r\nLoVolts = 1.25\r\nHiVolts = "
                      "8.25\r\n\r\nx?y"}),
    [](const ::testing::TestParamInfo<LineBreakCase>& row) { return std::string(row.param.name); });

TEST(Windows1252, KeepsAsciiAndMapsTheCodePage) {
    EXPECT_EQ(EncodeWindows1252("Elev = 0\r\n"), "Elev = 0\r\n");
    // The expected text is split before "F" because a hex escape takes in every hex digit that
    // follows: "\xb0F" would be one escape. The "b" after "\xff" further down is split off for the
    // same reason.
    EXPECT_EQ(EncodeWindows1252("caf\u00e9 \u00b0F"),
              "caf\xe9 \xb0"
              "F");
    // These characters lie above U+00FF but have bytes in 0x80..0x9F, so cutting the code point
    // down to its low byte would not do: U+20AC is 0x80, not 0xAC.
    EXPECT_EQ(EncodeWindows1252("\u20ac \u2013 \u201cq\u201d \u0178"), "\x80 \x96 \x93q\x94 \x9f");
}

TEST(Windows1252, WritesAQuestionMarkForWhatItLacks) {
    // The count goes by characters when the UTF-8 is well formed: six bytes give two marks here,
    // and the four bytes of U+1F321 give one.
    EXPECT_EQ(EncodeWindows1252("\u65e5\u672c"), "??");
    EXPECT_EQ(EncodeWindows1252("\U0001F321"), "?");
    EXPECT_EQ(EncodeWindows1252("\u0081"), "?") << "a C1 control that the code page leaves out";
    EXPECT_EQ(EncodeWindows1252("a\xff"
                                "b\xc3"),
              "a?b?")
        << "malformed UTF-8";
    EXPECT_EQ(EncodeWindows1252("\xc0\xaf"), "??") << "an overlong form is malformed";
}

// A code point as UTF-8, written out here apart from the encoder's decoder.
std::string Utf8(char32_t c) {
    // The cast is needed because the braced lists below build a string from char values, and a
    // list refuses the narrowing from char32_t.
    const auto byte = [](char32_t b) { return static_cast<char>(b); };
    if (c < 0x80) return {byte(c)};
    // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, which is C3 A9.
    if (c < 0x800) return {byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F))};
    if (c < 0x10000)
        return {byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F))};
    return {byte(0xF0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3F)), byte(0x80 | ((c >> 6) & 0x3F)),
            byte(0x80 | (c & 0x3F))};
}

// What the system's code page (iconv's CP1252) makes of one byte: its code point, or nothing
// for a byte the code page leaves unassigned.
std::optional<char32_t> SystemCp1252(unsigned char byte) {
    // UTF-32LE writes no byte order mark and four bytes for each character, so `out` has room for
    // just the one code point.
    const iconv_t convert = ::iconv_open("UTF-32LE", "CP1252");
    // iconv_open reports failure as -1 cast to its handle type, not as null.
    if (reinterpret_cast<std::intptr_t>(convert) == -1) {
        ADD_FAILURE() << "the system's iconv has no CP1252";
        return std::nullopt;
    }
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* from = in;
    char* to = reinterpret_cast<char*>(out);
    std::size_t left = 1;
    std::size_t room = sizeof out;
    const std::size_t done = ::iconv(convert, &from, &left, &to, &room);
    // Taken before iconv_close, which may change errno.
    const int error = errno;
    ::iconv_close(convert);
    // EILSEQ is the answer expected for an unassigned byte. Another error fails the test here
    // instead of passing for a gap in the table.
    if (done == static_cast<std::size_t>(-1)) {
        EXPECT_EQ(error, EILSEQ) << "byte " << static_cast<int>(byte);
        return std::nullopt;
    }
    // Puts the low byte first: AC 20 00 00 becomes 0x20AC. The top byte is widened to unsigned
    // before the shift, since as an int it could be shifted into the sign bit.
    return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) |
                                 (static_cast<std::uint32_t>(out[3]) << 24));
}

// Every byte above ASCII against the system's table: the 27 characters of 0x80..0x9F that
// differ from Latin-1, the five bytes there that the code page leaves out (their C1 controls
// have no byte), and Latin-1's upper half.
TEST(Windows1252, AgreesWithTheSystemsCodePageOnEveryByteAboveAscii) {
    int mappedHighControls = 0;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::optional<char32_t> c = SystemCp1252(static_cast<unsigned char>(byte));
        if (c) {
            EXPECT_EQ(EncodeWindows1252(Utf8(*c)), std::string(1, static_cast<char>(byte)))
                << std::hex << "U+" << static_cast<std::uint32_t>(*c) << " for byte 0x" << byte;
            if (byte < 0xA0) ++mappedHighControls;
        } else {
            // The byte's own value serves as the code point here, so an encoder that passes C1
            // controls through as Latin-1 would fail.
            EXPECT_EQ(EncodeWindows1252(Utf8(static_cast<char32_t>(byte))), "?")
                << std::hex << "the C1 control U+" << byte << " of an unassigned byte";
        }
    }
    // 32 bytes less the five gaps. The count keeps the test from passing on a system table that
    // fills the gaps or has more of them.
    EXPECT_EQ(mappedHighControls, 27);
}

// Malformed UTF-8 gives one question mark a byte, and the next character is read again.
struct MalformedCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class Windows1252Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Windows1252Malformed, GivesAQuestionMarkForEachByte) {
    const std::string& bytes = GetParam().bytes;
    // The "a" shows that decoding resumes at once: after the cut-off E2 82 it must not be
    // swallowed as the missing third byte.
    EXPECT_EQ(EncodeWindows1252(bytes + "a"), std::string(bytes.size(), '?') + "a");
}

// Several rows sit just beyond a limit: E0 9F BF would be U+07FF, which fits two bytes, F0 8F BF
// BF would be U+FFFF, which fits three, ED A0 80 would be the surrogate U+D800, and F4 90 80 80
// would be U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, Windows1252Malformed,
    ::testing::Values(MalformedCase{"overlong_two_bytes", "\xc0\xaf"},
                      MalformedCase{"overlong_three_bytes", "\xe0\x80\xaf"},
                      MalformedCase{"overlong_three_bytes_at_the_top", "\xe0\x9f\xbf"},
                      MalformedCase{"overlong_four_bytes", "\xf0\x8f\xbf\xbf"},
                      MalformedCase{"surrogate", "\xed\xa0\x80"},
                      MalformedCase{"above_the_last_code_point", "\xf4\x90\x80\x80"},
                      MalformedCase{"cut_short", "\xe2\x82"},
                      MalformedCase{"lone_continuation_byte", "\x80"},
                      MalformedCase{"five_byte_lead", "\xf8\x88\x80\x80\x80"}),
    [](const ::testing::TestParamInfo<MalformedCase>& row) { return std::string(row.param.name); });

// Each test works in a folder of its own, which is also the current folder.
class ReportFile : public ::testing::Test {
  protected:
    // The process id and the test name keep parallel runs apart, and remove_all clears what a
    // crashed run with the same id left. The former folder is noted before the change, for
    // TearDown.
    void SetUp() override {
        previous_ = fs::current_path();
        folder_ = fs::temp_directory_path() /
                  ("velmarq-report-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    // Leaves the folder before removing it; otherwise the process would stand in a deleted folder
    // and the next SetUp could not read its current path.
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Counts entries of every kind, folders and links included, but does not go into subfolders. A
    // forgotten temporary file beside the report therefore shows.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path previous_;
    fs::path folder_;
};

TEST_F(ReportFile, WritesOutputTxtInTheCurrentFolder) {
    const std::string results = Edition20Results();
    WriteReportFile("", InitialEntryTexts(), results);
    EXPECT_EQ(Read("Output.txt"), BuildReportText("", InitialEntryTexts(), results) + "\r\n");
    EXPECT_EQ(fs::file_size(folder_ / "Output.txt"), 326u);
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(ReportFile, EncodesInWindows1252WithoutAByteOrderMark) {
    WriteReportFile("T\u00e9st \u65e5", InitialEntryTexts(), "");
    // Six bytes of header and the eight of "Elev = 0". A byte order mark would shift them.
    EXPECT_EQ(Read("Output.txt").substr(0, 14), "T\xe9st ?Elev = 0");
}

TEST_F(ReportFile, ASecondShorterReportReplacesTheFirst) {
    // If the second report were written over the first without cutting it off, the tail of the
    // longer one would remain.
    WriteReportFile("A long header\r\n", InitialEntryTexts(), Edition20Results());
    WriteReportFile("", InitialEntryTexts(), "");
    EXPECT_EQ(Read("Output.txt"), BuildReportText("", InitialEntryTexts(), "") + "\r\n");
}

TEST_F(ReportFile, AFolderNamedOutputTxtIsReportedAndLeftAlone) {
    fs::create_directory("Output.txt");
    try {
        WriteReportFile("", InitialEntryTexts(), "");
        FAIL() << "no error";
    } catch (const ReportWriteError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("\"Output.txt\""), std::string::npos) << message;
        EXPECT_NE(message.find(folder_.string()), std::string::npos) << message;
    }
    EXPECT_TRUE(fs::is_directory("Output.txt"));
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left";
}

TEST_F(ReportFile, AFailingWriteKeepsThePreviousReportWhole) {
    WriteReportFile("Previous\r\n", InitialEntryTexts(), "old body");
    const std::string previous = Read("Output.txt");

    // Stays empty if nothing is thrown, and then the search below fails.
    std::string message;
    {
        const testing::FileSizeLimit sixteenBytes(16);  // the new report's write fails half way
        try {
            WriteReportFile("", InitialEntryTexts(), Edition20Results());
        } catch (const ReportWriteError& error) {
            message = error.what();
        }
    }

    EXPECT_NE(message.find("Output.txt"), std::string::npos) << "no error reported";
    EXPECT_EQ(Read("Output.txt"), previous);
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left";
}

TEST_F(ReportFile, ThroughASymbolicLinkReplacesItsTarget) {
    fs::create_directory("reports");
    // The unnamed stream closes at the end of the statement, so "old" is in the file before the
    // writer runs.
    std::ofstream("reports/latest.txt") << "old";
    fs::create_symlink("reports/latest.txt", "Output.txt");
    WriteReportFile("", InitialEntryTexts(), "");
    // A writer that renamed its new file onto the link's own name would pass for an ordinary
    // report but turn the link into a plain file.
    EXPECT_TRUE(fs::is_symlink("Output.txt"));
    EXPECT_EQ(Read("reports/latest.txt"), BuildReportText("", InitialEntryTexts(), "") + "\r\n");
}

}  // namespace
}  // namespace velmarq
