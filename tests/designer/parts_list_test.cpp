// The parts list of --bom: one order for every design of a run, its counts checked against a
// count made here from the designs themselves, value by value.
#include "designer/sheet/parts_list.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <ranges>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/parts/standard_values.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/monte_carlo.h"
#include "designer/tolerance/tolerances.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

// The columns of kPartsListHeader, by name.
enum Column {
    kDesignator,
    kValue,
    kQuantity,
    kPerBoard,
    kBoards,
    kNet,
    kType,
    kDescription,
    kSeries,
    kTolerance,
    kTempco,
    kConnection,
    kPer100,
    kSites,
    kColumns
};

DesignRecord Site(Edition edition, std::uint64_t line, const std::string& name,
                  std::uint64_t boards, const EntryTexts& typed, const DesignRequest& request) {
    DesignRecord record;
    record.line = line;
    record.site = name;
    record.boards = boards;
    record.typed = typed;
    RunDesign(record, ModelOf(edition), request, false);
    return record;
}

std::vector<std::vector<std::string>> Rows(const PartsList& list) {
    auto rows = testing::CsvRows(list.Csv());
    EXPECT_FALSE(rows.empty());
    for (const auto& row : rows) EXPECT_EQ(row.size(), std::size_t{kColumns});
    return rows;
}

// The resistor rows by value and tolerance, as the list has them.
std::map<std::pair<double, std::string>, std::vector<std::string>> Resistors(
    const std::vector<std::vector<std::string>>& rows) {
    std::map<std::pair<double, std::string>, std::vector<std::string>> found;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i][kType] != "Resistor" || rows[i][kDesignator].find("kit") != std::string::npos)
            continue;
        found[{std::stod(rows[i][kValue]), rows[i][kTolerance]}] = rows[i];
    }
    return found;
}

struct Expected {
    std::uint64_t perBoard = 0, boards = 0, net = 0;
};

class PartsListOf : public ::testing::TestWithParam<Edition> {};

TEST_P(PartsListOf, CountsEachValueOverItsRolesAndTheBoardsOfEachSiteWithSparesRoundedUp) {
    const Edition edition = GetParam();
    const DesignRequest request{.standard = {Series::E24, {}}};
    // 7.5 %: a row of 9 boards takes 0.675 spares, rounded up to 1
    PartsList list(ModelOf(edition), request,
                   {.sparesHundredthsPercent = 750, .boardsPerDesign = 4});
    std::vector<DesignRecord> sites;
    const char* elevations[] = {"0", "150", "2000 m", "750", "3200", "6400", "9600"};
    const std::uint64_t boards[] = {3, 0, 12, 1, 0, 2, 5};  // 0: none said, --quantity's 4
    std::uint64_t line = 2;
    for (std::size_t i = 0; i < std::size(elevations); ++i) {
        sites.push_back(Site(edition, line++, "Site " + std::to_string(i), boards[i],
                             Entries(elevations[i]), request));
    }
    sites.push_back(Site(edition, line++, "Faulted", 9, Entries("high"), request));
    std::uint64_t number = 0;
    for (const DesignRecord& site : sites) list.Add(site, ++number);

    // The count made here: each board's parts by value and tolerance, R3 the nearest of E24.
    std::map<std::pair<double, std::string>, Expected> expected;
    std::uint64_t allBoards = 0;
    for (const DesignRecord& site : sites) {
        if (site.Faulted()) continue;
        const std::uint64_t built = site.boards > 0 ? site.boards : 4;
        allBoards += built;
        std::map<std::pair<double, std::string>, std::uint64_t> onBoard;
        ++onBoard[{Ohms(Series::E24, *NearestByRatio(Series::E24, site.state.R3Ohms)), "5"}];
        for (const BoardPart& part : ModelOf(edition).DescribeBoard(site.state).parts) {
            // resistors only: neither the supplies nor the amplifiers, and the chain apart
            if (QuantityOf(part.role) != PartQuantity::Kilohm || part.role == PartRole::Chain) {
                continue;
            }
            ++onBoard[{std::round(part.nominal * 1000 * 1e6) / 1e6, "1"}];
        }
        for (const auto& [key, count] : onBoard) {
            Expected& e = expected[key];
            e.perBoard = std::max(e.perBoard, count);
            e.boards += built;
            e.net += count * built;
        }
    }
    const auto rows = Rows(list);
    const auto resistors = Resistors(rows);
    ASSERT_EQ(resistors.size(), expected.size());
    bool merged = false;
    for (const auto& [key, e] : expected) {
        const auto found = resistors.find(key);
        ASSERT_NE(found, resistors.end()) << key.first << " ohm at " << key.second << " %";
        const std::vector<std::string>& row = found->second;
        EXPECT_EQ(row[kPerBoard], std::to_string(e.perBoard)) << key.first;
        EXPECT_EQ(row[kBoards], std::to_string(e.boards)) << key.first;
        EXPECT_EQ(row[kNet], std::to_string(e.net)) << key.first;
        const auto spares = static_cast<std::uint64_t>(std::ceil(double(e.net) * 0.075 - 1e-9));
        EXPECT_EQ(row[kQuantity], std::to_string(e.net + spares)) << key.first;
        EXPECT_EQ(row[kSites].find("Faulted"), std::string::npos);
        if (e.perBoard > 1) {
            merged = true;
            EXPECT_NE(row[kDesignator].find(", "), std::string::npos)
                << "one value in two roles names both: " << row[kDesignator];
        }
    }
    // Edition 20's stage-1 base and stage-2 leg B are both 2.7 kilohm: one row, two a board.
    EXPECT_EQ(merged, edition == Edition::E20);
    // The sensor, the amplifiers (two a board) and the reference: one row each, every board.
    std::map<std::string, std::vector<std::string>> active;
    for (const auto& row : rows) active[row[kType]] = row;
    ASSERT_EQ(active.count("Pressure sensor"), 1U);
    EXPECT_EQ(active["Pressure sensor"][kNet], std::to_string(allBoards));
    EXPECT_EQ(active["Operational amplifier"][kNet], std::to_string(2 * allBoards));
    EXPECT_EQ(active["Voltage reference"][kBoards], std::to_string(allBoards));
    EXPECT_EQ(list.boards(), allBoards);
}

INSTANTIATE_TEST_SUITE_P(Editions, PartsListOf, ::testing::ValuesIn(kEditions),
                         [](const auto& edition) {
                             return "edition" + std::to_string(EditionNumber(edition.param));
                         });

// A value that serves two roles on some boards and one on others (edition 30's 2.7 kilohm
// stage-1 base, and R8 where the chain is sized so): Quantity Per Board times Boards is more than
// the Net Quantity, and the row says so in its description, with the boards that take each count,
// counted here from each site's board (its resistors and the chain's fixed parts as sized).
TEST(PartsList, SaysOfARowWhoseBoardsTakeDifferentCountsHowManyTakeEach) {
    DesignRequest request{.standard = {Series::E96, {}}};
    request.sizeTrimmer = true;
    PartsList list(ModelOf(Edition::E30), request);
    const char* elevations[] = {"4 m", "1020 m", "1380 m", "1655 m"};
    const std::uint64_t boards[] = {6, 4, 4, 4};
    // value: count -> boards, the most first
    std::map<double, std::map<std::uint64_t, std::uint64_t, std::greater<>>> counted;
    for (std::size_t i = 0; i < std::size(elevations); ++i) {
        const DesignRecord site =
            Site(Edition::E30, i + 2, "Site " + std::to_string(i), boards[i],
                 Entries(elevations[i], "950 hPa", "1050 hPa", "1.25", "8.25"), request);
        ASSERT_FALSE(site.Faulted());
        ASSERT_TRUE(site.trimmer);
        list.Add(site, i + 1);
        std::map<double, std::uint64_t> onBoard;
        ++onBoard[Ohms(Series::E96, *NearestByRatio(Series::E96, site.state.R3Ohms))];
        for (const BoardPart& part : ModelOf(Edition::E30).DescribeBoard(site.state).parts) {
            if (QuantityOf(part.role) != PartQuantity::Kilohm || part.role == PartRole::Chain) {
                continue;
            }
            ++onBoard[std::round(part.nominal * 1000 * 1e6) / 1e6];
        }
        ++onBoard[site.trimmer->r8Ohms];
        ++onBoard[site.trimmer->r9Ohms];
        for (const auto& [ohms, count] : onBoard) counted[ohms][count] += boards[i];
    }
    bool uneven = false;
    for (const auto& [key, row] : Resistors(Rows(list))) {
        const auto found = counted.find(key.first);
        ASSERT_NE(found, counted.end()) << key.first;
        const auto& byCount = found->second;
        std::uint64_t net = 0, all = 0;
        for (const auto& [count, built] : byCount) {
            net += count * built;
            all += built;
        }
        EXPECT_EQ(row[kNet], std::to_string(net)) << key.first;
        EXPECT_EQ(row[kBoards], std::to_string(all)) << key.first;
        EXPECT_EQ(row[kPerBoard], std::to_string(byCount.begin()->first)) << key.first;
        const std::size_t note = row[kDescription].find("; not the same on every board: ");
        if (byCount.size() == 1) {
            EXPECT_EQ(note, std::string::npos) << row[kDescription];
            continue;
        }
        uneven = true;
        EXPECT_GT(std::stoull(row[kPerBoard]) * std::stoull(row[kBoards]), net);
        ASSERT_NE(note, std::string::npos) << row[kDescription];
        std::string said;
        for (const auto& [count, built] : byCount) {
            if (!said.empty()) said += ", ";
            said += std::to_string(built);
            said += built == 1 ? " board takes " : " boards take ";
            said += std::to_string(count);
        }
        EXPECT_NE(
            row[kDescription].find(said + " (Net Quantity " + std::to_string(net) + " in all"),
            std::string::npos)
            << row[kDescription] << "\n"
            << said;
    }
    EXPECT_TRUE(uneven) << "no value of these sites serves two roles on some boards only";
}

// --quantity counts the boards of a design whose site gives none; when every site gives its own
// it is not used, which is said once.
TEST(PartsList, TellsOfAQuantityThatNoDesignTook) {
    const DesignRequest request{.standard = {Series::E96, {}}};
    const auto warned = [&](std::vector<std::uint64_t> boards,
                            std::optional<std::uint64_t> quantity) {
        PartsList list(ModelOf(Edition::E20), request, {.boardsPerDesign = quantity});
        std::uint64_t line = 2;
        for (const std::uint64_t built : boards) {
            std::string name = "S";
            name += std::to_string(line);
            list.Add(Site(Edition::E20, line, name, built, Entries("100"), request), line - 1);
            ++line;
        }
        std::optional<std::string> warning =
            UnusedQuantityWarning(list, {.boardsPerDesign = quantity});
        const std::uint64_t expected = [&] {
            std::uint64_t all = 0;
            for (const std::uint64_t built : boards)
                all += built > 0 ? built : quantity.value_or(1);
            return all;
        }();
        EXPECT_EQ(list.boards(), expected);
        return warning;
    };
    const std::optional<std::string> every = warned({3, 2}, 5);
    ASSERT_TRUE(every);
    EXPECT_EQ(*every,
              "--quantity 5 is not used: every site of the list gives its own boards (its boards "
              "column), and the parts list counts those; leave a site's boards blank to build 5 "
              "of it");
    EXPECT_FALSE(warned({3, 0}, 5)) << "one site takes it";
    EXPECT_FALSE(warned({3, 2}, std::nullopt)) << "not given";
    EXPECT_FALSE(warned({}, 5)) << "no design";
}

// A design the list orders nothing for (faulted, or with no R3 to fit) is told of by name, so
// that an order lacking its boards is not placed as if it were whole.
TEST(PartsList, TellsOfTheDesignsItOrdersNothingFor) {
    const DesignRequest request{.standard = {Series::E12, {}}};
    PartsList list(ModelOf(Edition::E30), request);
    // 500 to 1100 hPa at 5000 m over 0.5 to 4.5 V: stage 2 would need a gain below 1, R3 < 0.
    const DesignRecord noR3 = Site(Edition::E30, 4, "Odd\x1b", 3,
                                   Entries("5000 m", "500 hPa", "1100 hPa", "0.5", "4.5"), request);
    ASSERT_FALSE(noR3.Faulted());
    const DesignRecord faulted = Site(Edition::E30, 5, "", 2, Entries("high"), request);
    ASSERT_TRUE(faulted.Faulted());
    list.Add(Site(Edition::E30, 2, "Good", 2, Entries("100"), request), 1);
    EXPECT_FALSE(LeftOutWarning(list)) << "every design ordered";
    list.Add(noR3, 2);
    list.Add(faulted, 3);
    EXPECT_EQ(list.designs(), 1U);
    EXPECT_EQ(list.boards(), 2U) << "the left-out designs' boards are not counted";
    const std::optional<std::string> warning = LeftOutWarning(list);
    ASSERT_TRUE(warning);
    EXPECT_EQ(*warning,
              "the parts list orders nothing for 2 of the 3 designs, Odd\\u001B (line 4); line 5: "
              "they faulted or have no R3 to fit, so their boards are not counted; mend them and "
              "run again before the order is placed");
}

// The sensor, the amplifiers and the reference are ordered to the grades the tolerance analysis
// and the analysis in service take of them, as --tolerance, --tempco and --drift set them: both
// amplifiers on one row, at the stricter of their two.
struct GradeCase {
    const char* name;
    std::vector<const char*> tolerances, tempcos, drifts;
    const char* referenceTolerance;  // % and ppm/K, as the row's columns give them
    const char* referenceTempco;
    std::vector<const char*> said;  // in the rows' descriptions
};

void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.name; }

class PartsListGrades : public ::testing::TestWithParam<GradeCase> {};

TEST_P(PartsListGrades, StateWhatTheActivePartsMustMeet) {
    const GradeCase& c = GetParam();
    DesignRequest request{.standard = {Series::E96, {}}};
    for (const char* text : c.tolerances)
        request.tolerance.settings.push_back(ParseToleranceSetting(text));
    for (const char* text : c.tempcos)
        request.tolerance.tempcos.push_back(ParseTempcoSetting(text));
    for (const char* text : c.drifts) request.tolerance.drifts.push_back(ParseDriftSetting(text));
    PartsList list(ModelOf(Edition::E20), request);
    list.Add(Site(Edition::E20, 2, "Hut", 2, Entries("350"), request), 1);
    std::map<std::string, std::vector<std::string>> byType;
    for (const auto& row : Rows(list)) byType[row[kType]] = row;
    EXPECT_EQ(byType["Voltage reference"][kTolerance], c.referenceTolerance);
    EXPECT_EQ(byType["Voltage reference"][kTempco], c.referenceTempco);
    const std::string described = byType["Pressure sensor"][kDescription] + " | " +
                                  byType["Operational amplifier"][kDescription] + " | " +
                                  byType["Voltage reference"][kDescription];
    for (const char* text : c.said) EXPECT_NE(described.find(text), std::string::npos) << text;
    EXPECT_EQ(byType["Pressure sensor"][kTolerance], "") << "its span and offset differ in unit";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartsListGrades,
    ::testing::Values(
        GradeCase{"AtTheBoardsGrades",
                  {},
                  {},
                  {},
                  "0.1",
                  "20",
                  {"span within 1.5 % and offset within 70 mV, 100 ppm/K of span and 0.1 mV/K",
                   "input offset within 0.5 mV and 5 uV/K",
                   "within 0.1 % as made, 20 ppm/K and 50 ppm a year"}},
        GradeCase{"AsSetForTheRun",
                  {"reference=0.05", "sensor-span=1", "sensor-offset=20"},
                  {"reference=5", "sensor-offset=0.05"},
                  {"reference=10"},
                  "0.05",
                  "5",
                  {"span within 1 % and offset within 20 mV, 100 ppm/K of span and 0.05 mV/K",
                   "within 0.05 % as made, 5 ppm/K and 10 ppm a year"}},
        GradeCase{"BothAmplifiersAtTheStricter",
                  {"stage2-amp-offset=0.2", "stage1-amp-offset=0.3"},
                  {"stage1-amp-offset=0.002"},
                  {},
                  "0.1",
                  "20",
                  {"input offset within 0.2 mV and 2 uV/K"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PartsList, NamesTheDesignsOfASweepByTheirNumbersInRuns) {
    const DesignRequest request{.standard = {Series::E96, {}}};
    PartsList list(ModelOf(Edition::E30), request);
    const DesignRecord low = testing::Designed(Edition::E30, Entries("0"), request);
    const DesignRecord high = testing::Designed(Edition::E30, Entries("6000"), request);
    std::uint64_t number = 0;
    for (const DesignRecord* record : {&low, &low, &high, &low, &low, &low}) {
        list.Add(*record, ++number);
    }
    std::vector<std::vector<std::string>> r3;
    std::vector<std::string> feedback;
    for (const auto& row : Rows(list)) {
        if (row[kDesignator] == "R3") r3.push_back(row);
        if (row[kDesignator] == "stage1-feedback") feedback = row;
    }
    ASSERT_EQ(r3.size(), 2U);
    // by value: the higher site's R3 is the larger
    ASSERT_LT(low.state.R3Ohms, high.state.R3Ohms);
    EXPECT_EQ(r3[0][kNet], "5");
    EXPECT_EQ(r3[0][kSites], "#1-#2; #4-#6");
    EXPECT_EQ(r3[1][kNet], "1");
    EXPECT_EQ(r3[1][kSites], "#3");
    EXPECT_EQ(feedback.at(kSites), "#1-#6");
}

TEST(PartsList, WritesValuesAsOhmsAPersonOrdersAndQuotesNamesThatNeedIt) {
    // the model sums edition 30's chain in kilohm: 5.6 + 1.8 + 2 is not 9.4 in a double
    const DesignRequest request{.standard = {{}, SinglePart(3480)}};
    PartsList list(ModelOf(Edition::E30), request);
    DesignRecord site = testing::Designed(Edition::E30, InitialEntryTexts(), request);
    site.line = 2;
    site.site = "Pass \"North\", hut";
    list.Add(site, 1);
    const std::string csv = list.Csv();
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), kPartsListHeader);
    EXPECT_NE(csv.find("\r\nchain,9400,1,1,1,1,Trimmer,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"Pass \"\"North\"\", hut\"\r\n"), std::string::npos) << csv;
    // a given R3 is named by the coarsest series that has it (E48's 3480), at E96's tolerance
    // when no series is asked for
    EXPECT_NE(
        csv.find("\r\nR3,3480,1,1,1,1,Resistor,\"R3, sets stage 2's gain and offset\",E48,1,"),
        std::string::npos)
        << csv;
}

TEST(PartsList, ListsEachPartOfTheBestOptionOfTheSearchWithItsConnection) {
    const DesignRequest request{.standard = {.series = Series::E96, .r3Parts = 2}};
    PartsList list(ModelOf(Edition::E20), request);
    const DesignRecord record =
        testing::Designed(Edition::E20, InitialEntryTexts(), request.standard);
    ASSERT_FALSE(record.standard.search.options.empty());
    list.Add(record, 1);
    const R3Combination& best = record.standard.search.options.front().r3;
    ASSERT_EQ(best.partsOhms.size(), 2U);
    std::map<std::string, std::vector<std::string>> r3;
    for (const auto& row : Rows(list)) {
        if (row[kDesignator].rfind("R3", 0) == 0) r3[row[kDesignator]] = row;
    }
    ASSERT_EQ(r3.size(), 2U);
    EXPECT_EQ(std::stod(r3["R3a"][kValue]), best.partsOhms[0]);
    EXPECT_EQ(std::stod(r3["R3b"][kValue]), best.partsOhms[1]);
    EXPECT_EQ(r3["R3a"][kConnection], ConnectionName(best.connection));
    EXPECT_EQ(r3["R3b"][kConnection], ConnectionName(best.connection));
    EXPECT_NE(r3["R3a"][kDescription].find("part a of 2"), std::string::npos);
}

TEST(PartsList, TheDesignsOwnR3IsOneRowForEveryDesignAndNoValueToOrder) {
    PartsList list(ModelOf(Edition::E20), DesignRequest{});
    for (const char* elevation : {"0", "500", "1000"}) {
        list.Add(testing::Designed(Edition::E20, Entries(elevation)), 1);
    }
    std::vector<std::vector<std::string>> r3;
    for (const auto& row : Rows(list)) {
        if (row[kDesignator] == "R3") r3.push_back(row);
    }
    ASSERT_EQ(r3.size(), 1U);
    EXPECT_EQ(r3[0][kValue], "");
    EXPECT_EQ(r3[0][kNet], "3");
    EXPECT_NE(r3[0][kDescription].find("--series"), std::string::npos);
}

TEST(PartsList, KeepsNoMoreForAThousandSitesThanForAFewOfTheSameDesigns) {
    const DesignRequest request{.standard = {Series::E96, {}}};
    const DesignRecord designed = testing::Designed(Edition::E30, Entries("300"), request);
    const auto listOf = [&](std::size_t sites) {
        PartsList list(ModelOf(Edition::E30), request);
        DesignRecord site = designed;
        for (std::size_t i = 0; i < sites; ++i) {
            site.site = std::string(4000, 'x') + std::to_string(i);  // long names, each its own
            list.Add(site, i + 1);
        }
        return list.Csv();
    };
    const std::string few = listOf(4);
    const std::string many = listOf(1000);
    // The same rows, the sites cut to the first three names, shortened, and a count.
    EXPECT_EQ(testing::CsvRows(few).size(), testing::CsvRows(many).size());
    EXPECT_LT(many.size(), few.size() + 200);
    EXPECT_NE(many.find("and 997 more"), std::string::npos);
    for (const auto& row : testing::CsvRows(many)) {
        EXPECT_LE(row[kSites].size(), 3 * PartsList::kShownSiteBytes + 40);
    }
}

// The replacement kit against a count made here: each board of the kit's draws trimmed at the
// design point (the calibration's test point when none is given) as the tolerance analysis trims
// it, its error at the table's second reading looked up in the table, and the 99th percentile of
// the boards' count from Boost's binomial quantile.
TEST(PartsList, OrdersTheReplacementKitThatTheDrawnBoardsCallFor) {
    DesignRequest request{.standard = {Series::E96, {}}};
    request.calibration.selectOnTest = true;
    request.replacementKit = true;
    request.tolerance.monteCarlo = MonteCarloAsked{.boards = 3000, .seed = 7, .limit = {}};
    // 40 boards order some of every value the draws call for; 3 boards need the rarest with
    // less than 1 % probability, and order none of them.
    int zeros = 0;
    for (const std::uint64_t boards : {std::uint64_t{40}, std::uint64_t{3}}) {
        PartsList list(ModelOf(Edition::E20), request);
        const DesignRecord site = Site(Edition::E20, 2, "Hut", boards, Entries("800"), request);
        ASSERT_TRUE(site.calibration && site.calibration->selectOnTest && site.replacements);
        list.Add(site, 1);

        const Calibration& calibration = *site.calibration;
        const SelectOnTest& table = *calibration.selectOnTest;
        const DrawnBoardTrimmer trimmer(
            site.state, ModelOf(Edition::E20), calibration.fitted.r3,
            ToleratedParts(ModelOf(Edition::E20).DescribeBoard(site.state), calibration.fitted.r3,
                           0.01, SensorSupplyWiring::Ratiometric, {}),
            SensorSupplyWiring::Ratiometric);
        // edition 20 trims at the high end and reads the table at the low end
        ASSERT_EQ(table.secondReadingInHg, site.state.SiteInputs[1]);
        std::map<double, std::uint64_t> called;
        std::vector<double> deviations(trimmer.Parts().size());
        for (std::uint64_t b = 0; b < 3000; ++b) {
            DrawDeviations(trimmer.Parts(), Distribution::Uniform, 7, b, deviations);
            const DrawnBoardTrim board = trimmer.Trim(deviations);
            if (!board.trimmable) continue;
            for (const SelectOnTestRow& row : table.rows) {
                if (board.loMillivolts >= row.measuredFromMillivolts - 1e-9 &&
                    board.loMillivolts <= row.measuredToMillivolts + 1e-9) {
                    if (row.r3.Ohms() != calibration.fitted.r3.Ohms()) ++called[row.r3.Ohms()];
                    break;
                }
            }
        }
        ASSERT_GT(called.size(), 1U) << "the draws call for no replacement: nothing is checked";
        std::map<double, std::vector<std::string>> kit;
        for (const auto& row : Rows(list)) {
            if (row[kDesignator] == "R3 kit") kit[std::stod(row[kValue])] = row;
        }
        ASSERT_EQ(kit.size(), called.size());
        for (const auto& [ohms, count] : called) {
            const auto found = kit.find(std::stod(Rounded(ohms)));
            ASSERT_NE(found, kit.end()) << ohms;
            const double p = double(count) / 3000;
            EXPECT_EQ(found->second[kPer100], Fixed(100 * p, 2)) << ohms;
            const boost::math::binomial_distribution<double> binomial(double(boards), p);
            const double q99 = std::ceil(boost::math::quantile(binomial, 0.99) - 1e-9);
            EXPECT_EQ(std::stod(found->second[kQuantity]), q99) << ohms;
            EXPECT_EQ(found->second[kBoards], std::to_string(boards));
            // A row with none to order says why rather than stand there with a 0.
            EXPECT_EQ(found->second[kDescription], q99 > 0 ? kKitDescription : kKitNoneDescription)
                << ohms;
            zeros += q99 == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(zeros, 0) << "no row with none to order: the case shows nothing of them";
}

TEST(PartsList, OrdersTheSizedChainAsItsParts) {
    const DesignRequest request{.standard = {Series::E96, {}}, .sizeTrimmer = true};
    PartsList list(ModelOf(Edition::E30), request);
    const DesignRecord record = Site(Edition::E30, 2, "Hut", 3, Entries("300"), request);
    ASSERT_TRUE(record.trimmer);
    list.Add(record, 1);
    std::map<std::string, std::vector<std::string>> byDesignator;
    for (const auto& row : Rows(list)) byDesignator[row[kDesignator]] = row;
    EXPECT_EQ(byDesignator.count("chain"), 0U) << "the chain is ordered as its parts";
    ASSERT_EQ(byDesignator.count("R4"), 1U);
    EXPECT_EQ(std::stod(byDesignator["R4"][kValue]), record.trimmer->r4Ohms);
    EXPECT_EQ(byDesignator["R4"][kType], "Trimmer, 25 turns");
    EXPECT_EQ(byDesignator["R4"][kTolerance], "10");
    EXPECT_EQ(byDesignator["R4"][kNet], "3");
    // R8 and R9 at 1 %, each merged with any fixed part of its value
    for (const auto& [name, ohms] :
         {std::pair{"R8", record.trimmer->r8Ohms}, std::pair{"R9", record.trimmer->r9Ohms}}) {
        bool found = false;
        for (const auto& [designators, row] : byDesignator) {
            if (designators.find(name) == std::string::npos) continue;
            found = true;
            EXPECT_DOUBLE_EQ(std::stod(row[kValue]), ohms) << name;
            EXPECT_EQ(row[kTolerance], "1") << name;
        }
        EXPECT_TRUE(found) << name;
    }
}

}  // namespace
}  // namespace velmarq::designer

namespace velmarq::designer {
namespace {

// Each resistor is ordered at the temperature coefficient the analysis in service takes of it:
// its grade's (50 ppm/K metal film, 100 ppm/K the cermet trimmer) unless --tempco says otherwise,
// and equal values of different coefficients are different parts to order.
struct TempcoCase {
    const char* name;
    std::vector<const char*> tempcos;  // --tempco, in order
    // The 2700 Ohm rows (stage-1 base and stage-2 leg B on edition 20): designators -> ppm/K.
    std::map<std::string, std::string> rowsOf2700;
    const char* r3;  // R3's coefficient, ppm/K
};

void PrintTo(const TempcoCase& c, std::ostream* os) { *os << c.name; }

class PartsListTempco : public ::testing::TestWithParam<TempcoCase> {};

TEST_P(PartsListTempco, IsTheCoefficientAnalysedAndSplitsEqualValuesThatDiffer) {
    const TempcoCase& c = GetParam();
    DesignRequest request{.standard = {Series::E96, {}}, .sizeTrimmer = true};
    for (const char* text : c.tempcos)
        request.tolerance.tempcos.push_back(ParseTempcoSetting(text));
    PartsList list(ModelOf(Edition::E20), request);
    const DesignRecord record = Site(Edition::E20, 2, "Hut", 2, Entries("350"), request);
    ASSERT_TRUE(record.trimmer);
    list.Add(record, 1);
    std::map<std::string, std::string> rowsOf2700;
    std::map<std::string, std::vector<std::string>> byDesignator;
    for (const auto& row : Rows(list)) {
        byDesignator[row[kDesignator]] = row;
        if (row[kType] == "Resistor" && row[kValue] == "2700") {
            rowsOf2700[row[kDesignator]] = row[kTempco];
        }
    }
    EXPECT_EQ(rowsOf2700, c.rowsOf2700);
    EXPECT_EQ(byDesignator["R4"][kTempco], "100") << "the cermet trimmer";
    EXPECT_EQ(byDesignator["R3"][kTempco], c.r3);
    for (const char* fixed : {"stage2-leg-a", "stage1-feedback"}) {
        EXPECT_EQ(byDesignator[fixed][kTempco], "50") << fixed;
    }
    // The reference's own coefficient, as analysed: 20 ppm/K, a band-gap's.
    EXPECT_EQ(byDesignator["reference"][kTempco], "20");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartsListTempco,
    ::testing::Values(
        TempcoCase{"AtTheGradesDefaults", {}, {{"stage1-base, stage2-leg-b", "50"}}, "50"},
        TempcoCase{"OneOfTwoEqualValuesBetter",
                   {"stage2-leg-b=25"},
                   {{"stage1-base", "50"}, {"stage2-leg-b", "25"}},
                   "50"},
        TempcoCase{"TheSameCoefficientSaidAgainKeepsOneRow",
                   {"stage1-base=50"},
                   {{"stage1-base, stage2-leg-b", "50"}},
                   "50"},
        TempcoCase{"RsOwnPartsAndALaterSettingOverAnEarlier",
                   {"R3=15", "stage2-leg-b=10", "stage2-leg-b=50"},
                   {{"stage1-base, stage2-leg-b", "50"}},
                   "15"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmarq::designer
