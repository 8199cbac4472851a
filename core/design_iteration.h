#pragma once

#include <functional>
#include <optional>

#include "core/circuit_model.h"
#include "core/design_state.h"
#include "core/entry_texts.h"
#include "core/fault.h"

namespace velmarq {

// Runs after every pass, before the convergence test; the main window shows the results in it.
using DisplayStep = std::function<void(const DesignState&)>;

inline constexpr std::int16_t kPassCap = 100;
inline constexpr double kWiperTolerance = 0.0001;

// Designs the circuit by a bounded fixed-point iteration on the wiper fraction.
//
// A stale record is first initialised from `entries` (PassCount 1, Wiper 0.34); a current one
// is resumed as it stands, without reading the entries, so that its first pass repeats the last
// one. Each pass runs the model, then `display`, then the test: the iteration goes on while
// PassCount < 100 and |NextWiper - Wiper| / NextWiper > 0.0001, advancing PassCount and taking
// NextWiper as Wiper. At the end Wiper still holds the last pass's input.
//
// Throws DesignFault from Initialize, from the model, or from the test (NextWiper of 0). After a
// fault the record is left stale, so the next Calculate starts again from the entries instead
// of resuming from a half-computed pass.
void Calculate(DesignState& state, const EntryTexts& entries, const CircuitModel& model,
               const DisplayStep& display);

// The same Calculate, returning the DesignFault instead of throwing it: the same passes, the same
// fault and the same record after it, at the cost of a good design rather than of unwinding a
// throw (fault_trap.h). For runs of many designs. What `display` throws is thrown.
std::optional<DesignFault> CalculateOrFault(DesignState& state, const EntryTexts& entries,
                                            const CircuitModel& model, const DisplayStep& display);
// The same from entries that are numbers already (design_state.h's EntryNumbers): the same
// passes and record, without converting texts.
std::optional<DesignFault> CalculateOrFault(DesignState& state, const EntryNumbers& entries,
                                            const CircuitModel& model, const DisplayStep& display);

}  // namespace velmarq
