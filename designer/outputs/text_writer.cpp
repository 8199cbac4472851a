/*
 * Writes designs as readable text, one row at a time, into the buffer of an OutputSink. For a
 * record, TextWriter puts a heading of site and entries unless the run is a single design, then
 * either the row's error or its results with the sections the request asked for, and commits the
 * row. StandardValueText and R3OptionsText build two of those sections from the record's standard
 * value report and keep no state. What lasts from row to row is the layout, whether a row has been
 * written, and an error object reused for its room.
 */
#include "designer/outputs/text_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/results_text.h"
#include "core/shown_text.h"
#include "designer/calibration/calibration_text.h"
#include "designer/entries/entry_units.h"
#include "designer/entries/error_units.h"
#include "designer/entries/ohms_text.h"
#include "designer/parts/r3_ranking.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/tolerance_text.h"

namespace velmarq::designer {

namespace {

// A resistance to ten significant digits, the digits that tell the options apart.
std::string TenDigits(double ohms) {
    // Ten digits need at most 17 characters, with sign, point and an exponent such as e-308, so
    // the conversion fits and its error code needs no check. 10000 / 3 gives 3333.333333.
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, ohms, std::chars_format::general, 10);
    return {buffer, written.ptr};
}

// A candidate's role as the text says it: "one below the nearest", "as given".
std::string_view RoleText(CandidateRole role) {
    switch (role) {
        case CandidateRole::Below:
            return "one below the nearest";
        case CandidateRole::Nearest:
            return "the nearest";
        case CandidateRole::Above:
            return "one above the nearest";
        case CandidateRole::Given:
            return "as given";
    }
    // Reached by a role that has no wording above, which then shows under its general name.
    return RoleName(role);
}

// The voltage is printed without a plus sign and the errors with their sign, so that the direction
// of the miss shows.
std::string ErrorText(std::string_view where, double volts, double millivolts, double percent,
                      double hectopascals) {
    return "  At " + std::string(where) + ": " + Fixed(volts, 4) + " Volts, error " +
           Signed(millivolts, 3) + " mV (" + Signed(percent, 4) + " % of the span, " +
           Signed(hectopascals, 3) + " hPa)\n";
}

// Appends one candidate's block: its resistance and role, the wiper setting, the errors at both
// ends and, where a tolerance was given, the worst error with R3 off by it. `givenIsShared`
// changes only the wording of a given R3, not its figures.
void AppendCandidate(std::string& out, const Candidate& c, bool givenIsShared) {
    const DesignPointTrim& t = c.trim;
    out += "R3 = " + OhmsText(t.r3Ohms) + ", ";
    out += c.role == CandidateRole::Given && givenIsShared ? "shared over the site list"
                                                           : RoleText(c.role);
    // A single part is already told by the resistance before it; a combination also needs its
    // parts named.
    if (c.r3.connection != Connection::Single) {
        out += " (" + CombinationText(c.r3, OhmsWritten) + ")";
    }
    // Without a wiper position there are no end voltages or errors to show, so the block ends
    // here, after the position beyond the chain that the model would need, if that is known.
    if (!t.wiper) {
        out += ": ";
        out += kNoWiperTrims;
        if (t.wiperBeyondChain) {
            out += " (the model would need " + Fixed(*t.wiperBeyondChain, 4) + " of the chain)";
        }
        out += '\n';
        return;
    }
    out += '\n';
    out += "  R4 wiper to GND = " + OhmsText(t.r4WiperOhms) + '\n';
    out += ErrorText(kLoBaroLabel, t.loVolts, t.loErrorMillivolts, t.loErrorPercent,
                     c.loErrorHectopascals);
    out += ErrorText(kHiBaroLabel, t.hiVolts, t.hiErrorMillivolts, t.hiErrorPercent,
                     c.hiErrorHectopascals);
    // The tolerance is a fraction: 0.01 prints as 1 %. Even a candidate that trims at its exact
    // value may have no wiper position once R3 is off, which is told in place of the figures.
    if (!c.tolerance) return;
    out += "  R3 off by " + Shortest(*c.tolerance * 100) + " %, wiper re-trimmed: ";
    if (c.worstTrimmable) {
        out += "worst error " + Signed(c.worstErrorMillivolts, 3) + " mV (" +
               Signed(c.worstErrorPercent, 4) + " % of the span, " +
               Signed(c.worstErrorHectopascals, 3) + " hPa)\n";
    } else {
        out += kNoWiperTrims;
        out += '\n';
    }
}

// The entries as the design read them, "Elevation = 1000 ft, LoBaro = 28 inHg, ...", or in metric
// units, "Elevation = 304.8 m, LoBaro = 948.1892 hPa, ..."; those of a row that faulted as typed,
// with the window's unit where none was typed. Appended to `line`, the output's own text, which
// keeps its room from row to row.
void AppendEntriesLine(std::string& line, const DesignRecord& r, UnitSystem units) {
    for (const EntryField& field : kEntryFields) {
        // The first field is known by its address, so the loop must take the fields by reference;
        // the address of a copy would never match and the line would open with a comma.
        if (&field != &kEntryFields[0]) line += ", ";
        line += field.label;
        line += " = ";
        const std::string& typed = r.typed.*field.text;
        const std::optional<std::string_view> metric = MetricUnitOf(field.unit);
        // A faulted row skips the conversion and is shown as typed. An entry whose unit has no
        // metric counterpart also goes on to the window's unit below.
        if (!r.Faulted() && units == UnitSystem::Metric && metric) {
            line += Shortest(MetricValue(typed, field, field.number(r.state)));
            line += ' ';
            line += *metric;
            continue;
        }
        line += r.Faulted() ? ShownText(typed, kShowAll) : r.read.*field.text;
        // A design's own reading is a bare number and needs the unit. A faulted entry gets it only
        // if it was typed without one: 1000 becomes 1000 ft, while 300 m stays as it is.
        if (!r.Faulted() || SplitUnit(typed, field).unit.empty()) {
            line += ' ';
            line += field.unit;
        }
    }
}

// Holds its own copy of the layout but only a reference to the sink, which must outlive the
// writer. Begin and End keep the base's empty bodies, so the caller still has to call Finish on
// the sink for the last block.
class TextWriter final : public RecordWriter {
  public:
    TextWriter(RunLayout layout, OutputSink& sink) : layout_(std::move(layout)), sink_(sink) {}

    void Write(const DesignRecord& r) override {
        std::string& out = sink_.text();
        if (!layout_.single) {
            // The blank line goes before a row, not after it, so that the output neither opens nor
            // ends with one on its account.
            if (!first_) out += '\n';
            if (layout_.siteList) {
                // A name from a file, for a terminal: nothing in it may move the cursor.
                out += "Site: " + ShownText(r.site, kShowAll) + " (line " + std::to_string(r.line) +
                       ")\n";
            }
            AppendEntriesLine(out, r, layout_.units);
            out += '\n';
        }
        first_ = false;
        // ErrorOf both decides whether the row failed and fills `error_` with its message; a
        // failed row gets no results or sections.
        if (ErrorOf(r, error_)) {
            // A fault says so; a malformed line's message says what it is.
            if (r.fault) out += "Fault: ";
            out += error_.message;
            out += '\n';
        } else {
            AppendResults(out, r);
        }
        // Called once the row is complete, since it may hand the buffer on and empty it. It can
        // throw OutputError, which ends the run's writing.
        sink_.Commit();
    }

  private:
    // Appends the results text, then the sections the request asked for, each after a blank line.
    // The request decides whether a section appears and the record what it holds: an analysis
    // asked for but missing from the record is told by a fixed sentence, so its absence is not
    // silent.
    void AppendResults(std::string& out, const DesignRecord& r) const {
        // The carriage returns are dropped so that these lines end in a bare newline like the
        // writer's own.
        for (const char c : r.resultsText) {
            if (c != '\r') out += c;
        }
        out += '\n';
        // Only a single design needs this, as the other rows have the entries in their heading.
        if (layout_.single) AppendConverted(out, r, layout_.units);
        if (layout_.request.standard.series || layout_.request.standard.givenR3) {
            out += '\n';
            out += StandardValueText(r.standard);
        }
        if (layout_.request.standard.r3Parts > 0) {
            out += '\n';
            out += R3OptionsText(r.standard, layout_.request.standard, ErrorScale(r.state));
        }
        if (layout_.request.tolerance.any()) {
            out += '\n';
            out += r.tolerance ? ToleranceText(*r.tolerance, r.state) : kNoBoardToAnalyse;
        }
        if (layout_.request.calibration.Asked()) {
            out += '\n';
            out += r.calibration ? CalibrationText(*r.calibration, r.trimmer) : kNoCalibration;
        }
    }

    // The entries typed in another unit than the output's, and what the design read for them:
    // in the window's units, those typed in another; in metric units, those not typed in the
    // metric one, a number without a unit said to be read in the window's.
    static void AppendConverted(std::string& out, const DesignRecord& r, UnitSystem units) {
        // Makes the blank line appear once, before the first entry shown, and not at all when no
        // entry qualifies.
        bool any = false;
        for (const EntryField& field : kEntryFields) {
            const std::string& typed = r.typed.*field.text;
            const UnitSplit split = SplitUnit(typed, field);
            const std::optional<std::string_view> metric = MetricUnitOf(field.unit);
            std::string echo;
            if (units == UnitSystem::Metric && metric) {
                // Typed in the metric unit already, so there is no conversion to tell.
                if (split.unit == *metric) continue;
                // An elevation typed as 1000 in a field of feet gives: Elevation = 304.8 m (typed
                // 1000, read as 1000 ft). The last part is added only for a number typed without a
                // unit.
                echo = Shortest(MetricValue(typed, field, field.number(r.state))) + ' ' +
                       std::string(*metric) + " (typed " + typed;
                if (split.unit.empty()) echo += ", read as " + typed + ' ' + field.unit;
                echo += ')';
            } else {
                // Also taken in metric output by an entry that has no metric unit, so its own unit
                // is the one compared.
                if (split.unit.empty() || split.unit == field.unit) continue;
                echo = r.read.*field.text + ' ' + field.unit + " (typed " + typed + ")";
            }
            if (!any) out += '\n';
            any = true;
            out += std::string(field.label) + " = " + echo + '\n';
        }
    }

    RunLayout layout_;
    OutputSink& sink_;
    // Cleared by the first row whether it held results or an error.
    bool first_ = true;
    RecordError error_;  // a faulted row's, its texts kept from row to row
};

}  // namespace

// Puts the series and its tolerance in the title if one was asked for, then a block for each
// candidate in the report's order.
std::string StandardValueText(const StandardValueReport& report) {
    std::string out = "Standard values for R3";
    if (report.series) {
        out += ", " + std::string(SeriesName(*report.series)) + " (" +
               Shortest(SeriesTolerance(*report.series) * 100) + " %)";
    }
    out += ", by the program's circuit model:\n";
    // A series brings three candidates, the nearest and one on either side, so fewer of them is
    // read as an R3 that is not positive. A given R3 is still listed after this line.
    if (report.series && report.candidates.size() < 3) {
        out += "R3 is not positive: no standard value comes near it\n";
    }
    for (const Candidate& c : report.candidates) AppendCandidate(out, c, report.givenIsShared);
    return out;
}

namespace {

// An exact McNemar p-value as a reader takes it in.
std::string PValueText(double p) { return p < 0.001 ? "p < 0.001" : "p = " + Fixed(p, 3); }

// Joins places as prose: 2 alone, 2 and 3, or 2, 3 and 5. No places give an empty text.
std::string PlacesText(const std::vector<std::size_t>& places) {
    std::string text;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0) text += i + 1 == places.size() ? " and " : ", ";
        text += std::to_string(places[i]);
    }
    return text;
}

// An option against the first on the same boards (paired_yield.h).
void AppendPairedWithFirst(std::string& out, const PairedYield& paired) {
    // Only the boards on which the two options differ are counted here, as those are what the
    // McNemar test weighs; boards that pass or fail with both say nothing about which is better.
    out += "   Against option 1 on the same boards: " + std::to_string(paired.onlyFirst) +
           (paired.onlyFirst == 1 ? " passes" : " pass") + " with option 1 alone, " +
           std::to_string(paired.onlyOther) + " with this one alone (exact McNemar test, " +
           PValueText(paired.pValue) + "): " +
           (paired.Indistinguishable() ? "indistinguishable from option 1 on these boards"
                                       : "below option 1 on these boards") +
           "\n";
}

// Which options the Monte Carlo's boards do not tell from the first, and what follows for the
// part to fit; of options compared with the first.
void AppendIndistinguishable(std::string& out, const std::vector<R3Option>& options) {
    // Places count from 1, as the printed list does, so an option is looked up at its place less
    // one. The early return on an empty list also matters further down, where all_of would hold
    // for no places at all.
    const std::vector<std::size_t> alike = IndistinguishableFromTheBest(options);
    if (alike.empty()) {
        out +=
            "Every other option yields less than option 1 on these boards, by more than chance "
            "(the exact McNemar test of the boards that pass with one and fail with the other, "
            "at 95 %): fit option 1.\n";
        return;
    }
    out += (alike.size() == 1 ? "Option " : "Options ") + PlacesText(alike) +
           (alike.size() == 1 ? " is" : " are") +
           " indistinguishable from option 1 on these boards (the exact McNemar test of the "
           "boards that pass with one and fail with the other, at 95 %): the difference in yield "
           "is within what the draw of the boards explains. ";
    const std::size_t simplest = SimplestIndistinguishable(options);
    const R3Combination& r3 = options[simplest - 1].r3;
    if (simplest != 1) {
        const std::size_t parts = r3.partsOhms.size();
        // The combination is written twice: first in the form for reading, then in
        // CombinationText's default form as the value to give to --r3.
        out += "Option " + std::to_string(simplest) + ", " + CombinationText(r3, OhmsWritten) +
               ", of " + std::to_string(parts) + (parts == 1 ? " part" : " parts") +
               " for option 1's " + std::to_string(options.front().r3.partsOhms.size()) +
               ", serves as well: give it as --r3 " + CombinationText(r3) + ".\n";
    } else if (std::ranges::all_of(alike, [&](std::size_t place) {
                   // Here the simplest is option 1 itself, so `r3` is its combination and the part
                   // counts are compared with its own. If option 1 has 2 parts, alike options of 3
                   // and 3 parts take this branch, 2 and 2 the next one, and 2 and 3 the last.
                   return options[place - 1].r3.partsOhms.size() > r3.partsOhms.size();
               })) {
        out += std::string(alike.size() == 1 ? "It has" : "They have") +
               " more parts than option 1: fit option 1.\n";
    } else if (std::ranges::all_of(alike, [&](std::size_t place) {
                   return options[place - 1].r3.partsOhms.size() == r3.partsOhms.size();
               })) {
        out += std::string(alike.size() == 1 ? "It has" : "They have") +
               " as many parts as option 1: fit whichever is easiest to buy, or give more "
               "--boards to tell them apart.\n";
    } else {
        out +=
            "None of them has fewer parts than option 1: fit option 1, or one of as many parts "
            "that is easier to buy; more --boards may tell them apart.\n";
    }
}

}  // namespace

// Lists the ranked combinations with their errors, then sums up which of them are as good as the
// first. The title, the figures and the summary share one tolerance text, so they cannot disagree
// on it.
std::string R3OptionsText(const StandardValueReport& report, const StandardValueRequest& request,
                          const ErrorScale& scale) {
    std::string out = "R3 from up to " + std::to_string(report.r3Parts) +
                      (report.r3Parts == 1 ? " part" : " parts") + " of ";
    // Values in stock take precedence over a series when the request has both.
    if (!request.stockOhms.empty()) {
        out += "the " + std::to_string(request.stockOhms.size()) + " values in stock";
    } else if (request.series) {
        out += SeriesName(*request.series);
    }
    const std::string tolerance = Rounded(report.rankingTolerance * 100) + " %";
    // The title must tell the order the options came in, since nothing is sorted here: by yield if
    // the ranking used the boards, otherwise by the worst error at tolerance.
    if (report.rankedByYield) {
        out +=
            ", best first by the yield within the limit on the Monte Carlo's boards (each "
            "option fitted and drawn as the design's own; equal yields by the worst error "
            "with R3's parts off by " +
            tolerance + ", then the error with them exact), by the program's circuit model:\n";
    } else {
        out += ", best first on parts of " + tolerance +
               " (the worst error with R3's parts at their tolerance, then the error with them "
               "exact), by the program's circuit model:\n";
    }
    if (report.search.options.empty()) out += "R3 is not positive: no combination comes near it\n";
    // Counts the options that cannot be trimmed too, so the printed numbers stay equal to the
    // places that the summaries below refer to.
    int rank = 0;
    for (const R3Option& option : report.search.options) {
        out += std::to_string(++rank) + ". " + CombinationText(option.r3, OhmsWritten) + " = " +
               TenDigits(option.r3.Ohms()) + " Ohms, " +
               std::string(ConnectionName(option.r3.connection));
        // An option without a wiper position has no errors to print, and its yield and comparison
        // lines are skipped with them.
        if (!option.Trimmable()) {
            out += ": ";
            out += kNoWiperTrims;
            out += '\n';
            continue;
        }
        out += '\n';
        // Prints one more decimal than ErrorText for millivolts and percent, and two more for
        // hectopascals, since neighbouring options can differ by very little.
        const auto end = [&](std::string_view where, double millivolts) {
            const ErrorFigures e = scale.Of(millivolts);
            out += "   At " + std::string(where) + ": error " + Signed(e.millivolts, 4) + " mV (" +
                   Signed(e.percentOfSpan, 5) + " % of the span, " + Signed(e.hectopascals, 5) +
                   " hPa)\n";
        };
        end(kLoBaroLabel, option.trim.loErrorMillivolts);
        end(kHiBaroLabel, option.trim.hiErrorMillivolts);
        // The worst error is shown as a magnitude, without its sign. No value means that with the
        // parts at some corner of their tolerance the wiper cannot trim the board.
        if (option.toleranceErrorMillivolts) {
            const ErrorFigures e = scale.Of(*option.toleranceErrorMillivolts);
            out += "   Parts off by " + tolerance + ", wiper re-trimmed: worst error " +
                   Fixed(std::fabs(e.millivolts), 4) + " mV (" +
                   Fixed(std::fabs(e.hectopascals), 5) + " hPa)\n";
        } else {
            out += "   Parts off by " + tolerance + ": a corner no wiper position trims\n";
        }
        if (report.rankedByYield) {
            out += option.yieldPercent
                       ? "   Yield within the limit: " + Fixed(*option.yieldPercent, 3) + " %\n"
                       : std::string("   Yield within the limit: no board counted\n");
        }
        if (option.pairedWithFirst) AppendPairedWithFirst(out, *option.pairedWithFirst);
    }
    // Closeness in resistance and likeness in yield are separate findings. Once options were
    // compared on the same boards, the first is only stated as a fact, and the advice on which
    // part to fit is left to AppendIndistinguishable, so that the two cannot contradict each
    // other.
    const std::vector<std::size_t> alike =
        WithinToleranceOfTheBest(report.search.options, report.rankingTolerance);
    const bool paired = std::ranges::any_of(report.search.options, [](const R3Option& option) {
        return option.pairedWithFirst.has_value();
    });
    if (!alike.empty()) {
        out += (alike.size() == 1 ? "Option " : "Options ") + PlacesText(alike) +
               (alike.size() == 1 ? " lies" : " lie") + " within " + tolerance + " of option 1" +
               // The boards' own comparison says which serves as well, below.
               (paired ? " in resistance.\n"
                       : ": on parts of " + tolerance +
                             " they are alike, and the simpler or cheaper serves as well.\n");
    }
    if (paired) AppendIndistinguishable(out, report.search.options);
    // Printed last, as it qualifies the ranking and the advice above it.
    if (!report.search.complete) {
        out += "The search stopped before it was certain: a better option may lie further off.\n";
    }
    return out;
}

// The layout is copied into the writer, so the caller's may go; the sink is not, and has to live
// as long as the writer is used.
std::unique_ptr<RecordWriter> MakeTextWriter(const RunLayout& layout, OutputSink& sink) {
    return std::make_unique<TextWriter>(layout, sink);
}

}  // namespace velmarq::designer
