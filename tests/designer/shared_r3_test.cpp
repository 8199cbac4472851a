/*
 * Checks the choice of R3 values shared over a list of sites against answers found by brute force.
 * Helpers turn a few sites into list text, run the whole command on it in memory and hand back its
 * output, messages and status. The reported assignment is then compared with a bisection on the
 * board model and with an enumeration of the parts of the series. The remaining tests follow the
 * same sharing into the parts list, the text and CSV outputs, the Monte Carlo yield, and the sites
 * that are left out or refused.
 */
#include "designer/record/shared_r3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/board/board_model.h"
#include "designer/board/design_point_trim.h"
#include "designer/entries/error_units.h"
#include "designer/parts/r3_ranking.h"
#include "designer/parts/r3_search.h"
#include "designer/run/design_command.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using nlohmann::json;

// A site of a test's list: its elevation in metres and its boards.
struct Site {
    std::string name;
    int metres;
    int boards;
};

// Only the elevation differs from site to site; pressures and output voltages are fixed, so a
// difference in R3 between sites comes from the elevation alone.
EntryTexts EntriesOf(const Site& site) {
    EntryTexts typed;
    typed.Elevation = std::to_string(site.metres) + " m";
    typed.LoBaro = "950 hPa";
    typed.HiBaro = "1050 hPa";
    typed.LoVolt = "0.5";
    typed.HiVolt = "4.5";
    return typed;
}

// Built from EntriesOf, so that a test can design the same site directly and compare it with the
// run. The fields are joined without quoting: names and entries must hold no comma, and their
// order must follow the header.
std::string SiteList(const std::vector<Site>& sites) {
    std::string list = "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt,boards\n";
    for (const Site& site : sites) {
        const EntryTexts e = EntriesOf(site);
        list += site.name + "," + e.Elevation + "," + e.LoBaro + "," + e.HiBaro + "," + e.LoVolt +
                "," + e.HiVolt + "," + std::to_string(site.boards) + "\n";
    }
    return list;
}

// The board run forwards on its own: the wiper that puts the design point on the designed line,
// found by bisection over the chain, and the errors then left at both ends, in mV. Nothing when
// the miss does not change sign along the chain.
std::optional<std::pair<double, double>> ForwardErrors(const DesignState& state, Edition edition,
                                                       double r3Ohms) {
    const CircuitModel& model = ModelOf(edition);
    const BoardModel board(state, model);
    // The wiper is solved at the end the model designs for, where the error comes out near zero;
    // the miss of this R3 then shows at the other end.
    const bool high = model.designEnd() == DesignEnd::High;
    const double vin = high ? state.HiVin : state.LoVin;
    const double want = high ? state.HiVolts : state.LoVolts;
    const auto miss = [&](double w) { return board.OutputVolts(vin, w, r3Ohms) - want; };
    double a = 0, b = 1;
    if (miss(a) * miss(b) > 0) return std::nullopt;
    // Two hundred halvings shrink the interval far below what a double can tell apart at an
    // ordinary wiper position, so no stopping test is needed.
    for (int i = 0; i < 200; ++i) {
        // The half kept is the one over which the miss changes sign or touches zero: `b` moves to
        // the middle when the product is zero or negative, `a` otherwise, so the root stays
        // enclosed.
        const double m = (a + b) / 2;
        (miss(a) * miss(m) <= 0 ? b : a) = m;
    }
    const double w = (a + b) / 2;
    return std::pair{(board.OutputVolts(state.LoVin, w, r3Ohms) - state.LoVolts) * 1000,
                     (board.OutputVolts(state.HiVin, w, r3Ohms) - state.HiVolts) * 1000};
}

// Every way to make R3 of one or two parts of `values` within `limitMv` on the design's board,
// looked at one by one over every single value and every pair: the ways as text ("a+b", "a//b").
std::set<std::string> EveryWayWithin(const DesignState& state, Edition edition,
                                     const std::vector<double>& values, int parts, double limitMv,
                                     double tolerance) {
    const BoardModel board(state, ModelOf(edition));
    std::set<std::string> ways;
    const auto check = [&](const R3Combination& r3) {
        // Combinations with a sub-tolerance part are no candidates. Callers pass the tolerance of
        // the series the values come from, so that this set can equal the one under test.
        if (HasSubTolerancePart(r3, tolerance)) return;
        const DesignPointTrim trim = TrimAtDesignPoint(board, r3.Ohms());
        if (!trim.wiper) return;
        // The larger of the two ends' errors counts, whatever its sign: -12 mV and 5 mV are judged
        // as 12. A way exactly at the limit is in.
        if (std::max(std::fabs(trim.loErrorMillivolts), std::fabs(trim.hiErrorMillivolts)) <=
            limitMv) {
            ways.insert(CombinationText(r3));
        }
    };
    for (const double v : values) check(SinglePart(v));
    if (parts < 2) return ways;
    for (const double a : values) {
        for (const double b : values) {
            // Each unordered pair is tried once per connection, equal parts included, and the
            // order fixes the text: 10 and 22 give 22+10 in series and 10//22 in parallel. The
            // sets are compared as text, so the order has to be the one the search writes.
            if (a >= b) check({{a, b}, Connection::Series});
            if (a <= b) check({{a, b}, Connection::Parallel});
        }
    }
    return ways;
}

struct WaysCase {
    std::string name;
    Edition edition;
    Series series;
    int parts;
    int metres;
    double limitMv;
};
void PrintTo(const WaysCase& c, std::ostream* os) { *os << c.name; }

class WaysOfASite : public ::testing::TestWithParam<WaysCase> {};

// The ways found around the design's R3 are every way of the series within the limit.
TEST_P(WaysOfASite, AreEveryOneAndTwoPartWayWithinTheLimit) {
    const WaysCase& c = GetParam();
    DesignRequest request;
    request.standard.series = c.series;
    request.standard.r3Parts = c.parts;
    const DesignRecord record = testing::Designed(c.edition, EntriesOf({"site", c.metres, 1}));
    ASSERT_FALSE(record.Faulted());
    const ErrorLimit limit{c.limitMv, ErrorUnit::Millivolts};
    const SiteWays found = AdmissibleWays(record, ModelOf(c.edition), request, limit);
    std::set<std::string> texts;
    for (const SharedWay& way : found.ways) {
        texts.insert(CombinationText(way.r3));
        EXPECT_LE(way.WorstMillivolts(), c.limitMv);
    }
    const std::set<std::string> every =
        EveryWayWithin(record.state, c.edition, SeriesPartValues(c.series), c.parts, c.limitMv,
                       SeriesTolerance(c.series));
    ASSERT_FALSE(every.empty()) << "a case with no way shows nothing";
    EXPECT_EQ(texts, every);
    // Asserted because the loop reads through the optional. The site's own best is the yardstick:
    // no admissible way may have a smaller worst error.
    ASSERT_TRUE(found.site.ownBest);
    for (const SharedWay& way : found.ways) {
        EXPECT_LE(found.site.ownBest->WorstMillivolts(), way.WorstMillivolts());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaysOfASite,
    ::testing::Values(WaysCase{"Edition20_E24_OnePart", Edition::E20, Series::E24, 1, 300, 120},
                      WaysCase{"Edition30_E96_OnePart", Edition::E30, Series::E96, 1, 2500, 20},
                      WaysCase{"Edition20_E12_TwoParts", Edition::E20, Series::E12, 2, 0, 20},
                      WaysCase{"Edition30_E12_TwoParts", Edition::E30, Series::E12, 2, 1600, 15}),
    [](const ::testing::TestParamInfo<WaysCase>& param) { return param.param.name; });

// A run in memory: the output, the messages and the status.
struct Ran {
    int status = 0;
    std::string out, err;
};
// `command` is a copy, so a caller can run the same one again with another format or list. Sites
// "-" makes the run read the list from the stream given as its input.
Ran RunShared(DesignCommand command, Edition edition, const std::string& list) {
    testing::MemoryStream out;
    OutputSink sink(out.get());
    std::ostringstream err;
    std::istringstream in(list);
    command.sites = "-";
    Ran ran;
    ran.status = RunCommand(command, ModelOf(edition), nullptr, {sink, err, in});
    ran.out = out.Text();
    ran.err = err.str();
    return ran;
}

DesignCommand SharedCommand(Series series, int parts, const ErrorLimit& limit) {
    DesignCommand command;
    command.format = OutputFormat::Json;
    command.request.standard.series = series;
    command.request.standard.r3Parts = parts;
    command.share = ShareRequest{limit, std::nullopt};
    return command;
}

struct ListCase {
    std::string name;
    Edition edition;
    Series series;
    int parts;
    // Given as pressure and turned into millivolts for each site, since the scale depends on the
    // site's design.
    double limitHpa;
    std::vector<Site> sites;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class SharedList : public ::testing::TestWithParam<ListCase> {};

// Through the whole run: each site's R3 meets the limit on its board run forwards, the values are
// those the assignment uses, and no smaller set of values serves every site: every subset of
// fewer values of the sites' ways, looked at one by one, leaves a site without a way.
TEST_P(SharedList, ServesEverySiteWithTheFewestValues) {
    const ListCase& c = GetParam();
    const ErrorLimit limit{c.limitHpa, ErrorUnit::Hectopascals};
    const Ran ran =
        RunShared(SharedCommand(c.series, c.parts, limit), c.edition, SiteList(c.sites));
    ASSERT_EQ(ran.status, kExitOk) << ran.err;
    const json out = json::parse(ran.out);
    const json& shared = out.at("SharedValues");
    ASSERT_EQ(out.at("Designs").size(), c.sites.size());
    // With as many assignments as sites no site was left out, so index `i` means the same site in
    // both lists from here on.
    ASSERT_EQ(shared.at("Assignment").size(), c.sites.size()) << ran.err;
    EXPECT_TRUE(shared.at("Exact").get<bool>());

    std::set<double> used;
    std::vector<std::set<std::string>> waysOf;
    std::set<double> universe;
    for (std::size_t i = 0; i < c.sites.size(); ++i) {
        const json& a = shared.at("Assignment").at(i);
        EXPECT_EQ(a.at("Site"), c.sites[i].name);
        // Designed afresh from the same entries rather than read from the run's output, so the
        // checks do not lean on the figures they test.
        const DesignState state = testing::Designed(c.edition, EntriesOf(c.sites[i])).state;
        const double limitMv = limit.Millivolts(ErrorScale(state));
        R3Combination r3;
        for (const double part : a.at("Parts")) {
            r3.partsOhms.push_back(part);
            used.insert(part);
        }
        r3.connection = a.at("Connection") == "series"     ? Connection::Series
                        : a.at("Connection") == "parallel" ? Connection::Parallel
                                                           : Connection::Single;
        const auto errors = ForwardErrors(state, c.edition, r3.Ohms());
        ASSERT_TRUE(errors) << c.sites[i].name;
        EXPECT_LE(std::fabs(errors->first), limitMv) << c.sites[i].name;
        EXPECT_LE(std::fabs(errors->second), limitMv) << c.sites[i].name;
        EXPECT_NEAR(a.at("LoErrorMillivolts").get<double>(), errors->first, 1e-6);
        EXPECT_NEAR(a.at("HiErrorMillivolts").get<double>(), errors->second, 1e-6);
        EXPECT_GE(a.at("GivenUpMillivolts").get<double>(), 0);
        waysOf.push_back(EveryWayWithin(state, c.edition, SeriesPartValues(c.series), c.parts,
                                        limitMv, SeriesTolerance(c.series)));
        // Found by text, so the assignment has to list its parts in the order the enumeration
        // writes them.
        EXPECT_EQ(waysOf.back().count(CombinationText(r3)), 1U) << CombinationText(r3);
    }
    std::vector<double> values;
    for (const double v : shared.at("Values")) values.push_back(v);
    // The set is ascending and free of repeats, so this also demands that Values is sorted, has no
    // duplicates and names no value that no site uses.
    EXPECT_EQ(values, std::vector<double>(used.begin(), used.end()));

    // Each site's ways as sets of values, from the ways looked at one by one.
    std::vector<std::vector<std::vector<double>>> needs(c.sites.size());
    for (std::size_t i = 0; i < c.sites.size(); ++i) {
        // The parts are read back from the text. In 10//22 the first separator is at index 2, so
        // 10 is read before it and 22 from index 4, the next character that is no separator; 22+10
        // reads its second part from index 3, and a single value has no separator. Subsets are
        // later drawn from these same read values, so comparing doubles exactly works.
        for (const std::string& text : waysOf[i]) {
            std::vector<double> parts;
            const std::size_t join = text.find_first_of("+/");
            parts.push_back(std::stod(text.substr(0, join)));
            if (join != std::string::npos) {
                parts.push_back(std::stod(text.substr(text.find_first_not_of("+/", join))));
            }
            universe.insert(parts.begin(), parts.end());
            needs[i].push_back(parts);
        }
    }
    // The run's own assignment shows that |values| values suffice; if none of the smaller sets
    // does, that number is the least. When the answer has three values out of about 400, this
    // means some 400 * 399 / 2 = 79800 pairs besides the single values.
    const std::vector<double> all(universe.begin(), universe.end());
    // Every subset of size k < |values|, by a combination counter over the universe.
    for (std::size_t k = 0; k < values.size(); ++k) {
        // `pick` holds ascending indexes into `all`, starting with the first `k`. For k = 0 it is
        // empty, one pass is made with nothing chosen, and the loop ends.
        std::vector<std::size_t> pick(k);
        for (std::size_t j = 0; j < k; ++j) pick[j] = j;
        for (;;) {
            // Keeps the indexes inside `all` and the unsigned all.size() - k below from wrapping.
            if (k > all.size()) break;
            std::set<double> chosen;
            for (const std::size_t j : pick) chosen.insert(all[j]);
            const bool servesAll = std::all_of(needs.begin(), needs.end(), [&](const auto& ways) {
                return std::any_of(ways.begin(), ways.end(), [&](const auto& parts) {
                    return std::all_of(parts.begin(), parts.end(),
                                       [&](double p) { return chosen.count(p) == 1; });
                });
            });
            ASSERT_FALSE(servesAll) << "a set of " << k << " values serves every site";
            // Step to the next subset: find the rightmost index that can still grow, raise it and
            // set those after it to the numbers that follow. With 4 values and k = 2, {0,3} has
            // its last index at the maximum 4 - 2 + 1 = 3, so the first goes up to 1 and the next
            // pick is {1,2}.
            std::size_t j = k;
            while (j > 0 && pick[j - 1] == all.size() - k + j - 1) --j;
            if (j == 0) break;
            ++pick[j - 1];
            for (std::size_t m = j; m < k; ++m) pick[m] = pick[m - 1] + 1;
        }
    }
}

// One part is given 3 hPa and two parts 0.5 hPa, since pairs come much closer to the wanted R3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedList,
    ::testing::Values(
        ListCase{"Edition20_E24_OnePart",
                 Edition::E20,
                 Series::E24,
                 1,
                 3.0,
                 {{"Harbour", 4, 3},
                  {"Lodge", 1020, 2},
                  {"Pass", 1380, 1},
                  {"Hut", 1655, 4},
                  {"Coast", 60, 1}}},
        ListCase{"Edition30_E24_OnePart",
                 Edition::E30,
                 Series::E24,
                 1,
                 3.0,
                 {{"Harbour", 4, 3}, {"Lodge", 1020, 2}, {"Pass", 1380, 1}, {"Hut", 1655, 4}}},
        ListCase{"Edition20_E12_TwoParts",
                 Edition::E20,
                 Series::E12,
                 2,
                 0.5,
                 {{"Harbour", 4, 3}, {"Lodge", 1020, 2}, {"Pass", 1380, 1}}},
        ListCase{"Edition30_E12_TwoParts",
                 Edition::E30,
                 Series::E12,
                 2,
                 0.5,
                 {{"Harbour", 4, 3}, {"Lodge", 1020, 2}, {"Hut", 1655, 4}}},
        // Some 400 values and 500 ways a site: no two values serve them.
        ListCase{"Edition20_E96_TwoParts",
                 Edition::E20,
                 Series::E96,
                 2,
                 0.5,
                 {{"Harbour", 4, 1}, {"Pass", 1380, 1}, {"Hut", 1655, 1}, {"Summit", 3100, 1}}},
        ListCase{"Edition30_E96_TwoParts",
                 Edition::E30,
                 Series::E96,
                 2,
                 0.5,
                 {{"Harbour", 4, 1}, {"Hut", 1655, 1}, {"Summit", 3100, 1}}}),
    [](const ::testing::TestParamInfo<ListCase>& param) { return param.param.name; });

// R3's rows of a parts list: each value's net quantity.
std::map<double, std::uint64_t> R3Ordered(const std::filesystem::path& bom) {
    std::ifstream file(bom, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::map<double, std::uint64_t> ordered;
    for (const auto& row : testing::CsvRows(text)) {
        // Rows too short to hold a quantity are passed over. The kit rows begin with R3 as well
        // and need their own test, or they would be added to the parts.
        if (row.size() < 6 || row[0].rfind("R3", 0) != 0 || row[0].rfind("R3 kit", 0) == 0) {
            continue;
        }
        ordered[std::stod(row[1])] += std::stoull(row[5]);  // Net Quantity
    }
    return ordered;
}

// The parts list orders each site's shared R3: R3's rows count, value by value, the parts of the
// sites' assignments times their boards; the same list without the sharing orders otherwise.
TEST(SharedValuesOrder, ThePartsListCountsTheSharedR3s) {
    const std::vector<Site> sites{{"Harbour", 4, 3}, {"Lodge", 1020, 2}, {"Pass", 1380, 5}};
    const std::filesystem::path bom = std::filesystem::temp_directory_path() /
                                      ("shared-bom-" + std::to_string(getpid()) + ".csv");
    DesignCommand command = SharedCommand(Series::E12, 2, {0.5, ErrorUnit::Hectopascals});
    command.bom = bom.string();
    const Ran ran = RunShared(command, Edition::E20, SiteList(sites));
    ASSERT_EQ(ran.status, kExitOk) << ran.err;
    const json shared = json::parse(ran.out).at("SharedValues");
    std::map<double, std::uint64_t> expected;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        for (const double part : shared.at("Assignment").at(i).at("Parts")) {
            // A value used at Harbour and at Pass is expected 3 + 5 = 8 times; a pair of equal
            // parts at Harbour counts 2 * 3 = 6.
            expected[part] += static_cast<std::uint64_t>(sites[i].boards);
        }
    }
    EXPECT_EQ(R3Ordered(bom), expected);
    command.share.reset();
    ASSERT_EQ(RunShared(command, Edition::E20, SiteList(sites)).status, kExitOk);
    EXPECT_NE(R3Ordered(bom), expected) << "the case shows nothing unless sharing changes it";
    std::filesystem::remove(bom);
}

// Just inside the limit a site is shared with its own best; just outside it is left out, named,
// with why, and designed with its own R3 as before.
TEST(SharedValuesLimit, JustInsideIsSharedAndJustOutsideIsLeftOut) {
    const Site site{"Ridge", 1200, 1};
    const DesignRecord record = testing::Designed(Edition::E20, EntriesOf(site));
    const BoardModel board(record.state, ModelOf(Edition::E20));
    double best = 1e300;
    // The site's best is found here by trying every E24 value with the same measure as the limit,
    // the larger error of the two ends, so that the limits below can be set right beside it.
    for (const double v : SeriesPartValues(Series::E24)) {
        const DesignPointTrim trim = TrimAtDesignPoint(board, v);
        if (trim.wiper) {
            best = std::min(best, std::max(std::fabs(trim.loErrorMillivolts),
                                           std::fabs(trim.hiErrorMillivolts)));
        }
    }
    // Scaled margins: for a best of 50 mV the limits are 50.00000005 mV and, further down,
    // 49.99995 mV. The small excess keeps rounding from deciding the inside case.
    const Ran inside =
        RunShared(SharedCommand(Series::E24, 1, {best * (1 + 1e-9), ErrorUnit::Millivolts}),
                  Edition::E20, SiteList({site}));
    ASSERT_EQ(inside.status, kExitOk) << inside.err;
    EXPECT_EQ(json::parse(inside.out).at("SharedValues").at("Assignment").size(), 1U);
    EXPECT_EQ(inside.err, "");

    const Ran outside =
        RunShared(SharedCommand(Series::E24, 1, {best * (1 - 1e-6), ErrorUnit::Millivolts}),
                  Edition::E20, SiteList({site}));
    // Missing the limit is no failure of the run, unlike a design fault, which ends in kExitFault.
    ASSERT_EQ(outside.status, kExitOk) << outside.err;
    const json out = json::parse(outside.out);
    EXPECT_TRUE(out.at("SharedValues").at("Assignment").empty());
    EXPECT_EQ(out.at("SharedValues").at("LeftOut").at(0).at("Site"), "Ridge");
    EXPECT_EQ(out.at("Designs").size(), 1U);
    EXPECT_NE(outside.err.find("site Ridge is left out of --share-values: no single part of "
                               "E24 keeps it within"),
              std::string::npos)
        << outside.err;
}

// The text names the values and each site, and the CSV's rows carry each site's share.
TEST(SharedValuesOutputs, TextAndCsvSayTheSameSharing) {
    const std::vector<Site> sites{{"Harbour", 4, 1}, {"Hut", 1655, 1}};
    DesignCommand command = SharedCommand(Series::E24, 1, {3.0, ErrorUnit::Hectopascals});
    // The JSON result is the reference; only the format changes between the three runs, so text
    // and CSV have to describe this very sharing.
    const json shared =
        json::parse(RunShared(command, Edition::E20, SiteList(sites)).out).at("SharedValues");
    command.format = OutputFormat::Text;
    const Ran text = RunShared(command, Edition::E20, SiteList(sites));
    EXPECT_EQ(text.out.rfind("Shared R3 values: ", 0), 0U) << text.out;
    EXPECT_NE(text.out.find("Ohms, shared over the site list"), std::string::npos) << text.out;
    for (const json& a : shared.at("Assignment")) {
        EXPECT_NE(text.out.find(a.at("Site").get<std::string>()), std::string::npos);
    }
    command.format = OutputFormat::Csv;
    const auto rows = testing::CsvRows(RunShared(command, Edition::E20, SiteList(sites)).out);
    ASSERT_EQ(rows.size(), sites.size() + 1);
    // A name missing from the header gives the header's size, one past the last column; hence the
    // assertion before `shared_R3` is used as an index.
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), name) -
                                        rows[0].begin());
    };
    ASSERT_LT(column("shared_R3"), rows[0].size());
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const json& a = shared.at("Assignment").at(i);
        EXPECT_EQ(rows[i + 1][column("shared_R3")], a.at("R3"));
        EXPECT_DOUBLE_EQ(std::stod(rows[i + 1][column("shared_HiErrorMillivolts")]),
                         a.at("HiErrorMillivolts").get<double>());
        EXPECT_EQ(rows[i + 1][column("shared_Exact")], "true");
        EXPECT_EQ(std::stoul(rows[i + 1][column("shared_ValueCount")]), shared.at("Values").size());
    }
}

}  // namespace
}  // namespace velmarq::designer

namespace velmarq::designer {
namespace {

// With --boards, each site's shared R3 reaches the least yield, and the yield said is the one a
// design of the site with that R3 given (--r3) has, and the one its own design in the run has.
TEST(SharedValuesYield, EachSharedR3ReachesTheLeastYieldOfItsOwnMonteCarlo) {
    const std::vector<Site> sites{{"Harbour", 4, 1}, {"Lodge", 1020, 1}, {"Hut", 1655, 1}};
    const ErrorLimit limit{3, ErrorUnit::Hectopascals};
    DesignCommand command = SharedCommand(Series::E24, 1, limit);
    command.threads = 2;
    command.request.tolerance.threads = 2;
    // The yield counts boards against the same limit as the sharing, so both ask the same thing of
    // an R3.
    command.request.tolerance.monteCarlo = MonteCarloAsked{.boards = 2000, .limit = limit};
    command.request.calibration.testPressure = ReadTyped("1013hPa", "test pressure");
    command.request.calibration.selectOnTest = true;
    constexpr double kLeast = 90;
    command.share->minYieldPercent = kLeast;
    const Ran ran = RunShared(command, Edition::E20, SiteList(sites));
    ASSERT_EQ(ran.status, kExitOk) << ran.err;
    const json out = json::parse(ran.out);
    const json& assignment = out.at("SharedValues").at("Assignment");
    ASSERT_EQ(assignment.size(), sites.size()) << ran.err;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const json& a = assignment.at(i);
        // The lower end of the 95 % interval has to reach the least yield, not just the yield
        // itself; the comparison with YieldInterval95Percent below shows that this is that figure.
        EXPECT_GE(a.at("YieldLowPercent").get<double>(), kLeast);
        DesignCommand alone;
        alone.format = OutputFormat::Json;
        alone.typed = EntriesOf(sites[i]);
        // Copied whole, so that boards, limit, test pressure and selection on test are the same in
        // both runs; only R3 is then given instead of chosen.
        alone.request = command.request;
        R3Combination r3;
        for (const double part : a.at("Parts")) r3.partsOhms.push_back(part);
        alone.request.standard.givenR3 = r3;
        testing::MemoryStream stream;
        OutputSink sink(stream.get());
        std::ostringstream err;
        std::istringstream in;
        ASSERT_EQ(RunCommand(alone, ModelOf(Edition::E20), nullptr, {sink, err, in}), kExitOk)
            << err.str();
        const json mc = json::parse(stream.Text()).at("MonteCarlo");
        // Agreement this close needs the same random draws in both runs: the Monte Carlo result
        // may depend on the request and the site's design, but not on whether the site came from a
        // list or alone.
        EXPECT_DOUBLE_EQ(a.at("YieldPercent").get<double>(), mc.at("YieldPercent").get<double>());
        EXPECT_DOUBLE_EQ(a.at("YieldLowPercent").get<double>(),
                         mc.at("YieldInterval95Percent").at(0).get<double>());
        EXPECT_DOUBLE_EQ(out.at("Designs").at(i).at("MonteCarlo").at("YieldPercent").get<double>(),
                         mc.at("YieldPercent").get<double>());
    }
}

}  // namespace
}  // namespace velmarq::designer

namespace velmarq::designer {
namespace {

// The list is read whole first: its most sites are taken, one more is refused with what to do.
TEST(SharedValuesList, TakesItsMostSitesAndRefusesOneMore) {
    std::string list = "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n";
    for (std::size_t i = 0; i < kMostSharedSites; ++i) {
        // Appended piece by piece: GCC 12 warns falsely of a chain of + on strings here.
        list += 'S';
        list += std::to_string(i);
        list += ',';
        // Gives every site its own elevation as long as the maximum stays at or below 3000; with
        // 2000 sites they run from 0 to 1999 m.
        list += std::to_string(i % 3000);
        list += " m,950 hPa,1050 hPa,0.5,4.5\n";
    }
    DesignCommand command = SharedCommand(Series::E24, 1, {5, ErrorUnit::Hectopascals});
    command.format = OutputFormat::Csv;
    command.threads = 4;
    const Ran most = RunShared(command, Edition::E20, list);
    EXPECT_EQ(most.status, kExitOk) << most.err.substr(0, 400);
    EXPECT_EQ(testing::CsvRows(most.out).size(), kMostSharedSites + 1);
    const Ran beyond =
        RunShared(command, Edition::E20, list + "Extra,10 m,950 hPa,1050 hPa,0.5,4.5\n");
    EXPECT_EQ(beyond.status, kExitUsage);
    // Nothing may be written before the list is known to be short enough, so the refusal leaves
    // the output empty. The text below spells out 2000 and has to follow kMostSharedSites.
    EXPECT_EQ(beyond.out, "");
    EXPECT_NE(beyond.err.find("--share-values shares the values of at most 2000 sites, read whole "
                              "before the first design, and the site list standard input has "
                              "more; split the list"),
              std::string::npos)
        << beyond.err;
}

}  // namespace
}  // namespace velmarq::designer

namespace velmarq::designer {
namespace {

// A site whose design faults is left out of the sharing with its fault, and the others shared.
TEST(SharedValuesList, ASiteThatFaultsIsLeftOutWithItsFault) {
    // The faulty site comes first, so the run has to carry on past it to share the good one.
    const std::string list =
        "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n"
        "Broken,abc,950 hPa,1050 hPa,0.5,4.5\n"
        "Harbour,4 m,950 hPa,1050 hPa,0.5,4.5\n";
    const Ran ran =
        RunShared(SharedCommand(Series::E24, 1, {3, ErrorUnit::Hectopascals}), Edition::E20, list);
    EXPECT_EQ(ran.status, kExitFault);
    const json shared = json::parse(ran.out).at("SharedValues");
    ASSERT_EQ(shared.at("Assignment").size(), 1U);
    EXPECT_EQ(shared.at("Assignment").at(0).at("Site"), "Harbour");
    ASSERT_EQ(shared.at("LeftOut").size(), 1U);
    EXPECT_EQ(shared.at("LeftOut").at(0).at("Reason").get<std::string>().rfind(
                  "its design faulted: Conversion failure: Elevation \"abc\" is not a number", 0),
              0U);
    EXPECT_NE(ran.err.find("site Broken is left out of --share-values: its design faulted"),
              std::string::npos)
        << ran.err;
}

}  // namespace
}  // namespace velmarq::designer
