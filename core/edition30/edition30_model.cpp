/*
 * Runs one design pass for edition 30 and describes the same circuit as parts and stage constants.
 * The pass takes its component values from the DesignState, so they must be filled in beforehand.
 * It works from Wiper and OverallGain through the gains and offsets to the shown resistances,
 * storing each result in the record. Stages and ShownR4WiperOhms repeat parts of its arithmetic on
 * plain doubles, so a changed formula has to change there too.
 */
#include "core/edition30/edition30_model.h"

#include "core/checked.h"
#include "core/sensor.h"

namespace velmarq {

namespace {

// The trims of the shown values, ohm; they fit the shown values to measured boards.
constexpr ShownTrims kTrims = {.r3Ohms = 53, .r4WiperOhms = 77};

// The chain's total as the pass sums it.
double ChainSum(const DesignState& s) { return (s.ChainB + s.ChainC) + s.ChainA; }

}  // namespace

void Edition30Model::EvaluatePass(DesignState& s) const {
    const double chainSum =
        Compute("chain sum", [&] { return (Checked(s.ChainB) + s.ChainC) + s.ChainA; });

    // Each step stores its result before the next one reads it.
    s.Gain1 = Compute("Gain1", [&] {
        const Checked wiper = s.Wiper;
        // The wiper is a fraction of the chain, and its two sides in parallel give w(1 - w) of the
        // total. At 0.5 on 9.4 kilohm that is 2.35, so Gain1 = 1 + 15 / 5.05, about 3.97.
        return 1 + s.Stage1Feedback / (s.Stage1Base + (wiper * (1 - wiper)) * chainSum);
    });
    s.Gain2 = Compute("Gain2", [&] { return Checked(s.OverallGain) / s.Gain1; });
    // With Gain2 = 4, 5 V and legs of 1.5 and 1.2 kilohm this is 0.6 x 1.8 / 2.7 = 0.4, which
    // R3Ohms below turns into 2000 - 53 = 1947 ohm.
    s.R3Factor = Compute("R3Factor", [&] {
        const Checked legB = s.Stage2LegB;
        const Checked legA = s.Stage2LegA;
        return ((((Checked(s.Gain2) - 1) / s.SupplyVolts) * legB) * legA) / (legB + legA);
    });
    s.Offset2 = Compute("Offset2", [&] {
        const Checked legB = s.Stage2LegB;
        const Checked legA = s.Stage2LegA;
        // The divisor is leg B itself, written as its product with leg A over leg A.
        return ((Checked(s.SupplyVolts) * kStage2OffsetVolts) * s.R3Factor) /
               ((legB * legA) / legA);
    });
    s.V3 = Compute("V3", [&] { return (Checked(s.LoVolts) + s.Offset2) / s.Gain2; });
    s.Offset1 = Compute("Offset1", [&] { return Checked(s.Gain1) * s.LoVin - s.V3; });
    SolveWiperQuadratic(s);
    // The trims never feed back.
    s.R3Ohms = Compute(
        "R3Ohms", [&] { return (Checked(s.R3Factor) * s.SupplyVolts) * 1000 - kTrims.r3Ohms; });
    s.R4WiperOhms = Compute("R4WiperOhms", [&] {
        return (Checked(s.NextWiper) * chainSum) * 1000 - kTrims.r4WiperOhms;
    });
}

BoardDescription Edition30Model::DescribeBoard(const DesignState& s) const {
    return {
        .parts = {{{PartRole::Stage1Feedback, static_cast<double>(s.Stage1Feedback)},
                   {PartRole::Stage1Base, s.Stage1Base},
                   {PartRole::Chain, ChainSum(s)},
                   {PartRole::Stage2LegA, s.Stage2LegA},
                   {PartRole::Stage2LegB, s.Stage2LegB},
                   {PartRole::Supply, s.SupplyVolts},
                   {PartRole::Reference, kReferenceVolts},
                   {PartRole::SensorSupply, kSensorSupplyVolts},
                   {PartRole::Stage1AmpOffset, 0},
                   {PartRole::Stage2AmpOffset, 0}}},
        .designPoint = {designEnd(), s.LoVin, s.LoVolts},
        .trims = kTrims,
    };
}

// The legs' parallel value is computed from the given parts, so a changed leg needs no scaling
// against nominal values.
StageConstants Edition30Model::Stages(const PartValues& parts) const {
    const double legA = parts[PartRole::Stage2LegA];
    const double legB = parts[PartRole::Stage2LegB];
    return {
        .feedback = parts[PartRole::Stage1Feedback],
        .base = parts[PartRole::Stage1Base],
        .chain = parts[PartRole::Chain],
        .legsParallel = (legB * legA) / (legB + legA),
        .legB = legB,
        .reference = parts[PartRole::Reference],
        .stage1InputOffset = parts[PartRole::Stage1AmpOffset],
        .stage2InputOffset = parts[PartRole::Stage2AmpOffset],
    };
}

double Edition30Model::ShownR4WiperOhms(double wiper, double chainKilohm) const {
    // Grouped as in the pass, since another order could round differently: 0.5 on 9.4 kilohm gives
    // 4700 - 77 = 4623 ohm.
    return (wiper * chainKilohm) * 1000 - kTrims.r4WiperOhms;
}

const ComponentValues* Edition30ComponentValues() { return &kEdition30Components; }

}  // namespace velmarq
