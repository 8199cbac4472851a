#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "designer/entries/error_units.h"
#include "designer/outputs/output_columns.h"
#include "designer/tolerance/tolerance_report.h"
#include "designer/tolerance/tolerance_request.h"

namespace velmarq::designer {

// The figures of the tolerance analysis that the JSON and the CSV carry, each declared once, in
// the outputs' order: the worst case (its corners and each end's extremes), the root-sum-square
// of the sensitivities, and the Monte Carlo (its boards, the untrimmable ones, the yield, and each
// end's statistics); every error in mV, in % of the span and in hPa, the low end before the high.
// JSON nests them: {"WorstCase": {"Corners": ..., "LoErrorMillivolts": {"Min": ..., "Max": ...}}};
// the CSV names a column by the same words, "WorstCase_LoErrorMillivolts_Min".
struct FigureKey {
    std::string_view group;  // "WorstCase", "SensitivityRss", "MonteCarlo"
    std::string object;      // "LoErrorMillivolts", or empty for a member of the group itself
    std::string name;        // "Min", "P99.865", "Boards", "LoMillivolts"
    // Of a figure of two numbers, which ("Lo", "Hi"): the JSON gives them as one array
    // "YieldInterval95": [lo, hi], the CSV a column each, "MonteCarlo_YieldInterval95_Lo".
    std::string_view element{};
};

// A figure as an output carries it (output_columns.h): none (the CSV leaves its field empty, the
// JSON leaves out its key), a number, a count or a word.
using FigureValue = OutputValue;

using FigureVisit = std::function<void(const FigureKey& key, const FigureValue& value)>;

// Calls `visit` for each figure that `request` asks for, with its value in `report` for a design
// of `scale`, or with none for every figure when `report` is null (the CSV's header, a design
// with no board). The keys do not depend on the report.
void ForEachToleranceFigure(const ToleranceRequest& request, const ToleranceReport* report,
                            const ErrorScale* scale, const FigureVisit& visit);

// The CSV's column of a figure: its words joined by underscores, a point in a percentile's name
// as one too, "MonteCarlo_LoErrorMillivolts_P99_865" for the JSON's P99.865.
std::string CsvColumnOf(const FigureKey& key);

// "Lo" or "Hi", as the keys begin.
inline std::string_view EndKey(bool low) { return low ? "Lo" : "Hi"; }

}  // namespace velmarq::designer
