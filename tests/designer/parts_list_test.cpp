// The parts list of --bom: one order for every design of a run, its counts checked against a
// count made here from the designs themselves.
#include "designer/sheet/parts_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/parts/standard_values.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

DesignRecord Site(Edition edition, std::uint64_t line, const std::string& name,
                  const EntryTexts& typed, const StandardValueRequest& request) {
    DesignRecord record;
    record.line = line;
    record.site = name;
    record.typed = typed;
    RunDesign(record, ModelOf(edition), DesignRequest{.standard = request}, false);
    return record;
}

// The rows of the list by part name, each with its value.
std::multimap<std::string, std::vector<std::string>> ByPart(
    const std::vector<std::vector<std::string>>& rows) {
    std::multimap<std::string, std::vector<std::string>> parts;
    for (std::size_t i = 1; i < rows.size(); ++i) parts.emplace(rows[i].at(0), rows[i]);
    return parts;
}

class PartsListOf : public ::testing::TestWithParam<Edition> {};

TEST_P(PartsListOf, ASiteListsCountsAddUpToOnePartOfEachKindPerDesignedSite) {
    const Edition edition = GetParam();
    const StandardValueRequest request{Series::E24, {}};
    PartsList list(ModelOf(edition), request);
    std::vector<DesignRecord> sites;
    // elevations close enough for E24 values to be shared, far enough for several of them
    const char* elevations[] = {"0",    "150",  "300",  "450",  "600",  "2000 m", "750",
                                "1600", "3200", "4800", "6400", "8000", "9600"};
    std::uint64_t line = 2;
    for (const char* elevation : elevations) {
        sites.push_back(
            Site(edition, line, "Site at " + std::string(elevation), Entries(elevation), request));
        ++line;
    }
    sites.push_back(Site(edition, line++, "Faulted", Entries("high"), request));
    sites.push_back(Site(edition, line++, "", Entries("10"), request));  // no name: its line
    std::uint64_t number = 0;
    for (const DesignRecord& site : sites) list.Add(site, ++number);
    const std::uint64_t designed = sites.size() - 1;
    EXPECT_EQ(list.designs(), designed);

    const auto rows = testing::CsvRows(list.Csv());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"part", "value", "series", "tolerance", "quantity",
                                                 "sites"}));
    for (const auto& row : rows) ASSERT_EQ(row.size(), 6U);
    const auto parts = ByPart(rows);

    // R3: the nearest E24 value of each site, counted here by value
    std::map<double, std::vector<std::string>> expected;
    for (const DesignRecord& site : sites) {
        if (site.Faulted()) continue;
        const double r3 = Ohms(Series::E24, *NearestByRatio(Series::E24, site.state.R3Ohms));
        expected[r3].push_back(site.site.empty() ? "line " + std::to_string(site.line) : site.site);
    }
    ASSERT_GT(expected.size(), 1U) << "the sites share one value: nothing is counted";
    ASSERT_EQ(parts.count("R3"), expected.size());
    auto r3Row = parts.equal_range("R3").first;
    for (const auto& [ohms, names] : expected) {
        const std::vector<std::string>& row = (r3Row++)->second;
        EXPECT_DOUBLE_EQ(std::stod(row[1]), ohms);
        EXPECT_EQ(row[2], "E24");
        EXPECT_EQ(row[3], "5%");
        EXPECT_EQ(row[4], std::to_string(names.size()));
        std::string joined;
        for (const std::string& name : names) joined += (joined.empty() ? "" : "; ") + name;
        EXPECT_EQ(row[5], joined);
    }

    // each fixed part and the chain: one per designed site, at the value the board describes
    const BoardDescription board = ModelOf(edition).DescribeBoard(sites[0].state);
    std::size_t fixed = 0;
    for (const BoardPart& part : board.parts) {
        if (QuantityOf(part.role) != PartQuantity::Kilohm) continue;  // no resistor to order
        ++fixed;
        const std::string name(PartName(part.role));
        ASSERT_EQ(parts.count(name), 1U) << name;
        const std::vector<std::string>& row = parts.find(name)->second;
        EXPECT_NEAR(std::stod(row[1]), part.nominal * 1000, 1e-9 * part.nominal * 1000) << name;
        EXPECT_EQ(row[3], part.role == PartRole::Chain ? "10%" : "1%") << name;
        EXPECT_EQ(row[4], std::to_string(designed)) << name;
        EXPECT_EQ(row[5].find("Faulted"), std::string::npos);
    }
    ASSERT_EQ(rows.size(), 1 + expected.size() + fixed) << "one row per distinct part, no more";
    // R3 first, then the fixed parts in the board's order, the chain last
    std::vector<std::string> order;
    for (std::size_t i = 1 + expected.size(); i < rows.size(); ++i) order.push_back(rows[i][0]);
    EXPECT_EQ(order, (std::vector<std::string>{"stage1-feedback", "stage1-base", "stage2-leg-a",
                                               "stage2-leg-b", "chain"}));
}

INSTANTIATE_TEST_SUITE_P(Editions, PartsListOf, ::testing::ValuesIn(kEditions),
                         [](const auto& edition) {
                             return "edition" + std::to_string(EditionNumber(edition.param));
                         });

TEST(PartsList, NamesTheDesignsOfASweepByTheirNumbersInRuns) {
    const StandardValueRequest request{Series::E96, {}};
    PartsList list(ModelOf(Edition::E30), request);
    const DesignRecord low = testing::Designed(Edition::E30, Entries("0"), request);
    const DesignRecord high = testing::Designed(Edition::E30, Entries("6000"), request);
    std::uint64_t number = 0;
    for (const DesignRecord* record : {&low, &low, &high, &low, &low, &low}) {
        list.Add(*record, ++number);
    }
    const auto parts = ByPart(testing::CsvRows(list.Csv()));
    ASSERT_EQ(parts.count("R3"), 2U);
    auto r3 = parts.equal_range("R3").first;
    EXPECT_EQ(r3->second[4], "5");
    EXPECT_EQ(r3->second[5], "#1-#2; #4-#6");
    ++r3;
    EXPECT_EQ(r3->second[4], "1");
    EXPECT_EQ(r3->second[5], "#3");
    EXPECT_EQ(parts.find("stage1-feedback")->second[5], "#1-#6");
}

TEST(PartsList, WritesValuesAsOhmsAPersonOrdersAndQuotesNamesThatNeedIt) {
    // the model sums edition 30's chain in kilohm: 5.6 + 1.8 + 2 is not 9.4 in a double
    const StandardValueRequest request{{}, SinglePart(3480)};
    PartsList list(ModelOf(Edition::E30), request);
    DesignRecord site = testing::Designed(Edition::E30, InitialEntryTexts(), request);
    site.line = 2;
    site.site = "Pass \"North\", hut";
    list.Add(site, 1);
    const std::string csv = list.Csv();
    EXPECT_NE(csv.find("\r\nchain,9400,,10%,1,\"Pass \"\"North\"\", hut\"\r\n"), std::string::npos)
        << csv;
    // a given R3 is no series' value, and has E96's tolerance when no series is asked for
    EXPECT_NE(csv.find("\r\nR3,3480,,1%,1,"), std::string::npos) << csv;
}

TEST(PartsList, ListsEachPartOfTheBestOptionOfTheSearch) {
    const StandardValueRequest request{.series = Series::E96, .r3Parts = 2};
    PartsList list(ModelOf(Edition::E20), request);
    const DesignRecord record = testing::Designed(Edition::E20, InitialEntryTexts(), request);
    ASSERT_FALSE(record.standard.search.options.empty());
    list.Add(record, 1);
    const auto parts = ByPart(testing::CsvRows(list.Csv()));
    const std::vector<double>& best = record.standard.search.options.front().r3.partsOhms;
    ASSERT_EQ(best.size(), 2U);
    ASSERT_EQ(parts.count("R3a"), 1U);
    ASSERT_EQ(parts.count("R3b"), 1U);
    EXPECT_EQ(std::stod(parts.find("R3a")->second[1]), best[0]);
    EXPECT_EQ(std::stod(parts.find("R3b")->second[1]), best[1]);
    EXPECT_EQ(parts.find("R3a")->second[2], "E96");
}

TEST(PartsList, TheDesignsOwnR3IsListedWithoutASeries) {
    PartsList list(ModelOf(Edition::E20), {});
    const DesignRecord record = testing::Designed(Edition::E20, InitialEntryTexts());
    list.Add(record, 1);
    const auto parts = ByPart(testing::CsvRows(list.Csv()));
    ASSERT_EQ(parts.count("R3"), 1U);
    const std::vector<std::string>& r3 = parts.find("R3")->second;
    EXPECT_NEAR(std::stod(r3[1]), record.state.R3Ohms, 1e-5 * record.state.R3Ohms);
    EXPECT_EQ(r3[2], "");
    EXPECT_EQ(r3[3], "");
    EXPECT_EQ(r3[5], "#1");
}

}  // namespace
}  // namespace velmarq::designer
