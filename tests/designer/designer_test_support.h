#pragma once

#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "designer/design_record.h"

namespace velmarq::designer::testing {

// A design as velmarq-design runs it from entries typed as `typed`.
inline DesignRecord Designed(Edition edition, const EntryTexts& typed,
                             const StandardValueRequest& request = {}) {
    DesignRecord record;
    record.typed = typed;
    RunDesign(record, ModelOf(edition), request, true);
    return record;
}

// The record of one Calculate on `entries` (in the window's units), as the window leaves it.
inline DesignState DesignedState(Edition edition, const EntryTexts& entries) {
    DesignState state;
    Calculate(state, entries, ModelOf(edition), [](const DesignState&) {});
    return state;
}

}  // namespace velmarq::designer::testing
