/*
 * Reads the error limit a user types, converts error statistics between units, and gathers the
 * whole tolerance analysis of a design into one report. The analysis first settles the fitted R3
 * and the toleranced parts, then builds one set of boards that every later step shares: nominal,
 * worst case, sensitivities, Monte Carlo and service. Which steps run depends on the request, and
 * a calibration, when given, replaces the trim at the design point throughout.
 */
#include "designer/tolerance/tolerance_report.h"

#include <charconv>
#include <cmath>

#include "core/shown_text.h"
#include "designer/text/number_text.h"
#include "designer/text/typed_text.h"

namespace velmarq::designer {

namespace {

// Case is ignored, so "MV" and "hpa" both match. A limit typed without a unit matches no name and
// is refused by ParseErrorLimit.
std::optional<ErrorUnit> LimitUnitFromName(std::string_view name) {
    std::string lower;
    for (const char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "mv") return ErrorUnit::Millivolts;
    if (lower == "hpa" || lower == "mbar") return ErrorUnit::Hectopascals;  // 1 mbar = 1 hPa
    if (lower == "%") return ErrorUnit::PercentOfSpan;
    return std::nullopt;
}

}  // namespace

// The conversion can change sign where the scale reverses (see InUnit), but a limit bounds
// |error|, so only the magnitude is kept.
double ErrorLimit::Millivolts(const ErrorScale& scale) const {
    return std::fabs(scale.MillivoltsOf(value, unit));
}

// A limit typed in mbar was stored as hectopascals and is shown with that unit's text.
std::string ErrorLimit::Text() const {
    std::string text = Shortest(value);
    text += ' ';
    text += ErrorUnitText(unit);
    return text;
}

// Splits the text where from_chars stops: "0.5 hPa" gives 0.5 and leaves " hPa", whose blanks are
// trimmed before the unit is looked up. Anything that does not yield both a number and a known
// unit throws ToleranceError.
ErrorLimit ParseErrorLimit(std::string_view text) {
    const std::string_view trimmed = TrimmedBlanks(text);
    double number = 0;
    const auto [end, error] =
        std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
    // The rest of the text is looked at only when a number was read; a failed or out-of-range
    // number leaves the unit empty, so the one test below catches it too.
    const std::optional<ErrorUnit> unit =
        error == std::errc{} ? LimitUnitFromName(TrimmedBlanks(
                                   trimmed.substr(static_cast<std::size_t>(end - trimmed.data()))))
                             : std::nullopt;
    // Written as !(number > 0) so that NaN is refused as well; from_chars also accepts "inf",
    // which isfinite stops.
    if (!unit || !(number > 0) || !std::isfinite(number)) {
        std::string message = "--limit \"";
        message += ShownText(text);
        message +=
            "\": give the limit of the error at both ends as a number above 0 and its unit, mV, "
            "hPa, mbar or % (of the span), such as 0.5hPa";
        throw ToleranceError(message);
    }
    return {number, *unit};
}

// Where the unit's scale reverses, the order of errors flips, so the extremes and percentiles must
// swap places. With a factor of -0.5, errors from -4 to 2 mV become -1 to 2: the new minimum comes
// from the old maximum.
EndStatistics InUnit(const EndStatistics& millivolts, const ErrorScale& scale, ErrorUnit unit) {
    static_assert(kPercentiles.size() == 3 && kPercentiles[1] == 0.5, "symmetric about 50 %");
    const auto in = [&](double x) { return scale.In(unit, x); };
    EndStatistics end;
    end.mean = in(millivolts.mean);
    // A spread has no sign, so a reversing scale must not make it negative.
    end.stdDev = std::fabs(in(millivolts.stdDev));
    const bool reverses = scale.Reverses(unit);
    end.min = in(reverses ? millivolts.max : millivolts.min);
    end.max = in(reverses ? millivolts.min : millivolts.max);
    for (std::size_t i = 0; i < kPercentiles.size(); ++i) {
        // Reversed, index 0 reads index 2 and the reverse, while the median at index 1 stays. This
        // is right only while the percentiles are symmetric about 50 %.
        end.percentiles.at(i) =
            in(millivolts.percentiles.at(reverses ? kPercentiles.size() - 1 - i : i));
    }
    return end;
}

// Returns nothing when no R3 can be fitted, and AnalyseTolerances passes that on as no report.
std::optional<TolerancedBoard> TolerancedBoardOf(const DesignState& design,
                                                 const CircuitModel& model,
                                                 const StandardValueRequest& standard,
                                                 const StandardValueReport& values,
                                                 std::span<const ToleranceSetting> settings,
                                                 SensorSupplyWiring wiring) {
    std::optional<FittedR3> fitted = ChooseFittedR3(design, standard, values);
    if (!fitted) return std::nullopt;
    // When the fitted R3 carries no tolerance of its own, its parts are taken at the E96 series'
    // tolerance.
    const double r3Tolerance = fitted->partTolerance.value_or(SeriesTolerance(Series::E96));
    std::vector<ToleratedPart> parts =
        ToleratedParts(model.DescribeBoard(design), fitted->r3, r3Tolerance, wiring, settings);
    return TolerancedBoard{std::move(*fitted), std::move(parts), wiring};
}

std::optional<ToleranceReport> AnalyseTolerances(const DesignState& design,
                                                 const CircuitModel& model,
                                                 const StandardValueRequest& standard,
                                                 const StandardValueReport& values,
                                                 const ToleranceRequest& request,
                                                 const BoardCalibration* calibration) {
    std::optional<TolerancedBoard> board =
        TolerancedBoardOf(design, model, standard, values, request.settings, request.sensorSupply);
    if (!board) return std::nullopt;
    ToleranceReport report;
    report.designEnd = model.designEnd();
    report.fitted = std::move(board->fitted);
    report.parts = std::move(board->parts);
    report.sensorSupply = request.sensorSupply;
    // The temperature coefficients and drifts go into the parts before the boards are built from
    // them, since the service runs below work through those boards.
    SetServiceCoefficients(report.parts, request.sensorSupply, request.tempcos, request.drifts);
    const DrawnBoardTrimmer boards(design, model, report.fitted.r3, report.parts,
                                   request.sensorSupply);
    report.nominal = boards.Nominal();
    if (calibration != nullptr) {
        report.procedure = calibration->procedure();
        report.bench = calibration->bench();
        // The nominal board as the procedure leaves it, on an ideal bench.
        report.nominal =
            calibration->Calibrate(boards.Draw(std::vector<double>(report.parts.size(), 0.0)), {});
    }
    if (request.worstCase) {
        // Without a calibration the corners are kept in the report and the worst case is derived
        // from them, so they are searched once. With one, designPointCorners stays empty.
        if (calibration == nullptr) {
            report.designPointCorners = FindDesignPointCorners(boards);
            report.worstCase = WorstCaseOf(*report.designPointCorners);
        } else {
            report.worstCase = FindWorstCase(boards, calibration);
        }
        report.sensitivities = FindSensitivities(boards, calibration);
    }
    if (request.monteCarlo) {
        const MonteCarloAsked& asked = *request.monteCarlo;
        report.monteCarloAsked = asked;
        MonteCarloRequest run;
        run.boards = asked.boards;
        run.seed = asked.seed;
        run.distribution = asked.distribution;
        run.threads = request.threads;
        run.calibration = calibration;
        if (asked.limit) {
            report.limitMillivolts = asked.limit->Millivolts(ErrorScale(design));
            run.limitMillivolts = report.limitMillivolts;
            // A limit that converts to 0 mV still counts for the yield but gets no histogram, as
            // there is no width to lay bins around.
            if (*report.limitMillivolts > 0)
                run.histogram = BinsAroundLimit(*report.limitMillivolts);
        }
        run.keepPasses = request.keepPasses;
        // A run the caller already has is copied in place of a new one. The settings in run still
        // matter then, because the service runs below use them.
        report.monteCarlo =
            request.monteCarloRun != nullptr
                ? *request.monteCarloRun
                : RunMonteCarlo(boards, run,
                                request.progress ? *request.progress : StatisticsProgress{});
        // The boards' service statistics need both a Monte Carlo and service conditions; they
        // reuse run, so seed, distribution and limit match the run at calibration.
        if (request.inService) {
            report.serviceMonteCarlo =
                RunServiceMonteCarlo(boards, *request.inService, run,
                                     request.progress ? *request.progress : StatisticsProgress{});
            if (request.serviceBand) {
                report.serviceBand = RunServiceMonteCarloBand(
                    boards, *request.inService, run,
                    request.progress ? *request.progress : StatisticsProgress{});
            }
        }
    }
    // The error budget is found whenever service conditions are given, even if neither the worst
    // case nor the Monte Carlo was asked for.
    if (request.inService) {
        report.inService = request.inService;
        if (request.worstCase) {
            report.serviceWorstCase = FindServiceWorstCase(boards, calibration, *request.inService);
        }
        report.budget = FindErrorBudget(boards, calibration, *request.inService);
        // A band of the boards, if made above, takes precedence; the worst-case band fills in only
        // when no Monte Carlo was asked for, whether or not request.worstCase is set.
        if (request.serviceBand && !report.serviceBand) {
            report.serviceBand = FindServiceWorstCaseBand(boards, calibration, *request.inService);
        }
    }
    return report;
}

}  // namespace velmarq::designer
