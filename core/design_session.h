#pragma once

#include <functional>
#include <string>

#include "core/circuit_model.h"
#include "core/design_state.h"
#include "core/entry_texts.h"

namespace velmarq {

// The design calculation as one main window drives it: its DesignState and the circuit model
// of the program. The window routes its events here and shows the texts it is handed; this
// class knows nothing of windows.
class DesignSession {
  public:
    // The record starts all zeros and stale, as after the window's Load.
    explicit DesignSession(const CircuitModel& model) : model_(model) {}

    // Load, and every change of an entry: the next Calculate starts from the entries.
    void EntryChanged() { Invalidate(state_); }

    // Calculate; `showResults` receives the results text of every pass. On a DesignFault the
    // record is left stale and the fault passes on to the caller.
    void Calculate(const EntryTexts& entries,
                   const std::function<void(const std::string&)>& showResults);

    // The hidden Initialize button: Initialize alone, with the program's edition.
    void InitializeOnly(const EntryTexts& entries);

    const DesignState& state() const { return state_; }

  private:
    const CircuitModel& model_;
    DesignState state_;
};

}  // namespace velmarq
