/*
 * Takes one record from its typed entries to its results. RunDesign converts the five entries to
 * the window's units, calculates the design and, if that succeeds, evaluates the standard values.
 * A DesignFault from the conversion or the calculation ends up in the record, so one bad row does
 * not stop a run over many.
 */
#include "designer/design_record.h"

#include <cmath>

#include "core/design_iteration.h"
#include "core/entry_conversion.h"
#include "core/results_text.h"
#include "designer/entry_units.h"
#include "designer/sweep.h"

namespace velmarq::designer {

bool Settled(const DesignState& state) {
    // The last step relative to the newest wiper value: from 990 to 1000 the change is 10 / 1000 =
    // 0.01.
    const double relativeChange = std::fabs(state.NextWiper - state.Wiper) / state.NextWiper;
    // Written as a negation, so a change that is not a number, as from 0 / 0, counts as settled.
    return !(relativeChange > kWiperTolerance);
}

void RunDesign(DesignRecord& record, const CircuitModel& model, const StandardValueRequest& request,
               bool withResultsText) {
    // Cleared before anything can return, so a record used again does not keep these results from
    // its earlier row.
    record.fault.reset();
    record.state = DesignState{};
    record.settled = false;
    record.resultsText.clear();
    record.standard = StandardValueReport{};
    if (!record.malformed.empty()) return;
    try {
        for (int field = 0; field < 5; ++field) {
            try {
                EntryAt(record.read, field) =
                    EntryTextFor(EntryAt(record.typed, field), kEntryFields[field]);
            } catch (const DesignFault&) {
                // The window converts the entries in order: an earlier bad one is reported first.
                for (int earlier = 0; earlier < field; ++earlier) {
                    // Called only for the fault it may throw; the value is dropped. If the earlier
                    // entries all parse, the original fault is thrown on.
                    ParseEntry(EntryAt(record.read, earlier), kEntryFields[earlier].label);
                }
                throw;
            }
        }
        // A sweep may fault on most of its rows: they cost no more than good ones this way.
        record.fault =
            CalculateOrFault(record.state, record.read, model, [](const DesignState&) {});
        if (record.fault) return;
        record.settled = Settled(record.state);
        if (withResultsText) record.resultsText = BuildResultsText(record.state);
    } catch (const DesignFault& fault) {
        record.fault = fault;
        return;
    }
    record.standard = EvaluateStandardValues(record.state, model.edition(), request);
}

}  // namespace velmarq::designer
