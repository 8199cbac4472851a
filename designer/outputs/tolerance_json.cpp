/*
 * Writes the tolerance analysis of a design, and the list of its toleranced parts, as JSON.
 * WriteToleranceJson writes the board and its service conditions straight from the report, then
 * the other figures through Groups, which folds the flat sequence of ForEachToleranceFigure back
 * into nested objects. Sensitivities and worst-case corners, which that sequence doesn't carry,
 * are slipped in at their places on the way. The writer is a stream, so each key must be followed
 * by exactly one value and each Begin by its End, in every branch.
 */
#include "designer/outputs/tolerance_json.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "designer/outputs/json_value.h"
#include "designer/outputs/tolerance_figures.h"
#include "designer/tolerance/yield_interval.h"

namespace velmarq::designer {

namespace {

using Layout = JsonText::Layout;

constexpr const char* kModel = "figures of the program's circuit model";

// The figures of one group as the visitor gives them: its own members, then its objects.
struct Member {
    // `array` tells which field counts: `elements` when true, `value` when false. The strings are
    // copied because the visitor's key doesn't outlive the call.
    std::string key;
    FigureValue value;
    std::vector<FigureValue> elements;  // of an array
    bool array = false;
};
// The one level of nesting inside a group, such as "LoErrorMillivolts" or "Bench".
struct Object {
    std::string key;
    std::vector<Member> members;
};
// `key` is only a view. It stays valid after the visit because the figures name their groups with
// string literals.
struct Group {
    std::string_view key;
    std::vector<Member> members;
    std::vector<Object> objects;
};

// Compares each figure with the last group, object or member only, so it relies on related figures
// arriving together. "YieldInterval95" with element "Lo" and then "Hi" becomes one member holding
// two elements.
std::vector<Group> Groups(const ToleranceRequest& request, const ToleranceReport* report,
                          const ErrorScale& scale) {
    std::vector<Group> groups;
    ForEachToleranceFigure(
        request, report, &scale, [&](const FigureKey& key, const FigureValue& v) {
            // Dropping the figure before a group is opened means a group with no values at all
            // leaves no key, rather than an empty object.
            if (std::holds_alternative<std::monostate>(v)) return;
            if (groups.empty() || groups.back().key != key.group)
                groups.push_back({key.group, {}, {}});
            Group& group = groups.back();
            if (key.object.empty()) {
                // The elements of a figure of two numbers gather into one array.
                if (!key.element.empty() && !group.members.empty() &&
                    group.members.back().key == key.name) {
                    // A later element joins the member its first one opened, matched by name; an
                    // array member thus grows in visiting order, low before high.
                    group.members.back().elements.push_back(v);
                    return;
                }
                // Having an element name is what marks a member as an array. Its first number is
                // also stored in `value`, which WriteMembers then ignores.
                group.members.push_back({key.name, v, {}, !key.element.empty()});
                if (!key.element.empty()) group.members.back().elements.push_back(v);
                return;
            }
            // A change of object name opens a new object, so an object visited in two separate
            // runs would appear twice under the same key.
            if (group.objects.empty() || group.objects.back().key != key.object) {
                group.objects.push_back({key.object, {}});
            }
            group.objects.back().members.push_back({key.name, v, {}, false});
        });
    return groups;
}

void WriteMembers(JsonText& json, const std::vector<Member>& members) {
    for (const Member& member : members) {
        json.Key(member.key);
        if (!member.array) {
            WriteOutputValue(json, member.value);
            continue;
        }
        // If one element of a pair were none, Groups would have dropped it and the array would be
        // shorter; the figures supply both or neither.
        json.BeginArray(Layout::Numbers);
        for (const FigureValue& element : member.elements) WriteOutputValue(json, element);
        json.EndArray();
    }
}

// Each varied part at its limit, -1 or +1.
void WriteCorner(JsonText& json, const std::vector<ToleratedPart>& parts, const Corner& corner) {
    // `corner` runs parallel to `parts` by index. An entry of 0 is a part that was not varied and
    // is left out: 1, 0, -1 names the first part with 1 and the third with -1.
    json.BeginObject();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (corner[i] == 0) continue;
        json.Key(parts[i].name);
        json.Number(corner[i]);
    }
    json.EndObject();
}

// A part's members, as "Tolerances" and --list-parts give them.
void WritePart(JsonText& json, const ToleratedPart& part) {
    // Writes members only and leaves the object to the caller, which lets WritePartObjects add a
    // description before closing it. Tolerance, tempco and drift each carry their own unit, as
    // these may differ from the nominal's.
    json.Key("Part");
    json.String(part.name);
    json.Key("Nominal");
    json.Number(part.nominal);
    json.Key("Unit");
    json.String(part.Unit());
    json.Key("Tolerance");
    json.Number(part.ToleranceInUnits());
    json.Key("ToleranceUnit");
    json.String(part.ToleranceUnit());
    json.Key("Tempco");
    json.Number(part.TempcoInUnits());
    json.Key("TempcoUnit");
    json.String(part.TempcoUnit());
    json.Key("Drift");
    json.Number(part.DriftInUnits());
    json.Key("DriftUnit");
    json.String(part.DriftUnit());
}

// A pair as the JSON gives one: [lo, hi].
void WritePair(JsonText& json, double lo, double hi) {
    // Keeps the order it is given and doesn't sort; a caller whose unit may reverse has to order
    // the two first.
    json.BeginArray(Layout::Numbers);
    json.Number(lo);
    json.Number(hi);
    json.EndArray();
}

// The board in service (in_service.h): its conditions, the worst case at each end of the range,
// the Monte Carlo over the whole range, and the error budget.
void WriteInService(JsonText& json, const ToleranceReport& report, const ErrorScale& scale) {
    // Needs `report.inService` to be set; WriteToleranceJson checks that before the call.
    const ServiceConditions& at = *report.inService;
    json.Key("InService");
    json.BeginObject();
    json.Key("Celsius");
    WritePair(json, at.loCelsius, at.hiCelsius);
    json.Key("CalibrationCelsius");
    json.Number(at.calibrationCelsius);
    json.Key("Years");
    json.Number(at.years);
    json.Key("SensorSupply");
    json.String(SensorSupplyWiringName(report.sensorSupply));
    // Keeps the sign, so the budget's sizes take the absolute value where they are written.
    const auto hpa = [&](double mv) { return scale.In(ErrorUnit::Hectopascals, mv); };
    if (report.serviceWorstCase) {
        json.Key("WorstCase");
        json.BeginArray(Layout::Lines);
        for (const ServiceEnd& end : report.serviceWorstCase->ends) {
            json.BeginObject();
            json.Key("Celsius");
            json.Number(end.celsius);
            for (const bool low : {true, false}) {
                const std::optional<ServiceExtremes>& x = low ? end.lo : end.hi;
                for (const ErrorUnit unit : {ErrorUnit::Millivolts, ErrorUnit::Hectopascals}) {
                    json.Key(std::string(EndKey(low)) + "Error" + std::string(ErrorUnitKey(unit)));
                    // An end without extremes gets null under each of its keys, so all entries of
                    // the list have the same shape.
                    if (!x) {
                        json.Null();
                        continue;
                    }
                    const double a = scale.In(unit, x->min.millivolts);
                    const double b = scale.In(unit, x->max.millivolts);
                    // Ordered after conversion, because a reversing unit turns the millivolt
                    // minimum into the larger number.
                    WritePair(json, std::min(a, b), std::max(a, b));
                }
            }
            json.EndObject();
        }
        json.EndArray();
    }
    if (report.serviceMonteCarlo) {
        const ErrorStatistics& mc = *report.serviceMonteCarlo;
        json.Key("MonteCarlo");
        json.BeginObject();
        json.Key("Boards");
        WriteOutputValue(json, OutputValue(mc.boards));
        // Present only when boards were counted against a limit. A count of 0 still passes and
        // gives a yield of 0.
        if (mc.withinLimit) {
            json.Key("WithinLimit");
            WriteOutputValue(json, OutputValue(*mc.withinLimit));
            json.Key("Yield");
            json.Number(static_cast<double>(*mc.withinLimit) / static_cast<double>(mc.boards));
            const YieldInterval interval = WilsonInterval95(*mc.withinLimit, mc.boards);
            json.Key("YieldInterval95");
            WritePair(json, interval.lo, interval.hi);
        }
        for (const ErrorUnit unit : kErrorUnits) {
            for (const bool low : {true, false}) {
                const std::optional<EndStatistics>& end = low ? mc.lo : mc.hi;
                // Here a missing end leaves its keys out, where the worst case above writes null.
                if (!end) continue;
                const EndStatistics e = InUnit(*end, scale, unit);
                json.Key(std::string(EndKey(low)) + "Error" + std::string(ErrorUnitKey(unit)));
                json.BeginObject();
                // The names repeat kStatisticNames in tolerance_figures.cpp, and have to stay
                // equal for the Monte Carlo in service to read like the main one.
                const std::pair<const char*, double> figures[] = {{"Mean", e.mean},
                                                                  {"StdDev", e.stdDev},
                                                                  {"Min", e.min},
                                                                  {"Max", e.max},
                                                                  {"P0.135", e.percentiles[0]},
                                                                  {"P50", e.percentiles[1]},
                                                                  {"P99.865", e.percentiles[2]}};
                for (const auto& [key, value] : figures) {
                    json.Key(key);
                    json.Number(value);
                }
                json.EndObject();
            }
        }
        json.EndObject();
    }
    if (report.budget) {
        const ErrorBudget& budget = *report.budget;
        json.Key("BudgetCelsius");
        json.Number(budget.celsius);
        json.Key("BudgetAt");
        // Names the end of the pressure range whose error the budget breaks down; one budget
        // covers one end at one temperature.
        json.String(budget.atLoBaro ? "LoBaro" : "HiBaro");
        json.Key("Budget");
        json.BeginArray(Layout::Lines);
        for (const BudgetRow& row : budget.rows) {
            json.BeginObject();
            json.Key("Source");
            json.String(row.source);
            json.Key("WorstMillivolts");
            json.Number(row.Worst());
            json.Key("RssMillivolts");
            json.Number(row.Rss());
            json.Key("WorstHectopascals");
            // The conversion may turn the sign, but worst and root-sum-square are sizes, so only
            // the magnitude is written.
            json.Number(std::fabs(hpa(row.Worst())));
            json.Key("RssHectopascals");
            json.Number(std::fabs(hpa(row.Rss())));
            json.Key("ToleranceMillivolts");
            // These three parts are written in millivolts just as the row holds them, with no
            // absolute value taken.
            json.Number(row.toleranceLeft);
            json.Key("TemperatureMillivolts");
            json.Number(row.temperature);
            json.Key("DriftMillivolts");
            json.Number(row.drift);
            json.Key("RemovedByCalibration");
            // The row may have no such figure; null then keeps the key in place and can't be
            // mistaken for a removal of 0.
            if (const std::optional<double> removed = row.RemovedByCalibration()) {
                json.Number(*removed);
            } else {
                json.Null();
            }
            json.EndObject();
        }
        json.EndArray();
        json.Key("BudgetWorstMillivolts");
        json.Number(budget.WorstMillivolts());
        json.Key("BudgetRssMillivolts");
        json.Number(budget.RssMillivolts());
        json.Key("BudgetRssHectopascals");
        json.Number(std::fabs(hpa(budget.RssMillivolts())));
    }
    json.EndObject();
}

// WriteToleranceJson finds the worst-case objects by comparing their names with this one, so it
// must match ErrorObject in tolerance_figures.cpp; otherwise the corners would silently drop out.
std::string ErrorKey(bool low, ErrorUnit unit) {
    return std::string(EndKey(low)) + "Error" + std::string(ErrorUnitKey(unit));
}

void WriteBoard(JsonText& json, const ToleranceReport& report, const ErrorScale& scale) {
    json.BeginObject();
    json.Key("Model");
    json.String(kModel);
    json.Key("R3");
    // Given twice, as readable text for the combination and below as plain ohms for calculation.
    json.String(CombinationText(report.fitted.r3));
    json.Key("R3Ohms");
    json.Number(report.fitted.r3.Ohms());
    json.Key("R3From");
    json.String(FittedFromText(report.fitted.from));
    json.Key("Parts");
    json.BeginArray(Layout::Lines);
    for (const ToleratedPart& part : report.parts) {
        json.BeginObject();
        WritePart(json, part);
        json.EndObject();
    }
    json.EndArray();
    json.Key("Trimmable");
    json.Bool(report.nominal.trimmable);
    // A nominal board that can't be trimmed has no errors to show; the error keys are then absent
    // and "Trimmable" false says why.
    if (report.nominal.trimmable) {
        for (const ErrorUnit unit : kErrorUnits) {
            for (const bool low : {true, false}) {
                json.Key(ErrorKey(low, unit));
                json.Number(scale.In(
                    unit, low ? report.nominal.loMillivolts : report.nominal.hiMillivolts));
            }
        }
    }
    json.EndObject();
}

void WriteSensitivities(JsonText& json, const Sensitivities& sensitivities,
                        const ErrorScale& scale) {
    // Written as a key beside the groups, not inside one, so it must be called between two groups,
    // before the next group's key is out.
    json.Key("Sensitivity");
    json.BeginArray(Layout::Lines);
    for (const Sensitivity& s : sensitivities.parts) {
        json.BeginObject();
        json.Key("Part");
        json.String(s.part);
        json.Key("Unit");
        json.String(s.unit);
        json.Key("Tolerance");
        json.Number(s.toleranceInUnits);
        for (const ErrorUnit unit : kErrorUnits) {
            for (const bool low : {true, false}) {
                // A slope in mV per unit of the part, converted like an error: the scale acts on
                // the mV and the "per unit" stays. The sign is kept, unlike in the
                // root-sum-square, as it shows which way the part moves the error.
                const std::optional<double>& perUnit = low ? s.loPerUnit : s.hiPerUnit;
                json.Key(std::string(EndKey(low)) + std::string(ErrorUnitKey(unit)) + "PerUnit");
                if (perUnit) {
                    json.Number(scale.In(unit, *perUnit));
                } else {
                    json.Null();
                }
            }
        }
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace

// Adds keys to an object the caller has already opened and leaves it open. With no report every
// figure is none, so Groups returns nothing and "Tolerances": null is all that is written.
void WriteToleranceJson(JsonText& json, const DesignRecord& record,
                        const ToleranceRequest& request) {
    const ToleranceReport* report = record.tolerance ? &*record.tolerance : nullptr;
    const ErrorScale scale(record.state);
    json.Key("Tolerances");
    if (report) {
        WriteBoard(json, *report, scale);
    } else {
        json.Null();
    }
    if (report && report->inService) WriteInService(json, *report, scale);
    for (const Group& group : Groups(request, report, scale)) {
        // The board in service is written whole above, its ends and its budget's rows as lists.
        if (group.key == "InService") continue;
        // The sensitivities of each part before their root-sum-square, as the text shows them.
        if (group.key == "SensitivityRss" && report && report->sensitivities &&
            report->nominal.trimmable) {
            // Has to come before the group's own key is written below, or the list would land
            // where that key's value belongs.
            WriteSensitivities(json, *report->sensitivities, scale);
        }
        json.Key(group.key);
        json.BeginObject();
        WriteMembers(json, group.members);
        for (const Object& object : group.objects) {
            json.Key(object.key);
            json.BeginObject();
            WriteMembers(json, object.members);
            // The corners belong to the millivolt extremes, so only the millivolt objects carry
            // them. In a reversing unit Min and Max change places, and the same corners would sit
            // under the wrong names.
            if (group.key == "WorstCase" && report && report->worstCase) {
                for (const bool low : {true, false}) {
                    const std::optional<EndExtremes>& end =
                        low ? report->worstCase->lo : report->worstCase->hi;
                    if (!end || object.key != ErrorKey(low, ErrorUnit::Millivolts)) continue;
                    json.Key("MinCorner");
                    WriteCorner(json, report->parts, end->min.corner);
                    json.Key("MaxCorner");
                    WriteCorner(json, report->parts, end->max.corner);
                }
            }
            json.EndObject();
        }
        json.EndObject();
    }
}

// The caller owns the surrounding array. `each` runs after every finished object, parts and bench
// items alike, and may be empty.
void WritePartObjects(JsonText& json, const TolerancedBoard& board, const Bench& bench,
                      const std::function<void()>& each) {
    for (const ToleratedPart& part : board.parts) {
        json.BeginObject();
        WritePart(json, part);
        json.Key("Description");
        // The description is worded with the R3 fitted on this board, so it can't be taken from
        // the part alone.
        json.String(part.Description(board.fitted.r3));
        json.EndObject();
        if (each) each();
    }
    // The bench of a calibration, beside the parts as part of the board.
    for (const BenchItem& item : BenchItems(bench)) {
        json.BeginObject();
        json.Key("Part");
        json.String(item.name);
        json.Key("Nominal");
        // A bench item is an error around zero, so its nominal is 0 and its bound stands as the
        // tolerance, both in the same unit. It has no tempco or drift keys, which a reader of the
        // list must allow for.
        json.Number(0);
        json.Key("Unit");
        json.String(item.unit);
        json.Key("Tolerance");
        json.Number(item.bound);
        json.Key("ToleranceUnit");
        json.String(item.unit);
        json.Key("Description");
        json.String(item.description);
        json.EndObject();
        if (each) each();
    }
}

void WritePartsJson(JsonText& json, const TolerancedBoard& board, const Bench& bench) {
    json.BeginArray(Layout::Lines);
    // The empty braces make an empty callback, so nothing runs between the objects.
    WritePartObjects(json, board, bench, {});
    json.EndArray();
}

}  // namespace velmarq::designer
