#pragma once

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

}  // namespace velmarq::designer::testing
