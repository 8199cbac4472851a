// One header row and one row per design, RFC 4180: CR LF line ends, each field quoted as
// csv_field.h says.
#include "designer/csv_writer.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "designer/calibration_columns.h"
#include "designer/csv_field.h"
#include "designer/number_text.h"
#include "designer/sweep.h"

namespace velmarq::designer {

namespace {

// The order must match the values in Write: the three site inputs, then the low and high volts.
constexpr std::string_view kEntryColumns[5] = {"elevation_ft", "lo_baro_inhg", "hi_baro_inhg",
                                               "lo_volt", "hi_volt"};
// Write lists its values in this same order, and the length of this array is also the number of
// empty fields a faulted row gets, so a column added here needs its value there.
constexpr std::string_view kResultColumns[] = {"R3Ohms", "R4WiperOhms", "LoVin",       "HiVin",
                                               "Gain1",  "Gain2",       "OverallGain", "V3",
                                               "Bias1",  "Bias2",       "PassCount",   "Settled"};
// Repeated once per role with the role in front, as in nearest_R3Ohms; WriteCandidates fills them
// in this order.
constexpr std::string_view kCandidateColumns[] = {"R3Ohms",
                                                  "Trimmable",
                                                  "R4WiperOhms",
                                                  "LoErrorMillivolts",
                                                  "HiErrorMillivolts",
                                                  "WorstErrorMillivolts"};

// Writes the header and the rows to one width. Each field of a row brings the comma that follows
// it, except the error field, which comes last and ends the line. The optional columns hang on the
// layout alone, not on the record, so Begin and Write must test the same conditions or the rows
// would slip against the header.
class CsvWriter final : public RecordWriter {
  public:
    CsvWriter(const RunLayout& layout, OutputSink& sink) : layout_(layout), sink_(sink) {
        // The order here is the order of the column groups in both header and rows, and the names
        // must equal the role of the candidates that WriteCandidates looks for.
        if (layout.standard.series) roles_.emplace_back("nearest");
        if (layout.standard.givenR3Ohms) roles_.emplace_back("given");
    }

    bool NeedsResultsText() const override { return false; }

    void Begin() override {
        std::string& out = sink_.text();
        bool first = true;
        const auto column = [&](std::string_view name) {
            if (!first) out += ',';
            first = false;
            out += name;
        };
        if (layout_.siteList) {
            column("line");
            column("site");
        }
        for (const std::string_view name : kEntryColumns) column(name);
        for (const std::string_view name : kResultColumns) column(name);
        for (const std::string_view role : roles_) {
            for (const std::string_view name : kCandidateColumns) {
                column(std::string(role) + '_' + std::string(name));
            }
        }
        if (layout_.standard.calibration.Asked()) {
            for (const CalibrationColumn& c : kCalibrationColumns) {
                column(std::string(kCalibrationCsvPrefix) + std::string(c.name));
            }
        }
        column(kWarningsColumn);
        column("error");
        out += "\r\n";
        sink_.Commit();
    }

    void Write(const DesignRecord& r) override {
        std::string& out = sink_.text();
        const auto number = [&](double value) {
            AppendShortest(out, value);
            out += ',';
        };
        // As each field carries its own comma, a run of n commas is n empty fields.
        const auto empty = [&](int count) { out.append(static_cast<std::size_t>(count), ','); };
        if (layout_.siteList) {
            out += std::to_string(r.line);
            out += ',';
            AppendCsvField(out, r.site);
            out += ',';
        }
        const bool designed = !r.Faulted();
        const DesignState& s = r.state;
        if (designed) {
            for (const double value :
                 {s.SiteInputs[0], s.SiteInputs[1], s.SiteInputs[2], s.LoVolts, s.HiVolts}) {
                number(value);
            }
            // The last two values are the Bias columns, each stage's offset divided by that
            // stage's gain: an offset of 6 with a gain of 3 gives 2.
            for (const double value :
                 {s.R3Ohms, s.R4WiperOhms, s.LoVin, s.HiVin, s.Gain1, s.Gain2, s.OverallGain, s.V3,
                  s.Offset1 / s.Gain1, s.Offset2 / s.Gain2}) {
                number(value);
            }
            out += std::to_string(s.PassCount);
            // The leading comma closes the pass count and the trailing one closes this field.
            out += r.settled ? ",true," : ",false,";
            WriteCandidates(out, r);
            WriteCalibration(out, r);
        } else {
            // A row that faulted still shows what was typed, so that it can be mended.
            for (int field = 0; field < 5; ++field) {
                AppendCsvField(out, EntryAt(r.typed, field));
                out += ',';
            }
            // The widths come from the column arrays, so a faulted row stays aligned when columns
            // are added: with two roles the candidates take 2 x 6 = 12 empty fields.
            empty(static_cast<int>(std::size(kResultColumns)));
            empty(static_cast<int>(roles_.size() * std::size(kCandidateColumns)));
            if (layout_.standard.calibration.Asked()) {
                empty(static_cast<int>(std::size(kCalibrationColumns)));
            }
        }
        // All warnings share one field, with the joint only between them, so a single warning
        // stands alone and none leaves the field empty.
        std::string warnings;
        for (const DesignWarning& warning : r.warnings) {
            if (!warnings.empty()) warnings += kWarningsJoint;
            warnings += warning.text;
        }
        AppendCsvField(out, warnings);
        out += ',';
        // A fault takes precedence over a malformed line. With neither, nothing follows the last
        // comma and the error field is empty.
        if (r.fault) {
            AppendCsvField(out, r.fault->what());
        } else if (!r.malformed.empty()) {
            AppendCsvField(out, "Malformed line " + std::to_string(r.line) + ": " + r.malformed);
        }
        out += "\r\n";
        sink_.Commit();
    }

  private:
    void WriteCalibration(std::string& out, const DesignRecord& r) const {
        if (!layout_.standard.calibration.Asked()) return;
        for (const CalibrationColumn& c : kCalibrationColumns) {
            // Without a calibration the loop still runs and writes only the commas, which keeps
            // the columns that the header has announced.
            if (r.calibration) {
                std::visit(
                    [&](const auto& v) {
                        using V = std::decay_t<decltype(v)>;
                        // The branch is chosen at compile time for each type the column can yield.
                        // A type other than these three writes nothing, which leaves the field
                        // empty.
                        if constexpr (std::is_same_v<V, double>) {
                            AppendShortest(out, v);
                        } else if constexpr (std::is_same_v<V, bool>) {
                            out += v ? "true" : "false";
                        } else if constexpr (std::is_same_v<V, std::string_view>) {
                            AppendCsvField(out, v);
                        }
                    },
                    c.read(*r.calibration, 0));
            }
            out += ',';
        }
    }

    void WriteCandidates(std::string& out, const DesignRecord& r) const {
        for (const std::string_view role : roles_) {
            const Candidate* found = nullptr;
            for (const Candidate& candidate : r.standard.candidates) {
                // The search runs to the end, so if two candidates had the same role the last
                // would be written.
                if (candidate.role == role) found = &candidate;
            }
            if (found == nullptr) {  // no standard value for an R3 that is not positive
                out.append(std::size(kCandidateColumns), ',');
                continue;
            }
            const Trim& trim = found->trim;
            AppendShortest(out, trim.r3Ohms);
            // The leading comma closes R3Ohms; whether a wiper position exists is the Trimmable
            // column and decides if the next three fields have values.
            out += trim.wiper ? ",true," : ",false,";
            if (trim.wiper) {
                for (const double value :
                     {trim.r4WiperOhms, trim.loErrorMillivolts, trim.hiErrorMillivolts}) {
                    AppendShortest(out, value);
                    out += ',';
                }
            } else {
                // Three empty fields stand for R4WiperOhms and the low and high errors, which have
                // no meaning without a wiper position.
                out += ",,,";
            }
            // The worst error is written only if a tolerance was evaluated and the worst case can
            // still be trimmed; otherwise the field is empty, not zero.
            if (trim.wiper && found->tolerance && found->worstTrimmable) {
                AppendShortest(out, found->worstErrorMillivolts);
            }
            out += ',';
        }
    }

    // The layout is a copy but the sink is a reference, so the sink must outlive the writer.
    RunLayout layout_;
    OutputSink& sink_;
    std::vector<std::string> roles_;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeCsvWriter(const RunLayout& layout, OutputSink& sink) {
    return std::make_unique<CsvWriter>(layout, sink);
}

}  // namespace velmarq::designer
