#pragma once

#include <cstdint>
#include <string>

#include "core/circuit_model.h"
#include "designer/parts/standard_value_report.h"
#include "designer/record/design_record.h"
#include "plot/sheet.h"

// The design sheet: one page per design, for the technician who builds the board and
// calibrates it at its site. Filled here from the designs' records in standard types
// (plot/sheet.h); drawing it is the sheet writer's business.
namespace velmarq::designer {

// The most pages one sheet has: a site list or sweep beyond it is refused before any design is
// made. Printed, ten thousand pages are twenty reams of paper.
inline constexpr std::uint64_t kMostSheetPages = 10'000;

// What a page needs besides its design.
struct SheetContext {
    const CircuitModel& model;
    StandardValueRequest request;
    std::string source;  // where the designs come from: the site list's name; empty otherwise
    std::uint64_t page = 1;
    std::uint64_t pages = 1;
};

// The page of one design: the site and the edition; the entries as typed and in both unit
// systems; the ten result lines; the parts with R3 as fitted (fitted_r3.h), the fixed parts of
// the edition's board and the trimmer's setting; the errors that R3 leaves; the calibration
// steps with their figures; and the transfer and error plots. A design that faulted gets a page
// with its entries and what went wrong, so that the pages stay one per site.
plot::SheetPage DesignSheetPage(const DesignRecord& record, const SheetContext& context);

// The document's title: "Velmarq edition 30 design sheet", with the source when there is one.
std::string DesignSheetTitle(const CircuitModel& model, const std::string& source);

}  // namespace velmarq::designer
