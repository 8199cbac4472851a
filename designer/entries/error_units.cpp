/*
 * Converts an output error between millivolts, percent of the output span and hectopascals of
 * reading. The constructor derives two signed factors from the design, and everything else uses
 * only those. Of divides by them and In picks one of its figures, while MillivoltsOf multiplies to
 * go back. Reverses looks at nothing but their signs.
 */
#include "designer/entries/error_units.h"

#include "designer/entries/entry_units.h"

namespace velmarq::designer {

// With outputs 0.5 V and 4.5 V and readings 28 and 31 inHg, the span is 4000 mV over 101.5917 hPa,
// about 39.37 mV per hPa. The second initializer reads spanMillivolts_, so that member must stay
// declared first in the class.
ErrorScale::ErrorScale(const DesignState& design)
    : spanMillivolts_((design.HiVolts - design.LoVolts) * 1000),
      millivoltsPerHectopascal_(spanMillivolts_ / ((design.SiteInputs[2] - design.SiteInputs[1]) *
                                                   kHectopascalPerInchOfMercury)) {}

std::string_view ErrorUnitText(ErrorUnit unit) {
    switch (unit) {
        case ErrorUnit::Millivolts:
            return "mV";
        case ErrorUnit::PercentOfSpan:
            return "% of the span";
        case ErrorUnit::Hectopascals:
            return "hPa";
    }
    // Reached only by a value outside the three enumerators, since each case returns.
    return "?";
}

std::string_view ErrorUnitKey(ErrorUnit unit) {
    switch (unit) {
        case ErrorUnit::Millivolts:
            return "Millivolts";
        case ErrorUnit::PercentOfSpan:
            return "PercentOfSpan";
        case ErrorUnit::Hectopascals:
            return "Hectopascals";
    }
    return "?";
}

double ErrorScale::In(ErrorUnit unit, double errorMillivolts) const {
    const ErrorFigures figures = Of(errorMillivolts);
    switch (unit) {
        case ErrorUnit::Millivolts:
            return figures.millivolts;
        case ErrorUnit::PercentOfSpan:
            return figures.percentOfSpan;
        case ErrorUnit::Hectopascals:
            return figures.hectopascals;
    }
    return figures.millivolts;
}

// The inverse of In: on a 4000 mV span, 0.5 percent is 0.5 / 100 * 4000 = 20 mV.
double ErrorScale::MillivoltsOf(double value, ErrorUnit unit) const {
    switch (unit) {
        case ErrorUnit::Millivolts:
            return value;
        case ErrorUnit::PercentOfSpan:
            return value / 100 * spanMillivolts_;
        case ErrorUnit::Hectopascals:
            return value * millivoltsPerHectopascal_;
    }
    return value;
}

// The two signs can differ: if outputs and readings both fall, the percentage reverses but the
// hectopascals do not.
bool ErrorScale::Reverses(ErrorUnit unit) const {
    switch (unit) {
        case ErrorUnit::Millivolts:
            return false;
        case ErrorUnit::PercentOfSpan:
            return spanMillivolts_ < 0;
        case ErrorUnit::Hectopascals:
            return millivoltsPerHectopascal_ < 0;
    }
    return false;
}

ErrorFigures ErrorScale::Of(double errorMillivolts) const {
    return {
        .millivolts = errorMillivolts,
        .percentOfSpan = errorMillivolts / spanMillivolts_ * 100,
        .hectopascals = errorMillivolts / millivoltsPerHectopascal_,
    };
}

}  // namespace velmarq::designer
