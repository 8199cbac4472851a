/*
 * Turns design records into text for a person to read. For each record, Write appends one block to
 * the sink's text: in a sweep or site list first the lines naming the design, then either its
 * fault, its malformed line or its results, and it commits the block at the end. AppendResults
 * adds the converted entries, the standard values and the calibration, depending on the layout.
 * The R3 block is built by StandardValueText, which needs no writer and can be called by itself.
 */
#include "designer/text_writer.h"

#include <string_view>

#include "core/results_text.h"
#include "core/shown_text.h"
#include "designer/calibration_text.h"
#include "designer/entry_units.h"
#include "designer/number_text.h"
#include "designer/sweep.h"

namespace velmarq::designer {

namespace {

std::string RoleText(std::string_view role) {
    if (role == "given") return "as given";
    if (role == "nearest") return "the nearest";
    // The remaining roles complete the phrase with their own word: "below" gives "one below the
    // nearest".
    return "one " + std::string(role) + " the nearest";
}

std::string ErrorText(std::string_view where, double volts, double millivolts, double percent) {
    return "  At " + std::string(where) + ": " + Fixed(volts, 4) + " Volts, error " +
           Signed(millivolts, 3) + " mV (" + Signed(percent, 4) + " % of the span)\n";
}

void AppendCandidate(std::string& out, const Candidate& c) {
    const Trim& t = c.trim;
    out += "R3 = " + OhmsText(t.r3Ohms) + ", " + RoleText(c.role);
    if (!t.wiper) {
        out += ": no wiper position on the chain trims it";
        // The position the model would need is optional too, so the line must also read well
        // without it.
        if (t.wiperBeyondChain) {
            out += " (the model would need " + Fixed(*t.wiperBeyondChain, 4) + " of the chain)";
        }
        out += '\n';
        // The wiper, the voltages and the errors mean nothing without a wiper on the chain, so the
        // block ends here.
        return;
    }
    out += '\n';
    out += "  R4 wiper to GND = " + OhmsText(t.r4WiperOhms) + '\n';
    out += ErrorText(kLoBaroLabel, t.loVolts, t.loErrorMillivolts, t.loErrorPercent);
    out += ErrorText(kHiBaroLabel, t.hiVolts, t.hiErrorMillivolts, t.hiErrorPercent);
    if (!c.tolerance) return;
    // The tolerance is a fraction: 0.01 prints as "1 %".
    out += "  R3 off by " + Shortest(*c.tolerance * 100) + " %, wiper re-trimmed: ";
    if (c.worstTrimmable) {
        out += "worst error " + Signed(c.worstErrorMillivolts, 3) + " mV (" +
               Signed(c.worstErrorPercent, 4) + " % of the span)\n";
    } else {
        out += "no wiper position on the chain trims it\n";
    }
}

// The entries as the design read them, "Elevation = 1000 ft, LoBaro = 28 inHg, ...".
std::string EntriesLine(const DesignRecord& r) {
    std::string line;
    for (int field = 0; field < 5; ++field) {
        if (field > 0) line += ", ";
        line += kEntryFields[field].label;
        line += " = ";
        // A faulted record shows what was typed, passed through ShownText as the site's name is;
        // others show the values the design used.
        line += r.Faulted() ? ShownText(EntryAt(r.typed, field), kShowAll) : EntryAt(r.read, field);
        // Values as read are in the default unit, so it is added to them. Typed text gets it only
        // when it names no unit, since "28 inHg" would otherwise show two.
        if (!r.Faulted() ||
            SplitUnit(EntryAt(r.typed, field), kEntryFields[field].kind).unit.empty()) {
            line += ' ';
            line += DefaultUnit(kEntryFields[field].kind);
        }
    }
    return line;
}

class TextWriter final : public RecordWriter {
  public:
    TextWriter(const RunLayout& layout, OutputSink& sink) : layout_(layout), sink_(sink) {}

    void Write(const DesignRecord& r) override {
        std::string& out = sink_.text();
        if (!layout_.single) {
            // The blank line goes before each block but the first, so the output doesn't end with
            // one.
            if (!first_) out += '\n';
            if (layout_.siteList) {
                // A name from a file, for a terminal: nothing in it may move the cursor.
                out += "Site: " + ShownText(r.site, kShowAll) + " (line " + std::to_string(r.line) +
                       ")\n";
            }
            out += EntriesLine(r);
            out += '\n';
        }
        first_ = false;
        if (r.fault) {
            out += std::string("Fault: ") + r.fault->what() + '\n';
        } else if (!r.malformed.empty()) {
            out += "Malformed line " + std::to_string(r.line) + ": " + r.malformed + '\n';
        } else {
            AppendResults(out, r);
        }
        sink_.Commit();
    }

  private:
    void AppendResults(std::string& out, const DesignRecord& r) const {
        for (const char c : r.resultsText) {
            // The results text may hold carriage returns, and this output ends its lines with '\n'
            // alone.
            if (c != '\r') out += c;
        }
        out += '\n';
        // Only a single design needs this: elsewhere EntriesLine has already shown the values as
        // read.
        if (layout_.single) AppendConverted(out, r);
        if (layout_.standard.any()) {
            out += '\n';
            out += StandardValueText(r.standard);
        }
        if (layout_.standard.calibration.Asked()) {
            out += '\n';
            // A calibration that was asked for but is absent from the record gets a fixed text, so
            // the block isn't silently left out.
            out += r.calibration ? CalibrationText(*r.calibration) : kNoCalibration;
        }
    }

    // The entries typed in another unit, and what the design read for them.
    static void AppendConverted(std::string& out, const DesignRecord& r) {
        bool any = false;
        for (int field = 0; field < 5; ++field) {
            const EntryField& f = kEntryFields[field];
            const UnitSplit split = SplitUnit(EntryAt(r.typed, field), f.kind);
            if (split.unit.empty() || split.unit == DefaultUnit(f.kind)) continue;
            // The blank line waits for the first converted entry, so a design typed wholly in
            // default units adds nothing.
            if (!any) out += '\n';
            any = true;
            out += std::string(f.label) + " = " + EntryAt(r.read, field) + ' ' +
                   std::string(DefaultUnit(f.kind)) + " (typed " + EntryAt(r.typed, field) + ")\n";
        }
    }

    // The layout is held by value, but the sink by reference, so the sink must outlive the writer.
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
    // A series brings three candidates, so fewer means it gave none. Testing for an empty list
    // would not do, as a given R3 may still be there as the only one.
    if (report.series && report.candidates.size() < 3) {
        out += "R3 is not positive: no standard value comes near it\n";
    }
    for (const Candidate& c : report.candidates) AppendCandidate(out, c);
    return out;
}

std::unique_ptr<RecordWriter> MakeTextWriter(const RunLayout& layout, OutputSink& sink) {
    return std::make_unique<TextWriter>(layout, sink);
}

}  // namespace velmarq::designer
