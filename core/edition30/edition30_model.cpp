#include "core/edition30/edition30_model.h"

#include "core/checked.h"

namespace velmarq {

void Edition30Model::EvaluatePass(DesignState& s) const {
    const double chainSum =
        Compute("chain sum", [&] { return (Checked(s.ChainB) + s.ChainC) + s.ChainA; });

    // Each step stores its result before the next one reads it.
    s.Gain1 = Compute("Gain1", [&] {
        const Checked wiper = s.Wiper;
        return 1 + s.Stage1Feedback / (s.Stage1Base + (wiper * (1 - wiper)) * chainSum);
    });
    s.Gain2 = Compute("Gain2", [&] { return Checked(s.OverallGain) / s.Gain1; });
    s.R3Factor = Compute("R3Factor", [&] {
        const Checked legB = s.Stage2LegB;
        const Checked legA = s.Stage2LegA;
        return ((((Checked(s.Gain2) - 1) / s.SupplyVolts) * legB) * legA) / (legB + legA);
    });
    s.Offset2 = Compute("Offset2", [&] {
        const Checked legB = s.Stage2LegB;
        const Checked legA = s.Stage2LegA;
        // The divisor is leg B itself, written as its product with leg A over leg A.
        return ((Checked(s.SupplyVolts) * 10) * s.R3Factor) / ((legB * legA) / legA);
    });
    s.V3 = Compute("V3", [&] { return (Checked(s.LoVolts) + s.Offset2) / s.Gain2; });
    s.Offset1 = Compute("Offset1", [&] { return Checked(s.Gain1) * s.LoVin - s.V3; });
    SolveWiperQuadratic(s);
    // The trims of -53 and -77 ohm fit the shown values to measured boards; they never feed back.
    s.R3Ohms = Compute("R3Ohms", [&] { return (Checked(s.R3Factor) * s.SupplyVolts) * 1000 - 53; });
    s.R4WiperOhms =
        Compute("R4WiperOhms", [&] { return (Checked(s.NextWiper) * chainSum) * 1000 - 77; });
}

}  // namespace velmarq
