#pragma once

#include <optional>
#include <vector>

#include "core/circuit_model.h"
#include "core/entry_texts.h"
#include "designer/parts/shared_values.h"
#include "designer/record/design_record.h"
#include "designer/tolerance/tolerance_request.h"

namespace velmarq::designer {

// --share-values: the fewest R3 values for a site list (value_sharing.h), on the boards the
// sites' designs describe.

struct ShareRequest {
    ErrorLimit limit;  // --limit: each site's nominal board within it at both ends
    // With --boards: the low end of the 95 % interval of the yield within `limit` of the
    // board fitted with the shared R3, calibrated as asked, at least this (in %).
    std::optional<double> minYieldPercent;
};

// One site of the list and every way to make its R3 that meets the limit.
struct SiteWays {
    SharedSite site;  // its line and name, its own best, or why it is left out
    EntryTexts typed;
    std::vector<SharedWay> ways;
};

// Every way to make the R3 of `record` (designed, as RunDesign leaves it, or faulted) from one
// part, or with --r3-parts 2 two parts in series or in parallel, of the values `request` joins
// (SearchedValues), whose nominal board, trimmed as the site is calibrated (at --test-pressure,
// else at the design point), is within the limit at both ends. Two parts of a series one of which
// moves R3 by less than the series' tolerance are left out as the options are (r3_ranking.h),
// unless the values are a stock's. The ways are found within the resistances where the error stays
// within the limit, around the resistance of least error (Brent's minimisation within a quarter
// of the design's R3), found by stepping out from it and bisecting at each side: the error grows
// outwards from it on either side.
SiteWays AdmissibleWays(const DesignRecord& record, const CircuitModel& model,
                        const DesignRequest& request, const ErrorLimit& limit);

// The sharing of the sites' ways: the fewest values, each site's R3 of them, least error first.
// With a minimum yield, each site's R3 is checked by the Monte Carlo of the command and, when it
// falls short, the site's next way is taken instead and the sharing found again: the sharing is
// then the fewest among the ways whose yield reaches it, since it is the fewest over a wider
// choice of ways and each site's R3 is one that reaches it. A site whose ways all fall short (or
// kMostYieldChecks of them) is left out with the reason.
SharedValues ShareR3Values(std::vector<SiteWays> sites, const CircuitModel& model,
                           const DesignRequest& request, const ShareRequest& share);

}  // namespace velmarq::designer
