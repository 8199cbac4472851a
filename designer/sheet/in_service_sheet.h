#pragma once

#include <vector>

#include "core/edition.h"
#include "designer/record/design_record.h"
#include "plot/sheet.h"

// What the design sheet says of the board in service (designer/tolerance/in_service.h), on a page
// of its own after the design's: the first page has no room for it.
namespace velmarq::designer {

// The yield in service over the range and the years with its 95 % interval (with --boards and
// --limit) in the heading, what each board went through, the worst case at each end of the
// range, the boards over the whole range, and the band's note; then the error budget, largest
// first, its total and the sentence that names the part whose better grade helps most. Nothing
// when the record has no figures in service.
std::vector<plot::SheetSection> InServiceSections(const DesignRecord& record);

// The same as the items of the pages after the design's: the first on a page of its own with the
// band against temperature under it, the budget with its bars. Nothing without figures in service.
std::vector<plot::SheetItem> InServiceItems(const DesignRecord& record, Edition edition);

}  // namespace velmarq::designer
