// The board run forwards against a model of the circuit written here apart from it: the node
// equations of the two amplifiers, each source of the board moved alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/board.h"
#include "core/edition_models.h"
#include "core/sensor.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

DesignState InitialDesign(const CircuitModel& model) {
    return testing::CalculateFresh(InitialEntryTexts(), model).back();
}

// The circuit by Kirchhoff's current law at each amplifier's inverting input, the amplifiers
// ideal but for an input offset (the inverting input sits at the non-inverting one plus the
// offset). Stage 1: its inverting input reaches the wiper through the base resistor and the
// chain's Thevenin resistance x (1 - x) chain, behind which the wiper stands at reference x.
// Stage 2: leg A to ground and leg B to the reference; edition 20 builds the legs' parallel value
// in, so leg A's conductance is that of the legs in parallel less leg B's.
struct Circuit {
    double feedback, base, chain;  // kilohm
    double legsParallel, legB;     // kilohm
    double reference;              // volt
    double vos1 = 0, vos2 = 0;     // volt

    double Stage1(double vin, double x) const {
        const double inverting = vin + vos1;
        const double current = (inverting - reference * x) / (base + x * (1 - x) * chain);
        return inverting + feedback * current;
    }
    double Stage2(double v3, double r3) const {
        const double inverting = v3 + vos2;
        const double legAConductance = 1 / legsParallel - 1 / legB;
        const double current = inverting * legAConductance + (inverting - reference) / legB;
        return inverting + r3 * current;
    }
    double Output(double vin, double x, double r3) const { return Stage2(Stage1(vin, x), r3); }
};

Circuit CircuitOf(const StageConstants& s) {
    return {s.feedback,
            s.base,
            s.chain,
            s.legsParallel,
            s.legB,
            s.reference,
            s.stage1InputOffset,
            s.stage2InputOffset};
}

::testing::AssertionResult Near(double a, double b, double relative) {
    const double scale = std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
    if (std::fabs(a - b) <= relative * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << a << " != " << b;
}

// One source moved off its nominal value, by a share of it or, for an offset, by volts.
struct Moved {
    const char* name;
    PartRole role;
    double by;
};

void PrintTo(const Moved& moved, std::ostream* os) { *os << moved.name; }

const Moved kMoved[] = {
    {"Nominal", PartRole::Reference, 0},
    {"ReferenceHigh", PartRole::Reference, 0.001},
    {"ReferenceLow", PartRole::Reference, -0.02},
    {"FeedbackHigh", PartRole::Stage1Feedback, 0.01},
    {"BaseLow", PartRole::Stage1Base, -0.01},
    {"ChainHigh", PartRole::Chain, 0.1},
    {"LegAHigh", PartRole::Stage2LegA, 0.01},
    {"LegBLow", PartRole::Stage2LegB, -0.01},
    {"Stage1AmpOffset", PartRole::Stage1AmpOffset, 0.002},
    {"Stage2AmpOffset", PartRole::Stage2AmpOffset, -0.003},
};

class EachSource : public ::testing::TestWithParam<std::tuple<Edition, Moved>> {};

PartValues MovedParts(const PartValues& nominal, const Moved& moved) {
    PartValues parts = nominal;
    if (QuantityOf(moved.role) == PartQuantity::OffsetVolts) {
        parts[moved.role] += moved.by;
    } else {
        parts[moved.role] *= 1 + moved.by;
    }
    return parts;
}

// The output of the two stages, over the chain and over sensor volts across the span and
// beyond, is the circuit's, each source alone off its value.
TEST_P(EachSource, GivesTheOutputOfTheCircuitsNodeEquations) {
    const auto& [edition, moved] = GetParam();
    const CircuitModel& model = ModelOf(edition);
    const DesignState design = InitialDesign(model);
    const BoardDescription board = model.DescribeBoard(design);
    const StageConstants stages = model.Stages(MovedParts(board.Nominal(), moved));
    const Circuit circuit = CircuitOf(stages);
    const double r3 = (design.R3Ohms + board.trims.r3Ohms) / 1000;
    for (double x = 0.05; x < 1; x += 0.1) {
        for (double vin = 2.5; vin < 5; vin += 0.25) {
            EXPECT_TRUE(
                Near(TwoStageOutputVolts(stages, vin, x, r3, 1), circuit.Output(vin, x, r3), 1e-12))
                << "wiper " << x << ", sensor " << vin << " V";
        }
    }
}

std::string SourceName(const ::testing::TestParamInfo<EachSource::ParamType>& info) {
    const auto& [edition, moved] = info.param;
    return "Edition" + std::to_string(EditionNumber(edition)) + "_" + moved.name;
}

INSTANTIATE_TEST_SUITE_P(Sources, EachSource,
                         ::testing::Combine(::testing::ValuesIn(kEditions),
                                            ::testing::ValuesIn(kMoved)),
                         SourceName);

// An amplifier's input offset is a closed form: stage 1's reaches the output times both gains,
// stage 2's times Gain2, whatever the rest of the board.
TEST(AmplifierOffsets, ReachTheOutputTimesTheGainsAfterThem) {
    const CircuitModel& model = ModelOf(Edition::E20);
    const DesignState design = InitialDesign(model);
    const PartValues nominal = model.DescribeBoard(design).Nominal();
    const double x = design.NextWiper;
    const double r3 = (design.R3Ohms + 53) / 1000;
    const double vin = design.LoVin;
    const StageConstants at = model.Stages(nominal);
    const double gain2 = 1 + r3 / at.legsParallel;
    for (const double vos : {-0.005, 0.0001, 0.001}) {
        PartValues one = nominal;
        one[PartRole::Stage1AmpOffset] = vos;
        PartValues two = nominal;
        two[PartRole::Stage2AmpOffset] = vos;
        const double base = TwoStageOutputVolts(at, vin, x, r3, 1);
        EXPECT_TRUE(Near(TwoStageOutputVolts(model.Stages(one), vin, x, r3, 1) - base,
                         gain2 * Stage1Gain(at, x) * vos, 1e-12));
        EXPECT_TRUE(
            Near(TwoStageOutputVolts(model.Stages(two), vin, x, r3, 1) - base, gain2 * vos, 1e-12));
    }
}

// Stage 1's offset is the wiper's volts times Gain1 - 1, the identity the design pass holds.
// On edition 20's board, whose chain is the 10 kilohm that the wiper quadratic's constants
// describe, it is the quadratic's |Offset1| to the bit; edition 30's gain uses its 9.4 kilohm
// chain while its pass solves the same quadratic, so its board's offset is not the pass's.
TEST(Stage1Offset, IsTheWipersVoltsTimesTheGainLessOne) {
    for (const Edition edition : kEditions) {
        const CircuitModel& model = ModelOf(edition);
        const StageConstants stages =
            model.Stages(model.DescribeBoard(InitialDesign(model)).Nominal());
        for (double x = 0.01; x < 1; x += 0.01) {
            EXPECT_TRUE(Near(Stage1OffsetVolts(stages, x),
                             stages.reference * x * (Stage1Gain(stages, x) - 1), 1e-14))
                << "edition " << EditionNumber(edition) << ", wiper " << x;
            if (edition == Edition::E20) {
                EXPECT_EQ(Stage1OffsetVolts(stages, x), Stage1OffsetMagnitude(x)) << x;
            } else {
                // 150 / 9.4 x / (2.7 / 9.4 + x (1 - x)) against 15 x / (0.27 + x (1 - x)).
                EXPECT_GT(Stage1OffsetVolts(stages, x), Stage1OffsetMagnitude(x)) << x;
            }
        }
    }
}

// The two stages worked out once for a sensor voltage and an R3 give, at every wiper, the output
// of Gain2 (Gain1 (Vin + Vos1) - Offset1 + Vos2) - Offset2 written out in the grouping of the
// stage constants' comment, to the bit: a trim runs them, the report the other.
TEST(TwoStagesAtR3, AreTheTwoStagesOutputToTheBitAtEveryWiper) {
    for (const Edition edition : kEditions) {
        const CircuitModel& model = ModelOf(edition);
        const DesignState design = InitialDesign(model);
        PartValues parts = model.DescribeBoard(design).Nominal();
        parts[PartRole::Stage1AmpOffset] = 0.0013;
        parts[PartRole::Stage2AmpOffset] = -0.0007;
        const StageConstants k = model.Stages(parts);
        for (const double sign : {1.0, -1.0}) {
            for (const double r3 : {0.0, 3.3, design.R3Ohms / 1000, 47.0}) {
                for (const double vin : {design.LoVin, design.HiVin, -0.2}) {
                    const TwoStagesAtR3 stages(k, vin, r3, sign);
                    for (int i = 0; i <= 1000; ++i) {
                        const double x = i / 1000.0;
                        const double q = x * (1 - x);
                        const double gain1 = 1 + k.feedback / (k.base + q * k.chain);
                        const double offset1 =
                            sign *
                            ((((k.reference * k.feedback) / k.chain) * x) / (k.base / k.chain + q));
                        const double stage1 = gain1 * (vin + k.stage1InputOffset) - offset1;
                        const double out =
                            (1 + r3 / k.legsParallel) * (stage1 + k.stage2InputOffset) -
                            (k.reference * r3) / k.legB;
                        ASSERT_EQ(stages.OutputVolts(x), out) << x;
                        ASSERT_EQ(TwoStageOutputVolts(k, vin, x, r3, sign), out) << x;
                    }
                }
            }
        }
    }
}

// The sensor's supply: its own, or when derived from the reference, half the reference times its
// own deviation; the nominal parts give the sensor's nominal supply to the bit either way.
TEST(SensorSupply, FollowsTheReferenceOnlyWhenDerivedFromIt) {
    const CircuitModel& model = ModelOf(Edition::E30);
    const PartValues nominal = model.DescribeBoard(InitialDesign(model)).Nominal();
    EXPECT_EQ(nominal[PartRole::SensorSupply], kSensorSupplyVolts);
    EXPECT_EQ(nominal[PartRole::Reference], 10);
    for (const SensorSupplyWiring wiring :
         {SensorSupplyWiring::Ratiometric, SensorSupplyWiring::Separate}) {
        EXPECT_EQ(SensorSupplyVolts(nominal, nominal, wiring), kSensorSupplyVolts);
    }
    struct Case {
        double reference, own;
    };
    for (const Case c : {Case{10.01, 5}, Case{10, 4.995}, Case{9.98, 5.01}}) {
        PartValues parts = nominal;
        parts[PartRole::Reference] = c.reference;
        parts[PartRole::SensorSupply] = c.own;
        EXPECT_TRUE(Near(SensorSupplyVolts(parts, nominal, SensorSupplyWiring::Ratiometric),
                         c.reference / 2 * (c.own / 5), 1e-15));
        EXPECT_EQ(SensorSupplyVolts(parts, nominal, SensorSupplyWiring::Separate), c.own);
    }
}

// The sensor is ratiometric: its whole output follows its supply.
TEST(SensorSupply, ScalesTheSensorsWholeOutput) {
    const double vin = SensorVoltsAtKilopascal(95);
    EXPECT_EQ(SensorVoltsOnSupply(vin, 5, 5), vin);
    EXPECT_TRUE(Near(SensorVoltsOnSupply(vin, 5.005, 5), (95 * 0.009 - 0.095) * 5.005, 1e-15));
}

}  // namespace
}  // namespace velmarq
