/*
 * Converts an output error in millivolts to percent of span and to hectopascals, with two factors
 * that are fixed at construction.
 */
#include "designer/error_units.h"

#include "designer/entry_units.h"

namespace velmarq::designer {

// The second initializer reads spanMillivolts_, so that member must stay declared before
// millivoltsPerHectopascal_.
ErrorScale::ErrorScale(const DesignState& design)
    : spanMillivolts_((design.HiVolts - design.LoVolts) * 1000),
      millivoltsPerHectopascal_(spanMillivolts_ / ((design.SiteInputs[2] - design.SiteInputs[1]) *
                                                   kHectopascalPerInchOfMercury)) {}

ErrorFigures ErrorScale::Of(double errorMillivolts) const {
    return {
        .millivolts = errorMillivolts,
        .percentOfSpan = errorMillivolts / spanMillivolts_ * 100,
        .hectopascals = errorMillivolts / millivoltsPerHectopascal_,
    };
}

}  // namespace velmarq::designer
