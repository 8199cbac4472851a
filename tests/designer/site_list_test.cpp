#include "designer/entries/site_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <ios>
#include <new>
#include <sstream>
#include <system_error>
#include <vector>

#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using testing::FaultyBuffer;
using testing::kForEver;
using testing::ReadFailure;

std::vector<SiteRow> ReadAll(const std::string& text) {
    std::istringstream in(text);
    SiteListReader reader(in, "sites.csv");
    std::vector<SiteRow> rows;
    SiteRow row;
    while (reader.Next(row)) rows.push_back(row);
    return rows;
}

constexpr const char* kHeader = "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n";
constexpr const char* kRow = "Base,0,28,31,1,8\n";

// The message of the SiteListError that reading all of `in` throws, or "" when none.
std::string RefusalOf(std::istream& in, std::vector<SiteRow>* rows = nullptr,
                      SiteListReader::Reallocate reallocate = nullptr) {
    try {
        SiteListReader reader(in, "sites.csv", reallocate);
        SiteRow row;
        while (reader.Next(row)) {
            if (rows) rows->push_back(row);
        }
    } catch (const SiteListError& error) {
        return error.what();
    }
    return "";
}

std::string RefusalOf(const std::string& text, std::vector<SiteRow>* rows = nullptr) {
    std::istringstream in(text);
    return RefusalOf(in, rows);
}

TEST(SiteList, ReadsQuotedNamesWithCommasQuotesAndLineBreaks) {
    const auto rows = ReadAll(std::string(kHeader) +
                              "\"Summit, \"\"North\"\"\",1200 m,28,31,1.25,8.25\n"
                              "\"Two\nlines\",0,28,31,1,8\n"
                              "Plain,5,27,30,1,9\n");
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].site, "Summit, \"North\"");
    EXPECT_EQ(rows[0].typed.Elevation, "1200 m");
    EXPECT_EQ(rows[0].typed.HiVolt, "8.25");
    EXPECT_EQ(rows[0].line, 2U);
    EXPECT_EQ(rows[1].site, "Two\nlines");
    EXPECT_EQ(rows[1].line, 3U);
    EXPECT_EQ(rows[2].line, 5U);  // the quoted line break took line 4
    for (const SiteRow& row : rows) EXPECT_EQ(row.malformed, "") << row.line;
}

TEST(SiteList, TakesCrLfAByteOrderMarkBlankLinesAndAnyColumnOrder) {
    const auto rows = ReadAll(
        "\xEF\xBB\xBFHi_Volt,lo_volt,hi_baro,lo_baro,elevation,Site,notes\r\n"
        "\r\n"
        "8.25,1.25,31,28,0,Base,ignored\r\n"
        "   \r\n"
        "9,1,30,27,100,Hill,\r\n");
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].site, "Base");
    EXPECT_EQ(rows[0].line, 3U);
    EXPECT_EQ(rows[0].typed.Elevation, "0");
    EXPECT_EQ(rows[0].typed.LoBaro, "28");
    EXPECT_EQ(rows[0].typed.HiVolt, "8.25");
    EXPECT_EQ(rows[1].site, "Hill");
    EXPECT_EQ(rows[1].line, 5U);
    EXPECT_EQ(rows[1].typed.HiVolt, "9");
}

TEST(SiteList, ReportsAMalformedLineAndReadsOnAfterIt) {
    const auto rows = ReadAll(std::string(kHeader) +
                              "Short,1,2\n"
                              "br\"oken,0,28,31,1,2\n"
                              "\"closed\"x,0,28,31,1,2\n"
                              "Good,0,28,31,1.25,8.25\n"
                              "\"never closed,0,28,31,1,2\n");
    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[0].line, 2U);
    EXPECT_EQ(rows[0].site, "Short");
    EXPECT_EQ(rows[0].malformed, "expected 6 fields as in the header, found 3");
    EXPECT_EQ(rows[1].line, 3U);
    EXPECT_NE(rows[1].malformed, "");
    EXPECT_EQ(rows[2].line, 4U);
    EXPECT_NE(rows[2].malformed, "");
    EXPECT_EQ(rows[3].site, "Good");
    EXPECT_EQ(rows[3].malformed, "");
    EXPECT_EQ(rows[3].line, 5U);
    EXPECT_EQ(rows[4].line, 6U);
    EXPECT_EQ(rows[4].malformed,
              "a quoted field is not closed: it begins on line 6 and runs to the end of the list, "
              "1 line");
}

TEST(SiteList, KeepsAnEmptyCellForTheDesignToFaultOn) {
    const auto rows = ReadAll(std::string(kHeader) + "Blank,,28,31,1,2");  // no final line end
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].malformed, "");
    EXPECT_EQ(rows[0].typed.Elevation, "");
    EXPECT_EQ(rows[0].typed.HiVolt, "2");
}

TEST(SiteList, RefusesAHeaderWithoutTheColumns) {
    try {
        ReadAll("site,elevaton,lo_baro,hi_baro\n1,2,3,4\n");
        ADD_FAILURE() << "accepted";
    } catch (const SiteListError& error) {
        EXPECT_NE(std::string(error.what()).find("lacks the columns elevation, lo_volt, hi_volt"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_THROW(ReadAll(""), SiteListError);
}

TEST(SiteList, DuplicateHeaderColumnIsRefused) {
    EXPECT_EQ(
        RefusalOf("site,elevation,lo_baro,hi_baro,lo_volt,hi_volt,Elevation\n" + std::string(kRow)),
        "sites.csv:1: the header row names the column elevation twice (columns 2 and 7, "
        "\"elevation\" and \"Elevation\"); name each column once");
    // With its unit and without, or in two units, it is the same column twice.
    EXPECT_EQ(RefusalOf("site,elevation_ft,lo_baro,hi_baro,lo_volt,hi_volt,elevation_m\n" +
                        std::string(kRow)),
              "sites.csv:1: the header row names the column elevation twice (columns 2 and 7, "
              "\"elevation_ft\" and \"elevation_m\"); name each column once");
}

// A header that is not the one wanted says what it found beside what it wants: one column of
// another separator, a misspelt name, the separators it read.
struct HeaderCase {
    const char* name;
    const char* header;
    const char* refusal;
};

class HeaderRefused : public ::testing::TestWithParam<HeaderCase> {};

constexpr const char* kWanted =
    ". A site list's header names site, elevation, lo_baro, hi_baro, lo_volt and hi_volt, in any "
    "order, each entry's name optionally with its unit (elevation_m, lo_baro_hpa); further columns "
    "are ignored";

TEST_P(HeaderRefused, SaysWhatItFoundAndWhatItWants) {
    EXPECT_EQ(RefusalOf(std::string(GetParam().header) + "\n" + kRow),
              std::string("sites.csv:1: the header row lacks the ") + GetParam().refusal + kWanted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderRefused,
    ::testing::Values(
        HeaderCase{"Misspelt", "site,elev,lo_baro,hi_baro,lo_volt,hi_volt",
                   "column elevation; it names \"site\", \"elev\", \"lo_baro\", \"hi_baro\", "
                   "\"lo_volt\", \"hi_volt\""},
        HeaderCase{"PipeSeparated", "site|elevation|lo_baro|hi_baro|lo_volt|hi_volt",
                   "columns site, elevation, lo_baro, hi_baro, lo_volt, hi_volt; it names "
                   "\"site|elevation|lo_baro|hi_baro|lo_volt|hi_volt\", one column: separate the "
                   "columns by commas, semicolons or tabs"},
        HeaderCase{"SemicolonsMisspelt", "site;elevation;lo_bar;hi_baro;lo_volt;hi_volt",
                   "column lo_baro; it names \"site\", \"elevation\", \"lo_bar\", \"hi_baro\", "
                   "\"lo_volt\", \"hi_volt\" (read as separated by semicolons)"},
        HeaderCase{"TabsMisspelt", "site\televation\tlo_baro\thi_baro\tlo_volts\thi_volt",
                   "column lo_volt; it names \"site\", \"elevation\", \"lo_baro\", \"hi_baro\", "
                   "\"lo_volts\", \"hi_volt\" (read as separated by tabs)"},
        HeaderCase{"NoUnitOfItsQuantity", "site,elevation_hpa,lo_baro,hi_baro,lo_volt,hi_volt",
                   "column elevation; it names \"site\", \"elevation_hpa\", \"lo_baro\", "
                   "\"hi_baro\", \"lo_volt\", \"hi_volt\""},
        HeaderCase{"ShownEscaped", "site,\x1b[2J,lo_baro,hi_baro,lo_volt,hi_volt",
                   "column elevation; it names \"site\", \"\\u001B[2J\", \"lo_baro\", "
                   "\"hi_baro\", \"lo_volt\", \"hi_volt\""}),
    [](const auto& header) { return std::string(header.param.name); });

// A spreadsheet's CSV where the comma is the decimal separator: semicolons between the columns,
// and a comma inside a number kept for the design to fault on with its hint. Tabs likewise.
TEST(SiteList, ReadsColumnsSeparatedBySemicolonsOrTabs) {
    for (const char separator : {';', '\t'}) {
        std::string text =
            "site;elevation;lo_baro;hi_baro;lo_volt;hi_volt\n"
            "\"Hut; north\";1200 m;950 hPa;1050 hPa;0,5;4.5\n";
        std::replace(text.begin(), text.end(), ';', separator);
        std::istringstream in(text);
        SiteListReader reader(in, "sites.csv");
        EXPECT_EQ(reader.Separator(), separator);
        SiteRow row;
        ASSERT_TRUE(reader.Next(row));
        EXPECT_EQ(row.malformed, "");
        EXPECT_EQ(row.site, separator == ';' ? "Hut; north" : "Hut\t north");
        EXPECT_EQ(row.typed.Elevation, "1200 m");
        EXPECT_EQ(row.typed.LoVolt, "0,5");
        EXPECT_EQ(row.typed.HiVolt, "4.5");
    }
    // A comma anywhere in the header, outside quotes, keeps the comma.
    std::istringstream in("site,elevation,lo_baro,hi_baro,lo_volt,\"hi;volt\",hi_volt\n");
    EXPECT_EQ(SiteListReader(in, "sites.csv").Separator(), ',');
}

// A unit after a column's name is the unit of the numbers in it that carry none; a number with a
// unit of its own keeps it, and a text that is no number is left for its fault to quote.
TEST(SiteList, TakesTheUnitThatAColumnsNameCarries) {
    std::istringstream in(
        "site,Elevation_M,lo_baro_hPa,hi_baro_kpa,lo_volt_v,hi_volt\n"
        "A,1200,950,105.0,0.5,4.5\n"
        "B,350 ft,29.9inHg,105.,1,4\n"
        "C,abc,,  12  ,1,4\n");
    SiteListReader reader(in, "sites.csv");
    EXPECT_EQ(reader.HeaderUnits(), UnitSystem::Metric);
    std::vector<EntryTexts> rows;
    SiteRow row;
    while (reader.Next(row)) rows.push_back(row.typed);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].Elevation, "1200 m");
    EXPECT_EQ(rows[0].LoBaro, "950 hPa");
    EXPECT_EQ(rows[0].HiBaro, "105.0 kPa");
    EXPECT_EQ(rows[0].LoVolt, "0.5 V");
    EXPECT_EQ(rows[0].HiVolt, "4.5");
    EXPECT_EQ(rows[1].Elevation, "350 ft");
    EXPECT_EQ(rows[1].LoBaro, "29.9inHg");
    EXPECT_EQ(rows[1].HiBaro, "105. kPa");
    EXPECT_EQ(rows[2].Elevation, "abc");
    EXPECT_EQ(rows[2].LoBaro, "");
    EXPECT_EQ(rows[2].HiBaro, "12 kPa");
    // A header in the window's units, or with no unit, is read in the window's.
    for (const char* header :
         {"site,elevation_ft,lo_baro_inhg,hi_baro,lo_volt,hi_volt\n",
          "site,elevation_m,lo_baro_inhg,hi_baro,lo_volt,hi_volt\n", kHeader}) {
        std::istringstream us(header);
        EXPECT_EQ(SiteListReader(us, "sites.csv").HeaderUnits(), UnitSystem::Us) << header;
    }
}

// Lines that end in a lone CR, as old Macintosh files do, are lines: each row has its own
// number, and a bad line costs only its own row.
TEST(SiteList, ReadsTheBoardsOfEachSiteBlankForNoneSaidAndRefusesAnythingButAWholeNumber) {
    const auto rows = ReadAll(
        "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt, Boards \n"
        "A,0,28,31,1.25,8.25,3\n"
        "B,0,28,31,1.25,8.25,\n"
        "C,0,28,31,1.25,8.25, 1000000 \n"
        "D,0,28,31,1.25,8.25,1000001\n"
        "E,0,28,31,1.25,8.25,0\n"
        "F,0,28,31,1.25,8.25,2.5\n"
        "G,0,28,31,1.25,8.25,\"3\x1b[2J\"\n");
    ASSERT_EQ(rows.size(), 7U);
    EXPECT_EQ(rows[0].boards, 3U);
    EXPECT_EQ(rows[1].boards, 0U);
    EXPECT_EQ(rows[2].boards, kMostSiteBoards);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i].malformed, "") << i;
    for (std::size_t i = 3; i < 7; ++i) {
        EXPECT_NE(rows[i].malformed.find("a whole number from 1 to 1000000"), std::string::npos)
            << rows[i].malformed;
        EXPECT_EQ(rows[i].site, std::string(1, char('A' + i)));
    }
    // the text quoted as the other messages quote it, its control characters escaped
    EXPECT_EQ(rows[6].malformed.find('\x1b'), std::string::npos) << rows[6].malformed;
    EXPECT_NE(RefusalOf("site,elevation,lo_baro,hi_baro,lo_volt,hi_volt,boards,BOARDS\n")
                  .find("names the column boards twice (columns 7 and 8)"),
              std::string::npos);
}

TEST(SiteList, TakesLoneCrAsALineEnd) {
    std::vector<SiteRow> rows;
    EXPECT_EQ(RefusalOf("site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\r"
                        "A,0,28,31,1,8\r"
                        "B\"ad,0,28,31,1,8\r"
                        "\"Two\rlines\",0,28,31,1,8\r"
                        "C,0,28,31,1,8\r",
                        &rows),
              "");
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0].line, 2U);
    EXPECT_EQ(rows[0].site, "A");
    EXPECT_EQ(rows[1].line, 3U);
    EXPECT_NE(rows[1].malformed, "");
    EXPECT_EQ(rows[2].line, 4U);
    EXPECT_EQ(rows[2].site, "Two\rlines");
    EXPECT_EQ(rows[3].line, 6U);
    EXPECT_EQ(rows[3].site, "C");
    EXPECT_EQ(rows[3].malformed, "");
}

// A quote left open swallows the lines after it: the row says where the field began and how
// many lines went with it, at the end of the list or where the quoting breaks.
TEST(SiteList, AnOpenQuoteSaysWhichLinesItTook) {
    std::string text = std::string(kHeader) + kRow + "\"Open,0,28,31,1,8\n";
    for (int i = 0; i < 50; ++i) text += kRow;
    std::vector<SiteRow> rows;
    EXPECT_EQ(RefusalOf(text, &rows), "");
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[1].line, 3U);
    EXPECT_EQ(rows[1].malformed,
              "a quoted field is not closed: it begins on line 3 and runs to the end of the "
              "list, 51 lines");

    rows.clear();
    EXPECT_EQ(RefusalOf(std::string(kHeader) + "\"Open,0,28,31,1,8\n" + kRow + kRow +
                            "\"Closed\",0,28,31,1,8\n" + kRow,
                        &rows),
              "");
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].line, 2U);
    EXPECT_EQ(rows[0].malformed,
              "a quote inside an unquoted field, or text after a closing quote, on line 5; the "
              "row took lines 2 to 5 (a quoted field holds their line breaks)");
    EXPECT_EQ(rows[1].line, 6U);
    EXPECT_EQ(rows[1].malformed, "");
}

// A read that fails is no end of the list: the rows before it are read, and then the list is
// refused with the line reached and the system's reason.
TEST(SiteList, AFailedReadIsRefusedWithTheLineReached) {
    std::string text = kHeader;
    for (int i = 0; i < 20; ++i) text += kRow;
    // The header (47 bytes), six rows of 17, and 3 bytes of line 8.
    const std::size_t good = std::string(kHeader).size() + 6 * std::string(kRow).size() + 3;
    FaultyBuffer buffer(text, good, ReadFailure(EIO));
    std::istream in(&buffer);
    std::vector<SiteRow> rows;
    EXPECT_EQ(RefusalOf(in, &rows),
              "sites.csv:8: the site list could not be read further: Input/output error");
    EXPECT_EQ(rows.size(), 6U);

    FaultyBuffer atOnce(text, 0, ReadFailure(EIO));
    std::istream first(&atOnce);
    EXPECT_EQ(RefusalOf(first),
              "sites.csv:1: the site list could not be read further: Input/output error");
}

// A list beyond the limits is refused at the line where it goes beyond them, having read
// little more than the limit, however much more there is.
TEST(SiteList, LimitsAreRefusedWithTheLineAndBoundTheReading) {
    struct Case {
        const char* name;
        std::string text;      // what comes first
        std::string repeated;  // then this for ever; "" for nothing
        const char* says;
        std::size_t mostRead;
    };
    std::string cell;
    cell.assign(10'000'000, '9');  // a cell of 10 MB
    const std::string longLine = std::string(kHeader) + kRow + "Big," + cell;
    const Case cases[] = {
        {"zeros, as from /dev/zero", "", std::string(1, '\0'),
         "sites.csv:1: the line is longer than 65536 bytes, the most that a line of a site list "
         "may hold",
         kMostLineBytes + 8},
        {"a cell of 10 MB", longLine + "\n", "",
         "sites.csv:3: the line is longer than 65536 bytes, the most that a line of a site list "
         "may hold",
         3 * kMostLineBytes},
        // 11 bytes a line: the field passes 4096 bytes on its 373rd line.
        {"a quote that never closes", std::string(kHeader) + kRow + "\"", "more,lines\n",
         "sites.csv:3: the quoted field that begins on this line runs over 373 lines and more "
         "than 4096 bytes, the most that a field may hold; is its closing quote missing?",
         kMostFieldBytes + 200},
        {"a long field on one line",
         std::string(kHeader) + "\"" + std::string(5000, 'n') + "\",0,28,31,1,8\n", "",
         "sites.csv:2: a field is longer than 4096 bytes, the most that a field may hold",
         kMostLineBytes},
        // 3 bytes on its first line, 6 on each further one: 3 + 6 * 10923 passes 65536.
        {"a row of many short quoted lines", std::string(kHeader), "\"a\nb\",",
         "sites.csv:2: the row that begins on this line runs over 10924 lines and more than "
         "65536 bytes, the most that a row may hold; is a closing quote missing?",
         kMostLineBytes + 200},
        {"a header of too many columns", std::string(300, ',') + "\n" + kRow, "",
         "sites.csv:1: the header row names 301 columns; a site list may have at most 256",
         kMostLineBytes},
    };
    for (const Case& c : cases) {
        FaultyBuffer buffer(c.text, kForEver, nullptr, c.repeated);
        std::istream in(&buffer);
        EXPECT_EQ(RefusalOf(in), c.says) << c.name;
        EXPECT_LT(buffer.handedOut(), c.mostRead) << c.name;
    }
}

// Not enough memory is said as such, and ends the reading: not a quoting fault on every line
// after it.
TEST(SiteList, RunningOutOfMemoryIsSaid) {
    std::string text = kHeader;
    for (int i = 0; i < 20; ++i) text += kRow;
    std::istringstream in(text);
    // libcsv's buffer for a field may not grow.
    const SiteListReader::Reallocate refused = [](void*, std::size_t) -> void* { return nullptr; };
    EXPECT_EQ(RefusalOf(in, nullptr, refused),
              "sites.csv:1: there is not enough memory to read the line");

    // The program's own memory, where the reading's failure shows it.
    FaultyBuffer buffer(text, 100, std::make_exception_ptr(std::bad_alloc()));
    std::istream failing(&buffer);
    std::vector<SiteRow> rows;
    EXPECT_EQ(RefusalOf(failing, &rows),
              "sites.csv:5: there is not enough memory to read the line");
    EXPECT_EQ(rows.size(), 3U);  // 100 bytes: the header (47) and three rows of 17
}

}  // namespace
}  // namespace velmarq::designer
