// Properties that every pass of either edition has, over a spread of entries.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/edition20/edition20_model.h"
#include "core/edition30/edition30_model.h"
#include "core/fault.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

using testing::Entries;

const Edition20Model kEdition20;
const Edition30Model kEdition30;

::testing::AssertionResult Close(double a, double b) {
    const double scale = std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
    if (std::fabs(a - b) <= 1e-13 * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << a << " != " << b;
}

class StageEquations
    : public ::testing::TestWithParam<std::tuple<const CircuitModel*, EntryTexts>> {};

TEST_P(StageEquations, HoldAfterEveryPass) {
    const auto& [model, entries] = GetParam();
    const bool edition20 = model->edition() == Edition::E20;
    for (const DesignState& p : testing::CalculateFresh(entries, *model)) {
        const double vin = edition20 ? p.DesignVin : p.LoVin;
        const double vout = edition20 ? p.DesignVout : p.LoVolts;
        EXPECT_TRUE(Close(p.Gain1 * p.Gain2, p.OverallGain)) << "pass " << p.PassCount;
        EXPECT_TRUE(Close(p.Gain1 * vin - p.Offset1, p.V3)) << "pass " << p.PassCount;
        EXPECT_TRUE(Close(p.Gain2 * p.V3 - p.Offset2, vout)) << "pass " << p.PassCount;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spread, StageEquations,
    ::testing::Combine(::testing::Values(&kEdition20, &kEdition30),
                       ::testing::Values(InitialEntryTexts(), Entries("1000"), Entries("-300"),
                                         Entries("5000", "26", "32", "0.5", "4.5"),
                                         Entries("0", "31", "28", "1.25", "8.25"),
                                         Entries("0", "28", "31", "8.25", "1.25"),
                                         Entries("0", "28", "31", "1.25", "2"),
                                         Entries("0", "28", "31", "9.9", "10"),
                                         Entries("12000", "20", "22", "0", "10"))));

TEST(WiperQuadratic, DependsOnlyOnTheMagnitudeOfOffset1) {
    for (double offset : {0.001, 1.0, 11.659642, 55.0, 88.968, 1e6}) {
        DesignState positive;
        DesignState negative;
        positive.Offset1 = offset;
        negative.Offset1 = -offset;
        SolveWiperQuadratic(positive);
        SolveWiperQuadratic(negative);
        EXPECT_EQ(positive.QuadB, negative.QuadB) << offset;
        EXPECT_EQ(positive.NextWiper, negative.NextWiper) << offset;
        EXPECT_GE(positive.NextWiper, 0.0);
        EXPECT_LT(positive.NextWiper, 1.2211);
        // the root solves -w^2 + QuadB w + 0.27 = 0
        const double w = positive.NextWiper;
        EXPECT_NEAR(-w * w + positive.QuadB * w + 0.27, 0.0,
                    1e-12 * (1 + std::fabs(positive.QuadB)));
    }
}

TEST(WiperQuadratic, ATinyOffset1CancelsToAZeroWiper) {
    DesignState s;
    s.Offset1 = 1e-7;
    SolveWiperQuadratic(s);
    EXPECT_EQ(s.NextWiper, 0.0);
}

TEST(WiperQuadratic, AZeroOffset1DividesByZeroAtQuadB) {
    DesignState s;
    EXPECT_TRUE(
        testing::Faults([&] { SolveWiperQuadratic(s); }, FaultKind::DivisionByZero, "QuadB"));
}

}  // namespace
}  // namespace velmarq
