#pragma once

#include "core/design_state.h"
#include "core/edition.h"

namespace velmarq {

// The circuit model of one edition: its edition number and one design pass.
//
// EvaluatePass reads Wiper and what Initialize set, and writes, in this order, Gain1, Gain2,
// R3Factor, Offset2, V3, Offset1, QuadA, QuadB, QuadC, NextWiper, R3Ohms and R4WiperOhms, each
// from Wiper, from Initialize's values and from values written earlier in the same pass. It
// changes nothing else, so two passes from the same Wiper leave identical values. A failing
// operation raises a DesignFault (fault_trap.h); the steps before it have stored their results.
class CircuitModel {
  public:
    virtual ~CircuitModel() = default;
    virtual Edition edition() const = 0;
    virtual void EvaluatePass(DesignState& state) const = 0;
};

// Steps shared by both editions' passes, after Offset1: the wiper quadratic
// QuadA w^2 + QuadB w + QuadC = 0 with QuadA = -1, QuadB = 1 - 15 / |Offset1|, QuadC = 0.27, and
// its larger root as NextWiper, evaluated as the textbook formula is written (no rearranging:
// the cancellation for a tiny Offset1 is part of the model's behaviour).
void SolveWiperQuadratic(DesignState& state);

}  // namespace velmarq
