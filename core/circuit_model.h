#pragma once

#include "core/board.h"
#include "core/design_state.h"
#include "core/edition.h"

namespace velmarq {

// The circuit model of one edition: its edition number, one design pass, and the board that the
// pass designs, described for running it forwards (core/board.h).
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

    // The end of the span at which the pass designs its stages.
    virtual DesignEnd designEnd() const = 0;
    // The board as built for `design`, a record after Initialize (an edition that keeps its
    // component values in the record describes the values found there): its parts with their
    // nominal values, the design point, the trims of the shown resistances.
    virtual BoardDescription DescribeBoard(const DesignState& design) const = 0;
    // The stage constants of a board whose parts have the values `parts`, with the grouping of
    // the pass, so that the nominal values give the pass's own figures bit for bit.
    virtual StageConstants Stages(const PartValues& parts) const = 0;
    // The resistance from the wiper to ground as the results text shows it, trim included, for
    // the wiper fraction `wiper` of a chain of `chainKilohm`, with the grouping of the pass.
    virtual double ShownR4WiperOhms(double wiper, double chainKilohm) const = 0;
};

// Steps shared by both editions' passes, after Offset1: the wiper quadratic
// QuadA w^2 + QuadB w + QuadC = 0 with QuadA = -1, QuadB = 1 - kWiperQuadScale / |Offset1|,
// QuadC = kWiperQuadC (core/board.h), and
// its larger root as NextWiper, evaluated as the textbook formula is written (no rearranging:
// the cancellation for a tiny Offset1 is part of the model's behaviour).
void SolveWiperQuadratic(DesignState& state);

}  // namespace velmarq
