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

// Where the model says it designs: the sensor volts and output volts that its stages must join,
// checked to lie at the end of the span that it names.
DesignPoint DesignPointOf(const CircuitModel& model, const DesignState& p) {
    const DesignPoint point = model.DescribeBoard(p).designPoint;
    EXPECT_EQ(point.end, model.designEnd());
    const bool high = point.end == DesignEnd::High;
    EXPECT_TRUE(Close(point.sensorVolts, high ? p.HiVin : p.LoVin));
    EXPECT_TRUE(Close(point.outputVolts, high ? p.HiVolts : p.LoVolts));
    return point;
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
        const DesignPoint point = DesignPointOf(ModelOf(edition), p);
        const double vin = point.sensorVolts;
        const double vout = point.outputVolts;
        EXPECT_TRUE(Close(p.Gain1 * p.Gain2, p.OverallGain)) << "pass " << p.PassCount;
        EXPECT_TRUE(Close(p.Gain1 * vin - p.Offset1, p.V3)) << "pass " << p.PassCount;
        EXPECT_TRUE(Close(p.Gain2 * p.V3 - p.Offset2, vout)) << "pass " << p.PassCount;
    }
}

// The board that the model describes, run with its parts at their nominal values, is the board
// the pass designed: the same stage-1 gain bit for bit, the same stage 2 for the R3 it shows, the
// same wiper quadratic, and the wiper shown the same way.
TEST_P(StageEquations, TheDescribedBoardIsTheOneThePassDesigns) {
    const auto& [edition, spread] = GetParam();
    const CircuitModel& model = ModelOf(edition);
    for (const DesignState& p : testing::CalculateFresh(spread.entries, model)) {
        const BoardDescription board = model.DescribeBoard(p);
        const StageConstants stages = model.Stages(board.Nominal());
        EXPECT_EQ(Stage1Gain(stages, p.Wiper), p.Gain1) << "pass " << p.PassCount;
        const double r3Kilohm = (p.R3Ohms + board.trims.r3Ohms) / 1000;
        EXPECT_TRUE(Close(1 + r3Kilohm / stages.legsParallel, p.Gain2)) << "pass " << p.PassCount;
        EXPECT_TRUE(Close(kStage2OffsetVolts * r3Kilohm / stages.legB, p.Offset2))
            << "pass " << p.PassCount;
        EXPECT_NEAR(Stage1OffsetMagnitude(p.NextWiper), std::fabs(p.Offset1),
                    1e-9 * std::fmax(1.0, std::fabs(p.Offset1)))
            << "pass " << p.PassCount;
        EXPECT_EQ(model.ShownR4WiperOhms(p.NextWiper, stages.chain), p.R4WiperOhms)
            << "pass " << p.PassCount;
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

class EachBoard : public ::testing::TestWithParam<Edition> {};

double Parallel(double a, double b) { return 1 / (1 / a + 1 / b); }

DesignState InitialDesign(const CircuitModel& model) {
    return testing::CalculateFresh(InitialEntryTexts(), model).back();
}

// Every part the model reads is described once, in the order of kPartRoles, with a positive value;
// an amplifier's input offset is 0 on the nominal board.
TEST_P(EachBoard, DescribesEachPartOnceWithAPositiveValue) {
    const CircuitModel& model = ModelOf(GetParam());
    const BoardDescription board = model.DescribeBoard(InitialDesign(model));
    ASSERT_EQ(board.parts.size(), kPartRoleCount);
    for (std::size_t i = 0; i < kPartRoleCount; ++i) {
        EXPECT_EQ(board.parts[i].role, kPartRoles[i]);
        if (QuantityOf(board.parts[i].role) == PartQuantity::OffsetVolts) {
            EXPECT_EQ(board.parts[i].nominal, 0) << PartName(board.parts[i].role);
        } else {
            EXPECT_GT(board.parts[i].nominal, 0) << PartName(board.parts[i].role);
        }
    }
}

// Stage 2's legs in parallel, as the stages use them, are the parallel value of the two legs
// described (edition 20 builds it in rounded to five figures), and follow a leg that is off.
TEST_P(EachBoard, Stage2SeesItsTwoLegsInParallel) {
    const CircuitModel& model = ModelOf(GetParam());
    const PartValues nominal = model.DescribeBoard(InitialDesign(model)).Nominal();
    const double legA = nominal[PartRole::Stage2LegA];
    const double legB = nominal[PartRole::Stage2LegB];
    const double used = model.Stages(nominal).legsParallel;
    EXPECT_NEAR(used, Parallel(legA, legB), 5e-5);
    PartValues off = nominal;
    off[PartRole::Stage2LegA] = legA * 1.01;
    EXPECT_NEAR(model.Stages(off).legsParallel / used,
                Parallel(legA * 1.01, legB) / Parallel(legA, legB), 1e-12);
    EXPECT_EQ(model.Stages(off).legB, legB);
}

INSTANTIATE_TEST_SUITE_P(Editions, EachBoard, ::testing::ValuesIn(kEditions),
                         [](const auto& param) {
                             return "Edition" + std::to_string(EditionNumber(param.param));
                         });

}  // namespace
}  // namespace velmarq
