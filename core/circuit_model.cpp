/*
 * Turns Offset1 into the next wiper fraction, the inverse of Stage1OffsetMagnitude.
 */
#include "core/circuit_model.h"

#include "core/checked.h"

namespace velmarq {

void SolveWiperQuadratic(DesignState& s) {
    s.QuadA = -1;
    s.QuadB = Compute("QuadB", [&] { return 1 - kWiperQuadScale / Abs(s.Offset1); });
    s.QuadC = kWiperQuadC;
    s.NextWiper = Compute("NextWiper", [&] {
        const Checked a = s.QuadA;
        const Checked b = s.QuadB;
        const Checked c = s.QuadC;
        const Checked discriminant = Square(b) - (4 * a) * c;
        // With a = -1 and c above 0 this is the positive root: b = -0.04 gives 0.5.
        return (-b - SquareRoot(discriminant)) / (2 * a);
    });
}

}  // namespace velmarq
