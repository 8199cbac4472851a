#include "core/design_iteration.h"

#include <limits>

#include "core/checked.h"

namespace velmarq {

namespace {

std::int16_t NextPassNumber(std::int16_t passCount) {
    if (passCount == std::numeric_limits<std::int16_t>::max()) {
        throw DesignFault::InQuantity(FaultKind::Overflow, "PassCount");
    }
    return static_cast<std::int16_t>(passCount + 1);
}

// Runs passes until the convergence test ends the iteration.
void RunPasses(DesignState& s, const EntryTexts& entries, const CircuitModel& model,
               const DisplayStep& display) {
    for (;;) {
        if (!s.IsInitialized) {
            s.PassCount = 1;
            s.IsInitialized = true;
            Initialize(s, entries, model.edition());
        }
        model.EvaluatePass(s);
        display(s);

        // Both conditions are formed on every pass, so a NextWiper of 0 fails even on the last.
        const bool belowCap = s.PassCount < kPassCap;
        const double relativeChange = Compute("relative change of Wiper", [&] {
            return Abs(Checked(s.NextWiper) - s.Wiper) / s.NextWiper;
        });
        const bool unsettled = relativeChange > kWiperTolerance;
        if (!(belowCap && unsettled)) return;

        s.PassCount = NextPassNumber(s.PassCount);
        s.Wiper = s.NextWiper;
    }
}

}  // namespace

void Calculate(DesignState& state, const EntryTexts& entries, const CircuitModel& model,
               const DisplayStep& display) {
    try {
        RunPasses(state, entries, model, display);
    } catch (...) {
        Invalidate(state);
        throw;
    }
}

}  // namespace velmarq
