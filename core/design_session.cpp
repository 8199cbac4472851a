/*
 * Runs the design iteration and Initialize on the session's one record, handing out each pass as
 * results text.
 */
#include "core/design_session.h"

#include "core/design_iteration.h"
#include "core/results_text.h"

namespace velmarq {

void DesignSession::Calculate(const EntryTexts& entries,
                              const std::function<void(const std::string&)>& showResults) {
    velmarq::Calculate(state_, entries, model_,
                       [&](const DesignState& pass) { showResults(BuildResultsText(pass)); });
}

void DesignSession::InitializeOnly(const EntryTexts& entries) {
    // Leaves IsInitialized as it was, so Calculate still initialises a stale record again.
    Initialize(state_, entries, model_.edition());
}

}  // namespace velmarq
