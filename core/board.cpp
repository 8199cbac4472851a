/*
 * Names a board's parts and runs its two amplifier stages forwards, from sensor volts and a wiper
 * fraction to output volts. BoardDescription::Nominal gives the part values from which a model
 * makes StageConstants. TwoStagesAtR3 then works out the terms that don't depend on the wiper, and
 * its OutputVolts finishes the sum for one wiper. Resistances are in kilohms throughout, so their
 * ratios are plain numbers.
 */
#include "core/board.h"

namespace velmarq {

std::string_view PartName(PartRole role) {
    switch (role) {
        case PartRole::Stage1Feedback:
            return "stage1-feedback";
        case PartRole::Stage1Base:
            return "stage1-base";
        case PartRole::Chain:
            return "chain";
        case PartRole::Stage2LegA:
            return "stage2-leg-a";
        case PartRole::Stage2LegB:
            return "stage2-leg-b";
        case PartRole::Supply:
            return "supply";
        case PartRole::Reference:
            return "reference";
        case PartRole::SensorSupply:
            return "sensor-supply";
        case PartRole::Stage1AmpOffset:
            return "stage1-amp-offset";
        case PartRole::Stage2AmpOffset:
            return "stage2-amp-offset";
    }
    // Reached only by a value outside the cases above; with no default label, a compiler can warn
    // when a new role is left out.
    return "?";
}

std::string_view PartDescription(PartRole role) {
    switch (role) {
        case PartRole::Stage1Feedback:
            return "stage-1 feedback resistor";
        case PartRole::Stage1Base:
            return "stage-1 base resistor";
        case PartRole::Chain:
            return "potentiometer chain R4 + R9 + R8, total";
        case PartRole::Stage2LegA:
            return "stage-2 input leg A";
        case PartRole::Stage2LegB:
            return "stage-2 input leg B";
        case PartRole::Supply:
            return "supply";
        case PartRole::Reference:
            return "reference of the chain and of stage-2 leg B";
        case PartRole::SensorSupply:
            return "sensor's supply";
        case PartRole::Stage1AmpOffset:
            return "stage-1 amplifier's input offset";
        case PartRole::Stage2AmpOffset:
            return "stage-2 amplifier's input offset";
    }
    return "?";
}

// Offsets are kept apart from other volts because they vary by an added amount, while resistors
// and supplies vary by a factor.
PartQuantity QuantityOf(PartRole role) {
    switch (role) {
        case PartRole::Stage1Feedback:
        case PartRole::Stage1Base:
        case PartRole::Chain:
        case PartRole::Stage2LegA:
        case PartRole::Stage2LegB:
            return PartQuantity::Kilohm;
        case PartRole::Supply:
        case PartRole::Reference:
        case PartRole::SensorSupply:
            return PartQuantity::Volts;
        case PartRole::Stage1AmpOffset:
        case PartRole::Stage2AmpOffset:
            return PartQuantity::OffsetVolts;
    }
    return PartQuantity::Kilohm;
}

bool ActsOnOutput(PartRole role) { return role != PartRole::Supply; }

std::string_view DesignEndName(DesignEnd end) { return end == DesignEnd::Low ? "low" : "high"; }

PartValues BoardDescription::Nominal() const {
    PartValues values;
    // If two parts share a role, the later one wins.
    for (const BoardPart& part : parts) values[part.role] = part.nominal;
    return values;
}

// wiper * (1 - wiper) is the chain's two sides in parallel as a share of the whole chain: 0 at
// either end, at most 0.25 at mid-travel.
double Stage1Gain(const StageConstants& stages, double wiper) {
    return Stage1GainAt(stages, wiper * (1 - wiper));
}

// Uses fixed constants instead of a board's parts, and carries no sign; a wiper of 0 gives 0.
double Stage1OffsetMagnitude(double wiper) {
    return (kWiperQuadScale * wiper) / (kWiperQuadC + wiper * (1 - wiper));
}

double Stage1OffsetVolts(const StageConstants& stages, double wiper) {
    // Volts times kilohms over kilohms leaves volts, while c below is a pure ratio.
    const double scale = (stages.reference * stages.feedback) / stages.chain;
    const double c = stages.base / stages.chain;
    return Stage1OffsetAt(scale, c, wiper, wiper * (1 - wiper));
}

// r3 must be in kilohms like the legs: passing ohms would make the r3 terms of gain2 and offset2 a
// thousand times too large. The initializers read the parameters, not other members, so they don't
// depend on declaration order.
TwoStagesAtR3::TwoStagesAtR3(const StageConstants& board, double vin, double r3, double sign)
    : stages(board),
      sensorVolts(vin),
      offset1Sign(sign),
      gain2(1 + r3 / board.legsParallel),
      offset2((board.reference * r3) / board.legB),
      stage1Input(vin + board.stage1InputOffset),
      offsetScale((board.reference * board.feedback) / board.chain),
      offsetC(board.base / board.chain) {}

double TwoStageOutputVolts(const StageConstants& stages, double sensorVolts, double wiper,
                           double r3Kilohm, double offset1Sign) {
    return TwoStagesAtR3(stages, sensorVolts, r3Kilohm, offset1Sign).OutputVolts(wiper);
}

std::string_view SensorSupplyWiringName(SensorSupplyWiring wiring) {
    switch (wiring) {
        case SensorSupplyWiring::Ratiometric:
            return "ratiometric";
        case SensorSupplyWiring::Separate:
            return "separate";
    }
    return "?";
}

double SensorSupplyVolts(const PartValues& parts, const PartValues& nominal,
                         SensorSupplyWiring wiring) {
    const double own = parts[PartRole::SensorSupply];
    switch (wiring) {
        case SensorSupplyWiring::Ratiometric:
            // The sensor's supply moves in proportion to the reference: 5 V of its own with the
            // reference 1 % above nominal gives 5.05 V. The nominal reference must not be zero.
            return own * (parts[PartRole::Reference] / nominal[PartRole::Reference]);
        case SensorSupplyWiring::Separate:
            return own;
    }
    return own;
}

}  // namespace velmarq
