/*
 * Formats error ranges and yields as text for the design sheet, with the number of places fixed
 * per unit.
 */
#include "designer/sheet/sheet_text.h"

#include <utility>

#include "designer/text/number_text.h"
#include "designer/tolerance/yield_interval.h"

namespace velmarq::designer {

void AppendRanges(std::vector<std::string>& row, const ErrorScale& scale, double fromMillivolts,
                  double toMillivolts) {
    for (const ErrorUnit unit : {ErrorUnit::Millivolts, ErrorUnit::Hectopascals}) {
        const int places =
            unit == ErrorUnit::Hectopascals ? kSheetHectopascalPlaces : kSheetMillivoltPlaces;
        double from = scale.In(unit, fromMillivolts);
        double to = scale.In(unit, toMillivolts);
        // Swapped after the conversion, since a scale that runs the other way reverses the ends in
        // one unit only.
        if (to < from) std::swap(from, to);
        row.push_back(Signed(from, places) + " to " + Signed(to, places));
    }
}

std::string YieldText(std::uint64_t within, std::uint64_t boards, const std::string& limit) {
    // boards must not be zero, as the share divides by it. The interval's ends are fractions:
    // 0.965 prints as 96.5.
    const YieldInterval interval = WilsonInterval95(within, boards);
    return Fixed(100.0 * static_cast<double>(within) / static_cast<double>(boards), 1) + " % (" +
           Fixed(100 * interval.lo, 1) + "–" + Fixed(100 * interval.hi, 1) +
           " %) of boards within ±" + limit;
}

}  // namespace velmarq::designer
