#include "designer/site_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace velmarq::designer {
namespace {

std::vector<SiteRow> ReadAll(const std::string& text) {
    std::istringstream in(text);
    SiteListReader reader(in, "sites.csv");
    std::vector<SiteRow> rows;
    SiteRow row;
    while (reader.Next(row)) rows.push_back(row);
    return rows;
}

constexpr const char* kHeader = "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n";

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
    EXPECT_EQ(rows[4].malformed, "a quoted field is not closed");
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

}  // namespace
}  // namespace velmarq::designer
