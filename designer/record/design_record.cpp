#include "designer/record/design_record.h"

#include <algorithm>
#include <cmath>

#include "core/design_iteration.h"
#include "core/entry_conversion.h"
#include "core/results_text.h"
#include "designer/calibration/calibration_procedure.h"
#include "designer/calibration/remaining_bands.h"
#include "designer/entries/entry_units.h"
#include "designer/entries/ohms_text.h"
#include "designer/parts/r3_combination.h"
#include "designer/record/option_yields.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/tolerances.h"

namespace velmarq::designer {

bool Settled(const DesignState& state) {
    const double relativeChange = std::fabs(state.NextWiper - state.Wiper) / state.NextWiper;
    return !(relativeChange > kWiperTolerance);
}

bool ErrorOf(const DesignRecord& record, RecordError& error) {
    if (record.fault) {
        error.kind = FaultKindName(record.fault->kind());
        error.where = record.fault->where();
        error.message = record.fault->what();
        // An entry written with a decimal comma is told how to write it.
        if (record.fault->kind() == FaultKind::ConversionFailure) {
            for (const EntryField& field : kEntryFields) {
                if (record.fault->where() != field.label) continue;
                const std::string hint = DecimalCommaHint(record.typed.*field.text, field);
                if (!hint.empty()) error.message += " " + hint;
            }
        }
        return true;
    }
    if (record.malformed.empty()) return false;
    const std::string line = "line " + std::to_string(record.line);
    error = RecordError{"malformed line", line, "Malformed " + line + ": " + record.malformed};
    return true;
}

std::optional<RecordError> ErrorOf(const DesignRecord& record) {
    RecordError error;
    if (!ErrorOf(record, error)) return std::nullopt;
    return error;
}

namespace {

// The boards of the tolerance analysis' Monte Carlo, when one is asked for.
std::optional<MonteCarloRequest> MonteCarloOf(const ToleranceRequest& tolerance) {
    if (!tolerance.monteCarlo) return std::nullopt;
    MonteCarloRequest run;
    run.boards = tolerance.monteCarlo->boards;
    run.seed = tolerance.monteCarlo->seed;
    run.distribution = tolerance.monteCarlo->distribution;
    run.threads = tolerance.threads;
    return run;
}

// The kit's draws of a calibrated record: the board as the tolerance analysis varies it, drawn as
// its Monte Carlo draws, or kReplacementBoards of them drawn flat when none is asked for.
ReplacementDraws DrawnReplacements(const DesignRecord& record, const CircuitModel& model,
                                   const DesignRequest& request) {
    const Calibration& calibration = *record.calibration;
    const std::vector<ToleratedPart> parts =
        ToleratedParts(model.DescribeBoard(record.state), calibration.fitted.r3,
                       calibration.fitted.partTolerance.value_or(SeriesTolerance(Series::E96)),
                       request.tolerance.sensorSupply, request.tolerance.settings);
    const DrawnBoardTrimmer boards(record.state, model, calibration.fitted.r3, parts,
                                   request.tolerance.sensorSupply);
    MonteCarloRequest flat;
    flat.boards = kReplacementBoards;
    flat.threads = request.tolerance.threads;
    return DrawReplacements(record.state, model, boards, calibration,
                            MonteCarloOf(request.tolerance).value_or(flat));
}

// A select-on-test table that holds: its span errors widened to the readings of every corner of
// the tolerances (bench margin included) and the calibration made again with it; then the band
// each of its rows leaves (remaining_bands.h), from the boards of the Monte Carlo asked for and
// more of the same draw up to kBandBoards (at most kMostBandBoards of them), or kBandBoards drawn
// flat without one.
void SettleSelectOnTest(DesignRecord& record, const CircuitModel& model,
                        const DesignRequest& request) {
    if (!record.calibration || !record.calibration->selectOnTest) return;
    const std::optional<TolerancedBoard> board =
        TolerancedBoardOf(record.state, model, request.standard, record.standard,
                          request.tolerance.settings, request.tolerance.sensorSupply);
    if (!board) return;
    const auto procedure = [&] {
        return CalibrationProcedure(record.state, model, *record.calibration,
                                    request.calibration.bench, ReplacementTolerance(board->parts));
    };
    const DrawnBoardTrimmer boards(record.state, model, board->fitted.r3, board->parts,
                                   board->wiring);
    if (const std::optional<ReadingsToSpan> readings = CornerReadings(boards, procedure())) {
        record.calibration = Calibrate(record.state, record.typed, model, board->fitted,
                                       request.standard, request.calibration, readings);
    }
    MonteCarloRequest draw;
    draw.boards = kBandBoards;
    draw.threads = request.tolerance.threads;
    if (const std::optional<MonteCarloRequest> run = MonteCarloOf(request.tolerance)) {
        draw = *run;
        draw.boards = std::clamp(run->boards, kBandBoards, kMostBandBoards);
    }
    DrawRemainingBands(*record.calibration->selectOnTest, boards, procedure(), draw);
}

}  // namespace

namespace {

void DesignAsAsked(DesignRecord& record, const CircuitModel& model, const DesignRequest& request,
                   bool withResultsText);

}  // namespace

StandardValueRequest StandardRequestOf(const DesignRecord& record,
                                       const StandardValueRequest& request) {
    StandardValueRequest asked = request;
    if (record.shared != nullptr && record.shared->assigned) {
        asked.givenR3 = record.shared->assigned->r3;
        asked.givenIsShared = true;
    }
    return asked;
}

void RunDesign(DesignRecord& record, const CircuitModel& model, const DesignRequest& request,
               bool withResultsText) {
    if (record.shared != nullptr && record.shared->assigned) {
        DesignRequest shared = request;
        shared.standard = StandardRequestOf(record, request.standard);
        DesignAsAsked(record, model, shared, withResultsText);
        return;
    }
    DesignAsAsked(record, model, request, withResultsText);
}

namespace {

void DesignAsAsked(DesignRecord& record, const CircuitModel& model, const DesignRequest& request,
                   bool withResultsText) {
    record.fault.reset();
    record.state = DesignState{};
    record.settled = false;
    record.resultsText.clear();
    record.standard = StandardValueReport{};
    record.calibration.reset();
    record.warnings.clear();
    record.tolerance.reset();
    record.replacements.reset();
    record.trimmer.reset();
    record.trimmerSized = false;
    if (!record.malformed.empty()) return;
    try {
        for (const EntryField& field : kEntryFields) {
            try {
                EntryTextFor(record.typed.*field.text, field, record.read.*field.text);
            } catch (const DesignFault&) {
                // The window converts the entries in order: an earlier bad one is reported first.
                for (const EntryField& earlier : kEntryFields) {
                    if (&earlier == &field) break;
                    ParseEntry(record.read.*earlier.text, earlier.label);
                }
                throw;
            }
        }
        // A sweep may fault on most of its rows: they cost no more than good ones this way.
        record.fault =
            record.numbers
                ? CalculateOrFault(record.state, *record.numbers, model, [](const DesignState&) {})
                : CalculateOrFault(record.state, record.read, model, [](const DesignState&) {});
        if (record.fault) return;
        record.settled = Settled(record.state);
        if (withResultsText) AppendResultsText(record.resultsText, record.state);
        record.standard = EvaluateStandardValues(record.state, model.edition(), request.standard);
        // Before the R3 is fitted: the best option by yield is the one the board takes.
        const std::optional<FirstOptionRun> firstOption =
            RankOptionsByYield(record, model, request);
        if (request.calibration.Asked()) {
            if (const std::optional<FittedR3> fitted =
                    ChooseFittedR3(record.state, request.standard, record.standard)) {
                record.calibration = Calibrate(record.state, record.typed, model, *fitted,
                                               request.standard, request.calibration);
                SettleSelectOnTest(record, model, request);
            }
        }
        // Whether the tolerance analysis' Monte Carlo trimmed its boards as the chain's sizing
        // trims them: at the design point, not calibrated at a test pressure.
        bool monteCarloAsSized = false;
        if (request.tolerance.any()) {
            // The boards calibrated as the calibration asked for prints its steps, else trimmed
            // at the design point.
            std::optional<CalibrationProcedure> procedure;
            if (record.calibration) {
                if (const std::optional<TolerancedBoard> board = TolerancedBoardOf(
                        record.state, model, request.standard, record.standard,
                        request.tolerance.settings, request.tolerance.sensorSupply)) {
                    procedure.emplace(record.state, model, *record.calibration,
                                      request.calibration.bench,
                                      ReplacementTolerance(board->parts));
                }
            }
            // The Monte Carlo of the first option ranked by yield is this board's own: the same
            // R3, boards, procedure and limit.
            ToleranceRequest tolerance = request.tolerance;
            const std::optional<FittedR3> fitted =
                ChooseFittedR3(record.state, request.standard, record.standard);
            if (firstOption && fitted && fitted->r3 == firstOption->r3) {
                tolerance.monteCarloRun = &firstOption->statistics;
            }
            record.tolerance =
                AnalyseTolerances(record.state, model, request.standard, record.standard, tolerance,
                                  procedure ? &*procedure : nullptr);
            monteCarloAsSized = !procedure && record.tolerance && record.tolerance->monteCarlo;
        }
        if (request.sizeTrimmer) {
            if (const std::optional<TolerancedBoard> board =
                    TolerancedBoardOf(record.state, model, request.standard, record.standard,
                                      request.tolerance.settings, request.tolerance.sensorSupply)) {
                const DrawnBoardTrimmer boards(record.state, model, board->fitted.r3, board->parts,
                                               board->wiring);
                // The same boards as the Monte Carlo's: their wipers are read from its run
                // rather than trimmed again.
                // And the worst case's corners, where it trimmed them at the design point.
                const DesignPointCorners* corners =
                    record.tolerance && record.tolerance->designPointCorners
                        ? &*record.tolerance->designPointCorners
                        : nullptr;
                record.trimmer =
                    monteCarloAsSized
                        ? SizeTrimmerFor(boards, *record.tolerance->monteCarlo, corners)
                        : SizeTrimmerFor(boards, MonteCarloOf(request.tolerance), corners);
                record.trimmerSized = true;
            }
        }
        if (record.calibration && request.tolerance.monteCarlo &&
            request.tolerance.monteCarlo->limit) {
            const ErrorLimit& limit = *request.tolerance.monteCarlo->limit;
            record.calibration->passLimitMillivolts = limit.Millivolts(ErrorScale(record.state));
            record.calibration->passLimitText = limit.Text();
        }
        if (request.replacementKit && record.calibration && record.calibration->selectOnTest) {
            record.replacements = DrawnReplacements(record, model, request);
        }
    } catch (const DesignFault& fault) {
        record.fault = fault;
        record.standard = StandardValueReport{};
        record.tolerance.reset();
        record.calibration.reset();
        record.replacements.reset();
        record.trimmer.reset();
        record.trimmerSized = false;
        return;
    }
    WarningsFor(record.typed, record.state, record.warnings);
    if (const auto& test = request.calibration.testPressure) {
        if (auto warning = TestPressureWarning(*test, record.state)) {
            record.warnings.push_back(std::move(*warning));
        }
    }
    for (const Candidate& candidate : record.standard.candidates) {
        if (candidate.role != CandidateRole::Given) continue;
        const auto& trim = candidate.trim;
        GivenR3Warning(candidate.r3, trim.wiper.has_value(), trim.loVolts, trim.hiVolts,
                       record.warnings);
    }
    if (record.tolerance) {
        const std::vector<ToleratedPart>& parts = record.tolerance->parts;
        const R3Combination& r3 = record.tolerance->fitted.r3;
        for (const ToleranceSetting& setting : request.tolerance.settings) {
            const bool used = std::any_of(parts.begin(), parts.end(), [&](const auto& part) {
                return SettingActsOn(setting, part);
            });
            if (used) continue;
            record.warnings.push_back(
                UnusedToleranceWarning(setting.name + "=" + Shortest(setting.value),
                                       CombinationText(r3, OhmsWritten), r3.partsOhms.size()));
        }
    }
}

}  // namespace

}  // namespace velmarq::designer
