/*
 * Turns a tolerance report into a flat run of keyed figures, handing each one to a visitor in a
 * fixed order. ForEachToleranceFigure picks the blocks by the request alone, and a figure the
 * report can't supply is still visited, with an empty value. This keeps a CSV header, made with a
 * null report, in step with the rows made from real ones. The order is also a contract: the JSON
 * side nests the figures by comparing each key with the one before, so figures of one group or
 * object must stay together.
 */
#include "designer/outputs/tolerance_figures.h"

#include <cmath>

#include "designer/text/number_text.h"
#include "designer/tolerance/yield_interval.h"

namespace velmarq::designer {

namespace {

// "LoErrorMillivolts".
std::string ErrorObject(bool low, ErrorUnit unit) {
    // ErrorKey in tolerance_json.cpp builds the same word from the same pieces and is compared
    // with this one, so a change of spelling has to be made in both.
    std::string object(EndKey(low));
    object += "Error";
    object += ErrorUnitKey(unit);
    return object;
}

// Runs parallel to the `figures` array in MonteCarloFigures, the last three names standing for
// percentiles 0 to 2.
constexpr std::string_view kStatisticNames[] = {"Mean",   "StdDev", "Min",    "Max",
                                                "P0.135", "P50",    "P99.865"};

// `worst`, `sensitivities` and `scale` may each be null on their own; the keys visited stay the
// same and only the values turn to none.
void WorstCaseFigures(const WorstCase* worst, const Sensitivities* sensitivities,
                      const ErrorScale* scale, const FigureVisit& visit) {
    const FigureValue none;
    visit({"WorstCase", "", "Corners"},
          worst ? FigureValue(static_cast<std::uint64_t>(worst->corners)) : none);
    visit({"WorstCase", "", "UntrimmableCorners"},
          worst ? FigureValue(static_cast<std::uint64_t>(worst->untrimmableCorners)) : none);
    for (const ErrorUnit unit : kErrorUnits) {
        for (const bool low : {true, false}) {
            // Absence has two levels here: a null pointer when there is no worst case, an empty
            // optional when this end has no extremes. Both come out as none.
            const std::optional<EndExtremes>* end =
                worst ? (low ? &worst->lo : &worst->hi) : nullptr;
            const bool known = end != nullptr && end->has_value() && scale != nullptr;
            FigureValue min = none;
            FigureValue max = none;
            if (known) {
                const double a = scale->In(unit, (*end)->min.millivolts);
                const double b = scale->In(unit, (*end)->max.millivolts);
                // In a unit that runs against the millivolts the smallest error becomes the
                // largest, so the two change places. If the extremes -4 and 6 mV became 0.4 and
                // -0.6, Min would be -0.6 and Max 0.4.
                min = scale->Reverses(unit) ? b : a;
                max = scale->Reverses(unit) ? a : b;
            }
            visit({"WorstCase", ErrorObject(low, unit), "Min"}, min);
            visit({"WorstCase", ErrorObject(low, unit), "Max"}, max);
        }
    }
    // A second pass over the units, not part of the first, so that the SensitivityRss figures
    // follow one another; mixed with WorstCase they would open the same JSON group many times
    // over.
    for (const ErrorUnit unit : kErrorUnits) {
        for (const bool low : {true, false}) {
            const std::optional<double>* rss =
                sensitivities
                    ? (low ? &sensitivities->loRssMillivolts : &sensitivities->hiRssMillivolts)
                    : nullptr;
            FigureValue value = none;
            if (rss != nullptr && rss->has_value() && scale != nullptr) {
                // A root-sum-square is a size without direction, so the sign a reversing unit
                // would give it is dropped.
                value = std::fabs(scale->In(unit, **rss));
            }
            visit(
                {"SensitivityRss", "", std::string(EndKey(low)) + std::string(ErrorUnitKey(unit))},
                value);
        }
    }
}

void MonteCarloFigures(const ToleranceReport* report, const ErrorScale* scale,
                       const FigureVisit& visit) {
    const FigureValue none;
    // The results and the settings asked for are held apart: seed, distribution and limit come
    // from `asked`, the counts and statistics from `mc`, and either may be null.
    const ErrorStatistics* mc = report && report->monteCarlo ? &*report->monteCarlo : nullptr;
    const MonteCarloAsked* asked =
        report && report->monteCarloAsked ? &*report->monteCarloAsked : nullptr;
    // The argument is evaluated before the lambda tests `mc`, so callers guard it themselves; the
    // 0 they pass without results is never shown.
    const auto count = [&](std::uint64_t value) { return mc ? FigureValue(value) : none; };
    visit({"MonteCarlo", "", "Boards"}, count(mc ? mc->boards : 0));
    visit({"MonteCarlo", "", "Seed"}, asked ? FigureValue(asked->seed) : none);
    visit({"MonteCarlo", "", "Distribution"},
          asked ? FigureValue(DistributionName(asked->distribution)) : none);
    visit({"MonteCarlo", "", "Untrimmable"}, count(mc ? mc->untrimmable : 0));
    // Guards every dereference of the count, the limit and its millivolts below. It tests that the
    // count is present, not that it is above zero: no board within the limit still gives a yield
    // of 0.
    const bool limited = mc && mc->withinLimit && asked && asked->limit && report->limitMillivolts;
    visit({"MonteCarlo", "", "LimitValue"}, limited ? FigureValue(asked->limit->value) : none);
    // The percent unit is written as a bare "%" here, the other units by their usual text.
    visit({"MonteCarlo", "", "LimitUnit"},
          limited ? FigureValue(asked->limit->unit == ErrorUnit::PercentOfSpan
                                    ? std::string_view("%")
                                    : ErrorUnitText(asked->limit->unit))
                  : none);
    visit({"MonteCarlo", "", "LimitMillivolts"},
          limited ? FigureValue(*report->limitMillivolts) : none);
    visit({"MonteCarlo", "", "WithinLimit"}, limited ? FigureValue(*mc->withinLimit) : none);
    // The yield: the share of all boards, the untrimmable ones and those read outside the table
    // failing; how sure it is, and of which procedure on which bench.
    visit({"MonteCarlo", "", "Yield"}, limited ? FigureValue(static_cast<double>(*mc->withinLimit) /
                                                             static_cast<double>(mc->boards))
                                               : none);
    // The same yield in percent, as the text gives it: the unit the outputs say a yield in.
    // "Yield", the fraction, stays for the scripts that read it.
    visit({"MonteCarlo", "", "YieldPercent"},
          limited ? FigureValue(PercentOf(*mc->withinLimit, mc->boards)) : none);
    // Unlike the bare yield, the interval shows how much the number of boards can support: by the
    // usual Wilson formula, 95 of 100 boards give about 0.888 to 0.978.
    const std::optional<YieldInterval> interval =
        limited ? std::optional(WilsonInterval95(*mc->withinLimit, mc->boards)) : std::nullopt;
    visit({"MonteCarlo", "", "YieldInterval95", "Lo"}, interval ? FigureValue(interval->lo) : none);
    visit({"MonteCarlo", "", "YieldInterval95", "Hi"}, interval ? FigureValue(interval->hi) : none);
    // And in percent, beside YieldPercent.
    FigureValue percentLo = none;
    FigureValue percentHi = none;
    // Both ends stay none unless a limit was counted. The interval is a fraction, so 0.888 is
    // given as 88.8.
    if (limited) {
        const YieldInterval in = WilsonInterval95(*mc->withinLimit, mc->boards);
        percentLo = 100 * in.lo;
        percentHi = 100 * in.hi;
    }
    visit({"MonteCarlo", "", "YieldInterval95Percent", "Lo"}, percentLo);
    visit({"MonteCarlo", "", "YieldInterval95Percent", "Hi"}, percentHi);
    visit({"MonteCarlo", "", "Procedure"},
          mc ? FigureValue(ProcedureName(report->procedure)) : none);
    visit({"MonteCarlo", "", "OutsideTable"}, count(mc ? mc->outsideTable : 0));
    // The bench is shown only beside results, and a non-null `mc` implies a non-null report. Its
    // figures carry the object "Bench", so the JSON nests them one level deeper.
    const Bench* bench = mc ? &report->bench : nullptr;
    visit({"MonteCarlo", "Bench", "MeterErrorMillivolts"},
          bench ? FigureValue(bench->meterErrorMillivolts) : none);
    visit({"MonteCarlo", "Bench", "TrimStepOhms"}, bench ? FigureValue(bench->trimStepOhms) : none);
    visit({"MonteCarlo", "Bench", "PressureErrorHectopascals"},
          bench ? FigureValue(bench->pressureErrorHectopascals) : none);
    for (const ErrorUnit unit : kErrorUnits) {
        for (const bool low : {true, false}) {
            const std::optional<EndStatistics>* end = mc ? (low ? &mc->lo : &mc->hi) : nullptr;
            const bool known = end != nullptr && end->has_value() && scale != nullptr;
            // The blank statistics only fill the array below; `known` keeps their values from
            // being shown.
            const EndStatistics e = known ? InUnit(**end, *scale, unit) : EndStatistics{};
            // Must keep the length and order of kStatisticNames, because the loop below is bounded
            // by the names and indexes both.
            const double figures[] = {e.mean,           e.stdDev,         e.min,           e.max,
                                      e.percentiles[0], e.percentiles[1], e.percentiles[2]};
            for (std::size_t i = 0; i < std::size(kStatisticNames); ++i) {
                visit({"MonteCarlo", ErrorObject(low, unit), std::string(kStatisticNames[i])},
                      known ? FigureValue(figures[i]) : none);
            }
        }
    }
}

// The board in service for the CSV: its conditions, each end's extremes over the whole range
// (with --worst-case), the yield (with --boards and --limit) and the budget's totals. The JSON
// gives the same under "InService" with each end of the range and each row of the budget
// (tolerance_json.cpp).
void InServiceFigures(const ToleranceRequest& request, const ToleranceReport* report,
                      const ErrorScale* scale, const FigureVisit& visit) {
    const FigureValue none;
    // Gates the whole block: without service conditions the worst case, the Monte Carlo and the
    // budget in service count as absent too.
    const ServiceConditions* at = report && report->inService ? &*report->inService : nullptr;
    visit({"InService", "", "Celsius", "Lo"}, at ? FigureValue(at->loCelsius) : none);
    visit({"InService", "", "Celsius", "Hi"}, at ? FigureValue(at->hiCelsius) : none);
    visit({"InService", "", "CalibrationCelsius"}, at ? FigureValue(at->calibrationCelsius) : none);
    visit({"InService", "", "Years"}, at ? FigureValue(at->years) : none);
    visit({"InService", "", "SensorSupply"},
          at ? FigureValue(SensorSupplyWiringName(report->sensorSupply)) : none);
    // The request decides whether these columns exist and the report only whether they are filled,
    // so a design without results keeps its row aligned.
    if (request.worstCase) {
        const ServiceWorstCase* worst =
            at && report->serviceWorstCase ? &*report->serviceWorstCase : nullptr;
        for (const ErrorUnit unit : {ErrorUnit::Millivolts, ErrorUnit::Hectopascals}) {
            for (const bool low : {true, false}) {
                // Folded over all ends of the range: ends of -3 to 2 mV and -1 to 5 mV give Min -3
                // and Max 5. Values are compared after conversion, so a reversing unit needs no
                // swap.
                std::optional<double> lowest, highest;
                // The conditional yields a temporary vector that the range-for keeps alive for the
                // whole loop; with no worst case it is empty and both extremes stay unset.
                for (const ServiceEnd& end : worst ? worst->ends : std::vector<ServiceEnd>{}) {
                    const std::optional<ServiceExtremes>& x = low ? end.lo : end.hi;
                    // An end without extremes is passed over, so the figure is none only when no
                    // end supplies one.
                    if (!x || scale == nullptr) continue;
                    for (const double mv : {x->min.millivolts, x->max.millivolts}) {
                        const double v = scale->In(unit, mv);
                        lowest = lowest ? std::min(*lowest, v) : v;
                        highest = highest ? std::max(*highest, v) : v;
                    }
                }
                visit({"InService", ErrorObject(low, unit), "Min"},
                      lowest ? FigureValue(*lowest) : none);
                visit({"InService", ErrorObject(low, unit), "Max"},
                      highest ? FigureValue(*highest) : none);
            }
        }
    }
    if (request.monteCarlo) {
        const ErrorStatistics* mc =
            at && report->serviceMonteCarlo ? &*report->serviceMonteCarlo : nullptr;
        // The count alone is enough here, as this block doesn't repeat the limit's value or unit.
        const bool limited = mc && mc->withinLimit;
        visit({"InService", "", "WithinLimit"}, limited ? FigureValue(*mc->withinLimit) : none);
        visit({"InService", "", "Yield"}, limited
                                              ? FigureValue(static_cast<double>(*mc->withinLimit) /
                                                            static_cast<double>(mc->boards))
                                              : none);
        const std::optional<YieldInterval> interval =
            limited ? std::optional(WilsonInterval95(*mc->withinLimit, mc->boards)) : std::nullopt;
        visit({"InService", "", "YieldInterval95", "Lo"},
              interval ? FigureValue(interval->lo) : none);
        visit({"InService", "", "YieldInterval95", "Hi"},
              interval ? FigureValue(interval->hi) : none);
    }
    const ErrorBudget* budget = at && report->budget ? &*report->budget : nullptr;
    // Gives a size, with the sign dropped. Only the hPa total needs the scale; the millivolt
    // totals are shown without one.
    const auto hpa = [&](double mv) {
        return scale ? FigureValue(std::fabs(scale->In(ErrorUnit::Hectopascals, mv))) : none;
    };
    visit({"InService", "", "BudgetWorstMillivolts"},
          budget ? FigureValue(budget->WorstMillivolts()) : none);
    visit({"InService", "", "BudgetRssMillivolts"},
          budget ? FigureValue(budget->RssMillivolts()) : none);
    visit({"InService", "", "BudgetRssHectopascals"}, budget ? hpa(budget->RssMillivolts()) : none);
    // Takes the first row as the largest, so it depends on the budget's rows arriving in that
    // order; nothing is sorted here.
    visit({"InService", "", "BudgetLargest"},
          budget && !budget->rows.empty() ? FigureValue(budget->rows.front().source) : none);
}

}  // namespace

// Empty parts add no underscore: group "InService", no object, name "Celsius" and element "Lo"
// give "InService_Celsius_Lo". Points are replaced in the name only; group, object and element are
// copied as they are.
std::string CsvColumnOf(const FigureKey& key) {
    std::string name(key.group);
    name += '_';
    if (!key.object.empty()) name += key.object + '_';
    // A point in a column's name is read as a path by most data tools: P99.865 is P99_865.
    for (const char c : key.name) name += c == '.' ? '_' : c;
    if (!key.element.empty()) {
        name += '_';
        name += key.element;
    }
    return name;
}

void ForEachToleranceFigure(const ToleranceRequest& request, const ToleranceReport* report,
                            const ErrorScale* scale, const FigureVisit& visit) {
    if (request.worstCase) {
        // The sensitivities have no switch of their own here: their root-sum-square is visited
        // whenever the worst case is asked for.
        WorstCaseFigures(report && report->worstCase ? &*report->worstCase : nullptr,
                         report && report->sensitivities ? &*report->sensitivities : nullptr, scale,
                         visit);
    }
    if (request.monteCarlo) MonteCarloFigures(report, scale, visit);
    // Passed the request as well, since the worst case and the yield in service appear only when
    // those analyses were asked for.
    if (request.inService) InServiceFigures(request, report, scale, visit);
}

}  // namespace velmarq::designer
