/*
 * Reads boards that were calibrated once and whose parts have moved since, and turns those
 * readings into worst-case extremes, Monte Carlo statistics and a ranked error budget. The three
 * analyses share one path: deviations go through the calibration, the result fixes the wiper and
 * R3 in an InService, and moved deviations are then read through that object. They differ in where
 * the moves come from: signed limits at each tolerance corner, random draws for each board number,
 * or one part at a time. The calibration must come first, since a reading in service is expressed
 * as a change from it.
 */
#include "designer/tolerance/in_service.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <stdexcept>

namespace velmarq::designer {

namespace {

// The board of `deviations` calibrated as the analyses calibrate it.
DrawnBoardTrim Calibrated(const DrawnBoardTrimmer& boards, const BoardCalibration* calibration,
                          std::span<const double> deviations, const ProcedureDraws& draws) {
    // The draws matter only with a calibration procedure; the plain trim ignores them, so callers
    // on an ideal bench pass empty ones.
    if (calibration == nullptr) return boards.Trim(deviations);
    return calibration->Calibrate(boards.Draw(deviations), draws);
}

// A board calibrated as `calibrated` from parts drawn at `initial`, read in service: the wiper
// where the calibration left it, and R3 (the one fitted, or the one the select-on-test table put
// in its place) moved as the fitted R3's parts move. Its errors are the calibration's plus what
// the moves change, so that a board whose parts have not moved reads as calibrated, to the bit
// (the design point's end exactly 0 where the trim holds it).
class InService {
  public:
    // The still reading is taken in the body because Read needs the calibrated board and the
    // initial R3 already in place. For the same `initial` the R3 ratio is 1, so this reading has
    // R3 exactly as calibrated.
    InService(const DrawnBoardTrimmer& boards, const DrawnBoardTrim& calibrated,
              std::span<const double> initial)
        : boards_(boards), calibrated_(calibrated), initialR3_(boards.Draw(initial).r3Ohms) {
        still_ = Read(initial);
    }

    // Starts from a copy of the calibrated board, so the flags, the wiper and the other fields
    // stay those of the calibration and only the two errors change. With a calibrated error of
    // -0.2 mV, a still reading of -0.25 and a moved one of 0.15, the result is -0.2 + 0.4 = 0.2
    // mV.
    DrawnBoardTrim At(std::span<const double> moved) const {
        const DrawnBoardTrim read = Read(moved);
        DrawnBoardTrim served = calibrated_;
        served.loMillivolts = calibrated_.loMillivolts + (read.loMillivolts - still_.loMillivolts);
        served.hiMillivolts = calibrated_.hiMillivolts + (read.hiMillivolts - still_.hiMillivolts);
        return served;
    }

  private:
    DrawnBoardTrim Read(std::span<const double> moved) const {
        DrawnBoard board = boards_.Draw(moved);
        // Only the relative move of the drawn R3 is carried over, since the calibrated board may
        // hold another value. Drawn at 1000 ohms and moved to 1001, it takes a calibrated 1020
        // ohms to 1021.02.
        board.r3Ohms = calibrated_.r3Ohms * (board.r3Ohms / initialR3_);
        return boards_.ReadAt(board, calibrated_.wiper);
    }

    // Held by reference, so the trimmer must outlive this object; the calibrated board is a copy.
    const DrawnBoardTrimmer& boards_;
    DrawnBoardTrim calibrated_;
    double initialR3_ = 0;
    DrawnBoardTrim still_;
};

// The limit of a part's move from its calibration at `celsius`: its coefficient over the
// difference and its drift over the years, each at its own limit.
double ServiceLimit(const ToleratedPart& part, const ServiceConditions& at, double celsius) {
    // The temperature difference enters by its size, because the limit is applied with either
    // sign. A coefficient of 0.0001 per degree over 65 degrees and a drift of 0.0005 a year over
    // 10 years give 0.0065 + 0.005 = 0.0115.
    return part.tempco * std::fabs(celsius - at.calibrationCelsius) + part.driftPerYear * at.years;
}

std::array<double, 2> Ends(const ServiceConditions& at) { return {at.loCelsius, at.hiCelsius}; }

// Widens the extremes by one reading; the first one becomes both minimum and maximum. The
// comparisons are strict, so among equal readings the earliest corner is kept. The corners are
// copied into the entry, which lets the caller go on overwriting its own vectors.
void Consider(std::optional<ServiceExtremes>& extremes, double millivolts, const Corner& tolerances,
              const Corner& service) {
    const ServiceExtreme here{millivolts, tolerances, service};
    if (!extremes) {
        extremes = ServiceExtremes{here, here};
        return;
    }
    if (millivolts < extremes->min.millivolts) extremes->min = here;
    if (millivolts > extremes->max.millivolts) extremes->max = here;
}

}  // namespace

ServiceWorstCase FindServiceWorstCase(const DrawnBoardTrimmer& boards,
                                      const BoardCalibration* calibration,
                                      const ServiceConditions& at) {
    // The array from Ends is a temporary that lives until the call returns, and the result keeps
    // the temperatures by value, so no span outlives it.
    return FindServiceWorstCaseAt(boards, calibration, at, Ends(at));
}

ServiceWorstCase FindServiceWorstCaseAt(const DrawnBoardTrimmer& boards,
                                        const BoardCalibration* calibration,
                                        const ServiceConditions& at,
                                        std::span<const double> celsius) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    const std::size_t n = parts.size();
    // Parts held exact get no bit in the corner mask, which keeps the count down: three toleranced
    // parts out of ten give 8 corners, not 1024.
    std::vector<std::size_t> varied;
    for (std::size_t i = 0; i < n; ++i) {
        if (parts[i].tolerance != 0) varied.push_back(i);
    }
    // Checked before the shift below, which sizes the whole run by the number of varied parts.
    if (varied.size() > kMostCornerParts) {
        throw std::invalid_argument("FindServiceWorstCase: too many parts for every corner");
    }
    ServiceWorstCase worst;
    worst.corners = std::size_t{1} << varied.size();
    for (const double c : celsius) worst.ends.push_back({c, std::nullopt, std::nullopt});
    std::vector<double> initial(n, 0.0);
    std::vector<double> moved(n, 0.0);
    Corner corner(n, 0);
    Corner service(n, 0);
    std::vector<double> loEffect(n, 0.0);
    std::vector<double> hiEffect(n, 0.0);
    for (std::size_t mask = 0; mask < worst.corners; ++mask) {
        SetCorner(mask, varied, parts, corner, initial);
        const DrawnBoardTrim calibrated = Calibrated(boards, calibration, initial, {});
        // Such a corner has no calibrated state to serve from, so it is counted and adds no
        // extreme. If this happens at every corner, the extremes at each temperature stay empty.
        if (!calibrated.trimmable || calibrated.outsideTable) {
            ++worst.untrimmableCorners;
            continue;
        }
        const InService served(boards, calibrated, initial);
        const DrawnBoardTrim& still = calibrated;
        for (std::size_t e = 0; e < celsius.size(); ++e) {
            // Each part's effect alone at its limit on this corner's calibrated board.
            for (std::size_t i = 0; i < n; ++i) {
                loEffect[i] = hiEffect[i] = 0;
                const double limit = ServiceLimit(parts[i], at, celsius[e]);
                if (limit == 0) continue;
                // The whole vector is copied again so that the move of the part tried before is
                // undone and this effect is that of one part alone.
                moved = initial;
                moved[i] += limit;
                const DrawnBoardTrim one = served.At(moved);
                loEffect[i] = one.loMillivolts - still.loMillivolts;
                hiEffect[i] = one.hiMillivolts - still.hiMillivolts;
            }
            // Each end of the span at its two extremes: every part at the limit that moves it
            // down, or up.
            for (const bool low : {true, false}) {
                const std::vector<double>& effect = low ? loEffect : hiEffect;
                for (const int toward : {-1, 1}) {
                    for (std::size_t i = 0; i < n; ++i) {
                        const double limit = ServiceLimit(parts[i], at, celsius[e]);
                        int sign = 0;
                        // The sign agrees with the direction sought when the part's upward move
                        // raises the error, and is opposite when it lowers it. With an effect of
                        // -2 mV and `toward` at 1, the comparison is false and the part goes to
                        // -1, its lower limit. A part without a limit keeps sign 0 and stays at
                        // its initial deviation.
                        if (limit != 0) sign = (effect[i] >= 0) == (toward > 0) ? 1 : -1;
                        service[i] = sign;
                        moved[i] = initial[i] + sign * limit;
                    }
                    const DrawnBoardTrim read = served.At(moved);
                    // The reading counts only for the end whose effects chose the signs; the other
                    // end gets its own pair of readings. It is offered to both minimum and
                    // maximum, so it lands by its actual value even if the single effects do not
                    // add up as expected.
                    Consider(low ? worst.ends[e].lo : worst.ends[e].hi,
                             low ? read.loMillivolts : read.hiMillivolts, corner, service);
                }
            }
        }
    }
    return worst;
}

ErrorStatistics RunServiceMonteCarlo(const DrawnBoardTrimmer& boards, const ServiceConditions& at,
                                     const MonteCarloRequest& request,
                                     const StatisticsProgress& progress) {
    return RunServiceMonteCarloAt(boards, at, Ends(at), request, progress);
}

ErrorStatistics RunServiceMonteCarloAt(const DrawnBoardTrimmer& boards, const ServiceConditions& at,
                                       std::span<const double> celsius,
                                       const MonteCarloRequest& request,
                                       const StatisticsProgress& progress) {
    // Without a temperature the loop over readings would not run, and the calibration's errors
    // would pass for errors in service.
    if (celsius.empty()) {
        throw std::invalid_argument("RunServiceMonteCarloAt: no temperature to read the boards at");
    }
    if (request.boards > kMostBoards) {
        throw std::invalid_argument("RunServiceMonteCarlo: more boards than kMostBoards");
    }
    const std::vector<ToleratedPart>& parts = boards.Parts();
    // The coefficients and the drifts drawn as parts whose tolerance is their limit.
    std::vector<ToleratedPart> coefficients = parts;
    // Copying the parts keeps their order, so index i means the same part in the tolerances, the
    // coefficients and the drifts.
    std::vector<ToleratedPart> drifts = parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        coefficients[i].tolerance = parts[i].tempco;
        drifts[i].tolerance = parts[i].driftPerYear;
    }
    StatisticsOptions options;
    options.threads = request.threads;
    options.limitMillivolts = request.limitMillivolts;
    options.progress = progress;
    options.rows = request.calibration != nullptr ? request.calibration->Rows() : 0;
    // Runs on several threads at once, so its working vectors are local to the call and what it
    // captures is only read. The captured locals stay alive because RunErrorStatistics returns
    // before this function does.
    const BoardOfNumber board = [&](std::uint64_t number) {
        const std::size_t n = parts.size();
        std::vector<double> initial(n), coefficient(n), drift(n), moved(n);
        DrawDeviations(parts, request.distribution, request.seed, number, initial);
        ProcedureDraws draws{};
        if (request.calibration != nullptr) {
            DrawProcedure(request.distribution, request.seed, number, draws);
        }
        const DrawnBoardTrim calibrated = Calibrated(boards, request.calibration, initial, draws);
        // Returned with its flags as they are, so that the statistics can count it as untrimmable
        // or outside the table; no service draws are spent on it.
        if (!calibrated.trimmable || calibrated.outsideTable) return calibrated;
        DrawDeviations(coefficients, request.distribution, request.seed, number, coefficient,
                       DrawStream::Coefficients);
        DrawDeviations(drifts, request.distribution, request.seed, number, drift,
                       DrawStream::Drifts);
        const InService served(boards, calibrated, initial);
        DrawnBoardTrim worst = calibrated;
        for (std::size_t e = 0; e < celsius.size(); ++e) {
            for (std::size_t i = 0; i < n; ++i) {
                // One coefficient and one drift serve every temperature, as they belong to one
                // board. The difference keeps its sign here: calibrated at 25, a coefficient of
                // 0.0001 moves the part by -0.0065 at -40 and by 0.006 at 85.
                moved[i] = initial[i] + (coefficient[i] * (celsius[e] - at.calibrationCelsius) +
                                         drift[i] * at.years);
            }
            const DrawnBoardTrim read = served.At(moved);
            // The first temperature replaces the calibration's error whatever its size; otherwise
            // an error of 0.4 mV at calibration would hide readings of 0.1 and -0.3, where the
            // answer is -0.3. The two ends are chosen separately and may come from different
            // temperatures.
            if (e == 0 || std::fabs(read.loMillivolts) > std::fabs(worst.loMillivolts)) {
                worst.loMillivolts = read.loMillivolts;
            }
            if (e == 0 || std::fabs(read.hiMillivolts) > std::fabs(worst.hiMillivolts)) {
                worst.hiMillivolts = read.hiMillivolts;
            }
        }
        return worst;
    };
    return RunErrorStatistics(request.boards, board, options);
}

// Sizes of 3, 4 and 12 mV give 13 here, against 19 for their plain sum in Worst.
double BudgetRow::Rss() const {
    return std::sqrt(toleranceLeft * toleranceLeft + temperature * temperature + drift * drift);
}

std::optional<double> BudgetRow::RemovedByCalibration() const {
    // Avoids a division by zero when there was no error to remove. Otherwise 10 mV before and 2 mV
    // left give 0.8, while 12 mV left would give -0.2 and is clamped to 0.
    if (toleranceBefore == 0) return std::nullopt;
    return std::clamp((toleranceBefore - toleranceLeft) / toleranceBefore, 0.0, 1.0);
}

double ErrorBudget::WorstMillivolts() const {
    double sum = 0;
    for (const BudgetRow& row : rows) sum += row.Worst();
    return sum;
}

double ErrorBudget::RssMillivolts() const {
    double squares = 0;
    for (const BudgetRow& row : rows) squares += row.Rss() * row.Rss();
    return std::sqrt(squares);
}

std::optional<double> ErrorBudget::LargestShare() const {
    // Relies on the rows being sorted heaviest first: if the first weighs nothing, the sum below
    // would be zero too. Weights of 6, 3 and 1 give 0.6.
    if (rows.empty() || !(rows.front().rangeWeight > 0)) return std::nullopt;
    double weight = 0;
    for (const BudgetRow& row : rows) weight += row.rangeWeight;
    return rows.front().rangeWeight / weight;
}

ErrorBudget FindErrorBudget(const DrawnBoardTrimmer& boards, const BoardCalibration* calibration,
                            const ServiceConditions& at) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    const std::size_t n = parts.size();
    const std::vector<double> none(n, 0.0);
    const DrawnBoardTrim nominal = Calibrated(boards, calibration, none, {});
    const InService served(boards, nominal, none);
    std::vector<double> moved(n, 0.0);
    // The larger size of a deviation's effect one way or the other on each end of the span:
    // calibrated again, or read with the nominal board's calibration.
    struct Effect {
        double lo = 0, hi = 0;
    };
    // Moves one part both ways from the nominal board and keeps the larger change at each end.
    // `moved` is shared between calls and must be all zeros on entry, so the entry is reset before
    // the check that may skip a reading. A direction that cannot be calibrated adds nothing.
    const auto effect = [&](std::size_t i, double by, bool recalibrate) {
        Effect size;
        for (const double sign : {-1.0, 1.0}) {
            moved[i] = sign * by;
            const DrawnBoardTrim read =
                recalibrate ? Calibrated(boards, calibration, moved, {}) : served.At(moved);
            moved[i] = 0;
            if (!read.trimmable || read.outsideTable) continue;
            size.lo = std::max(size.lo, std::fabs(read.loMillivolts - nominal.loMillivolts));
            size.hi = std::max(size.hi, std::fabs(read.hiMillivolts - nominal.hiMillivolts));
        }
        return size;
    };
    struct PartEffects {
        Effect left, before, drift;
        std::array<Effect, 2> temperature;
    };
    std::vector<PartEffects> effects(n);
    const std::array<double, 2> celsius = Ends(at);
    // When the nominal board is not trimmed there is nothing to measure from, so the effects stay
    // zero and the budget still lists every part, with empty sizes.
    for (std::size_t i = 0; i < n && nominal.trimmable; ++i) {
        const ToleratedPart& part = parts[i];
        if (part.tolerance != 0) {
            effects[i].left = effect(i, part.tolerance, true);
            // Uncalibrated, the error lies at either end: the larger is what there was to remove.
            const Effect before = effect(i, part.tolerance, false);
            effects[i].before.lo = effects[i].before.hi = std::max(before.lo, before.hi);
        }
        if (part.driftPerYear != 0 && at.years != 0) {
            effects[i].drift = effect(i, part.driftPerYear * at.years, false);
        }
        for (std::size_t e = 0; e < celsius.size(); ++e) {
            const double by = part.tempco * std::fabs(celsius[e] - at.calibrationCelsius);
            if (by != 0) effects[i].temperature.at(e) = effect(i, by, false);
        }
    }
    // The point where the root-sum-square is largest; the low end of the range and LoBaro first
    // when two are as large.
    ErrorBudget best;
    // Below any sum of squares, so even a budget of zeros is taken at the first point and `best`
    // has one row for each part. The weights further down index those rows.
    double bestSquares = -1;
    for (std::size_t e = 0; e < celsius.size(); ++e) {
        for (const bool low : {true, false}) {
            ErrorBudget budget{celsius[e], low, {}};
            double squares = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const PartEffects& p = effects[i];
                const auto of = [low](const Effect& x) { return low ? x.lo : x.hi; };
                BudgetRow row{parts[i].name, of(p.left), of(p.before), of(p.temperature.at(e)),
                              of(p.drift)};
                squares += row.Rss() * row.Rss();
                budget.rows.push_back(std::move(row));
            }
            if (squares > bestSquares) {
                bestSquares = squares;
                best = std::move(budget);
            }
        }
    }
    // A board fails at any end of the span at any end of the range: a part's weight is its
    // squares summed over all four, and the rows come heaviest first.
    for (std::size_t i = 0; i < n; ++i) {
        const PartEffects& p = effects[i];
        double weight = 0;
        for (std::size_t e = 0; e < celsius.size(); ++e) {
            for (const bool low : {true, false}) {
                const auto of = [low](const Effect& x) { return low ? x.lo : x.hi; };
                const BudgetRow row{parts[i].name, of(p.left), of(p.before),
                                    of(p.temperature.at(e)), of(p.drift)};
                weight += row.Rss() * row.Rss();
            }
        }
        // Must come before the sort, while row i still belongs to part i.
        best.rows[i].rangeWeight = weight;
    }
    // The order can differ from that at the chosen point: squares of 1 at all four points weigh 4
    // and come before a single 2.25 with zeros elsewhere. Equal weights keep the order of the
    // parts.
    std::stable_sort(
        best.rows.begin(), best.rows.end(),
        [](const BudgetRow& a, const BudgetRow& b) { return a.rangeWeight > b.rangeWeight; });
    return best;
}

}  // namespace velmarq::designer
