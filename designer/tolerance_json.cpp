/*
 * Writes a record's tolerance analysis into its JSON object, where the order of insertion matters
 * because ordered_json keeps it. The board's own data goes in first, then the figures handed over
 * by ForEachToleranceFigure, then the worst case's corners, which are looked up by key and added
 * to their objects. The sensitivity list comes last, as placing it midway takes a rebuild of the
 * whole object. One ErrorScale, made from the record's state, converts the errors for all of these
 * steps.
 */
#include "designer/tolerance_json.h"

#include <string>
#include <type_traits>
#include <variant>

#include "designer/tolerance_figures.h"

namespace velmarq::designer {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kModel = "figures of the program's circuit model";

Json ValueOf(const FigureValue& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<V, std::string_view>) {
                // Copied out of the view, so that the JSON owns its text.
                return std::string(v);
            } else {
                return v;
            }
        },
        value);
}

// Each varied part at its limit, -1 or +1.
Json CornerObject(const std::vector<ToleratedPart>& parts, const Corner& corner) {
    Json object = Json::object();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Parts held exact are 0 in the corner and left out: {1, 0, -1} yields two entries.
        if (corner[i] != 0) object[parts[i].name] = corner[i];
    }
    return object;
}

Json Board(const ToleranceReport& report, const ErrorScale& scale) {
    Json parts = Json::array();
    for (const ToleratedPart& part : report.parts) {
        parts.push_back({{"Part", part.name},
                         {"Nominal", part.nominal},
                         {"Unit", part.Unit()},
                         {"Tolerance", part.ToleranceInUnits()},
                         {"ToleranceUnit", part.ToleranceUnit()}});
    }
    Json board = {{"Model", kModel},
                  {"R3", CombinationText(report.fitted.r3)},
                  {"R3Ohms", report.fitted.r3.Ohms()},
                  {"R3From", FittedFromText(report.fitted.from)},
                  {"Parts", std::move(parts)},
                  {"Trimmable", report.nominal.trimmable}};
    // Without a trim there are no errors to show: their keys are absent and "Trimmable" tells why.
    if (report.nominal.trimmable) {
        for (const ErrorUnit unit : kErrorUnits) {
            for (const bool low : {true, false}) {
                board[std::string(EndKey(low)) + "Error" + std::string(ErrorUnitKey(unit))] =
                    scale.In(unit, low ? report.nominal.loMillivolts : report.nominal.hiMillivolts);
            }
        }
    }
    return board;
}

Json SensitivityList(const Sensitivities& sensitivities, const ErrorScale& scale) {
    Json list = Json::array();
    for (const Sensitivity& s : sensitivities.parts) {
        Json item = {{"Part", s.part},
                     {"Unit", s.part == "sensor-offset" ? "mV" : "%"},
                     {"Tolerance", s.toleranceInUnits}};
        for (const ErrorUnit unit : kErrorUnits) {
            for (const bool low : {true, false}) {
                const std::optional<double>& perUnit = low ? s.loPerUnit : s.hiPerUnit;
                const std::string key =
                    std::string(EndKey(low)) + std::string(ErrorUnitKey(unit)) + "PerUnit";
                // A missing sensitivity is written as null rather than dropped, so each item
                // carries the same keys.
                item[key] = perUnit ? Json(scale.In(unit, *perUnit)) : Json(nullptr);
            }
        }
        list.push_back(std::move(item));
    }
    return list;
}

}  // namespace

void AddToleranceJson(Json& design, const DesignRecord& record, const ToleranceRequest& request) {
    const ToleranceReport* report = record.tolerance ? &*record.tolerance : nullptr;
    const ErrorScale scale(record.state);
    design["Tolerances"] = report ? Board(*report, scale) : Json(nullptr);
    ForEachToleranceFigure(
        request, report, &scale, [&](const FigureKey& key, const FigureValue& v) {
            // An absent figure leaves before the lookup below, which creates its group on access,
            // so it never brings an empty group into being.
            if (std::holds_alternative<std::monostate>(v)) return;
            Json& group = design[std::string(key.group)];
            (key.object.empty() ? group : group[key.object])[key.name] = ValueOf(v);
        });
    if (report && report->worstCase) {
        for (const bool low : {true, false}) {
            const std::optional<EndExtremes>& end =
                low ? report->worstCase->lo : report->worstCase->hi;
            // Empty when no corner gave this end an error, so there is no corner to name.
            if (!end) continue;
            Json& millivolts =
                design["WorstCase"][std::string(EndKey(low)) + "Error" +
                                    std::string(ErrorUnitKey(ErrorUnit::Millivolts))];
            millivolts["MinCorner"] = CornerObject(report->parts, end->min.corner);
            millivolts["MaxCorner"] = CornerObject(report->parts, end->max.corner);
        }
    }
    if (report && report->sensitivities && report->nominal.trimmable) {
        // After "WorstCase" and before "SensitivityRss", as the text shows them.
        Json reordered = Json::object();
        // New keys of an ordered_json go to its end, so one in the middle means building a second
        // object. The list goes in as "SensitivityRss" is met; the values can be moved because
        // design is replaced right after the loop.
        for (auto& [key, value] : design.items()) {
            if (key == "SensitivityRss") {
                reordered["Sensitivity"] = SensitivityList(*report->sensitivities, scale);
            }
            reordered[key] = std::move(value);
        }
        design = std::move(reordered);
    }
}

}  // namespace velmarq::designer
