#include "core/design_iteration.h"

#include <limits>

#include "core/checked.h"
#include "core/fault_trap.h"

namespace velmarq {

namespace {

// Runs passes until the convergence test ends the iteration, or until a step faults: with no
// `trap` the fault is thrown from the step, with one the step springs it and the passes stop.
template <class Entries>
void RunPasses(DesignState& s, const Entries& entries, const CircuitModel& model,
               const DisplayStep& display, const FaultTrap* trap) {
    const auto faulted = [trap] { return trap != nullptr && trap->Sprung(); };
    for (;;) {
        if (!s.IsInitialized) {
            s.PassCount = 1;
            s.IsInitialized = true;
            Initialize(s, entries, model.edition());
            if (faulted()) return;
        }
        model.EvaluatePass(s);
        if (faulted()) return;
        {
            const FaultTrap::Pause showing;  // what the display does is not the calculation's
            display(s);
        }

        // Both conditions are formed on every pass, so a NextWiper of 0 fails even on the last.
        const bool belowCap = s.PassCount < kPassCap;
        const double relativeChange = Compute("relative change of Wiper", [&] {
            return Abs(Checked(s.NextWiper) - s.Wiper) / s.NextWiper;
        });
        if (faulted()) return;
        const bool unsettled = relativeChange > kWiperTolerance;
        if (!(belowCap && unsettled)) return;

        if (s.PassCount == std::numeric_limits<std::int16_t>::max()) {
            RaiseQuantityFault(FaultKind::Overflow, "PassCount");
            return;
        }
        s.PassCount = static_cast<std::int16_t>(s.PassCount + 1);
        s.Wiper = s.NextWiper;
    }
}

// RunPasses, leaving the record stale when anything is thrown, so that the next Calculate starts
// again from the entries.
template <class Entries>
void RunPassesOrInvalidate(DesignState& s, const Entries& entries, const CircuitModel& model,
                           const DisplayStep& display, const FaultTrap* trap) {
    try {
        RunPasses(s, entries, model, display, trap);
    } catch (...) {
        Invalidate(s);
        throw;
    }
}

template <class Entries>
std::optional<DesignFault> TrappedCalculate(DesignState& state, const Entries& entries,
                                            const CircuitModel& model, const DisplayStep& display) {
    FaultTrap trap(state);
    RunPassesOrInvalidate(state, entries, model, display, &trap);
    if (!trap.Sprung()) return std::nullopt;
    DesignFault fault = trap.Release();
    Invalidate(state);
    return fault;
}

}  // namespace

std::optional<DesignFault> CalculateOrFault(DesignState& state, const EntryTexts& entries,
                                            const CircuitModel& model, const DisplayStep& display) {
    return TrappedCalculate(state, entries, model, display);
}

std::optional<DesignFault> CalculateOrFault(DesignState& state, const EntryNumbers& entries,
                                            const CircuitModel& model, const DisplayStep& display) {
    return TrappedCalculate(state, entries, model, display);
}

void Calculate(DesignState& state, const EntryTexts& entries, const CircuitModel& model,
               const DisplayStep& display) {
    const FaultTrap::Pause throwing;  // each fault is thrown from its step, as ever
    RunPassesOrInvalidate(state, entries, model, display, nullptr);
}

}  // namespace velmarq
