#include "designer/outputs/text_writer.h"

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
    return RoleName(role);
}

std::string ErrorText(std::string_view where, double volts, double millivolts, double percent,
                      double hectopascals) {
    return "  At " + std::string(where) + ": " + Fixed(volts, 4) + " Volts, error " +
           Signed(millivolts, 3) + " mV (" + Signed(percent, 4) + " % of the span, " +
           Signed(hectopascals, 3) + " hPa)\n";
}

void AppendCandidate(std::string& out, const Candidate& c, bool givenIsShared) {
    const DesignPointTrim& t = c.trim;
    out += "R3 = " + OhmsText(t.r3Ohms) + ", ";
    out += c.role == CandidateRole::Given && givenIsShared ? "shared over the site list"
                                                           : RoleText(c.role);
    if (c.r3.connection != Connection::Single) {
        out += " (" + CombinationText(c.r3, OhmsWritten) + ")";
    }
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
// with the window's unit where none was typed.
std::string EntriesLine(const DesignRecord& r, UnitSystem units) {
    std::string line;
    for (const EntryField& field : kEntryFields) {
        if (!line.empty()) line += ", ";
        line += field.label;
        line += " = ";
        const std::string& typed = r.typed.*field.text;
        const std::optional<std::string_view> metric = MetricUnitOf(field.unit);
        if (!r.Faulted() && units == UnitSystem::Metric && metric) {
            line += Shortest(MetricValue(typed, field, field.number(r.state)));
            line += ' ';
            line += *metric;
            continue;
        }
        line += r.Faulted() ? ShownText(typed, kShowAll) : r.read.*field.text;
        if (!r.Faulted() || SplitUnit(typed, field).unit.empty()) {
            line += ' ';
            line += field.unit;
        }
    }
    return line;
}

class TextWriter final : public RecordWriter {
  public:
    TextWriter(RunLayout layout, OutputSink& sink) : layout_(std::move(layout)), sink_(sink) {}

    void Write(const DesignRecord& r) override {
        std::string& out = sink_.text();
        if (!layout_.single) {
            if (!first_) out += '\n';
            if (layout_.siteList) {
                // A name from a file, for a terminal: nothing in it may move the cursor.
                out += "Site: " + ShownText(r.site, kShowAll) + " (line " + std::to_string(r.line) +
                       ")\n";
            }
            out += EntriesLine(r, layout_.units);
            out += '\n';
        }
        first_ = false;
        if (const std::optional<RecordError> error = ErrorOf(r)) {
            // A fault says so; a malformed line's message says what it is.
            if (r.fault) out += "Fault: ";
            out += error->message;
            out += '\n';
        } else {
            AppendResults(out, r);
        }
        sink_.Commit();
    }

  private:
    void AppendResults(std::string& out, const DesignRecord& r) const {
        for (const char c : r.resultsText) {
            if (c != '\r') out += c;
        }
        out += '\n';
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
        bool any = false;
        for (const EntryField& field : kEntryFields) {
            const std::string& typed = r.typed.*field.text;
            const UnitSplit split = SplitUnit(typed, field);
            const std::optional<std::string_view> metric = MetricUnitOf(field.unit);
            std::string echo;
            if (units == UnitSystem::Metric && metric) {
                if (split.unit == *metric) continue;
                echo = Shortest(MetricValue(typed, field, field.number(r.state))) + ' ' +
                       std::string(*metric) + " (typed " + typed;
                if (split.unit.empty()) echo += ", read as " + typed + ' ' + field.unit;
                echo += ')';
            } else {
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
    bool first_ = true;
};

}  // namespace

std::string StandardValueText(const StandardValueReport& report) {
    std::string out = "Standard values for R3";
    if (report.series) {
        out += ", " + std::string(SeriesName(*report.series)) + " (" +
               Shortest(SeriesTolerance(*report.series) * 100) + " %)";
    }
    out += ", by the program's circuit model:\n";
    if (report.series && report.candidates.size() < 3) {
        out += "R3 is not positive: no standard value comes near it\n";
    }
    for (const Candidate& c : report.candidates) AppendCandidate(out, c, report.givenIsShared);
    return out;
}

std::string R3OptionsText(const StandardValueReport& report, const StandardValueRequest& request,
                          const ErrorScale& scale) {
    std::string out = "R3 from up to " + std::to_string(report.r3Parts) +
                      (report.r3Parts == 1 ? " part" : " parts") + " of ";
    if (!request.stockOhms.empty()) {
        out += "the " + std::to_string(request.stockOhms.size()) + " values in stock";
    } else if (request.series) {
        out += SeriesName(*request.series);
    }
    const std::string tolerance = Rounded(report.rankingTolerance * 100) + " %";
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
    int rank = 0;
    for (const R3Option& option : report.search.options) {
        out += std::to_string(++rank) + ". " + CombinationText(option.r3, OhmsWritten) + " = " +
               TenDigits(option.r3.Ohms()) + " Ohms, " +
               std::string(ConnectionName(option.r3.connection));
        if (!option.Trimmable()) {
            out += ": ";
            out += kNoWiperTrims;
            out += '\n';
            continue;
        }
        out += '\n';
        const auto end = [&](std::string_view where, double millivolts) {
            const ErrorFigures e = scale.Of(millivolts);
            out += "   At " + std::string(where) + ": error " + Signed(e.millivolts, 4) + " mV (" +
                   Signed(e.percentOfSpan, 5) + " % of the span, " + Signed(e.hectopascals, 5) +
                   " hPa)\n";
        };
        end(kLoBaroLabel, option.trim.loErrorMillivolts);
        end(kHiBaroLabel, option.trim.hiErrorMillivolts);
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
    }
    const std::vector<std::size_t> alike =
        WithinToleranceOfTheBest(report.search.options, report.rankingTolerance);
    if (!alike.empty()) {
        std::string places;
        for (std::size_t i = 0; i < alike.size(); ++i) {
            if (i > 0) places += i + 1 == alike.size() ? " and " : ", ";
            places += std::to_string(alike[i]);
        }
        out += (alike.size() == 1 ? "Option " : "Options ") + places +
               (alike.size() == 1 ? " lies" : " lie") + " within " + tolerance +
               " of option 1: on parts of " + tolerance +
               " they are alike, and the simpler or cheaper serves as well.\n";
    }
    if (!report.search.complete) {
        out += "The search stopped before it was certain: a better option may lie further off.\n";
    }
    return out;
}

std::unique_ptr<RecordWriter> MakeTextWriter(const RunLayout& layout, OutputSink& sink) {
    return std::make_unique<TextWriter>(layout, sink);
}

}  // namespace velmarq::designer
