// One header row and one row per design, RFC 4180: CR LF line ends, a field quoted only when it
// holds a comma or a quote, its quotes doubled, and its control characters escaped
// (csv_field.h). libcsv's writer quotes every field, numbers included, which doubles the bytes of
// a million-row sweep for nothing, so the few lines of quoting are written here.
#include "designer/outputs/csv_writer.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "designer/entries/error_units.h"
#include "designer/outputs/calibration_columns.h"
#include "designer/outputs/csv_field.h"
#include "designer/outputs/output_columns.h"
#include "designer/outputs/shared_values_output.h"
#include "designer/outputs/tolerance_figures.h"
#include "designer/outputs/trimmer_columns.h"
#include "designer/record/option_yields.h"
#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

// A value and the comma after it; nothing but the comma for none.
void AppendValue(std::string& out, ShortestForms& shortest, const OutputValue& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, double>) {
                // A figure beyond the doubles is none, as the JSON's null: a numeric column
                // holds numbers only.
                if (std::isfinite(v)) shortest.Append(out, v);
            } else if constexpr (std::is_same_v<V, std::uint64_t>) {
                char buffer[24];
                out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
            } else if constexpr (std::is_same_v<V, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<V, std::string_view>) {
                AppendCsvField(out, v);
            }
        },
        value);
    out += ',';
}

void AppendEmpty(std::string& out, std::size_t fields) { out.append(fields, ','); }

constexpr std::size_t kOptionCsvFields = CsvFieldCount(kOptionCsvColumns);

class CsvWriter final : public RecordWriter {
  public:
    CsvWriter(const RunLayout& layout, OutputSink& sink) : layout_(layout), sink_(sink) {
        if (layout.request.standard.series) roles_.push_back(CandidateRole::Nearest);
        if (layout.request.standard.givenR3) roles_.push_back(CandidateRole::Given);
        if (layout.units == UnitSystem::Metric) {
            for (const EntryField& field : kEntryFields) {
                if (!MetricEntryColumn(field).empty()) metricFields_.push_back(&field);
            }
        }
    }

    bool NeedsResultsText() const override { return false; }
    bool NeedsNeighbours() const override { return false; }  // the nearest's columns alone

    void Begin() override {
        std::string& out = sink_.text();
        const auto column = [&](std::string_view name) {
            out += name;
            out += ',';
        };
        if (layout_.siteList) {
            for (const RecordColumn& c : kSiteColumns) column(c.CsvName());
        }
        for (const EntryField& field : kEntryFields) column(EntryNumberColumn(field));
        for (const EntryField* field : metricFields_) column(MetricEntryColumn(*field));
        for (const RecordColumn* c : kResultColumns) column(c->CsvName());
        for (const RecordColumn& c : kRunColumns) column(c.CsvName());
        for (const CandidateRole role : roles_) {
            for (const CandidateColumn* c : kCandidateCsvColumns) {
                column(std::string(RoleName(role)) + '_' + std::string(c->CsvName()));
            }
        }
        if (layout_.request.standard.r3Parts > 0) {
            for (const OptionColumn* c : kOptionCsvColumns) {
                for (std::size_t i = 0; i < c->count; ++i) column("best_" + CsvFieldName(*c, i));
            }
            if (RanksOptionsByYield(layout_.request)) {
                for (const OptionColumn* c : kOptionYieldCsvColumns)
                    column("best_" + std::string(c->CsvName()));
            }
        }
        toleranceColumns_ = 0;
        ForEachToleranceFigure(layout_.request.tolerance, nullptr, nullptr,
                               [&](const FigureKey& key, const FigureValue&) {
                                   column(CsvColumnOf(key));
                                   ++toleranceColumns_;
                               });
        if (layout_.request.sizeTrimmer) {
            for (const TrimmerColumn& c : kTrimmerColumns) {
                column(std::string(kTrimmerCsvPrefix) + std::string(c.CsvName()));
            }
        }
        if (layout_.request.calibration.Asked()) {
            for (const CalibrationColumn& c : kCalibrationColumns) {
                column(std::string(kCalibrationCsvPrefix) + std::string(c.CsvName()));
            }
        }
        if (layout_.shared != nullptr) {
            for (const std::string_view c : kSharedCsvColumns) {
                column(std::string(kSharedCsvPrefix) + std::string(c));
            }
        }
        for (const EntryField& field : kEntryFields) column(EntryTypedColumn(field));
        column(kWarningsColumn);
        out += "error\r\n";
        sink_.Commit();
    }

    void Write(const DesignRecord& r) override {
        std::string& out = sink_.text();
        if (layout_.siteList) {
            for (const RecordColumn& c : kSiteColumns) AppendValue(out, shortest_, c.read(r, 0));
        }
        const bool faulted = ErrorOf(r, error_);
        if (!faulted) {
            for (const EntryField& field : kEntryFields)
                AppendValue(out, shortest_, field.number(r.state));
            for (const EntryField* field : metricFields_) {
                AppendValue(out, shortest_,
                            MetricValue(r.typed.*field->text, *field, field->number(r.state)));
            }
            for (const RecordColumn* c : kResultColumns) AppendValue(out, shortest_, c->read(r, 0));
            for (const RecordColumn& c : kRunColumns) AppendValue(out, shortest_, c.read(r, 0));
            for (const CandidateRole role : roles_) AppendCandidate(out, r.standard, role);
            AppendBestOption(out, r);
            const ErrorScale scale(r.state);
            ForEachToleranceFigure(layout_.request.tolerance, r.tolerance ? &*r.tolerance : nullptr,
                                   &scale, [&](const FigureKey&, const FigureValue& value) {
                                       AppendValue(out, shortest_, value);
                                   });
            AppendTrimmer(out, r);
            AppendCalibration(out, r);
        } else {
            // A row that faulted has no numbers; what was typed stands in the typed columns.
            AppendEmpty(
                out,
                std::size(kEntryFields) + metricFields_.size() + std::size(kResultColumns) +
                    std::size(kRunColumns) + roles_.size() * std::size(kCandidateCsvColumns) +
                    OptionFields() + toleranceColumns_ +
                    (layout_.request.sizeTrimmer ? std::size(kTrimmerColumns) : 0) +
                    (layout_.request.calibration.Asked() ? std::size(kCalibrationColumns) : 0));
        }
        if (layout_.shared != nullptr) AppendSharedCsvFields(out, *layout_.shared, r.shared);
        for (const EntryField& field : kEntryFields) {
            AppendValue(out, shortest_, std::string_view(r.typed.*field.text));
        }
        warnings_.clear();
        for (const DesignWarning& warning : r.warnings) {
            if (!warnings_.empty()) warnings_ += kWarningsJoint;
            warnings_ += warning.text;
        }
        // The warnings and the error are the program's own messages (csv_field.h).
        AppendCsvField(out, warnings_, CsvText::Message);
        out += ',';
        if (faulted) AppendCsvField(out, error_.message, CsvText::Message);
        out += "\r\n";
        sink_.Commit();
    }

  private:
    // The sized chain's columns, when it is asked for; empty ones when it has none.
    void AppendTrimmer(std::string& out, const DesignRecord& r) {
        if (!layout_.request.sizeTrimmer) return;
        if (!r.trimmer) {
            AppendEmpty(out, std::size(kTrimmerColumns));
            return;
        }
        for (const TrimmerColumn& c : kTrimmerColumns) {
            AppendValue(out, shortest_, c.read(*r.trimmer, 0));
        }
    }

    // The calibration's columns, when it is asked for; empty ones for a design with no R3 to fit.
    void AppendCalibration(std::string& out, const DesignRecord& r) {
        if (!layout_.request.calibration.Asked()) return;
        if (!r.calibration) {
            AppendEmpty(out, std::size(kCalibrationColumns));
            return;
        }
        for (const CalibrationColumn& c : kCalibrationColumns) {
            AppendValue(out, shortest_, c.read(*r.calibration, 0));
        }
    }

    void AppendCandidate(std::string& out, const StandardValueReport& report, CandidateRole role) {
        const Candidate* found = nullptr;
        for (const Candidate& candidate : report.candidates) {
            if (candidate.role == role) found = &candidate;
        }
        if (found == nullptr) {  // no standard value for an R3 that is not positive
            AppendEmpty(out, std::size(kCandidateCsvColumns));
            return;
        }
        for (const CandidateColumn* c : kCandidateCsvColumns)
            AppendValue(out, shortest_, c->read(*found, 0));
    }

    // The fields of the best option: none without a search, the yield's after the rest.
    std::size_t OptionFields() const {
        if (layout_.request.standard.r3Parts == 0) return 0;
        return kOptionCsvFields +
               (RanksOptionsByYield(layout_.request) ? std::size(kOptionYieldCsvColumns) : 0);
    }

    // The best option of --r3-parts; empty for an R3 that is not positive, which has none.
    void AppendBestOption(std::string& out, const DesignRecord& r) {
        if (layout_.request.standard.r3Parts == 0) return;
        if (r.standard.search.options.empty()) {
            AppendEmpty(out, OptionFields());
            return;
        }
        const ErrorScale scale(r.state);
        const OptionRow row = BestOptionRow(r.standard, scale);
        for (const OptionColumn* c : kOptionCsvColumns) {
            for (std::size_t i = 0; i < c->count; ++i) AppendValue(out, shortest_, c->read(row, i));
        }
        if (RanksOptionsByYield(layout_.request)) {
            for (const OptionColumn* c : kOptionYieldCsvColumns) {
                AppendValue(out, shortest_, c->read(row, 0));
            }
        }
    }

    RunLayout layout_;
    OutputSink& sink_;
    std::vector<CandidateRole> roles_;
    std::vector<const EntryField*> metricFields_;  // under --units metric: those with a metric unit
    std::size_t toleranceColumns_ = 0;  // the tolerance analysis' figures (tolerance_figures.h)
    ShortestForms shortest_;
    // A row's warnings joined and its error, in texts that keep their room from row to row.
    std::string warnings_;
    RecordError error_;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeCsvWriter(const RunLayout& layout, OutputSink& sink) {
    return std::make_unique<CsvWriter>(layout, sink);
}

}  // namespace velmarq::designer
