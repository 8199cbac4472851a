#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/design_state.h"
#include "core/entry_texts.h"
#include "designer/entries/error_units.h"
#include "designer/parts/r3_search.h"
#include "designer/parts/standard_value_report.h"
#include "designer/record/design_record.h"

namespace velmarq::designer {

// The values that velmarq-design's JSON and CSV carry, each declared once: its name, its unit
// and how it is read from the record. The writers make the JSON keys, the CSV header and the CSV
// rows from these lists, so that a value has one name and one formula in every output; the
// entries' own columns are made from core's kEntryFields in the same way (EntryNumberColumn).

// A value as an output carries it: none (the CSV leaves its field empty, the JSON leaves out its
// key), a number, a count, a yes or no, or a text.
using OutputValue = std::variant<std::monostate, double, std::uint64_t, bool, std::string_view>;

template <class Source>
struct OutputColumn {
    std::string_view name;  // the JSON key, and the CSV column unless `csvName` says otherwise
    std::string_view unit;  // of a number: "Ohms", "V", "mV", "kOhm", "%"; empty for a ratio, a
                            // count, a yes or no, or a text
    OutputValue (*read)(const Source& source, std::size_t index);
    std::size_t count = 1;  // more than one: that many numbers, read by index; a JSON array
    std::string_view csvName = {};

    std::string_view CsvName() const { return csvName.empty() ? name : csvName; }
};

// One option of the search for R3 from parts, with what its figures need: the design's error
// scale, and the option as --r3 takes it (CombinationText), kept while the row is written.
struct OptionRow {
    const R3Option& option;
    const ErrorScale& scale;
    std::string typed;
    bool rankedByYield = false;  // the options' order: by yield, else by the tolerance error
    // Of the best option, so ranked, for the CSV: the places of the options indistinguishable
    // from it on the Monte Carlo's boards ("2 4"), and of it and them the one of fewest parts, as
    // --r3 takes it (r3_ranking.h).
    std::uint64_t indistinguishableCount = 0;
    std::string indistinguishable{};
    std::string simplestTyped{};
};

// The best option of `report`'s search (not empty) as the CSV's columns read it.
OptionRow BestOptionRow(const StandardValueReport& report, const ErrorScale& scale);

// What the options of a search are sorted by, as the JSON's R3OptionsRankedBy and the CSV's
// best_RankedBy say it.
inline std::string_view R3RankingName(bool byYield) {
    return byYield ? "YieldPercent, then ToleranceErrorMillivolts, then the larger of "
                     "LoErrorMillivolts and HiErrorMillivolts"
                   : "ToleranceErrorMillivolts, then the larger of LoErrorMillivolts and "
                     "HiErrorMillivolts";
}

using RecordColumn = OutputColumn<DesignRecord>;
using CandidateColumn = OutputColumn<Candidate>;
using OptionColumn = OutputColumn<OptionRow>;

namespace columns {

template <auto Member>
OutputValue StateNumber(const DesignRecord& record, std::size_t /*index*/) {
    return static_cast<double>(record.state.*Member);
}

// The bias of each stage: the output offset referred to the stage's input.
inline OutputValue Bias1(const DesignRecord& record, std::size_t /*index*/) {
    return record.state.Offset1 / record.state.Gain1;
}
inline OutputValue Bias2(const DesignRecord& record, std::size_t /*index*/) {
    return record.state.Offset2 / record.state.Gain2;
}

// A figure that only a candidate that some wiper position trims has.
template <double DesignPointTrim::*Member>
OutputValue TrimmedNumber(const Candidate& candidate, std::size_t /*index*/) {
    if (!candidate.trim.wiper) return {};
    return candidate.trim.*Member;
}

// A figure of the candidate's own that, like the trim's, needs a wiper on the chain.
template <double Candidate::*Member>
OutputValue CandidateTrimmedNumber(const Candidate& candidate, std::size_t /*index*/) {
    if (!candidate.trim.wiper) return {};
    return candidate.*Member;
}

// A figure of the worst case, which needs a tolerance and a wiper for both of its ends.
template <double Candidate::*Member>
OutputValue WorstCaseNumber(const Candidate& candidate, std::size_t /*index*/) {
    if (!candidate.trim.wiper || !candidate.tolerance || !candidate.worstTrimmable) return {};
    return candidate.*Member;
}

// The parts of R3 joined, by index: none beyond them, and none at all for a single part, where
// R3Ohms says it all (`SingleToo` for the options, which always list theirs).
template <bool SingleToo>
OutputValue PartOhms(const R3Combination& r3, std::size_t index) {
    if (index >= r3.partsOhms.size() || (!SingleToo && r3.connection == Connection::Single)) {
        return {};
    }
    return r3.partsOhms[index];
}

// An option's error at one end in one unit, for an option that some wiper position trims.
template <double DesignPointTrim::*ErrorMillivolts, double ErrorFigures::*Unit>
OutputValue OptionError(const OptionRow& row, std::size_t /*index*/) {
    if (!row.option.Trimmable()) return {};
    return row.scale.Of(row.option.trim.*ErrorMillivolts).*Unit;
}

}  // namespace columns

// Where a row of a site list comes from.
inline constexpr RecordColumn kSiteColumns[] = {
    {.name = "Line",
     .unit = "",
     .read = [](const DesignRecord& r, std::size_t) -> OutputValue { return r.line; },
     .csvName = "line"},
    {.name = "Site",
     .unit = "",
     .read = [](const DesignRecord& r, std::size_t) -> OutputValue { return r.site; },
     .csvName = "site"},
};

// The record after the design, in its own order (DesignState): the sensor side that Initialize
// fills, the component values of an edition that keeps them in the record (ComponentValuesOf),
// and the values of the last pass with the biases formed from them.
inline constexpr RecordColumn kSensorColumns[] = {
    {"PressureRatio", "", columns::StateNumber<&DesignState::PressureRatio>},
    {"SiteInputs", "ft, inHg, inHg",
     [](const DesignRecord& r, std::size_t i) -> OutputValue { return r.state.SiteInputs[i]; },
     std::extent_v<decltype(DesignState::SiteInputs)>},
    {"LoVolts", "V", columns::StateNumber<&DesignState::LoVolts>},
    {"HiVolts", "V", columns::StateNumber<&DesignState::HiVolts>},
    {"LoVin", "V", columns::StateNumber<&DesignState::LoVin>},
    {"HiVin", "V", columns::StateNumber<&DesignState::HiVin>},
    {"OverallGain", "", columns::StateNumber<&DesignState::OverallGain>},
    {"DesignFraction", "", columns::StateNumber<&DesignState::DesignFraction>},
    {"DesignVin", "V", columns::StateNumber<&DesignState::DesignVin>},
    {"DesignVout", "V", columns::StateNumber<&DesignState::DesignVout>},
};
inline constexpr RecordColumn kComponentColumns[] = {
    {"SupplyVolts", "V", columns::StateNumber<&DesignState::SupplyVolts>},
    {"ChainA", "kOhm", columns::StateNumber<&DesignState::ChainA>},
    {"Stage1Feedback", "kOhm", columns::StateNumber<&DesignState::Stage1Feedback>},
    {"Stage1Base", "kOhm", columns::StateNumber<&DesignState::Stage1Base>},
    {"ChainB", "kOhm", columns::StateNumber<&DesignState::ChainB>},
    {"ChainC", "kOhm", columns::StateNumber<&DesignState::ChainC>},
    {"Stage2LegB", "kOhm", columns::StateNumber<&DesignState::Stage2LegB>},
    {"Stage2LegA", "kOhm", columns::StateNumber<&DesignState::Stage2LegA>},
};
inline constexpr RecordColumn kPassColumns[] = {
    {"Wiper", "", columns::StateNumber<&DesignState::Wiper>},
    {"Gain1", "", columns::StateNumber<&DesignState::Gain1>},
    {"Gain2", "", columns::StateNumber<&DesignState::Gain2>},
    {"R3Factor", "kOhm/V", columns::StateNumber<&DesignState::R3Factor>},
    {"Offset2", "V", columns::StateNumber<&DesignState::Offset2>},
    {"V3", "V", columns::StateNumber<&DesignState::V3>},
    {"Offset1", "V", columns::StateNumber<&DesignState::Offset1>},
    {"QuadA", "", columns::StateNumber<&DesignState::QuadA>},
    {"QuadB", "", columns::StateNumber<&DesignState::QuadB>},
    {"QuadC", "", columns::StateNumber<&DesignState::QuadC>},
    {"NextWiper", "", columns::StateNumber<&DesignState::NextWiper>},
    {"R3Ohms", "Ohms", columns::StateNumber<&DesignState::R3Ohms>},
    {"R4WiperOhms", "Ohms", columns::StateNumber<&DesignState::R4WiperOhms>},
    {"Bias1", "V", columns::Bias1},
    {"Bias2", "V", columns::Bias2},
};

// How the design went: the passes it took, and whether the last one settled (Settled).
inline constexpr RecordColumn kRunColumns[] = {
    {"PassCount", "",
     [](const DesignRecord& r, std::size_t) -> OutputValue {
         return static_cast<std::uint64_t>(r.state.PassCount);
     }},
    {"Settled", "", [](const DesignRecord& r, std::size_t) -> OutputValue { return r.settled; }},
};

// The declared column of the record named `name`; a name that none has does not compile.
consteval const RecordColumn* DesignColumnNamed(std::string_view name) {
    using Columns = std::span<const RecordColumn>;
    for (const Columns list :
         {Columns(kSensorColumns), Columns(kComponentColumns), Columns(kPassColumns)}) {
        for (const RecordColumn& column : list) {
            if (column.name == name) return &column;
        }
    }
    throw "no column of the record has this name";
}

// The ten values of the window's results, in the order of its lines: the CSV's columns after the
// entries.
inline constexpr const RecordColumn* kResultColumns[] = {
    DesignColumnNamed("R3Ohms"),      DesignColumnNamed("R4WiperOhms"), DesignColumnNamed("LoVin"),
    DesignColumnNamed("HiVin"),       DesignColumnNamed("Gain1"),       DesignColumnNamed("Gain2"),
    DesignColumnNamed("OverallGain"), DesignColumnNamed("V3"),          DesignColumnNamed("Bias1"),
    DesignColumnNamed("Bias2"),
};
static_assert(std::ranges::all_of(kResultColumns,
                                  [](const RecordColumn* column) { return column->count == 1; }),
              "a CSV column holds one number");

// A standard-value candidate: its role and R3, whether a wiper trims it, where the model would
// need the wiper when none does, and otherwise the re-trimmed wiper, the output it predicts at
// each end and the error there, and the worst case with R3 off by its tolerance.
inline constexpr CandidateColumn kCandidateColumns[] = {
    {"Role", "", [](const Candidate& c, std::size_t) -> OutputValue { return RoleName(c.role); }},
    {"R3Ohms", "Ohms",
     [](const Candidate& c, std::size_t) -> OutputValue { return c.trim.r3Ohms; }},
    // A given R3 of two or three parts: the parts, as joined.
    {"Parts", "Ohms",
     [](const Candidate& c, std::size_t i) -> OutputValue {
         return columns::PartOhms<false>(c.r3, i);
     },
     kMostR3Parts},
    {"Connection", "",
     [](const Candidate& c, std::size_t) -> OutputValue {
         if (c.r3.connection == Connection::Single) return {};
         return ConnectionName(c.r3.connection);
     }},
    {"Trimmable", "",
     [](const Candidate& c, std::size_t) -> OutputValue { return c.trim.wiper.has_value(); }},
    {"Note", "",
     [](const Candidate& c, std::size_t) -> OutputValue {
         if (c.trim.wiper) return {};
         return kNoWiperTrims;
     }},
    {"WiperBeyondChain", "",
     [](const Candidate& c, std::size_t) -> OutputValue {
         if (c.trim.wiper || !c.trim.wiperBeyondChain) return {};
         return *c.trim.wiperBeyondChain;
     }},
    {"Wiper", "",
     [](const Candidate& c, std::size_t) -> OutputValue {
         if (!c.trim.wiper) return {};
         return *c.trim.wiper;
     }},
    {"R4WiperOhms", "Ohms", columns::TrimmedNumber<&DesignPointTrim::r4WiperOhms>},
    // The output predicted at each end; "LoVolts" and "HiVolts" are the older names of the same
    // figures, kept beside them for scripts that read them (the record's are the wanted ones).
    {"LoVolts", "V", columns::TrimmedNumber<&DesignPointTrim::loVolts>},
    {"HiVolts", "V", columns::TrimmedNumber<&DesignPointTrim::hiVolts>},
    {"PredictedLoVolts", "V", columns::TrimmedNumber<&DesignPointTrim::loVolts>},
    {"PredictedHiVolts", "V", columns::TrimmedNumber<&DesignPointTrim::hiVolts>},
    {"LoErrorMillivolts", "mV", columns::TrimmedNumber<&DesignPointTrim::loErrorMillivolts>},
    {"HiErrorMillivolts", "mV", columns::TrimmedNumber<&DesignPointTrim::hiErrorMillivolts>},
    {"LoErrorPercentOfSpan", "%", columns::TrimmedNumber<&DesignPointTrim::loErrorPercent>},
    {"HiErrorPercentOfSpan", "%", columns::TrimmedNumber<&DesignPointTrim::hiErrorPercent>},
    {"LoErrorHectopascals", "hPa",
     columns::CandidateTrimmedNumber<&Candidate::loErrorHectopascals>},
    {"HiErrorHectopascals", "hPa",
     columns::CandidateTrimmedNumber<&Candidate::hiErrorHectopascals>},
    {"Tolerance", "",
     [](const Candidate& c, std::size_t) -> OutputValue {
         if (!c.trim.wiper || !c.tolerance) return {};
         return *c.tolerance;
     }},
    {"WorstTrimmable", "",
     [](const Candidate& c, std::size_t) -> OutputValue {
         if (!c.trim.wiper || !c.tolerance) return {};
         return c.worstTrimmable;
     }},
    {"WorstErrorMillivolts", "mV", columns::WorstCaseNumber<&Candidate::worstErrorMillivolts>},
    {"WorstErrorPercentOfSpan", "%", columns::WorstCaseNumber<&Candidate::worstErrorPercent>},
    {"WorstErrorHectopascals", "hPa", columns::WorstCaseNumber<&Candidate::worstErrorHectopascals>},
};

// The declared column of a candidate named `name`; a name that none has does not compile.
consteval const CandidateColumn* CandidateColumnNamed(std::string_view name) {
    for (const CandidateColumn& column : kCandidateColumns) {
        if (column.name == name) return &column;
    }
    throw "no column of a candidate has this name";
}

// What the CSV shows of each candidate it has, after the candidate's role ("nearest_R3Ohms").
inline constexpr const CandidateColumn* kCandidateCsvColumns[] = {
    CandidateColumnNamed("R3Ohms"),
    CandidateColumnNamed("Trimmable"),
    CandidateColumnNamed("R4WiperOhms"),
    CandidateColumnNamed("LoErrorMillivolts"),
    CandidateColumnNamed("HiErrorMillivolts"),
    CandidateColumnNamed("WorstErrorMillivolts"),
    CandidateColumnNamed("LoErrorHectopascals"),
    CandidateColumnNamed("HiErrorHectopascals"),
    CandidateColumnNamed("WorstErrorHectopascals"),
};

// An option of the search for R3 from parts (--r3-parts): its parts and how they are joined, its
// ohms, the error at each end in mV, hPa and % of the span, and whether a wiper trims it. The
// JSON's "R3Options" holds one object of these for each option, best first.
inline constexpr OptionColumn kOptionColumns[] = {
    // In the CSV a column each, '#' its number: best_Part1Ohms.
    {"Parts", "Ohms",
     [](const OptionRow& o, std::size_t i) -> OutputValue {
         return columns::PartOhms<true>(o.option.r3, i);
     },
     kMostR3Parts, "Part#Ohms"},
    {"Connection", "",
     [](const OptionRow& o, std::size_t) -> OutputValue {
         return ConnectionName(o.option.r3.connection);
     }},
    {"Ohms", "Ohms",
     [](const OptionRow& o, std::size_t) -> OutputValue { return o.option.trim.r3Ohms; }},
    {"LoErrorMillivolts", "mV",
     columns::OptionError<&DesignPointTrim::loErrorMillivolts, &ErrorFigures::millivolts>},
    {"HiErrorMillivolts", "mV",
     columns::OptionError<&DesignPointTrim::hiErrorMillivolts, &ErrorFigures::millivolts>},
    {"LoErrorHectopascals", "hPa",
     columns::OptionError<&DesignPointTrim::loErrorMillivolts, &ErrorFigures::hectopascals>},
    {"HiErrorHectopascals", "hPa",
     columns::OptionError<&DesignPointTrim::hiErrorMillivolts, &ErrorFigures::hectopascals>},
    {"LoErrorPercentOfSpan", "%",
     columns::OptionError<&DesignPointTrim::loErrorMillivolts, &ErrorFigures::percentOfSpan>},
    {"HiErrorPercentOfSpan", "%",
     columns::OptionError<&DesignPointTrim::hiErrorMillivolts, &ErrorFigures::percentOfSpan>},
    {"Trimmable", "",
     [](const OptionRow& o, std::size_t) -> OutputValue { return o.option.Trimmable(); }},
    // What the options are ranked by (r3_ranking.h): the worst of R3's own parts at their
    // tolerance.
    {"ToleranceErrorMillivolts", "mV",
     [](const OptionRow& o, std::size_t) -> OutputValue {
         if (!o.option.toleranceErrorMillivolts) return {};
         return *o.option.toleranceErrorMillivolts;
     }},
    // With a Monte Carlo and a limit, what they are ranked by first (option_yields.h).
    {"YieldPercent", "%",
     [](const OptionRow& o, std::size_t) -> OutputValue {
         if (!o.option.yieldPercent) return {};
         return *o.option.yieldPercent;
     }},
    // So ranked, each option after the first against it on the same boards (paired_yield.h):
    // the boards within the limit with the first and not with this one, the reverse, the exact
    // McNemar test's two-sided p-value of that split, and whether it shows no difference at 95 %.
    {"BoardsOnlyFirstPasses", "",
     [](const OptionRow& o, std::size_t) -> OutputValue {
         if (!o.option.pairedWithFirst) return {};
         return o.option.pairedWithFirst->onlyFirst;
     }},
    {"BoardsOnlyThisPasses", "",
     [](const OptionRow& o, std::size_t) -> OutputValue {
         if (!o.option.pairedWithFirst) return {};
         return o.option.pairedWithFirst->onlyOther;
     }},
    {"PairedPValue", "",
     [](const OptionRow& o, std::size_t) -> OutputValue {
         if (!o.option.pairedWithFirst) return {};
         return o.option.pairedWithFirst->pValue;
     }},
    {"IndistinguishableFromFirst", "",
     [](const OptionRow& o, std::size_t) -> OutputValue {
         if (!o.option.pairedWithFirst) return {};
         return o.option.pairedWithFirst->Indistinguishable();
     }},
};

// The declared column of an option named `name`; a name that none has does not compile.
consteval const OptionColumn* OptionColumnNamed(std::string_view name) {
    for (const OptionColumn& column : kOptionColumns) {
        if (column.name == name) return &column;
    }
    throw "no column of an option has this name";
}

// The CSV's columns of the best option, after "best_": the option as --r3 takes it
// ("best_R3", 3480//2e+05), the rest of the option's, and its parts, a number each (best_Part1Ohms
// to best_Part3Ohms, empty beyond its parts), added after the others for the scripts that read
// the columns by their place.
inline constexpr OptionColumn kOptionTypedColumn = {
    "R3", "", [](const OptionRow& o, std::size_t) -> OutputValue { return o.typed; }};
inline constexpr OptionColumn kOptionRankedByColumn = {
    "RankedBy", "", [](const OptionRow& o, std::size_t) -> OutputValue {
        // The first key's column alone, which a spreadsheet reads without quotes.
        return std::string_view(o.rankedByYield ? "YieldPercent" : "ToleranceErrorMillivolts");
    }};
inline constexpr const OptionColumn* kOptionCsvColumns[] = {
    &kOptionTypedColumn,
    OptionColumnNamed("Connection"),
    OptionColumnNamed("Ohms"),
    OptionColumnNamed("ToleranceErrorMillivolts"),
    OptionColumnNamed("LoErrorMillivolts"),
    OptionColumnNamed("HiErrorMillivolts"),
    OptionColumnNamed("LoErrorHectopascals"),
    OptionColumnNamed("HiErrorHectopascals"),
    OptionColumnNamed("LoErrorPercentOfSpan"),
    OptionColumnNamed("HiErrorPercentOfSpan"),
    OptionColumnNamed("Trimmable"),
    OptionColumnNamed("Parts"),
};
inline constexpr OptionColumn kOptionIndistinguishableColumns[] = {
    {"IndistinguishableCount", "",
     [](const OptionRow& o, std::size_t) -> OutputValue {
         if (!o.rankedByYield) return {};
         return o.indistinguishableCount;
     }},
    {"IndistinguishableOptions", "",
     [](const OptionRow& o, std::size_t) -> OutputValue {
         return std::string_view(o.indistinguishable);
     }},
    {"SimplestIndistinguishableR3", "",
     [](const OptionRow& o, std::size_t) -> OutputValue {
         if (!o.rankedByYield) return {};
         return std::string_view(o.simplestTyped);
     }},
};
// After those, when the options are ranked by their yield (option_yields.h): the best's yield,
// what the options were sorted by, and how many and which of the others its boards do not tell
// from it, with the simplest of them.
inline constexpr const OptionColumn* kOptionYieldCsvColumns[] = {
    OptionColumnNamed("YieldPercent"),   &kOptionRankedByColumn,
    &kOptionIndistinguishableColumns[0], &kOptionIndistinguishableColumns[1],
    &kOptionIndistinguishableColumns[2],
};

// The CSV's name of the `index`-th field of `column`: its CSV name, or for a column of several
// numbers that name with '#' replaced by the field's number from 1 ("Part2Ohms").
template <class Source>
std::string CsvFieldName(const OutputColumn<Source>& column, std::size_t index) {
    std::string name(column.CsvName());
    if (column.count > 1) name.replace(name.find('#'), 1, std::to_string(index + 1));
    return name;
}

// How many CSV fields the columns of `columns` take: one each, or `count` for a column of several.
template <class Column, std::size_t N>
consteval std::size_t CsvFieldCount(const Column* const (&columns)[N]) {
    std::size_t fields = 0;
    for (const Column* column : columns) fields += column->count;
    return fields;
}

// The CSV's column of an entry as a number: the site list's column and the window's unit,
// "elevation_ft", "lo_baro_inhg"; where the last word of the name begins with the unit, the
// name says it already ("lo_volt").
std::string EntryNumberColumn(const EntryField& field);
// The CSV's column of an entry as a number in its metric unit, under --units metric, beside the
// one in the window's unit: "elevation_m", "lo_baro_hpa"; empty for an entry whose unit both
// systems share (the volts).
std::string MetricEntryColumn(const EntryField& field);
// The CSV's column of an entry as typed, unit and all: "elevation_typed".
std::string EntryTypedColumn(const EntryField& field);

}  // namespace velmarq::designer
