#include "core/edition20/edition20_model.h"

#include "core/checked.h"

namespace velmarq {

void Edition20Model::EvaluatePass(DesignState& s) const {
    // Each step stores its result before the next one reads it.
    s.Gain1 = Compute("Gain1", [&] {
        const Checked wiper = s.Wiper;
        return 1 + 15 / (2.7 + (wiper * (1 - wiper)) * 10);
    });
    s.Gain2 = Compute("Gain2", [&] { return Checked(s.OverallGain) / s.Gain1; });
    s.R3Factor = Compute("R3Factor", [&] { return ((Checked(s.Gain2) - 1) / 5) * 1.2122; });
    s.Offset2 = Compute("Offset2", [&] { return (50 * Checked(s.R3Factor)) / 2.7; });
    s.V3 = Compute("V3", [&] { return (Checked(s.DesignVout) + s.Offset2) / s.Gain2; });
    s.Offset1 = Compute("Offset1", [&] { return Checked(s.Gain1) * s.DesignVin - s.V3; });
    SolveWiperQuadratic(s);
    // The trims of -53 and -77 ohm fit the shown values to measured boards; they never feed back.
    s.R3Ohms = Compute("R3Ohms", [&] { return Checked(s.R3Factor) * 5000 - 53; });
    s.R4WiperOhms = Compute("R4WiperOhms", [&] { return Checked(s.NextWiper) * 10000 - 77; });
}

}  // namespace velmarq
