/*
 * Settles which R3 a design is taken to be fitted with, and puts that choice into words. The first
 * source that applies decides the outcome, even when it yields nothing, so a later source never
 * stands in for a failed earlier one.
 */
#include "designer/parts/fitted_r3.h"

#include "designer/parts/standard_values.h"

namespace velmarq::designer {

std::string_view FittedFromText(FittedFrom from) {
    switch (from) {
        case FittedFrom::Given:
            return "as given";
        case FittedFrom::Shared:
            return "shared over the site list";
        case FittedFrom::BestOption:
            return "the best option";
        case FittedFrom::Nearest:
            return "the nearest";
        case FittedFrom::Design:
            return "the design's own";
    }
    return "?";
}

std::optional<FittedR3> ChooseFittedR3(const DesignState& design,
                                       const StandardValueRequest& request,
                                       const StandardValueReport& report) {
    // Without a series the E96 tolerance applies, also to a given R3 or a searched one.
    const double tolerance = SeriesTolerance(request.series.value_or(Series::E96));
    if (request.givenR3) {
        return FittedR3{*request.givenR3,
                        request.givenIsShared ? FittedFrom::Shared : FittedFrom::Given, tolerance};
    }
    if (request.r3Parts > 0) {
        // An empty search ends here with nothing; it does not fall back to the nearest series
        // value.
        if (report.search.options.empty()) return std::nullopt;
        return FittedR3{report.search.options.front().r3, FittedFrom::BestOption, tolerance};
    }
    if (request.series) {
        const auto nearest = NearestByRatio(*request.series, design.R3Ohms);
        if (!nearest) return std::nullopt;
        return FittedR3{SinglePart(Ohms(*request.series, *nearest)), FittedFrom::Nearest,
                        tolerance};
    }
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values.
    if (!(design.R3Ohms > 0)) return std::nullopt;
    return FittedR3{SinglePart(design.R3Ohms), FittedFrom::Design, std::nullopt};
}

}  // namespace velmarq::designer
