// R3 from several parts, the error scale, and which R3 a board is fitted with.
#include "designer/parts/r3_combination.h"

#include <gtest/gtest.h>

#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "designer/entries/error_units.h"
#include "designer/parts/fitted_r3.h"
#include "tests/core/test_support.h"

namespace velmarq::designer {
namespace {

// Checks three steps on the way from a resistor network to the R3 a board gets: the resistance and
// text of a combination, the conversion of an error in millivolts to other units, and the choice
// of the fitted R3. The choice tests share one order of preference: a given R3, then the best
// option of a search report, then the nearest series value, then the design's own R3. Each test
// takes away the sources ahead of the one it expects, so the order shows in the `from` field.
struct Joined {
    const char* name;
    R3Combination combination;
    double ohms;  // worked out by hand from the conductances
    const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of its raw bytes.
void PrintTo(const Joined& joined, std::ostream* os) { *os << joined.name; }

class Combinations : public ::testing::TestWithParam<Joined> {};

TEST_P(Combinations, HaveTheResistanceOfTheirConnectionAndReadAsTyped) {
    const Joined& j = GetParam();
    // The margin is relative, 3.4e-9 ohm at 3400, because sums of reciprocals need not round to
    // the exact decimal.
    EXPECT_NEAR(j.combination.Ohms(), j.ohms, 1e-12 * j.ohms);
    EXPECT_EQ(CombinationText(j.combination), j.text);
}

// The order of the parts matters in the mixed connections. SeriesParallel takes the first part
// alone: 100 + 300 * 600 / 900 = 300. ParallelSeries takes the last alone: 300 * 600 / 900 = 200.
INSTANTIATE_TEST_SUITE_P(
    EachConnection, Combinations,
    ::testing::Values(
        Joined{"Single", {{3400}, Connection::Single}, 3400, "3400"},
        Joined{"SeriesPair", {{3300, 120}, Connection::Series}, 3420, "3300+120"},
        Joined{"ParallelPair", {{1000, 1000}, Connection::Parallel}, 500, "1000//1000"},
        Joined{"SeriesThree", {{1000, 200, 30}, Connection::Series}, 1230, "1000+200+30"},
        Joined{"ParallelThree", {{300, 600, 600}, Connection::Parallel}, 150, "300//600//600"},
        Joined{"OneInSeriesWithAPair",
               {{100, 300, 600}, Connection::SeriesParallel},
               300,
               "100+(300//600)"},
        Joined{"APairInParallelWithOne",
               {{100, 200, 600}, Connection::ParallelSeries},
               200,
               "(100+200)//600"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ErrorScale, StatesAnErrorInPercentOfTheSpanAndInHectopascals) {
    DesignState design;
    design.LoVolts = 1;
    design.HiVolts = 9;  // an 8000 mV span
    design.SiteInputs[1] = 28;
    design.SiteInputs[2] = 31;  // 3 inHg, 101.5917 hPa
    // 40 of 8000 mV is 0.5 %. The slope is 8000 / 101.5917, about 78.75 mV per hPa, so 40 mV is
    // about 0.508 hPa.
    const ErrorFigures figures = ErrorScale(design).Of(40);
    EXPECT_DOUBLE_EQ(figures.percentOfSpan, 0.5);
    EXPECT_DOUBLE_EQ(figures.hectopascals, 40 / (8000 / (3 * 33.8639)));
}

DesignState Designed(Edition edition) {
    DesignState state;
    Calculate(state, InitialEntryTexts(), ModelOf(edition), [](const DesignState&) {});
    return state;
}

TEST(FittedR3, IsTheGivenOneThenTheNearestOfTheSeriesThenTheDesignsOwn) {
    const DesignState design = Designed(Edition::E20);  // R3 3420.48 as shown
    // 3300 is also the E24 value nearest to 3420.48, so only `from` tells the given part from the
    // nearest one.
    const auto given = ChooseFittedR3(design, {Series::E24, SinglePart(3300)}, {});
    ASSERT_TRUE(given);
    EXPECT_EQ(given->from, FittedFrom::Given);
    EXPECT_EQ(given->r3.Ohms(), 3300);
    EXPECT_EQ(given->partTolerance, 0.05);  // E24's

    // 3400 lies 20.48 ohm away and the next E96 value, 3480, 59.52. The empty report leaves no
    // search option to come first.
    const auto nearest = ChooseFittedR3(design, {Series::E96, std::nullopt}, {});
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->from, FittedFrom::Nearest);
    EXPECT_EQ(nearest->r3.Ohms(), 3400);
    EXPECT_EQ(nearest->partTolerance, 0.01);

    // With no series there is nothing to take a tolerance from, so it stays unset.
    const auto own = ChooseFittedR3(design, {}, {});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->from, FittedFrom::Design);
    EXPECT_EQ(own->r3.Ohms(), design.R3Ohms);
    EXPECT_FALSE(own->partTolerance);
}

TEST(FittedR3, IsTheBestOptionOfTheSearchAfterTheGivenOneAndBeforeTheNearest) {
    const DesignState design = Designed(Edition::E20);
    const StandardValueRequest search{.series = Series::E96, .r3Parts = 2};
    const StandardValueReport report = EvaluateStandardValues(design, Edition::E20, search);
    // Calling front() on an empty vector is undefined, so the test must stop here if the search
    // found nothing.
    ASSERT_FALSE(report.search.options.empty());
    const auto best = ChooseFittedR3(design, search, report);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->from, FittedFrom::BestOption);
    EXPECT_EQ(best->r3.partsOhms, report.search.options.front().r3.partsOhms);
    EXPECT_EQ(best->r3.connection, Connection::Parallel);  // 3480 // 200k
    EXPECT_EQ(best->partTolerance, 0.01);

    StandardValueRequest given = search;
    given.givenR3 = R3Combination{{3300, 120}, Connection::Series};
    // The report still holds the search's options, so this shows the given R3 winning over them.
    const auto asGiven = ChooseFittedR3(design, given, report);
    ASSERT_TRUE(asGiven);
    EXPECT_EQ(asGiven->from, FittedFrom::Given);
    EXPECT_EQ(asGiven->r3.Ohms(), 3420);
}

TEST(FittedR3, IsNoneForAnR3ThatIsNotPositive) {
    DesignState design = Designed(Edition::E30);
    design.R3Ohms = -1265;
    EXPECT_FALSE(ChooseFittedR3(design, {Series::E96, std::nullopt}, {}));
    EXPECT_FALSE(ChooseFittedR3(design, {}, {}));
    // A given part does not depend on the design's R3, so it is fitted even here.
    EXPECT_TRUE(ChooseFittedR3(design, {std::nullopt, SinglePart(1000)}, {}));
    const StandardValueRequest search{.series = Series::E96, .r3Parts = 3};
    EXPECT_FALSE(
        ChooseFittedR3(design, search, EvaluateStandardValues(design, Edition::E30, search)));
}

}  // namespace
}  // namespace velmarq::designer
