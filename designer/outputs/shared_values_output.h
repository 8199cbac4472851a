#pragma once

#include <string>
#include <string_view>

#include "designer/parts/shared_values.h"

namespace velmarq::designer {

// How --share-values' result sits beside the designs of a site list, each designed with the R3
// its sharing gave it:
// - text: a section before the first site's block (SharedValuesText);
// - JSON: one object {"SharedValues": {...}, "Designs": [the designs' objects]};
// - JSON Lines: a first line {"SharedValues": {...}}, then a design a line;
// - CSV: columns of each site's row, after `shared_` (kSharedCsvColumns), the set and whether it is
//   the fewest repeated on every row, so that each row reads alone.

// The section of the text output, its lines ending in CR LF as the rest of the text's do.
std::string SharedValuesText(const SharedValues& shared);

// The object {"Values": [...], "Assignment": [...], "Exact": ..., ...}, on one line, or indented
// by `indent` spaces a level (-1: one line).
std::string SharedValuesJson(const SharedValues& shared, int indent = -1);

// The CSV's columns of the sharing, their names after kSharedCsvPrefix.
inline constexpr std::string_view kSharedCsvPrefix = "shared_";
inline constexpr std::string_view kSharedCsvColumns[] = {"R3",
                                                         "Parts",
                                                         "Connection",
                                                         "LoErrorMillivolts",
                                                         "HiErrorMillivolts",
                                                         "OwnBestR3",
                                                         "OwnBestMillivolts",
                                                         "GivenUpMillivolts",
                                                         "YieldPercent",
                                                         "YieldLowPercent",
                                                         "LeftOut",
                                                         "Values",
                                                         "ValueCount",
                                                         "Exact",
                                                         "LowerBound"};

// The fields of `site`'s row (one of `shared.sites`, or null for a row that is none of them),
// each followed by a comma.
void AppendSharedCsvFields(std::string& out, const SharedValues& shared, const SharedSite* site);

}  // namespace velmarq::designer
