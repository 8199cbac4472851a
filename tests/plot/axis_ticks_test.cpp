/*
 * Checks where an axis puts its ticks, how they are labelled and how far the axis reaches, against
 * fixed tables and one sweep over many spans. NiceStep turns a span and a limit on intervals into
 * a step, TicksIn lists the multiples of that step in a range, and TickLabel writes a tick with
 * the decimals the step calls for. ShownRange widens the span of the data, with rules of its own
 * for flat data. The cases lean on binary rounding, where 0.1 * 3 is not 0.3 and zero can carry a
 * sign.
 */
#include "plot/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace velmarq::plot {
namespace {

// The step's leading digits: `step` over the largest power of ten below it.
double Leading(double step) { return step / std::pow(10.0, std::floor(std::log10(step) + 1e-9)); }

// The tolerance is absolute, which suits leading digits between about 1 and 10 but not raw steps
// such as 1e-7.
bool Near(double a, double b) { return std::abs(a - b) < 1e-9; }

// Whether `step` is 1, 2 or 5 times a power of ten.
bool IsNice(double step) {
    return Near(Leading(step), 1) || Near(Leading(step), 2) || Near(Leading(step), 5);
}

struct StepCase {
    const char* name;
    double span;
    int maxSteps;
    double step;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the struct's bytes.
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class NiceStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(NiceStepTest, IsTheSmallestRoundStepThatFits) {
    const StepCase& c = GetParam();
    EXPECT_DOUBLE_EQ(NiceStep(c.span, c.maxSteps), c.step);
}

// SevenInThree: a step of 2 would need 3.5 intervals, more than 3, so the next round step, 5, is
// taken.
INSTANTIATE_TEST_SUITE_P(
    Table, NiceStepTest,
    ::testing::Values(StepCase{"TenInFive", 10, 5, 2}, StepCase{"OneInTen", 1, 10, 0.1},
                      StepCase{"SpanOfInHg", 4.2, 9, 0.5}, StepCase{"SevenInThree", 7, 3, 5},
                      StepCase{"ElevationSweep", 10000, 8, 2000},
                      StepCase{"ExactlyTenthsNotRoundedUp", 0.5, 5, 0.1},
                      StepCase{"TinySpan", 0.0009, 3, 0.0005}, StepCase{"HugeSpan", 3.7e9, 5, 1e9}),
    [](const auto& row) { return std::string(row.param.name); });

// Over many spans and counts: always 1, 2 or 5 x 10^k, never more intervals than allowed, and the
// next smaller round step would have needed more.
TEST(NiceStep, RoundFitsAndIsNotWasteful) {
    // The factor 1.37 makes the spans fall at different places within each decade, about a hundred
    // of them over fourteen decades.
    for (double span = 1e-6; span < 1e8; span *= 1.37) {
        for (int maxSteps = 2; maxSteps <= 12; ++maxSteps) {
            const double step = NiceStep(span, maxSteps);
            // Fatal, because the smaller step below is worked out on the assumption that this one
            // leads with 1, 2 or 5.
            ASSERT_TRUE(IsNice(step)) << span << " " << maxSteps << " -> " << step;
            EXPECT_LE(span / step, maxSteps * (1 + 1e-9)) << span << " " << maxSteps;
            // 1 -> 0.5, 2 -> 1, 5 -> 2
            const double smaller = step * (Near(Leading(step), 5) ? 0.4 : 0.5);
            EXPECT_GT(span / smaller, maxSteps * (1 - 1e-9)) << span << " " << maxSteps;
        }
    }
}

TEST(TicksIn, AreTheMultiplesOfTheStepInsideTheRange) {
    // Compared exactly, which works because 0, 0.5 and 1 have exact binary values.
    EXPECT_EQ(TicksIn({-0.3, 1.05}, 0.5), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(TicksIn({27.65, 31.85}, 0.5).size(), 8u);
    EXPECT_DOUBLE_EQ(TicksIn({27.65, 31.85}, 0.5).front(), 28);
    EXPECT_DOUBLE_EQ(TicksIn({27.65, 31.85}, 0.5).back(), 31.5);
    // Ends that are multiples themselves count, even after rounding.
    EXPECT_EQ(TicksIn({0, 10000}, 2000).size(), 6u);
    // 0.1 * 3 comes out just above 0.3, yet 0.3 must still count: 0.3 to 0.9 makes seven ticks.
    EXPECT_EQ(TicksIn({0.1 * 3, 0.9}, 0.1).size(), 7u);
}

TEST(TicksIn, TenthsHaveDistinctLabelsWithoutRoundingNoise) {
    // A set drops repeats, so two ticks sharing a label would bring the count below 21.
    std::set<std::string> labels;
    for (double tick : TicksIn({-1, 1}, 0.1)) labels.insert(TickLabel(tick, 0.1));
    EXPECT_EQ(labels.size(), 21u);
    EXPECT_TRUE(labels.count("0.3") && labels.count("-0.7") && labels.count("0"));
    EXPECT_FALSE(labels.count("-0") || labels.count("-0.0"));
}

struct LabelCase {
    const char* name;
    double value, step;
    const char* label;
};

void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.name; }

class TickLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TickLabelTest, ShowsAsManyDecimalsAsTheStepNeeds) {
    const LabelCase& c = GetParam();
    EXPECT_EQ(TickLabel(c.value, c.step), c.label);
}

// In the last case the step 5e-7 is 0.5e-06, so the label 1.0e-06 needs one decimal as well.
INSTANTIATE_TEST_SUITE_P(
    Table, TickLabelTest,
    ::testing::Values(LabelCase{"Half", 28.5, 0.5, "28.5"},
                      LabelCase{"WholeOnHalfStep", 28, 0.5, "28.0"}, LabelCase{"Whole", 2, 1, "2"},
                      LabelCase{"Thousands", 10000, 2000, "10000"},
                      LabelCase{"NegativeZero", -0.0, 0.1, "0"},
                      LabelCase{"ZeroWithNoise", -5.551115123125783e-17, 0.1, "0"},
                      LabelCase{"TenthNoise", 0.30000000000000004, 0.1, "0.3"},
                      LabelCase{"Millivolts", 0.0015, 0.0005, "0.0015"},
                      LabelCase{"Negative", -2.5, 0.5, "-2.5"},
                      LabelCase{"HugeInExponent", 2.5e7, 5e6, "2.5e+07"},
                      LabelCase{"TinyInExponent", 3e-8, 1e-8, "3e-08"},
                      LabelCase{"ExponentKeepsTheStepDigit", 1e-6, 5e-7, "1.0e-06"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ShownRange, WidensTheSpanByTheMargin) {
    // The margin is a share of the span: 0.1 of 4 is 0.4 on each side.
    const AxisRange range = ShownRange(0.5, 4.5, 0.1);
    EXPECT_DOUBLE_EQ(range.min, 0.1);
    EXPECT_DOUBLE_EQ(range.max, 4.9);
}

TEST(ShownRange, CentresAFlatLineWithATenthEitherSide) {
    const AxisRange range = ShownRange(4.5, 4.5, 0.06);
    EXPECT_DOUBLE_EQ(range.min, 4.05);
    EXPECT_DOUBLE_EQ(range.max, 4.95);
    // The tenth is taken of the magnitude, 20 here, so min stays below max for negative values.
    const AxisRange negative = ShownRange(-200, -200, 0.06);
    EXPECT_DOUBLE_EQ(negative.min, -220);
    EXPECT_DOUBLE_EQ(negative.max, -180);
}

TEST(ShownRange, AFlatLineAtZeroGetsOneEitherSide) {
    // A tenth of zero would leave an empty range, hence the fixed width.
    const AxisRange range = ShownRange(0, 0, 0.06);
    EXPECT_EQ(range.min, -1);
    EXPECT_EQ(range.max, 1);
}

TEST(ShownRange, ASpanBelowWhatTicksCanTellIsFlat) {
    // 1e15 and 1e15 + 1 differ in the 16th digit: no tick label could tell them apart.
    const AxisRange range = ShownRange(1e15, 1e15 + 1, 0.06);
    // Treated as flat, the range is about 2e14 wide; the ordinary margin would give little more
    // than 1.
    EXPECT_GT(range.max - range.min, 1e13);
}

}  // namespace
}  // namespace velmarq::plot
