#include "core/edition20/edition20_model.h"

#include "core/checked.h"
#include "core/component_values.h"
#include "core/sensor.h"

namespace velmarq {

namespace {

// The circuit constants that edition 20 builds into its pass, kilohm and volt.
constexpr double kStage1Feedback = 15;
constexpr double kStage1Base = 2.7;
constexpr double kChain = 10;
constexpr double kStage2LegA = 2.2;
constexpr double kStage2LegB = 2.7;
// The legs' parallel value as the pass builds it in, rounded from 2.2 x 2.7 / 4.9 = 1.212245.
constexpr double kStage2LegsParallel = 1.2122;
constexpr double kSupplyVolts = 5;
// The trims of the shown values, ohm; they fit the shown values to measured boards.
constexpr ShownTrims kTrims = {.r3Ohms = 53, .r4WiperOhms = 77};

double Parallel(double a, double b) { return (a * b) / (a + b); }

}  // namespace

void Edition20Model::EvaluatePass(DesignState& s) const {
    // Each step stores its result before the next one reads it.
    s.Gain1 = Compute("Gain1", [&] {
        const Checked wiper = s.Wiper;
        return 1 + kStage1Feedback / (kStage1Base + (wiper * (1 - wiper)) * kChain);
    });
    s.Gain2 = Compute("Gain2", [&] { return Checked(s.OverallGain) / s.Gain1; });
    s.R3Factor = Compute(
        "R3Factor", [&] { return ((Checked(s.Gain2) - 1) / kSupplyVolts) * kStage2LegsParallel; });
    s.Offset2 = Compute("Offset2", [&] {
        return ((kSupplyVolts * kStage2OffsetVolts) * Checked(s.R3Factor)) / kStage2LegB;
    });
    s.V3 = Compute("V3", [&] { return (Checked(s.DesignVout) + s.Offset2) / s.Gain2; });
    s.Offset1 = Compute("Offset1", [&] { return Checked(s.Gain1) * s.DesignVin - s.V3; });
    SolveWiperQuadratic(s);
    // The trims never feed back.
    s.R3Ohms = Compute("R3Ohms",
                       [&] { return Checked(s.R3Factor) * (kSupplyVolts * 1000) - kTrims.r3Ohms; });
    s.R4WiperOhms = Compute(
        "R4WiperOhms", [&] { return Checked(s.NextWiper) * (kChain * 1000) - kTrims.r4WiperOhms; });
}

BoardDescription Edition20Model::DescribeBoard(const DesignState& design) const {
    return {
        .parts = {{{PartRole::Stage1Feedback, kStage1Feedback},
                   {PartRole::Stage1Base, kStage1Base},
                   {PartRole::Chain, kChain},
                   {PartRole::Stage2LegA, kStage2LegA},
                   {PartRole::Stage2LegB, kStage2LegB},
                   {PartRole::Supply, kSupplyVolts},
                   {PartRole::Reference, kReferenceVolts},
                   {PartRole::SensorSupply, kSensorSupplyVolts},
                   {PartRole::Stage1AmpOffset, 0},
                   {PartRole::Stage2AmpOffset, 0}}},
        .designPoint = {designEnd(), design.DesignVin, design.DesignVout},
        .trims = kTrims,
    };
}

StageConstants Edition20Model::Stages(const PartValues& parts) const {
    // The pass builds in the legs' parallel value rounded; legs off their nominal values scale it
    // by the ratio of the exact parallel values, which is exactly 1 for the nominal legs.
    const double legsRatio = Parallel(parts[PartRole::Stage2LegA], parts[PartRole::Stage2LegB]) /
                             Parallel(kStage2LegA, kStage2LegB);
    return {
        .feedback = parts[PartRole::Stage1Feedback],
        .base = parts[PartRole::Stage1Base],
        .chain = parts[PartRole::Chain],
        .legsParallel = kStage2LegsParallel * legsRatio,
        .legB = parts[PartRole::Stage2LegB],
        .reference = parts[PartRole::Reference],
        .stage1InputOffset = parts[PartRole::Stage1AmpOffset],
        .stage2InputOffset = parts[PartRole::Stage2AmpOffset],
    };
}

double Edition20Model::ShownR4WiperOhms(double wiper, double chainKilohm) const {
    return wiper * (chainKilohm * 1000) - kTrims.r4WiperOhms;
}

const ComponentValues* Edition20ComponentValues() { return nullptr; }

}  // namespace velmarq
