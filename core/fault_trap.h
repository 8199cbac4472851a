#pragma once

#include <optional>
#include <string_view>

#include "core/design_state.h"
#include "core/fault.h"

namespace velmarq {

// Faults of the design calculation without exceptions, for runs that meet many of them: a sweep
// past the logarithm's limit faults on most rows, and unwinding a throw costs several times a
// whole design.
//
// A step of the calculation that fails raises its fault by one of the two functions below. With
// no trap set on the calling thread, that throws the DesignFault, as every caller outside the
// iteration expects. While a FaultTrap is set, the trap keeps the first fault raised, with a copy
// of the record it watches as it stood then (before the failing step stored its result), and the
// step returns a value that means nothing: the calculation goes on to the end of its step with
// meaningless numbers, which straight-line formulas such as Initialize's and the passes' do
// harmlessly. The caller asks Sprung() after each step and, when it is, stops and calls Release:
// the record is put back as the copy holds it, so that record and fault are exactly those of the
// throwing way. Faults raised after the first come from values that it already spoiled and are
// passed over.
class FaultTrap {
  public:
    // Sets this trap on the calling thread until it is destroyed, watching `record`.
    explicit FaultTrap(DesignState& record);
    ~FaultTrap();
    FaultTrap(const FaultTrap&) = delete;
    FaultTrap& operator=(const FaultTrap&) = delete;

    bool Sprung() const { return fault_.has_value(); }

    // Puts the watched record back as it stood at the first fault and returns that fault.
    // Only when Sprung().
    DesignFault Release();

    // While a Pause lives, nothing is trapped on its thread: faults throw again. For the steps
    // that the iteration runs but that are no part of the calculation, such as the display.
    class Pause {
      public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

      private:
        FaultTrap* paused_;
    };

  private:
    friend void RaiseQuantityFault(FaultKind kind, std::string_view quantity);
    friend void RaiseEntryFault(FaultKind kind, std::string_view label, std::string_view text);
    // Keeps the fault that `makeFault` makes, and the record, unless a fault is kept already.
    template <class MakeFault>
    void Keep(MakeFault&& makeFault) {
        if (fault_) return;
        recordAtFault_.emplace(record_);
        fault_.emplace(makeFault());
    }

    DesignState& record_;
    std::optional<DesignState> recordAtFault_;  // optional: a trap that stays shut copies nothing
    std::optional<DesignFault> fault_;
    FaultTrap* outer_;
};

// A failing operation while `quantity` was being computed (DesignFault::InQuantity).
void RaiseQuantityFault(FaultKind kind, std::string_view quantity);

// The entry labelled `label` whose text `text` does not convert (DesignFault::InEntry).
void RaiseEntryFault(FaultKind kind, std::string_view label, std::string_view text);

}  // namespace velmarq
