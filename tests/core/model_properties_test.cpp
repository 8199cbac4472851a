// Properties that every pass of every edition has, over a spread of entries.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/edition_models.h"
#include "core/fault.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

using testing::Entries;

::testing::AssertionResult Close(double a, double b) {
    const double scale = std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
    if (std::fabs(a - b) <= 1e-13 * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << a << " != " << b;
}

// Where an edition designs: the sensor volts and output volts that its stages must join.
struct DesignPoint {
    double vin;
    double vout;
};

// Every edition of the list is named here, so a new one fails to build until it says where it
// designs.
DesignPoint DesignPointOf(Edition edition, const DesignState& p) {
    switch (edition) {
        case Edition::E20:
            return {p.DesignVin, p.DesignVout};  // the design point, the high end of the span
        case Edition::E30:
            return {p.LoVin, p.LoVolts};  // the low end of the span
    }
    ADD_FAILURE() << "no design point for edition " << EditionNumber(edition);
    return {};
}

struct Spread {
    const char* name;
    EntryTexts entries;
};

void PrintTo(const Spread& spread, std::ostream* os) { *os << spread.name; }

const Spread kSpread[] = {
    {"InitialEntries", InitialEntryTexts()},
    {"Elevation1000", Entries("1000")},
    {"BelowSeaLevel", Entries("-300")},
    {"HighSiteWideSpan", Entries("5000", "26", "32", "0.5", "4.5")},
    {"ReversedReadings", Entries("0", "31", "28")},
    {"FallingOutput", Entries("0", "28", "31", "8.25", "1.25")},
    {"GainBelowOne", Entries("0", "28", "31", "1.25", "2")},
    {"WiperAboveOne", Entries("0", "28", "31", "9.9", "10")},
    {"MountainSiteFromZeroVolts", Entries("12000", "20", "22", "0", "10")},
};

class StageEquations : public ::testing::TestWithParam<std::tuple<Edition, Spread>> {};

TEST_P(StageEquations, HoldAfterEveryPass) {
    const auto& [edition, spread] = GetParam();
    for (const DesignState& p : testing::CalculateFresh(spread.entries, ModelOf(edition))) {
        const auto [vin, vout] = DesignPointOf(edition, p);
        EXPECT_TRUE(Close(p.Gain1 * p.Gain2, p.OverallGain)) << "pass " << p.PassCount;
        EXPECT_TRUE(Close(p.Gain1 * vin - p.Offset1, p.V3)) << "pass " << p.PassCount;
        EXPECT_TRUE(Close(p.Gain2 * p.V3 - p.Offset2, vout)) << "pass " << p.PassCount;
    }
}

// Named "Edition20_InitialEntries", so that ctest -R picks an edition or a case.
std::string CaseName(const ::testing::TestParamInfo<StageEquations::ParamType>& info) {
    const auto& [edition, spread] = info.param;
    return "Edition" + std::to_string(EditionNumber(edition)) + "_" + spread.name;
}

INSTANTIATE_TEST_SUITE_P(Spread, StageEquations,
                         ::testing::Combine(::testing::ValuesIn(kEditions),
                                            ::testing::ValuesIn(kSpread)),
                         CaseName);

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
