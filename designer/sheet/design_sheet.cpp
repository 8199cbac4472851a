/*
 * Turns one designed record into a printable design sheet page: texts and tables grouped into
 * sections, placed in a left column, a right column, across the page, or on further pages.
 * DesignSheetPage drives it; the section builders above it take const inputs and each return a
 * finished section, sharing no state between them. The R3 to fit and its trim at the design point
 * are worked out once, and the parts, trimmer, error and calibration sections take their figures
 * from that one result. A record that faulted gets its entries and the reason, and nothing that
 * rests on a design. Some sections refer to others by position ("below", "step 3", "after this
 * one"), so the order in which they and their lines are added is part of the text.
 */
#include "designer/sheet/design_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/entry_texts.h"
#include "core/results_text.h"
#include "core/shown_text.h"
#include "designer/board/board_model.h"
#include "designer/calibration/calibration_text.h"
#include "designer/entries/entry_units.h"
#include "designer/entries/error_units.h"
#include "designer/entries/ohms_text.h"
#include "designer/entries/reading_units.h"
#include "designer/entries/sweep.h"
#include "designer/parts/fitted_r3.h"
#include "designer/sheet/board_parts.h"
#include "designer/sheet/figures.h"
#include "designer/sheet/in_service_sheet.h"
#include "designer/sheet/sheet_text.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/tolerance_report.h"
#include "designer/tolerance/trimmer_sizing.h"

namespace velmarq::designer {

namespace {

using plot::Align;
using plot::SheetSection;

// How much of an untrusted text (a site's name, an entry as typed) a page shows.
constexpr std::size_t kShownNameCharacters = 60;
constexpr std::size_t kShownEntryCharacters = 24;

constexpr const char* kNone = kSheetNone;
constexpr int kMillivoltPlaces = kSheetMillivoltPlaces;
constexpr int kHectopascalPlaces = kSheetHectopascalPlaces;
// Ends the subtitle of each kind of page: a site list's line, a design of a sweep and a single
// design.
constexpr const char* kModelCaveat =
    "Figures of the program's circuit model, not of a measured board.";

std::string EditionName(const CircuitModel& model) {
    return "Velmarq edition " + std::to_string(EditionNumber(model.edition()));
}

// "2.26 kΩ", "15 kΩ", "470 Ω": a part's value as it is printed on a reel.
std::string PartValue(double ohms) {
    // The unit follows the value before it is rounded, and its size without the sign. 2260 passes
    // the second test and gives "2.26 kΩ", 1000000 the first and gives "1 MΩ", 470 neither.
    if (std::fabs(ohms) >= 1e6) return Rounded(ohms / 1e6) + " MΩ";
    if (std::fabs(ohms) >= 1e3) return Rounded(ohms / 1e3) + " kΩ";
    return Rounded(ohms) + " Ω";
}

// Four places, so the last digit is a tenth of a millivolt.
std::string VoltsText(double volts) { return Fixed(volts, 4) + " V"; }

// Takes a fraction, not a percentage: 0.01 gives "1 %".
std::string PercentText(double fraction) { return Rounded(fraction * 100) + " %"; }

// A reading in inHg in both units, the typed one first: "950 hPa (28.0535 inHg)".
std::string ReadingText(double inHg, std::string_view typedUnit) {
    // The value comes in inHg whatever unit was typed, so hPa is always the converted figure. The
    // typed unit only decides which stands first, and anything but "hPa" puts inHg first.
    const double perInHg = UnitsPerWindowUnit(kInchesOfMercury, "hPa").value_or(1);
    const std::string inches = Rounded(inHg) + " inHg";
    const std::string hectopascals = Rounded(inHg * perInHg) + " hPa";
    return typedUnit == "hPa" ? hectopascals + " (" + inches + ")"
                              : inches + " (" + hectopascals + ")";
}

// A reading's number and unit alone, as typed: "1009 hPa".
std::string ReadingValueText(double inHg, std::string_view typedUnit) {
    // The same conversion as in ReadingText, without the second unit, for lists where both would
    // crowd the line.
    const double perInHg = UnitsPerWindowUnit(kInchesOfMercury, "hPa").value_or(1);
    return typedUnit == "hPa" ? Rounded(inHg * perInHg) + " hPa" : Rounded(inHg) + " inHg";
}

// The entries as typed, and as the design read them in the window's units and in metric ones.
SheetSection EntriesSection(const DesignRecord& record) {
    // One row for each of kEntryFields, with the typed text beside the number that the design took
    // from it, so that a misread entry shows at once.
    SheetSection section{"Entries"};
    section.table.columns = {"Entry", "As typed", "ft, inHg, V", "m, hPa, V"};
    section.table.align = {Align::Left, Align::Left, Align::Right, Align::Right};
    // A faulted record still lists what was typed, but the columns that would come from its state
    // are left without figures.
    const bool designed = !record.Faulted();
    for (const EntryField& f : kEntryFields) {
        const std::string& typed = record.typed.*f.text;
        // An entry left empty shows the sheet's mark for nothing; one that was typed is cut to the
        // length a page has room for.
        std::vector<std::string> row{
            f.label, typed.empty() ? kNone : ShownText(typed, kShownEntryCharacters)};
        if (!designed) {
            // Two cells, for the two converted columns: a row must have as many cells as there are
            // columns.
            row.insert(row.end(), {kNone, kNone});
        } else {
            // The number is read from the designed state and not parsed again from the typed text,
            // so the row shows what the calculation used.
            const double value = f.number(record.state);
            const std::string_view window = f.unit;
            // Feet become metres and inches of mercury hectopascals. Any other unit, such as
            // volts, has no metric counterpart here and stands in both columns.
            const std::string_view metric = window == kFeet              ? "m"
                                            : window == kInchesOfMercury ? "hPa"
                                                                         : window;
            const double perWindowUnit = UnitsPerWindowUnit(window, metric).value_or(1);
            row.push_back(Rounded(value) + " " + std::string(window));
            row.push_back(Rounded(value * perWindowUnit) + " " + std::string(metric));
        }
        section.table.rows.push_back(std::move(row));
    }
    return section;
}

// The window's ten result lines, each as its name and its figure.
SheetSection ResultsSection(const DesignRecord& record) {
    SheetSection section{"Results, as the window shows them"};
    section.table.align = {Align::Left, Align::Right};
    // A copy, since the record is const and its text may have to be built here: it can be empty
    // when nothing asked for it while the record was designed.
    std::string text = record.resultsText;
    if (text.empty()) {
        try {
            text = BuildResultsText(record.state);
        } catch (const DesignFault& fault) {
            // Building the text can fault by itself. The section then gives the reason in place of
            // the table, and the rest of the page is still made.
            section.lines.emplace_back(fault.what());
            return section;
        }
    }
    std::size_t start = 0;
    // Walks the lines between "\r\n" separators, the last of which needs none after it. For "A =
    // 1\r\nB = 2", 12 characters long, the first line ends at 5 and the next starts at 7; that one
    // ends at 12, and the start then moves to 14, which stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Only the first " = " splits a line, and its three characters are dropped; a later one
        // stays in the figure. A line without one keeps its whole text in the first column with an
        // empty figure.
        const std::size_t equals = line.find(" = ");
        if (equals == std::string::npos) {
            section.table.rows.push_back({line, ""});
        } else {
            section.table.rows.push_back({line.substr(0, equals), line.substr(equals + 3)});
        }
        start = end + 2;
    }
    return section;
}

// The R3 fitted, and what it does to the board.
struct Fitting {
    FittedR3 fitted;
    // The total of the fitted parts, joined as they are, and the value that the trim below is
    // worked out for.
    double r3Ohms = 0;
    // Its wiper is empty when no position on the chain trims this R3, so look at that before using
    // its figures.
    DesignPointTrim trim;
    std::optional<Candidate> candidate;  // the standard-value candidate of the same R3, if any
};

// Gathers what the later sections share. Without an R3 that can be fitted it returns nothing, and
// the page then has no trimmer, error, tolerance or calibration section.
std::optional<Fitting> FittingOf(const DesignRecord& record, const SheetContext& context) {
    const std::optional<FittedR3> fitted =
        ChooseFittedR3(record.state, StandardRequestOf(record, context.request), record.standard);
    if (!fitted) return std::nullopt;
    Fitting fitting{*fitted, fitted->r3.Ohms(), {}, {}};
    const BoardModel board(record.state, context.model);
    fitting.trim = TrimAtDesignPoint(board, fitting.r3Ohms);
    for (const Candidate& candidate : record.standard.candidates) {
        // An exact comparison, so a candidate counts only when its R3 is the very same number and
        // not merely close. The loop does not stop at a match: of several equal ones the last
        // stands. With none the field stays empty, and ErrorsSection leaves out its note on R3's
        // tolerance.
        if (candidate.trim.r3Ohms == fitting.r3Ohms) fitting.candidate = candidate;
    }
    return fitting;
}

// Says where the R3 came from. The nearest value also names its series, and the design's own
// value, which no series holds, comes with the options that lead to parts on sale.
std::string FittedSentence(const Fitting& fitting, const StandardValueRequest& request) {
    const R3Combination& r3 = fitting.fitted.r3;
    std::string sentence = "R3 fitted: " + std::string(FittedFromText(fitting.fitted.from));
    if (fitting.fitted.from == FittedFrom::Nearest && request.series) {
        sentence += " " + std::string(SeriesName(*request.series)) + " value";
    } else if (fitting.fitted.from == FittedFrom::Design) {
        sentence += " value; give --series, --r3 or --r3-parts for parts that can be bought";
    }
    // Only joined parts are spelled out with their connection and total; a single part's value is
    // already in the table.
    if (r3.partsOhms.size() > 1) {
        sentence += ", " + CombinationText(r3, OhmsWritten) + " (" +
                    std::string(ConnectionName(r3.connection)) + ") = " + PartValue(fitting.r3Ohms);
    }
    return sentence + ".";
}

SheetSection PartsSection(const DesignRecord& record, const SheetContext& context,
                          const std::optional<Fitting>& fitting) {
    SheetSection section{"Parts"};
    if (!fitting) {
        section.lines.emplace_back("No R3 can be fitted: the design's R3 is not positive.");
        return section;
    }
    section.table.columns = {"Part", "Value", "Series", "Tolerance"};
    section.table.align = {Align::Left, Align::Right, Align::Left, Align::Right};
    // The record's trimmer decides how the chain appears: with one sized, as three rows R8, R4 and
    // R9, of which only R4 is marked as the trimmer; without, as a single row for the whole chain,
    // itself so marked.
    for (const BoardPartToFit& part : BoardPartsToFit(record.state, context.model, fitting->fitted,
                                                      context.request, record.trimmer)) {
        section.table.rows.push_back({part.trimmer ? part.name + " (trimmer)" : part.name,
                                      PartValue(part.ohms),
                                      part.series ? std::string(SeriesName(*part.series)) : kNone,
                                      part.tolerance ? PercentText(*part.tolerance) : kNone});
    }
    section.notes.push_back(FittedSentence(*fitting, context.request));
    // BoardPartsToFit leaves the supply out, since it is no part to fit, so its voltage is fetched
    // here from the model's own description of the board.
    for (const BoardPart& part : context.model.DescribeBoard(record.state).parts) {
        if (part.role == PartRole::Supply) {
            section.notes.push_back("Supply " + Rounded(part.nominal) + " V.");
        }
    }
    return section;
}

// The chain as parts, when it was sized: R8, R4 and R9, the margins and the resolution.
void AddChainLines(SheetSection& section, const DesignRecord& record, double wiper) {
    // Three cases: no sizing was made, and nothing is said; one was made and found no trimmer, and
    // the section says so; or one was found and is described.
    if (!record.trimmerSized) return;
    if (!record.trimmer) {
        section.lines.push_back(
            "No standard trimmer with fixed parts of E24 or E96 around it, the "
            "chain's total kept, trims every board of the tolerances with " +
            Rounded(kLeastTravelMarginPercent) + " % of its travel to spare.");
        return;
    }
    const Trimmer& t = *record.trimmer;
    const double total = t.r8Ohms + t.r4Ohms + t.r9Ohms;
    section.lines.push_back("Chain: R8 = " + PartValue(t.r8Ohms) +
                            " at the ground end, R4 = " + PartValue(t.r4Ohms) + " trimmer (" +
                            Rounded(kTrimmerTurns) + " turns), R9 = " + PartValue(t.r9Ohms) +
                            " up to the reference; R4 + R9 + R8 = " + PartValue(total) +
                            ", the chain's total as the model designs with it.");
    // Turns the wiper's place on the whole chain, a fraction counted from ground, into a place on
    // R4 alone, which starts above R8. With R8 = 1000, R4 = 1000, R9 = 2000 and the wiper at 0.375
    // of the 4000 in all, the wiper lies at 1500 ohms, 500 into R4, which is 0.5 of its travel.
    const double onR4 = (wiper * total - t.r8Ohms) / t.r4Ohms;
    section.lines.push_back("The wiper at " + Fixed(onR4 * 100, 1) + " % of R4's travel (turn " +
                            Fixed(onR4 * kTrimmerTurns, 1) + " of " + Rounded(kTrimmerTurns) +
                            "); every one of the " + std::to_string(t.needs.boards) +
                            " boards looked at, nominal, at the tolerances' corners or drawn "
                            "within them, trims with " +
                            Fixed(t.marginLowPercent, 1) + " % of the travel to spare below and " +
                            Fixed(t.marginHighPercent, 1) +
                            " % above, the chain's parts at their worst.");
    section.lines.push_back("One turn moves the output " + Fixed(t.millivoltsPerTurn, 3) + " mV (" +
                            Fixed(t.hectopascalsPerTurn, 3) + " hPa); 1 % of the travel " +
                            Fixed(t.millivoltsPerPercent, 3) + " mV.");
}

// Where the trimmer goes for the R3 fitted.
SheetSection TrimmerSection(const DesignRecord& record, const Fitting& fitting) {
    // Gives the wiper's place for the R3 fitted, or says that there is none. Only in the first
    // case are the lines on the chain's parts added, as they need a wiper position.
    SheetSection section{"Trimmer"};
    const DesignPointTrim& trim = fitting.trim;
    if (!trim.wiper) {
        std::string line = "No wiper position on the chain trims R3 = " + PartValue(fitting.r3Ohms);
        // The position can lie off the chain: the model's figure, a fraction of the chain, then
        // shows how far out of reach the trim is.
        if (trim.wiperBeyondChain) {
            line += ": the model would need " + Fixed(*trim.wiperBeyondChain, 4) + " of the chain";
        }
        section.lines.push_back(line + ".");
        return section;
    }
    section.lines.push_back("R4 wiper to GND = " + OhmsText(trim.r4WiperOhms) + ", the wiper at " +
                            Fixed(*trim.wiper * 100, 1) +
                            " % of the chain, with R3 = " + PartValue(fitting.r3Ohms) + ".");
    AddChainLines(section, record, *trim.wiper);
    return section;
}

// The errors that the R3 fitted leaves at both ends once the wiper is trimmed.
SheetSection ErrorsSection(const DesignRecord& record, const Fitting& fitting) {
    // To be called only when the trim has a wiper position: the volts and errors are read from it
    // here without another check. DesignSheetPage sees to that.
    SheetSection section{"Errors with R3 = " + PartValue(fitting.r3Ohms) + ", trimmed"};
    const DesignPointTrim& trim = fitting.trim;
    const ErrorScale scale(record.state);
    const std::string_view unit = ReadingUnitOf(record.typed);
    section.table.columns = {"At",    "Reading",     "Output",        "Designed",
                             "Error", "of the span", "of the reading"};
    section.table.align = {Align::Left,  Align::Right, Align::Right, Align::Right,
                           Align::Right, Align::Right, Align::Right};
    // Each row starts from the error in millivolts, and the scale of this record's design gives
    // the same error as a share of the span and in hPa, so the three error columns cannot
    // disagree.
    const auto row = [&](const char* label, double inHg, double volts, double wanted,
                         double millivolts) {
        const ErrorFigures error = scale.Of(millivolts);
        section.table.rows.push_back({label, ReadingText(inHg, unit), VoltsText(volts),
                                      VoltsText(wanted),
                                      Signed(error.millivolts, kMillivoltPlaces) + " mV",
                                      Signed(error.percentOfSpan, 4) + " %",
                                      Signed(error.hectopascals, kHectopascalPlaces) + " hPa"});
    };
    const DesignState& s = record.state;
    // SiteInputs holds the low reading at 1 and the high one at 2, both in inHg, as ReadingText
    // expects them.
    row(kLoBaroLabel, s.SiteInputs[1], trim.loVolts, s.LoVolts, trim.loErrorMillivolts);
    row(kHiBaroLabel, s.SiteInputs[2], trim.hiVolts, s.HiVolts, trim.hiErrorMillivolts);
    // R3 alone off by its tolerance; the tolerance section, when there is one, varies it with
    // every other part, and needs the line.
    if (fitting.candidate && fitting.candidate->tolerance && !record.tolerance) {
        const Candidate& c = *fitting.candidate;
        std::string note = "R3 off by " + PercentText(*c.tolerance) + ", wiper re-trimmed: ";
        // With R3 off by its tolerance there may be no wiper position left that trims the board.
        // There is no worst error to quote then, and the note says that instead.
        if (c.worstTrimmable) {
            const ErrorFigures worst = scale.Of(c.worstErrorMillivolts);
            note += "worst error " + Signed(worst.millivolts, kMillivoltPlaces) + " mV (" +
                    Signed(worst.percentOfSpan, 4) + " % of the span, " +
                    Signed(worst.hectopascals, kHectopascalPlaces) + " hPa).";
        } else {
            note += "no wiper position on the chain trims it.";
        }
        section.notes.push_back(note);
    }
    return section;
}

// The steps at the bench: fit the parts, set the trimmer near its place, trim the output at the
// edition's design point, check it at the other end.
SheetSection CalibrationSection(const DesignRecord& record, const SheetContext& context,
                                const Fitting& fitting) {
    // The steps for a record without a calibration of its own. The design point is the end where
    // the output is set; the other end is only checked, since one trimmer cannot set both.
    SheetSection section{"Calibration"};
    section.numbered = true;
    const DesignState& s = record.state;
    const std::string_view unit = ReadingUnitOf(record.typed);
    const DesignPointTrim& trim = fitting.trim;
    if (!trim.wiper) {
        section.numbered = false;  // no steps, one warning
        // Returns before any step is written: each of the steps below needs a trimmer setting that
        // exists.
        section.lines.push_back(
            "Stop: no setting of the trimmer makes a board with R3 = " + PartValue(fitting.r3Ohms) +
            " read right (see Trimmer). Fit another R3.");
        return section;
    }
    std::string fit = "Fit R3 = " + PartValue(fitting.r3Ohms);
    if (fitting.fitted.partTolerance) {
        fit += " (" + PercentText(*fitting.fitted.partTolerance) + ")";
    }
    section.lines.push_back(fit + " and the fixed parts listed under Parts.");
    section.lines.push_back("Set the trimmer near its place: R4 wiper to GND about " +
                            OhmsText(trim.r4WiperOhms) +
                            ", measured with the board unpowered. This is a start only: the "
                            "trim is made on the output.");
    // The edition's design end picks the end to trim at. The label, the reading and the volts
    // below all turn on this one flag and must swap together, or a step would pair one end's
    // pressure with the other end's output.
    const bool low = context.model.designEnd() == DesignEnd::Low;
    const char* held = low ? kLoBaroLabel : kHiBaroLabel;
    const char* other = low ? kHiBaroLabel : kLoBaroLabel;
    section.lines.push_back("Apply " + std::string(held) + ", " +
                            ReadingText(s.SiteInputs[low ? 1 : 2], unit) +
                            ", sea-level corrected, and turn the trimmer until the output reads " +
                            VoltsText(low ? s.LoVolts : s.HiVolts) + ".");
    // At the far end the board will not show the designed volts but what the fitted R3 gives after
    // the trim. The step therefore asks for that voltage, and names the designed one and the
    // difference so that the bench does not take the offset for a mistake.
    const double otherVolts = low ? trim.hiVolts : trim.loVolts;
    const double otherError = low ? trim.hiErrorMillivolts : trim.loErrorMillivolts;
    const ErrorFigures error = ErrorScale(s).Of(otherError);
    section.lines.push_back(
        "Check at " + std::string(other) + ", " + ReadingText(s.SiteInputs[low ? 2 : 1], unit) +
        ": the output should read " + VoltsText(otherVolts) +
        " (the R3 fitted "
        "leaves " +
        Signed(error.millivolts, kMillivoltPlaces) + " mV, " +
        Signed(error.hectopascals, kHectopascalPlaces) + " hPa, from the designed " +
        VoltsText(low ? s.HiVolts : s.LoVolts) + ").");
    return section;
}

// The tolerance figures of the board with the R3 fitted, when --worst-case or --boards asked
// for them: a row per end, each range of its error in mV and in hPa.

std::string ShareText(std::uint64_t count, std::uint64_t whole) {
    // The whole must not be zero, as nothing here checks it. Multiplying by 100.0 first keeps the
    // division out of integers: 3 of 2000 gives "0.150 %".
    return Fixed(100.0 * static_cast<double>(count) / static_cast<double>(whole), 3) + " %";
}

// Up to three pairs of columns, each present only when its analysis was made and has figures:
// worst case, root sum of squares and drawn boards. The same three conditions guard the headings
// and the cells, so that both stay in step.
SheetSection ToleranceSection(const DesignRecord& record, const ToleranceReport& report) {
    SheetSection section{"Tolerances"};
    const ErrorScale scale(record.state);
    // Null also when the analysis ran but has no figures at the ends. The low end's figures stand
    // for both: where they are present, the high end's are read without a check. The pointer looks
    // into the report, which must outlive it.
    const WorstCase* worst =
        report.worstCase && report.worstCase->lo ? &*report.worstCase : nullptr;
    const Sensitivities* sensitivities = report.sensitivities ? &*report.sensitivities : nullptr;
    // Both ends are needed, since the loop below fills a row for each.
    const bool rss =
        sensitivities && sensitivities->loRssMillivolts && sensitivities->hiRssMillivolts;
    const ErrorStatistics* boards =
        report.monteCarlo && report.monteCarlo->lo ? &*report.monteCarlo : nullptr;
    std::vector<std::string>& columns = section.table.columns;
    columns = {"At"};
    if (worst) columns.insert(columns.end(), {"Worst case mV", "hPa"});
    if (rss) columns.insert(columns.end(), {"RSS mV", "hPa"});
    if (boards) columns.insert(columns.end(), {"Boards mV", "hPa"});
    // Sized once all columns are in, so that each has an alignment; the first, which holds the
    // labels, is then set apart.
    section.table.align.assign(columns.size(), Align::Right);
    section.table.align[0] = Align::Left;
    // One row per end, low first. The blocks inside must keep the order in which the pairs of
    // columns were added, as nothing else ties a cell to its heading.
    for (const bool low : {true, false}) {
        std::vector<std::string> row{low ? kLoBaroLabel : kHiBaroLabel};
        if (worst) {
            const EndExtremes& extremes = low ? *worst->lo : *worst->hi;
            AppendRanges(row, scale, extremes.min.millivolts, extremes.max.millivolts);
        }
        if (rss) {
            const ErrorFigures f =
                scale.Of(low ? *sensitivities->loRssMillivolts : *sensitivities->hiRssMillivolts);
            // A root sum of squares is a size without a direction, so the sign that the conversion
            // to hPa can bring in is dropped.
            row.push_back(Fixed(f.millivolts, kMillivoltPlaces));
            row.push_back(Fixed(std::fabs(f.hectopascals), kHectopascalPlaces));
        }
        if (boards) {
            const EndStatistics& statistics = low ? *boards->lo : *boards->hi;
            // The outer two of the percentiles, the range that the note below gives as 0.135 to
            // 99.865 %.
            AppendRanges(row, scale, statistics.percentiles[0], statistics.percentiles[2]);
        }
        section.table.rows.push_back(std::move(row));
    }
    if (columns.size() == 1) section.table = {};  // no board trimmed: no figures, the note says so
    // The board is the one the errors above speak of, every part within its tolerance, trimmed
    // at the design point; what each column is taken over.
    std::vector<std::string> over;
    // Trimming at the design point needs saying only when the page has a calibration, whose steps
    // may name another pressure. Without one, the steps that the page prints trim there anyway.
    // For any other procedure the note names it and the bench it assumes.
    if (report.procedure == Procedure::DesignPoint) {
        if (record.calibration) {
            over.push_back(
                "Each board trimmed at " +
                std::string(report.designEnd == DesignEnd::Low ? kLoBaroLabel : kHiBaroLabel) +
                ", the design point");
        }
    } else {
        over.push_back("Each board calibrated as the steps below say (" +
                       std::string(ProcedureName(report.procedure)) +
                       "), on a bench: " + BenchText(report.bench, "±"));
    }
    // Tests the report and not the pointer above: when no corner could be trimmed the table has no
    // worst-case columns, but the note still gives the count and says that none was trimmable.
    if (report.worstCase) {
        const WorstCase& w = *report.worstCase;
        std::string item = "Worst case: " + std::to_string(w.corners) + " corners";
        if (w.untrimmableCorners > 0) {
            item += w.lo ? ", " + std::to_string(w.untrimmableCorners) + " untrimmable, left out"
                         : ", none trimmable";
        }
        if (w.outsideTableCorners > 0) {
            item +=
                ", " + std::to_string(w.outsideTableCorners) + " read outside the table, left out";
        }
        over.push_back(item);
    }
    // The figures and the request behind them are both needed, as the seed and the distribution
    // come from the request.
    if (report.monteCarlo && report.monteCarloAsked) {
        const ErrorStatistics& mc = *report.monteCarlo;
        const MonteCarloAsked& asked = *report.monteCarloAsked;
        over.push_back("Boards: 0.135 to 99.865 % of " + std::to_string(mc.boards) + " (seed " +
                       std::to_string(asked.seed) + ", " +
                       std::string(DistributionName(asked.distribution)) + "), untrimmable " +
                       std::to_string(mc.untrimmable) + " (" +
                       ShareText(mc.untrimmable, mc.boards) + ")" +
                       (report.procedure == Procedure::SelectOnTest
                            ? ", read outside the table " + std::to_string(mc.outsideTable) + " (" +
                                  ShareText(mc.outsideTable, mc.boards) + ")"
                            : std::string()));
        // The figure a board is passed by, where the eye lands first, with how sure it is and
        // what it is of.
        if (mc.withinLimit && asked.limit) {
            section.heading +=
                ": " + YieldText(*mc.withinLimit, mc.boards, asked.limit->Text()) +
                (report.procedure == Procedure::DesignPoint ? " after a trim at the design point"
                                                            : " after the calibration below");
        }
    }
    std::string note;
    // The items come without a full stop: "A" and "B" join to "A. B", and the last stop is added
    // after the loop.
    for (const std::string& item : over) note += (note.empty() ? "" : ". ") + item;
    section.notes.push_back(note + ".");
    return section;
}

// The steps of a calibration asked for (--test-pressure, --select-on-test): the trim at the test
// pressure with its sensitivity and what it leaves, the better test point, and the table of the
// R3 to fit instead for the error read at the second reading.
SheetSection TestPressureSection(const Calibration& c, const std::optional<Trimmer>& trimmer,
                                 bool tableFollows) {
    // The steps for a calibration that was asked for, in place of CalibrationSection's.
    // `tableFollows` must match where DesignSheetPage puts the select-on-test table, because the
    // text tells the reader where to find it.
    SheetSection section{"Calibration at " +
                         std::string(c.atDesignPoint ? "the design point" : "a test pressure")};
    section.numbered = true;
    const TestPressureTrim& t = c.test;
    const std::string_view unit = c.testPressureTyped.unit;
    // Without a wiper position there is one warning and no steps. DesignSheetPage leaves out the
    // select-on-test table in the same case, as no step would lead to it.
    if (!t.wiper) {
        section.numbered = false;
        section.lines.push_back("Stop: no setting of the trimmer brings a board with R3 = " +
                                PartValue(c.fitted.r3.Ohms()) + " to " +
                                VoltsText(t.setOutputVolts) + " at " +
                                ReadingText(t.readingInHg, unit) + ". Fit another R3.");
        return section;
    }
    std::string fit = "Fit R3 = " + PartValue(c.fitted.r3.Ohms());
    if (c.fitted.partTolerance) fit += " (" + PercentText(*c.fitted.partTolerance) + ")";
    section.lines.push_back(fit + " and the fixed parts listed under Parts.");
    section.lines.push_back("Set the trimmer near its place: R4 wiper to GND about " +
                            OhmsText(t.r4WiperOhms) + ", measured with the board unpowered.");
    // Only a test pressure has the station readings' volts below it to point to.
    section.lines.push_back(
        "Apply " + ReadingText(t.readingInHg, unit) + ", sea-level corrected, " +
        Fixed(c.testAbsoluteHectopascals, 2) + " hPa absolute at the port" +
        (c.atDesignPoint ? "" : " (or a station's reading: see below)") +
        ", and turn the trimmer until the output reads " + VoltsText(t.setOutputVolts) + ".");
    // The sign goes into the verb and the figures are printed without it: -0.25 mV per ohm reads
    // "falls 0.250 mV". What one turn does is known only when a trimmer was sized.
    section.notes.push_back(
        "The output " + std::string(t.millivoltsPerOhm < 0 ? "falls " : "rises ") +
        Fixed(std::fabs(t.millivoltsPerOhm), 3) + " mV (" +
        Fixed(std::fabs(t.hectopascalsPerOhm), 4) +
        " hPa) for each ohm of the wiper's resistance to ground" +
        (trimmer ? "; one turn of R4 moves it " + Fixed(trimmer->millivoltsPerTurn, 3) + " mV (" +
                       Fixed(trimmer->hectopascalsPerTurn, 3) + " hPa), as under Trimmer."
                 : std::string("; no figure per degree: the board's description gives the chain "
                               "only as its total.")));
    // What the trim leaves, and where it would leave least, in one line.
    std::string left =
        "Then left: " + ErrorLeftText(t.lo) + " at LoBaro, " + ErrorLeftText(t.hi) + " at HiBaro.";
    if (c.best) {
        left += " Best test point " + ReadingText(c.best->readingInHg, unit) + ": " +
                LargestLeftText(c.best->Largest()) + ".";
    }
    section.notes.push_back(left);
    // A station's reading is a stand-by for the test pressure, with its own volts to set. At the
    // design point the step above does not offer it, so the list is left out too.
    if (!c.atDesignPoint) {
        std::string station = "For a station's reading, on the line's " +
                              Fixed(c.lineMillivoltsPerHectopascal, 3) + " mV per hPa, set";
        for (std::size_t i = 0; i < c.stationReadings.size(); ++i) {
            const StationReading& s = c.stationReadings[i];
            station += (i == 0 ? " " : ", ") + ReadingValueText(s.readingInHg, unit) + " " +
                       VoltsText(s.setOutputVolts);
        }
        section.notes.push_back(station + ".");
    }
    // Collects the outputs to read at the final check: one voltage after a plain trim, two once a
    // second pressure is part of the procedure.
    std::string check = VoltsText(t.setOutputVolts);
    if (c.selectOnTest) {
        const SelectOnTest& table = *c.selectOnTest;
        // "Step 3" is the line above that applies the pressure and turns the trimmer, after
        // fitting the parts (1) and the rough setting (2). A line added before it, or a change in
        // their order, has to change this number too.
        section.lines.push_back(
            "Apply " + ReadingText(table.secondReadingInHg, unit) + ", " +
            Fixed(table.secondAbsoluteHectopascals, 2) +
            " hPa absolute, from a pressure source, and read the output; the error is the reading "
            "less " +
            VoltsText(table.setOutputVolts) + ". Find it under Select on test" +
            std::string(tableFollows ? " (on a page of its own, after this one)" : "") +
            ", fit the R3 it names instead and trim again as in step 3.");
        check += " and " + VoltsText(table.setOutputVolts);
    }
    // Comes last, so that it covers the board as it ends up, with any R3 exchanged. Without a pass
    // limit it falls back on the error the barometer itself must meet.
    section.lines.push_back(
        "Check: apply the pressures again and read " + check + "; pass the board " +
        (c.passLimitMillivolts ? "within ±" + Fixed(*c.passLimitMillivolts, 1) + " mV (±" +
                                     c.passLimitText + ") of each."
                               : std::string("within the error the barometer must meet.")));
    return section;
}

// The select-on-test table: the R3 to fit for the error read at the second reading, and the
// error then left, every row. A table of kMostSelectRowsBeside rows or fewer stands beside the
// parts; a longer one on a page of its own, its rows in two halves side by side, the errors
// rising down the left half and on down the right.
constexpr std::size_t kMostSelectRowsBeside = 8;

// Asked both for the table's layout and for its place on the page, so the two agree: 8 rows stand
// beside the parts, 9 go to a page of their own. The calibration must have a select-on-test table.
bool SelectOnTestBeside(const Calibration& c) {
    return c.selectOnTest->rows.size() <= kMostSelectRowsBeside;
}

// Also needs the calibration to have a table. Each row leads from an error read to the R3 to fit
// and the error that remains.
SheetSection SelectOnTestSection(const Calibration& c) {
    SheetSection section{"Select on test"};
    const SelectOnTest& table = *c.selectOnTest;
    const std::vector<std::string> columns = {"Error read (mV)", "Fit R3", "Then left (mV)"};
    const std::vector<Align> align = {Align::Right, Align::Left, Align::Right};
    std::vector<std::vector<std::string>> rows;
    for (const SelectOnTestRow& row : table.rows) {
        // Joined parts as a parts list writes them, so that the board can be built from it.
        std::string r3 = row.r3.partsOhms.size() > 1 ? CombinationText(row.r3, OhmsWritten)
                                                     : PartValue(row.r3.Ohms());
        // Marks the rows that call for no exchange, where the total is exactly that of the R3
        // already on the board.
        if (row.r3.Ohms() == c.fitted.r3.Ohms()) r3 += ", as fitted";
        rows.push_back(
            {Signed(row.measuredFromMillivolts, 1) + " to " + Signed(row.measuredToMillivolts, 1),
             r3, RemainingRangeText(row)});
    }
    if (SelectOnTestBeside(c)) {
        section.table = {columns, align, rows};
    } else {
        // Two halves, an empty column between them.
        section.table.columns = columns;
        // The empty heading keeps the halves apart and makes seven columns of three, one and
        // three. The alignments below and each row have to be built up in the same way.
        section.table.columns.emplace_back();
        section.table.columns.insert(section.table.columns.end(), columns.begin(), columns.end());
        section.table.align = align;
        section.table.align.push_back(Align::Left);
        section.table.align.insert(section.table.align.end(), align.begin(), align.end());
        // Rounded up, so that the left half is never the shorter one. Nine rows give five on the
        // left and four on the right; the fifth line has no partner, as 5 + 4 is not below 9, and
        // is filled with three empty cells.
        const std::size_t half = (rows.size() + 1) / 2;
        for (std::size_t i = 0; i < half; ++i) {
            std::vector<std::string> both = rows[i];
            both.emplace_back();
            if (half + i < rows.size()) {
                both.insert(both.end(), rows[half + i].begin(), rows[half + i].end());
            } else {
                both.insert(both.end(), columns.size(), "");
            }
            section.table.rows.push_back(std::move(both));
        }
    }
    // The wording follows what the remaining errors rest on: boards drawn at random when there are
    // any, otherwise a sensor off in span alone. The span covered is held as a fraction, so 0.05
    // prints as 5 %.
    section.notes.insert(
        section.notes.begin(),
        "Errors read at " + ReadingText(table.secondReadingInHg, c.testPressureTyped.unit) +
            (table.bandBoards > 0
                 ? "; then left at both ends for 99.73 % of the boards that find the row (* its "
                   "worst case: too few of the " +
                       std::to_string(table.bandBoards) + " drawn find it)"
                 : "; then left for a sensor off in span alone") +
            "; R3 " + SelectOnTestPartsText(table) + ", for a sensor span off by up to " +
            Rounded(table.spanCovered * 100, 3) + " %.");
    return section;
}

// What the histogram of the calibrated boards is of, above it: the boards, how they were drawn
// and calibrated, the bins, and the boards beyond them.
SheetSection BoardsSection(const DesignRecord& record, const plot::Figure& figure) {
    // Needs the tolerance report with its drawn boards, their histogram, the request with its
    // limit, and the limit in millivolts; all are read without a check. DesignSheetPage calls it
    // only when CalibratedErrorFigure has returned a figure for the record.
    const ToleranceReport& report = *record.tolerance;
    const ErrorStatistics& mc = *report.monteCarlo;
    const ErrorHistogram& histogram = *mc.histogram;
    const ErrorScale scale(record.state);
    SheetSection section{figure.title};
    // The first bin's width is quoted for them all.
    const double width = histogram.bins.Edge(1) - histogram.bins.Edge(0);
    std::string line = "The boards of the tolerance analysis (" +
                       std::string(DistributionName(report.monteCarloAsked->distribution)) +
                       ", seed " + std::to_string(report.monteCarloAsked->seed) +
                       "), each calibrated as the steps say on the bench given (" +
                       BenchText(report.bench, "±") + "), counted in bins of " + Fixed(width, 3) +
                       " mV (" +
                       Fixed(std::fabs(scale.Of(width).hectopascals), kHectopascalPlaces) +
                       " hPa); the dashed lines are the limit they pass by, ±" +
                       report.monteCarloAsked->limit->Text() + " (" +
                       Fixed(*report.limitMillivolts, kMillivoltPlaces) + " mV).";
    section.lines.push_back(line);
    std::string beyond;
    // Index 0 is the low end and 1 the high one, in both lists of counts. The boards beyond the
    // first and last edges are not in the bars, so they are given in words.
    for (const int end : {0, 1}) {
        beyond += std::string(end == 0 ? "At " : "; at ") +
                  (end == 0 ? kLoBaroLabel : kHiBaroLabel) + " " +
                  std::to_string(histogram.below.at(end)) + " below " +
                  Signed(histogram.bins.Edge(0), kMillivoltPlaces) + " mV and " +
                  std::to_string(histogram.above.at(end)) + " above " +
                  Signed(histogram.bins.Edge(histogram.bins.bins), kMillivoltPlaces) + " mV";
    }
    std::string left = "Left out: " + std::to_string(mc.untrimmable) + " untrimmable";
    // Only select on test has a table that a reading can fall outside of.
    if (report.procedure == Procedure::SelectOnTest) {
        left += ", " + std::to_string(mc.outsideTable) + " read outside the table";
    }
    section.lines.push_back(beyond + ". " + left + ".");
    return section;
}

// For records that Faulted() reports. The fault of a design goes first; without one the trouble is
// a line of the site list that gave no entries. The messages are shown in full, unlike names and
// entries, since they tell the user what to correct.
SheetSection FaultSection(const DesignRecord& record) {
    SheetSection section{"Not designed"};
    if (record.fault) {
        section.lines.push_back(ShownText(record.fault->what(), kShowAll));
        section.lines.emplace_back("Correct the entry and run the design again.");
    } else {
        section.lines.push_back("Malformed line " + std::to_string(record.line) + ": " +
                                ShownText(record.malformed, kShowAll));
        section.lines.emplace_back("Correct the line in the site list and run it again.");
    }
    return section;
}

}  // namespace

std::string DesignSheetTitle(const CircuitModel& model, const std::string& source) {
    std::string title = EditionName(model) + " design sheet";
    if (!source.empty()) title += ": " + ShownText(source, kShownNameCharacters);
    return title;
}

// Lays out the whole page. The titles and the entries come first, as they need no design; what
// follows the check for a fault relies on a calculated state, and what follows the fitting on an
// R3 that can be fitted.
plot::SheetPage DesignSheetPage(const DesignRecord& record, const SheetContext& context) {
    plot::SheetPage page;
    const std::string edition = EditionName(context.model);
    // A calibration's design may take more than one page, which number themselves: the footer
    // counts the designs then.
    std::string count =
        "page " + std::to_string(context.page) + " of " + std::to_string(context.pages);
    // With a calibration and a single design the count is empty, and the footer leaves it out.
    if (record.calibration) {
        count = context.pages > 1 ? "design " + std::to_string(context.page) + " of " +
                                        std::to_string(context.pages)
                                  : "";
    }
    std::string name;
    // A line number above zero marks a record from a site list, and wins over the count of pages.
    // The name is the site's own or else its line; a design alone on its sheet keeps an empty
    // name.
    if (record.line > 0) {
        name = record.site.empty() ? "Line " + std::to_string(record.line)
                                   : ShownText(record.site, kShownNameCharacters);
        page.title = name + " – " + edition;
        page.subtitle = "Site list " + ShownText(context.source, kShownNameCharacters) + ", line " +
                        std::to_string(record.line) + ". " + kModelCaveat;
    } else if (context.pages > 1) {
        name = "Design " + std::to_string(context.page) + " of " + std::to_string(context.pages);
        page.title = name + " – " + edition;
        page.subtitle = std::string("A sweep of the entries. ") + kModelCaveat;
    } else {
        page.title = edition + " design";
        page.subtitle = kModelCaveat;
    }
    page.footer = (name.empty() ? "" : name + " · ") + (count.empty() ? "" : count + " · ") +
                  "velmarq-design, " + edition;
    page.board = name;

    page.left.push_back(EntriesSection(record));
    if (record.Faulted()) {
        page.right.push_back(FaultSection(record));
        // Leaves before the results, the fitting and the figure, all of which read the designed
        // state.
        return page;
    }
    page.left.push_back(ResultsSection(record));
    const std::optional<Fitting> fitting = FittingOf(record, context);
    page.right.push_back(PartsSection(record, context, fitting));
    // Without an R3 to fit, the page still has its results, the message under Parts and the
    // figure.
    if (fitting) {
        page.right.push_back(TrimmerSection(record, *fitting));
        // A calibration asked for says what its own trim leaves, in place of the design point's.
        if (fitting->trim.wiper && !record.calibration) {
            page.across.push_back(ErrorsSection(record, *fitting));
        }
        // Goes in after the errors and before the calibration: its note speaks of "the steps
        // below" and its heading of "the calibration below".
        if (record.tolerance) page.across.push_back(ToleranceSection(record, *record.tolerance));
        // The wiper is part of the condition because TestPressureSection writes only its warning
        // without one, and the table would then belong to no step.
        const bool table = record.calibration && record.calibration->selectOnTest &&
                           record.calibration->test.wiper;
        const bool tableFollows = table && !SelectOnTestBeside(*record.calibration);
        page.across.push_back(record.calibration ? TestPressureSection(*record.calibration,
                                                                       record.trimmer, tableFollows)
                                                 : CalibrationSection(record, context, *fitting));
        if (table) {
            const SheetSection section = SelectOnTestSection(*record.calibration);
            if (tableFollows) {
                // The first of the further pages, before the histogram and the pages on service,
                // as the step that sends the reader there says that the table comes after this
                // page.
                page.further.push_back({section});
            } else {
                page.right.push_back(section);
            }
        }
        if (const std::optional<plot::Figure> boards = CalibratedErrorFigure(record)) {
            // The figure decides whether there is such a page: no figure, no section about its
            // boards.
            page.further.push_back({BoardsSection(record, *boards), boards});
        }
        // The board in service on pages of its own after these: the first has no room for it.
        for (plot::SheetItem& item : InServiceItems(record, context.model.edition())) {
            page.further.push_back(std::move(item));
        }
    }
    // The tolerance figures and the select-on-test table take the room of the output panel,
    // whose lines lie on each other at a page's scale; the error panel shows what differs. Where
    // the page has no room left for it, it goes on the next.
    const bool fuller =
        record.tolerance || (record.calibration && record.calibration->selectOnTest);
    page.figure =
        TransferFigure(record, context.model.edition(),
                       fuller ? TransferPanels::ErrorAlone : TransferPanels::OutputAndError);
    return page;
}

}  // namespace velmarq::designer
