/*
 * Checks the tables of standard resistor values and the steps and searches built on them. The
 * table tests come first: size and order, how the series nest, how E192 follows its geometric
 * sequence, names and tolerances. The later tests rest on those tables: a value is an index into
 * its series and a power of ten, which Ohms turns into a resistance, NextAbove and NextBelow move
 * by one place, and NearestByRatio finds from a resistance.
 */
#include "designer/parts/standard_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <tuple>

namespace velmarq::designer {
namespace {

TEST(SeriesTables, HoldTheirNumberOfValuesInRisingOrder) {
    // Only the first element spells out its type; the braced ones after it take theirs from it.
    for (const auto& [series, count] : {std::tuple{Series::E12, 12},
                                        {Series::E24, 24},
                                        {Series::E48, 48},
                                        {Series::E96, 96},
                                        {Series::E192, 192}}) {
        const auto values = SeriesMantissas(series);
        EXPECT_EQ(static_cast<int>(values.size()), count) << SeriesName(series);
        for (std::size_t i = 1; i < values.size(); ++i) {
            // Strictly less, so a value entered twice fails as well as one out of order.
            EXPECT_LT(values[i - 1], values[i]) << SeriesName(series) << " at " << i;
        }
    }
}

// Each series of three digits is every other value of the next finer one, and E12 of E24; a
// mistyped value breaks one of these.
TEST(SeriesTables, EachCoarserSeriesIsEveryOtherValueOfTheFinerOne) {
    // E24 and E48 are not paired: E24 has two-digit values, E48 three-digit ones, and they do not
    // nest.
    for (const auto& [coarse, fine] : {std::pair{Series::E12, Series::E24},
                                       {Series::E48, Series::E96},
                                       {Series::E96, Series::E192}}) {
        const auto c = SeriesMantissas(coarse);
        const auto f = SeriesMantissas(fine);
        for (std::size_t i = 0; i < c.size(); ++i) {
            // The finer table is twice as long, so the last E96 index, 95, reads E192 at 190 of 0
            // to 191.
            EXPECT_EQ(c[i], f[2 * i]) << SeriesName(coarse) << " at " << i;
        }
    }
}

// E192 follows the geometric sequence to within one unit of its last digit (920 for 919).
TEST(SeriesTables, E192FollowsTheGeometricSequence) {
    const auto values = SeriesMantissas(Series::E192);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double ideal = 100 * std::pow(10.0, static_cast<double>(i) / 192);
        // Half a unit would be too strict: at index 185 the sequence gives about 919.48, and the
        // table's 920 is 0.52 away.
        EXPECT_LE(std::fabs(values[i] - ideal), 1.0) << i;
    }
}

TEST(SeriesTables, KnowTheirNamesAndTolerances) {
    EXPECT_EQ(SeriesFromName("E96"), Series::E96);
    EXPECT_EQ(SeriesFromName("e12"), Series::E12);
    EXPECT_FALSE(SeriesFromName("E6").has_value());
    EXPECT_FALSE(SeriesFromName("E9").has_value());
    // Tolerances are fractions, so 0.10 is ten percent.
    EXPECT_DOUBLE_EQ(SeriesTolerance(Series::E12), 0.10);
    EXPECT_DOUBLE_EQ(SeriesTolerance(Series::E24), 0.05);
    EXPECT_DOUBLE_EQ(SeriesTolerance(Series::E48), 0.02);
    EXPECT_DOUBLE_EQ(SeriesTolerance(Series::E96), 0.01);
    EXPECT_DOUBLE_EQ(SeriesTolerance(Series::E192), 0.005);
}

TEST(Neighbours, CrossTheDecadeEdges) {
    // Index 95 is the last of E96: 976 times 10^-2. The step above it must wrap to index 0 and
    // raise the power by one.
    const StandardValue e96Top{95, -2};  // 9.76
    EXPECT_DOUBLE_EQ(Ohms(Series::E96, e96Top), 9.76);
    EXPECT_DOUBLE_EQ(Ohms(Series::E96, NextAbove(Series::E96, e96Top)), 10.0);
    EXPECT_DOUBLE_EQ(Ohms(Series::E96, NextBelow(Series::E96, NextAbove(Series::E96, e96Top))),
                     9.76);
    // Two-digit series scale differently: 91 times 10^2 is 9100, and the next is 10 times 10^3.
    EXPECT_DOUBLE_EQ(Ohms(Series::E24, NextAbove(Series::E24, {23, 2})), 10000.0);  // 9.1k
    EXPECT_DOUBLE_EQ(Ohms(Series::E12, NextBelow(Series::E12, {0, 2})), 820.0);     // 1k
    const auto e192 = SeriesMantissas(Series::E192);
    const int at909 = static_cast<int>(std::find(e192.begin(), e192.end(), 909) - e192.begin());
    EXPECT_DOUBLE_EQ(Ohms(Series::E192, NextAbove(Series::E192, {at909, 1})), 9200.0);
}

struct NearestCase {
    Series series;
    double ohms;
    double nearest;
};

// GoogleTest finds this by the argument's namespace and names a failing case with it instead of
// dumping its bytes.
void PrintTo(const NearestCase& c, std::ostream* os) {
    *os << c.ohms << " ohm in " << SeriesName(c.series);
}

class NearestByRatioOf : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestByRatioOf, PicksTheValueWithTheSmallerRatio) {
    const NearestCase c = GetParam();
    const auto nearest = NearestByRatio(c.series, c.ohms);
    // Stops here on an empty result, which the next line would otherwise dereference.
    ASSERT_TRUE(nearest.has_value());
    EXPECT_DOUBLE_EQ(Ohms(c.series, *nearest), c.nearest);
}

// By ratio the border between two neighbours is the root of their product: for 1000 and 1200 about
// 1095.4, for 9.76 and 10.0 about 9.879, so 9.8 goes down and 9.9 up.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestByRatioOf,
    ::testing::Values(
        NearestCase{Series::E96, 3420.48, 3400},  // edition 20's R3 at the initial entries
        NearestCase{Series::E96, 1813.2, 1820},   // edition 30's
        NearestCase{Series::E12, 4700, 4700},     // a standard value is its own nearest
        // 1100 lies halfway between 1000 and 1200 by difference, nearer 1200 by ratio
        NearestCase{Series::E12, 1100, 1200},
        NearestCase{Series::E12, 1095, 1000},  // just below the ratio's midpoint 1095.4
        NearestCase{Series::E12, 1096, 1200},  // just above it
        NearestCase{Series::E96, 9.9, 10.0},   // across the decade edge 9.76 -> 10.0
        NearestCase{Series::E96, 9.8, 9.76},
        NearestCase{Series::E192, 0.987, 0.988},  // below one ohm
        NearestCase{Series::E24, 999999, 1000000}));

TEST(NearestByRatio, HasNoneForAResistanceThatIsNotPositive) {
    EXPECT_FALSE(NearestByRatio(Series::E96, 0).has_value());
    EXPECT_FALSE(NearestByRatio(Series::E96, -3256).has_value());
    // Infinity is greater than zero, so a check of the sign alone would let it through.
    EXPECT_FALSE(NearestByRatio(Series::E96, INFINITY).has_value());
}

}  // namespace
}  // namespace velmarq::designer
