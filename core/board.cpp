/*
 * Names the roles of a board's parts and computes its output volts forwards, in plain doubles,
 * from stage constants, a wiper fraction and R3. TwoStageOutputVolts combines the two stage-1
 * functions with stage 2, and nothing here keeps state.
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
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // about a role left out.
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
    }
    return "?";
}

bool ActsOnOutput(PartRole role) { return role != PartRole::Supply; }

std::string_view DesignEndName(DesignEnd end) { return end == DesignEnd::Low ? "low" : "high"; }

PartValues BoardDescription::Nominal() const {
    PartValues values;
    // A role missing from parts stays 0, and a repeated one keeps its last value.
    for (const BoardPart& part : parts) values[part.role] = part.nominal;
    return values;
}

double Stage1Gain(const StageConstants& stages, double wiper) {
    return 1 + stages.feedback / (stages.base + (wiper * (1 - wiper)) * stages.chain);
}

double Stage1OffsetMagnitude(double wiper) {
    // At 0.5 this is 7.5 / 0.52, about 14.42; for fractions from 0 to 1 the divisor is at least
    // 0.27.
    return (kWiperQuadScale * wiper) / (kWiperQuadC + wiper * (1 - wiper));
}

double TwoStageOutputVolts(const StageConstants& stages, double sensorVolts, double wiper,
                           double r3Kilohm, double offset1Sign) {
    const double gain2 = 1 + r3Kilohm / stages.legsParallel;
    const double offset2 = (kStage2OffsetVolts * r3Kilohm) / stages.legB;
    const double offset1 = offset1Sign * Stage1OffsetMagnitude(wiper);
    // Offset1 comes off before stage 2, so gain2 multiplies it; offset2 comes off afterwards,
    // unscaled.
    return gain2 * (Stage1Gain(stages, wiper) * sensorVolts - offset1) - offset2;
}

}  // namespace velmarq
