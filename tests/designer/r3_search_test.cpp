// The search for R3 among combinations of parts, against a brute force that evaluates every
// combination of small sets of values.
#include "designer/parts/r3_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "designer/board/board_model.h"
#include "designer/entries/ohms_text.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using testing::DesignedState;
using velmarq::testing::Entries;

// Every combination of up to `maxParts` of `values`, each once, its parts in the order the
// search states them: in series the largest first, in parallel the smallest first, the single
// part of a mixed connection apart.
std::vector<R3Combination> EveryCombination(const std::vector<double>& values, int maxParts) {
    // The order conditions below keep one arrangement of each set of parts. Two values give 2
    // singles, 3 series pairs and 3 parallel pairs, 8 in all, and a third part adds 20 more.
    std::vector<R3Combination> all;
    for (const double a : values) {
        all.push_back(SinglePart(a));
        if (maxParts < 2) continue;
        for (const double b : values) {
            // Equal values pass both conditions, so a pair of the same part appears once in series
            // and once in parallel.
            if (a >= b) all.push_back({{a, b}, Connection::Series});
            if (a <= b) all.push_back({{a, b}, Connection::Parallel});
            if (maxParts < 3) continue;
            for (const double c : values) {
                if (a >= b && b >= c) all.push_back({{a, b, c}, Connection::Series});
                if (a <= b && b <= c) all.push_back({{a, b, c}, Connection::Parallel});
                // Here a is the part that stands alone, so it is not ordered against b and c; only
                // the parallel pair is. In the next line c stands alone and the series pair is
                // ordered.
                if (b <= c) all.push_back({{a, b, c}, Connection::SeriesParallel});
                if (a >= b) all.push_back({{a, b, c}, Connection::ParallelSeries});
            }
        }
    }
    return all;
}

struct Evaluated {
    R3Combination r3;
    double ohms = 0;
    DesignPointTrim trim;
    bool trimmable = false;
    double measure = 0;
};

// The ranking as the search's contract states it, over every combination.
std::vector<Evaluated> BruteForce(const BoardModel& board, double designR3,
                                  const std::vector<double>& values, int maxParts) {
    if (!(designR3 > 0)) return {};  // no option comes near an R3 that is not positive
    std::map<double, DesignPointTrim> trims;
    std::map<std::string, Evaluated> classes;
    const auto tail = [](const Evaluated& e) {
        return std::tuple(e.ohms, e.r3.connection, e.r3.partsOhms);
    };
    for (const R3Combination& r3 : EveryCombination(values, maxParts)) {
        Evaluated e;
        e.r3 = r3;
        e.ohms = r3.Ohms();
        if (!trims.contains(e.ohms)) trims[e.ohms] = TrimAtDesignPoint(board, e.ohms);
        e.trim = trims[e.ohms];
        e.trimmable = e.trim.wiper.has_value();
        e.measure = e.trimmable ? std::max(std::fabs(e.trim.loErrorMillivolts),
                                           std::fabs(e.trim.hiErrorMillivolts))
                                : std::fabs(std::log(e.ohms / designR3));
        char key[40];
        std::snprintf(key, sizeof key, "%.9e", e.ohms);
        const auto found = classes.find(key);
        if (found == classes.end()) {
            classes.emplace(key, e);
            continue;
        }
        const Evaluated& held = found->second;
        if (std::tuple(e.r3.partsOhms.size(), !e.trimmable, e.measure, tail(e)) <
            std::tuple(held.r3.partsOhms.size(), !held.trimmable, held.measure, tail(held))) {
            found->second = e;
        }
    }
    std::vector<Evaluated> ranked;
    ranked.reserve(classes.size());
    for (const auto& entry : classes) ranked.push_back(entry.second);
    std::sort(ranked.begin(), ranked.end(), [&](const Evaluated& x, const Evaluated& y) {
        return std::tuple(!x.trimmable, x.measure, x.r3.partsOhms.size(), tail(x)) <
               std::tuple(!y.trimmable, y.measure, y.r3.partsOhms.size(), tail(y));
    });
    if (ranked.size() > kR3OptionCount) ranked.resize(kR3OptionCount);
    return ranked;
}

// The two overloads write the search's options and the brute force's in the same form, so that a
// failure message can be compared entry by entry.
std::string Described(const std::vector<R3Option>& options) {
    std::string text;
    for (const R3Option& o : options) {
        text += CombinationText(o.r3) + (o.Trimmable() ? "" : " (untrimmed)") + "; ";
    }
    return text;
}

std::string Described(const std::vector<Evaluated>& options) {
    std::string text;
    for (const Evaluated& e : options) {
        text += CombinationText(e.r3) + (e.trimmable ? "" : " (untrimmed)") + "; ";
    }
    return text;
}

// Both sides get the same board, values and R3, so the results are compared with exact equality,
// trim errors included. A change that computes an error by another route, even if only the last
// bit differs, fails here.
void ExpectSameAsBruteForce(Edition edition, const EntryTexts& entries,
                            const std::vector<double>& values, int maxParts) {
    const DesignState design = DesignedState(edition, entries);
    const BoardModel board(design, edition);
    const R3Search search = SearchR3(board, design.R3Ohms, values, maxParts);
    const std::vector<Evaluated> expected = BruteForce(board, design.R3Ohms, values, maxParts);
    EXPECT_TRUE(search.complete);
    // The loop below indexes both lists by the same i, so unequal lengths have to end the
    // comparison here. The assertion returns from this helper only; the calling test goes on.
    ASSERT_EQ(search.options.size(), expected.size())
        << "found " << Described(search.options) << "\nwanted " << Described(expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const R3Option& found = search.options[i];
        SCOPED_TRACE("option " + std::to_string(i + 1) + ": found " + Described(search.options) +
                     "\nwanted " + Described(expected));
        EXPECT_EQ(found.r3.connection, expected[i].r3.connection);
        EXPECT_EQ(found.r3.partsOhms, expected[i].r3.partsOhms);
        EXPECT_EQ(found.trim.r3Ohms, expected[i].ohms);
        EXPECT_EQ(found.Trimmable(), expected[i].trimmable);
        EXPECT_EQ(found.trim.loErrorMillivolts, expected[i].trim.loErrorMillivolts);
        EXPECT_EQ(found.trim.hiErrorMillivolts, expected[i].trim.hiErrorMillivolts);
    }
}

// The values of `series` from `from` to `to` ohms.
std::vector<double> SeriesBetween(Series series, double from, double to) {
    // Both bounds are included: E12 from 100 to 100e3 gives three decades of 12 and the closing
    // 100e3, 37 values.
    std::vector<double> values;
    for (const double v : SeriesPartValues(series)) {
        if (v >= from && v <= to) values.push_back(v);
    }
    return values;
}

// A drawer of `count` odd values spread by ratio over 1 ohm to 10 megohm.
std::vector<double> RandomStock(unsigned seed, int count) {
    // The fixed seed repeats the same drawer on each run, so a failure can be reproduced.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> decades(0, 7);
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The exponent is drawn evenly, so each decade is equally likely. An exponent of 3.5 gives
        // 3162.28 ohm after rounding to hundredths.
        values.push_back(std::round(std::pow(10, decades(random)) * 100) / 100);
    }
    // unique drops only neighbouring duplicates, hence the sort first. A repeated value would make
    // the brute force list the same combination twice. The drawer may so hold fewer than count
    // values.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

struct Site {
    Edition edition;
    EntryTexts entries;
};

// Hands each member to its own printer, so a failing case shows its edition and entries.
void PrintTo(const Site& site, std::ostream* os) {
    PrintTo(site.edition, os);
    *os << ", ";
    PrintTo(site.entries, os);
}

// The design has to be declared before the board: members are initialised in the order of
// declaration, and the board is built from the design.
struct Fixture {
    DesignState design = DesignedState(Edition::E20, InitialEntryTexts());  // R3 3420.48 as shown
    BoardModel board{design, Edition::E20};
};

// Each test of this suite runs once for each site listed below, so a new site costs five more
// comparisons.
class AgainstBruteForce : public ::testing::TestWithParam<Site> {};

TEST_P(AgainstBruteForce, OnePartOfTheWholeSeries) {
    ExpectSameAsBruteForce(GetParam().edition, GetParam().entries, SeriesPartValues(Series::E96),
                           1);
}

TEST_P(AgainstBruteForce, TwoPartsOfTheWholeSeries) {
    ExpectSameAsBruteForce(GetParam().edition, GetParam().entries, SeriesPartValues(Series::E12),
                           2);
}

// The number of combinations grows with the cube of the number of values. These 37 values already
// make 71743 of them, each evaluated by the brute force, which is why the range is cut.
TEST_P(AgainstBruteForce, ThreePartsOfPartOfASeries) {
    ExpectSameAsBruteForce(GetParam().edition, GetParam().entries,
                           SeriesBetween(Series::E12, 100, 100e3), 3);
}

TEST_P(AgainstBruteForce, ThreePartsOfADrawerOfOddValues) {
    ExpectSameAsBruteForce(GetParam().edition, GetParam().entries, RandomStock(15, 30), 3);
}

TEST_P(AgainstBruteForce, TwoPartsOfAFewValues) {
    ExpectSameAsBruteForce(GetParam().edition, GetParam().entries, {470, 1000, 2200, 4700}, 2);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, so a point becomes p and a minus m: -46.97 reads m46p97.
std::string SiteName(const ::testing::TestParamInfo<Site>& info) {
    const EntryTexts& e = info.param.entries;
    std::string name = "edition" + std::to_string(EditionNumber(info.param.edition)) + "_" +
                       e.Elevation + "ft_" + e.LoBaro + "to" + e.HiBaro + "inHg_" + e.LoVolt +
                       "to" + e.HiVolt + "V";
    for (char& c : name) {
        if (c == '.') c = 'p';
        if (c == '-') c = 'm';
    }
    return name;
}

// Sites of both editions; the last ones far outside a sensible output, where the chain trims
// R3 only over part of the range (40 V at the top), or only below some 180 ohm, or not at the
// design's own R3 (the design's wiper beyond the chain).
INSTANTIATE_TEST_SUITE_P(
    Sites, AgainstBruteForce,
    ::testing::Values(Site{Edition::E20, InitialEntryTexts()},
                      Site{Edition::E30, InitialEntryTexts()},
                      Site{Edition::E20, Entries("5000", "26", "32", "0.5", "4.5")},
                      Site{Edition::E30, Entries("10000", "24", "31", "1", "9")},
                      Site{Edition::E20, Entries("0", "29", "30", "2", "3")},
                      Site{Edition::E30, Entries("2500", "27", "30.5", "0.5", "5")},
                      Site{Edition::E20, Entries("0", "28", "31", "1.25", "40")},
                      Site{Edition::E20, Entries("8136.69", "26.37", "29.77", "18.61", "21.56")},
                      Site{Edition::E20, Entries("485.5", "25.7", "39.75", "-46.97", "-29.46")}),
    SiteName);

TEST(R3Search, AgreesWithTheBruteForceOnSitesDrawnAtRandom) {
    // Entries anywhere the designs do not fault, far outside a sensible output too.
    std::mt19937 random(20261224);
    const auto uniform = [&](double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random);
    };
    // Up to 14 values keep the brute force to at most 4284 combinations for each of the 60 sites.
    const std::vector<double> drawer = RandomStock(7, 14);
    int sites = 0;
    while (sites < 60) {
        // Drawn first because the upper pressure is drawn from 0.1 above it, which keeps the
        // pressure range from being empty or reversed.
        const double loBaro = uniform(20, 31);
        const EntryTexts entries =
            Entries(std::to_string(uniform(-1000, 15000)), std::to_string(loBaro),
                    std::to_string(uniform(loBaro + 0.1, 33)), std::to_string(uniform(-5, 30)),
                    std::to_string(uniform(0, 60)));
        // Goes by the sites accepted so far, so the editions take turns and a faulted draw is
        // tried again with the same edition.
        const Edition edition = kEditions[sites % std::size(kEditions)];
        DesignState design;
        try {
            // Run only to learn whether these entries fault; the comparison below designs the site
            // again from the same texts.
            Calculate(design, entries, ModelOf(edition), [](const DesignState&) {});
        } catch (const DesignFault&) {
            continue;
        }
        // Counted only after a design succeeds, so 60 sites are really compared however many draws
        // fault.
        ++sites;
        SCOPED_TRACE(::testing::PrintToString(entries));
        ExpectSameAsBruteForce(edition, entries, drawer, 3);
    }
}

TEST(R3Search, FindsTheOptionJustBeyondAWindowThatHoldsFive) {
    // The error rises a little faster above the best R3 (about 3420.43 ohm) than below it:
    // 3206 ohm, 6.5 % below, leaves 316.8 mV, and 3643 ohm, 6.3 % above, 328.9 mV. A window of
    // 6.4 % either way holds five options with 3643 as the fifth, and is not yet the answer.
    ExpectSameAsBruteForce(Edition::E20, InitialEntryTexts(), {3206, 3420, 3430, 3440, 3450, 3643},
                           1);
    const std::vector<double> values{3206, 3420, 3430, 3440, 3450, 3643};
    const Fixture f;
    const R3Search search = SearchR3(f.board, f.design.R3Ohms, values, 1);
    ASSERT_EQ(search.options.size(), 5U);
    // Six values compete for five places. 3206 takes the last one with 316.8 mV, and 3643 with
    // 328.9 mV drops out although it is nearer in ohms.
    EXPECT_EQ(search.options[4].r3.Ohms(), 3206);
}

TEST(R3Search, TheDesignsOfTheLastSitesAreAsFarOutAsTheySay) {
    // Guards the sites above: the chain trims only part of the range, or not the design's R3.
    const DesignState high = DesignedState(Edition::E20, Entries("0", "28", "31", "1.25", "40"));
    const BoardModel highBoard(high, Edition::E20);
    // The same board is asked twice, so the pair of results shows a limit within the range of R3
    // and not a board that never trims.
    EXPECT_FALSE(highBoard.TrimWiper(100));
    EXPECT_TRUE(highBoard.TrimWiper(high.R3Ohms));
    const DesignState narrow =
        DesignedState(Edition::E20, Entries("8136.69", "26.37", "29.77", "18.61", "21.56"));
    const BoardModel narrowBoard(narrow, Edition::E20);
    EXPECT_TRUE(narrowBoard.TrimWiper(narrow.R3Ohms));
    EXPECT_FALSE(narrowBoard.TrimWiper(1000));
    const DesignState beyond =
        DesignedState(Edition::E20, Entries("485.5", "25.7", "39.75", "-46.97", "-29.46"));
    // A positive R3 matters here: otherwise the search would return nothing at once and the site
    // would not exercise the ranking of untrimmable options.
    EXPECT_GT(beyond.R3Ohms, 0);
    EXPECT_FALSE(BoardModel(beyond, Edition::E20).TrimWiper(beyond.R3Ohms));
}

TEST(R3Search, KeepsOneOptionPerResistanceThatOfFewestParts) {
    const Fixture f;
    // 1k + 1k and 2k are both 2000 ohm; 2k // 2k and 1k are both 1000 ohm.
    const std::vector<double> values{1000, 2000};
    const R3Search search = SearchR3(f.board, f.design.R3Ohms, values, 2);
    std::vector<double> ohms;
    for (const R3Option& o : search.options) ohms.push_back(o.r3.Ohms());
    // The options arrive ranked by error, so they are sorted by ohms to check which ones were
    // kept, whatever their rank.
    std::sort(ohms.begin(), ohms.end());
    // Six resistances; 500 ohm, the furthest from 3420, is the one left out.
    const double third = R3Combination{{1000, 2000}, Connection::Parallel}.Ohms();
    EXPECT_EQ(ohms, (std::vector<double>{third, 1000, 2000, 3000, 4000}));
    for (const R3Option& o : search.options) {
        if (o.r3.Ohms() == 2000 || o.r3.Ohms() == 1000) {
            EXPECT_EQ(o.r3.connection, Connection::Single) << CombinationText(o.r3);
        }
    }
}

TEST(R3Search, RanksByTheLargerErrorOfTheTwoEnds) {
    const Fixture f;
    const R3Search search = SearchR3(f.board, f.design.R3Ohms, SeriesPartValues(Series::E96), 2);
    ASSERT_EQ(search.options.size(), kR3OptionCount);
    for (std::size_t i = 1; i < search.options.size(); ++i) {
        EXPECT_LE(search.options[i - 1].WorstMillivolts(), search.options[i].WorstMillivolts());
        EXPECT_NE(search.options[i - 1].r3.Ohms(), search.options[i].r3.Ohms());
    }
    // 3480 // 200k = 3420.48 ohm, within a tenth of a millivolt.
    EXPECT_EQ(search.options[0].r3.connection, Connection::Parallel);
    EXPECT_EQ(search.options[0].r3.partsOhms, (R3Parts{3480, 200e3}));
    EXPECT_LT(search.options[0].WorstMillivolts(), 0.1);
}

TEST(R3Search, PutsWhatNoWiperTrimsLastByItsRatioToTheDesignsR3) {
    // Below some 180 ohm only does the chain trim this board.
    const DesignState design =
        DesignedState(Edition::E20, Entries("8136.69", "26.37", "29.77", "18.61", "21.56"));
    const BoardModel board(design, Edition::E20);
    const std::vector<double> values{150, 10000, 12000, 1e6, 2.2e6};
    const R3Search search = SearchR3(board, design.R3Ohms, values, 1);
    ASSERT_EQ(search.options.size(), 5U);
    EXPECT_EQ(search.options[0].r3.Ohms(), 150);
    EXPECT_TRUE(search.options[0].Trimmable());
    // All four are above the design's R3, so the smallest ratio to it is the smallest value. They
    // follow the 150 ohm option because any trimmable option goes before an untrimmable one.
    const double order[] = {10000, 12000, 1e6, 2.2e6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(search.options[i + 1].r3.Ohms(), order[i]);
        EXPECT_FALSE(search.options[i + 1].Trimmable());
    }
}

TEST(R3Search, GivesFewerOptionsWhenThereAreFewerResistances) {
    const Fixture f;
    const std::vector<double> one{3300};
    // Fewer than five resistances are returned as they are, without filling up the list.
    EXPECT_EQ(SearchR3(f.board, f.design.R3Ohms, one, 1).options.size(), 1U);
    // 3300, 3300 + 3300 and 3300 // 3300.
    EXPECT_EQ(SearchR3(f.board, f.design.R3Ohms, one, 2).options.size(), 3U);
}

TEST(R3Search, FindsNothingForAnR3ThatIsNotPositive) {
    const Fixture f;
    const std::vector<double> values = SeriesPartValues(Series::E12);
    // A ratio to such an R3 has no usable logarithm, so an empty result is expected even with a
    // full series of values and a working board.
    EXPECT_TRUE(SearchR3(f.board, -1265, values, 2).options.empty());
    EXPECT_TRUE(SearchR3(f.board, 0, values, 2).options.empty());
}

// Values no part has, which ReadOhms refuses: 1e-170 // 1e-170 underflows to 0 ohms, and the
// window around the design's R3 once widened for ever towards it. The search ends at once with
// nothing; just inside the least, it searches.
TEST(R3Search, FindsNothingAndEndsAmongValuesBeyondThoseAPartCanHave) {
    const Fixture f;
    EXPECT_TRUE(
        SearchR3(f.board, f.design.R3Ohms, std::vector<double>{1e-170, 1000}, 2).options.empty());
    EXPECT_TRUE(
        SearchR3(f.board, f.design.R3Ohms, std::vector<double>{1000, 1e12}, 2).options.empty());
    EXPECT_FALSE(SearchR3(f.board, f.design.R3Ohms, std::vector<double>{kLeastOhms, 1000, 2200}, 2)
                     .options.empty());
}

TEST(SeriesPartValues, RunFromOneOhmToTenMegohm) {
    const std::vector<double> e96 = SeriesPartValues(Series::E96);
    // Seven decades of 96 values, and one more for the 10 megohm that closes the last decade: 673.
    EXPECT_EQ(e96.size(), 7U * 96 + 1);
    EXPECT_EQ(e96.front(), 1);
    // Compared exactly, so the value has to be the double nearest to 1.02, without rounding left
    // over from scaling.
    EXPECT_EQ(e96[1], 1.02);
    EXPECT_EQ(e96.back(), 1e7);
    EXPECT_TRUE(std::is_sorted(e96.begin(), e96.end()));
    const std::vector<double> e12 = SeriesPartValues(Series::E12);
    EXPECT_EQ(e12.size(), 7U * 12 + 1);
    // Index 11 is the last value of the first decade; the next one would be 10 ohm.
    EXPECT_EQ(e12[11], 8.2);
}

}  // namespace
}  // namespace velmarq::designer
