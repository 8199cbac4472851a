#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/circuit_model.h"
#include "core/design_state.h"
#include "core/entry_texts.h"
#include "core/fault.h"
#include "designer/calibration/calibration.h"
#include "designer/calibration/replacement_draws.h"
#include "designer/parts/shared_values.h"
#include "designer/parts/standard_value_report.h"
#include "designer/record/design_request.h"
#include "designer/record/design_warnings.h"
#include "designer/tolerance/tolerance_report.h"
#include "designer/tolerance/trimmer_sizing.h"

namespace velmarq::designer {

// One design of a run, from its entries as typed to what the outputs show: the entries as the
// design read them (units converted), the record after the window's Calculate, whether the
// iteration settled, the results text and the standard values; or the fault that stopped it.
struct DesignRecord {
    std::uint64_t line = 0;  // the site list's line; 0 outside a site list
    std::string site;
    std::uint64_t boards = 0;  // the boards to build of the site (its `boards`); 0 when not said
    EntryTexts typed;
    EntryTexts read;  // what Initialize read: the typed texts with their units converted
    // The same as numbers, when the run made its entries from numbers (Sweep::NumbersAt):
    // Initialize then takes them as they are, the texts only written. Set with `typed`.
    std::optional<EntryNumbers> numbers;
    std::string malformed;  // a site-list line that gave no entries, and why
    std::optional<DesignFault> fault;
    DesignState state;
    bool settled = false;     // the last pass's relative change was within the tolerance
    std::string resultsText;  // the window's ten lines, CR LF between them
    StandardValueReport standard;
    std::optional<Calibration> calibration;    // when asked for and an R3 is fitted
    DesignWarnings warnings;                   // of a record that was designed
    std::optional<ToleranceReport> tolerance;  // when asked for and there is an R3 to fit
    // With a select-on-test table, when the replacement kit is asked for.
    std::optional<ReplacementDraws> replacements;
    // When asked for and there is an R3 to fit; nothing too when no standard chain trims every
    // board (`trimmerSized` says it was tried).
    std::optional<Trimmer> trimmer;
    bool trimmerSized = false;
    // With --share-values, the site's place in the sharing (the run's, which outlives the
    // record): its R3, when it has one, is fitted in place of any the request would choose.
    const SharedSite* shared = nullptr;

    bool Faulted() const { return fault.has_value() || !malformed.empty(); }
};

// What stopped a record, as every output names it: its kind ("division by zero"), its place (the
// entry or quantity, or "line 4") and the message ("Malformed line 4: expected 6 fields ...").
struct RecordError {
    std::string_view kind;
    std::string where;
    std::string message;
};
// The error of a record that faulted; nothing for one that did not.
std::optional<RecordError> ErrorOf(const DesignRecord& record);
// The same into `error`, whose texts keep their room (a writer's, from row to row), and whether
// the record faulted; `error` is left as it was when it did not.
bool ErrorOf(const DesignRecord& record, RecordError& error);

// Designs `record` from its typed entries, as the window would from the same texts: each entry's
// unit converted (entry_units.h), then Calculate on a fresh DesignState with the model of the
// edition, then BuildResultsText when `withResultsText`, then the standard values of `request`,
// the tolerance analysis and the calibration it asks for, and the warnings (design_warnings.h).
// A DesignFault is kept in the record, never thrown; a malformed record is left as it is.
void RunDesign(DesignRecord& record, const CircuitModel& model, const DesignRequest& request,
               bool withResultsText);

// The standard values that `request` asks of `record`: with a shared R3 (--share-values), that R3
// as given, which the candidates, the calibration, the tolerance analysis, the sheet and the
// parts list all take then.
StandardValueRequest StandardRequestOf(const DesignRecord& record,
                                       const StandardValueRequest& request);

// Whether the iteration that left `state` settled rather than stopping at the pass cap: the
// convergence test of the last pass, formed again.
bool Settled(const DesignState& state);

}  // namespace velmarq::designer
