#include "designer/outputs/tolerance_json.h"

#include <string>
#include <variant>
#include <vector>

#include "designer/outputs/json_value.h"
#include "designer/outputs/tolerance_figures.h"

namespace velmarq::designer {

namespace {

using Layout = JsonText::Layout;

constexpr const char* kModel = "figures of the program's circuit model";

// The figures of one group as the visitor gives them: its own members, then its objects.
struct Member {
    std::string key;
    FigureValue value;
    std::vector<FigureValue> elements;  // of an array
    bool array = false;
};
struct Object {
    std::string key;
    std::vector<Member> members;
};
struct Group {
    std::string_view key;
    std::vector<Member> members;
    std::vector<Object> objects;
};

std::vector<Group> Groups(const ToleranceRequest& request, const ToleranceReport* report,
                          const ErrorScale& scale) {
    std::vector<Group> groups;
    ForEachToleranceFigure(
        request, report, &scale, [&](const FigureKey& key, const FigureValue& v) {
            if (std::holds_alternative<std::monostate>(v)) return;
            if (groups.empty() || groups.back().key != key.group)
                groups.push_back({key.group, {}, {}});
            Group& group = groups.back();
            if (key.object.empty()) {
                // The elements of a figure of two numbers gather into one array.
                if (!key.element.empty() && !group.members.empty() &&
                    group.members.back().key == key.name) {
                    group.members.back().elements.push_back(v);
                    return;
                }
                group.members.push_back({key.name, v, {}, !key.element.empty()});
                if (!key.element.empty()) group.members.back().elements.push_back(v);
                return;
            }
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
        json.BeginArray(Layout::Numbers);
        for (const FigureValue& element : member.elements) WriteOutputValue(json, element);
        json.EndArray();
    }
}

// Each varied part at its limit, -1 or +1.
void WriteCorner(JsonText& json, const std::vector<ToleratedPart>& parts, const Corner& corner) {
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
}

std::string ErrorKey(bool low, ErrorUnit unit) {
    return std::string(EndKey(low)) + "Error" + std::string(ErrorUnitKey(unit));
}

void WriteBoard(JsonText& json, const ToleranceReport& report, const ErrorScale& scale) {
    json.BeginObject();
    json.Key("Model");
    json.String(kModel);
    json.Key("R3");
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
    for (const Group& group : Groups(request, report, scale)) {
        // The sensitivities of each part before their root-sum-square, as the text shows them.
        if (group.key == "SensitivityRss" && report && report->sensitivities &&
            report->nominal.trimmable) {
            WriteSensitivities(json, *report->sensitivities, scale);
        }
        json.Key(group.key);
        json.BeginObject();
        WriteMembers(json, group.members);
        for (const Object& object : group.objects) {
            json.Key(object.key);
            json.BeginObject();
            WriteMembers(json, object.members);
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

void WritePartObjects(JsonText& json, const TolerancedBoard& board, const Bench& bench,
                      const std::function<void()>& each) {
    for (const ToleratedPart& part : board.parts) {
        json.BeginObject();
        WritePart(json, part);
        json.Key("Description");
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
    WritePartObjects(json, board, bench, {});
    json.EndArray();
}

}  // namespace velmarq::designer
