#include "designer/calibration/calibration.h"

#include <algorithm>
#include <boost/math/differentiation/finite_difference.hpp>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "core/sensor.h"
#include "designer/board/board_model.h"
#include "designer/entries/reading_units.h"
#include "designer/parts/r3_ranking.h"
#include "designer/parts/r3_search.h"
#include "designer/parts/standard_value_report.h"
#include "designer/parts/standard_values.h"
#include "designer/tolerance/tolerances.h"

namespace velmarq::designer {

namespace {

// The board of a design fitted with one R3, on the bench: its sensor nominal or off in span.
class Bench {
  public:
    Bench(const DesignState& design, const BoardModel& board, double spanError = 0)
        : design_(design), board_(board), spanError_(spanError) {}

    double SensorVoltsAt(double readingInHg) const {
        const double nominal = SensorVolts(readingInHg, design_.PressureRatio);
        return DrawnSensorVolts(nominal, spanError_, 0);  // the nominal itself at 0
    }
    double OutputVolts(double readingInHg, double wiper, double r3Ohms) const {
        return board_.OutputVolts(SensorVoltsAt(readingInHg), wiper, r3Ohms);
    }
    // The wiper trimmed so that the output is on the designed line at `testInHg`.
    std::optional<double> Trim(double testInHg, double r3Ohms) const {
        return board_.TrimWiperAt(SensorVoltsAt(testInHg), DesignedLineVolts(design_, testInHg),
                                  r3Ohms);
    }
    // The error at `readingInHg` of the board trimmed at `testInHg`, in mV; nothing when it
    // cannot be trimmed.
    std::optional<double> ErrorMillivolts(double testInHg, double readingInHg,
                                          double r3Ohms) const {
        const std::optional<double> wiper = Trim(testInHg, r3Ohms);
        if (!wiper) return std::nullopt;
        return (OutputVolts(readingInHg, *wiper, r3Ohms) -
                DesignedLineVolts(design_, readingInHg)) *
               1000;
    }

  private:
    const DesignState& design_;
    const BoardModel& board_;
    double spanError_;
};

// The trim at a point given by its sensor voltage and its set output: the wiper, its
// sensitivity there, and the errors left at the two ends of the span.
TestPressureTrim TrimNominalAt(const DesignState& design, const BoardModel& board,
                               const ErrorScale& scale, double readingInHg, double sensorVolts,
                               double setOutputVolts, double r3Ohms) {
    TestPressureTrim trim;
    trim.readingInHg = readingInHg;
    trim.sensorVolts = sensorVolts;
    trim.setOutputVolts = setOutputVolts;
    trim.wiper = board.TrimWiperAt(sensorVolts, setOutputVolts, r3Ohms);
    if (!trim.wiper) return trim;
    const double wiper = *trim.wiper;
    trim.r4WiperOhms = board.R4WiperOhms(wiper);
    // The output and the wiper's resistance are both smooth in the wiper fraction; their
    // derivatives by Boost's finite differences give the output's per ohm of resistance.
    using boost::math::differentiation::finite_difference_derivative;
    const double voltsPerFraction = finite_difference_derivative(
        [&](double w) { return board.OutputVolts(sensorVolts, w, r3Ohms); }, wiper);
    const double ohmsPerFraction =
        finite_difference_derivative([&](double w) { return board.R4WiperOhms(w); }, wiper);
    trim.millivoltsPerOhm = voltsPerFraction / ohmsPerFraction * 1000;
    trim.hectopascalsPerOhm = trim.millivoltsPerOhm / scale.MillivoltsPerHectopascal();
    // At an end where the board is trimmed (the design point, or a test pressure at an end of
    // the span) the output is the one set and the error 0 by construction, whatever the root's
    // last bits leave.
    const auto error = [&](double vin, double volts) {
        if (vin == sensorVolts && volts == setOutputVolts) return scale.Of(0);
        return scale.Of((board.OutputVolts(vin, wiper, r3Ohms) - volts) * 1000);
    };
    trim.lo = error(design.LoVin, design.LoVolts);
    trim.hi = error(design.HiVin, design.HiVolts);
    return trim;
}

TestPressureTrim TrimAtReading(const DesignState& design, const BoardModel& board,
                               const ErrorScale& scale, double readingInHg, double r3Ohms) {
    return TrimNominalAt(design, board, scale, readingInHg,
                         SensorVolts(readingInHg, design.PressureRatio),
                         DesignedLineVolts(design, readingInHg), r3Ohms);
}

// The largest error of a trim, for the minimisation; beyond every board's when there is none.
double LargestMillivolts(const TestPressureTrim& trim) {
    if (!trim.wiper) return std::numeric_limits<double>::max();
    return std::fabs(trim.Largest().millivolts);
}

// The test pressure within the span whose trim leaves the smallest largest error. The error is
// an affine function of the reading that is zero at the test pressure (the board is affine in
// the sensor voltage, the sensor in the reading), so the largest error is V-shaped in the test
// pressure: Brent's bracketed minimisation finds its foot. The ends of the span are compared as
// well, for a board trimmable at one end only.
std::optional<TestPressureTrim> BestTestPoint(const DesignState& design, const BoardModel& board,
                                              const ErrorScale& scale, double r3Ohms) {
    const double low = std::min(design.SiteInputs[1], design.SiteInputs[2]);
    const double high = std::max(design.SiteInputs[1], design.SiteInputs[2]);
    const auto largest = [&](double reading) {
        return LargestMillivolts(TrimAtReading(design, board, scale, reading, r3Ohms));
    };
    std::uintmax_t iterations = 200;
    const auto [foot, footLargest] = boost::math::tools::brent_find_minima(
        largest, low, high, std::numeric_limits<double>::digits / 2, iterations);
    double best = foot;
    double bestLargest = footLargest;
    for (const double end : {low, high}) {
        const double atEnd = largest(end);
        if (atEnd < bestLargest) {
            best = end;
            bestLargest = atEnd;
        }
    }
    if (bestLargest == std::numeric_limits<double>::max()) return std::nullopt;
    return TrimAtReading(design, board, scale, best, r3Ohms);
}

// The R3s a select-on-test table may name: the one fitted, and the series' values on either side
// of it, out to the first whose right sensor lies beyond the span errors covered. The error at
// the second reading grows with R3 as with the sensor's span (both widen the output span), so
// the walk along the series can stop there.
using Remaining = std::function<std::optional<double>(double spanError, double r3Ohms)>;

std::vector<R3Combination> SelectCandidates(const FittedR3& fitted, Series series,
                                            const Remaining& remaining, double covered) {
    std::vector<R3Combination> candidates = {fitted.r3};
    const double fittedOhms = fitted.r3.Ohms();
    const std::optional<StandardValue> nearest = NearestByRatio(series, fittedOhms);
    if (!nearest) return candidates;
    const std::optional<double> atHigh = remaining(covered, fittedOhms);
    const std::optional<double> atLow = remaining(-covered, fittedOhms);
    if (!atHigh || !atLow || *atHigh == *atLow) return candidates;
    const double rising = *atHigh > *atLow ? 1 : -1;
    constexpr int kMostSteps = 400;
    // Up the series: a larger R3 is right for a sensor of smaller span.
    StandardValue value = *nearest;
    for (int step = 0; step < kMostSteps; ++step) {
        const double ohms = Ohms(series, value);
        const std::optional<double> left = remaining(-covered, ohms);
        if (!left) break;
        candidates.push_back(SinglePart(ohms));
        if (rising * *left >= 0) break;  // right for a span error below those covered
        value = NextAbove(series, value);
    }
    value = NextBelow(series, *nearest);
    for (int step = 0; step < kMostSteps; ++step) {
        const double ohms = Ohms(series, value);
        const std::optional<double> right = remaining(covered, ohms);
        if (!right) break;
        candidates.push_back(SinglePart(ohms));
        if (rising * *right <= 0) break;
        value = NextBelow(series, value);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const R3Combination& a, const R3Combination& b) { return a.Ohms() < b.Ohms(); });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const R3Combination& a, const R3Combination& b) {
                                     return a.Ohms() == b.Ohms();
                                 }),
                     candidates.end());
    return candidates;
}

// Rows of one R3 each, in the order of their span errors, turned to rising measured errors.
std::vector<SelectOnTestRow> ByMeasuredError(std::vector<SelectOnTestRow> rows) {
    for (SelectOnTestRow& row : rows) {
        if (row.measuredFromMillivolts > row.measuredToMillivolts) {
            std::swap(row.measuredFromMillivolts, row.measuredToMillivolts);
        }
    }
    std::sort(rows.begin(), rows.end(), [](const SelectOnTestRow& a, const SelectOnTestRow& b) {
        return a.measuredFromMillivolts < b.measuredFromMillivolts;
    });
    return rows;
}

// A row from span error `from` to `to` with `r3`, joined to the row before when that has the same
// R3; nothing is added where a board cannot be trimmed.
void AddRow(std::vector<SelectOnTestRow>& rows, const Remaining& remaining, const FittedR3& fitted,
            const R3Combination& r3, double from, double to) {
    const std::optional<double> measuredFrom = remaining(from, fitted.r3.Ohms());
    const std::optional<double> measuredTo = remaining(to, fitted.r3.Ohms());
    const std::optional<double> remainingFrom = remaining(from, r3.Ohms());
    const std::optional<double> remainingTo = remaining(to, r3.Ohms());
    if (!measuredFrom || !measuredTo || !remainingFrom || !remainingTo) return;
    // Until boards are drawn for it (remaining_bands.h), the row's band is that of the sensor off
    // in span alone, at the second reading.
    if (!rows.empty() && rows.back().r3.Ohms() == r3.Ohms()) {
        SelectOnTestRow& row = rows.back();
        row.measuredToMillivolts = *measuredTo;
        row.remainingLowMillivolts = std::min(row.remainingLowMillivolts, *remainingTo);
        row.remainingHighMillivolts = std::max(row.remainingHighMillivolts, *remainingTo);
        return;
    }
    rows.push_back({.measuredFromMillivolts = *measuredFrom,
                    .measuredToMillivolts = *measuredTo,
                    .r3 = r3,
                    .remainingLowMillivolts = std::min(*remainingFrom, *remainingTo),
                    .remainingHighMillivolts = std::max(*remainingFrom, *remainingTo),
                    .keep = r3.Ohms() == fitted.r3.Ohms()});
}

// The rows for R3 of one part: the values of the series either side of the one fitted, each row
// reaching to where its neighbour leaves an error as large and of the other sign.
std::vector<SelectOnTestRow> SeriesRows(const FittedR3& fitted, Series series,
                                        const Remaining& remaining, double covered) {
    const std::vector<R3Combination> candidates =
        SelectCandidates(fitted, series, remaining, covered);

    // The span errors at which the best R3 changes: between two neighbours in value, where their
    // errors are equal and opposite.
    std::vector<double> cuts = {-covered, covered};
    for (std::size_t i = 0; i + 1 < candidates.size(); ++i) {
        const auto sum = [&](double spanError) {
            const std::optional<double> a = remaining(spanError, candidates[i].Ohms());
            const std::optional<double> b = remaining(spanError, candidates[i + 1].Ohms());
            return a && b ? *a + *b : std::numeric_limits<double>::quiet_NaN();
        };
        const double left = sum(-covered);
        const double right = sum(covered);
        // No cut within the span errors covered, or a neighbour that cannot be trimmed there.
        if (std::isnan(left) || std::isnan(right) || std::signbit(left) == std::signbit(right)) {
            continue;
        }
        std::uintmax_t iterations = 100;
        const auto [a, b] = boost::math::tools::toms748_solve(
            sum, -covered, covered, left, right, boost::math::tools::eps_tolerance<double>(),
            iterations);
        cuts.push_back(a + (b - a) / 2);
    }
    std::sort(cuts.begin(), cuts.end());

    const auto best = [&](double spanError) -> const R3Combination* {
        const R3Combination* found = nullptr;
        double smallest = 0;
        for (const R3Combination& candidate : candidates) {
            const std::optional<double> error = remaining(spanError, candidate.Ohms());
            if (error && (found == nullptr || std::fabs(*error) < smallest)) {
                found = &candidate;
                smallest = std::fabs(*error);
            }
        }
        return found;
    };
    std::vector<SelectOnTestRow> rows;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double from = cuts[i];
        const double to = cuts[i + 1];
        if (!(to > from)) continue;
        if (const R3Combination* r3 = best(from + (to - from) / 2)) {
            AddRow(rows, remaining, fitted, *r3, from, to);
        }
    }
    return rows;
}

// The record of a design whose sensor is off in span by `spanError`: its sensor voltages, all
// that the board of its model reads of the sensor, scaled about the foot of the span.
DesignState WithSensorSpanOff(const DesignState& design, double spanError) {
    DesignState off = design;
    off.LoVin = DrawnSensorVolts(design.LoVin, spanError, 0);
    off.HiVin = DrawnSensorVolts(design.HiVin, spanError, 0);
    off.DesignVin = DrawnSensorVolts(design.DesignVin, spanError, 0);
    return off;
}

// The smallest step of 1, 2 or 5 times a power of ten that is at least `at`.
double RoundStep(double at) {
    const double decade = std::pow(10.0, std::floor(std::log10(at)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (decade * step >= at) return decade * step;
    }
    return decade * 10;
}

// The search's best trimmable option of `parts` parts that a real board can tell apart from its
// largest part alone: a part below the tolerance of the part it joins buys a gain that part's own
// tolerance swamps, and would fill the replacement kit with values no board needs. Parts from a
// stock are the user's to choose and are taken as the search gives them. The pool widens until
// such an option is found or the search has nothing more to give.
std::optional<R3Option> BestOfOrderableParts(const BoardModel& board, double designR3Ohms,
                                             std::span<const double> values, int parts,
                                             const StandardValueRequest& standard) {
    constexpr std::size_t kMostPool = 4096;
    const bool fromStock = !standard.stockOhms.empty();
    const double tolerance = SeriesTolerance(standard.series.value_or(Series::E96));
    for (std::size_t pool = 1;; pool *= 8) {
        const R3Search search = SearchR3(board, designR3Ohms, values, parts, pool);
        for (const R3Option& option : search.options) {
            // The trimmable options come first: past them nothing can be fitted.
            if (!option.Trimmable()) return std::nullopt;
            if (fromStock || !HasSubTolerancePart(option.r3, tolerance)) return option;
        }
        if (search.options.size() < pool || pool >= kMostPool) return std::nullopt;
    }
}

// The rows for R3 joined from parts (--r3-parts): so many resistances are within reach that the
// error read is cut into equal round steps instead, about kSearchedRows of them (the error left is
// then within half a step), and each step's R3 is the search's best (r3_search.h) for the board
// whose sensor reads the step's middle; the step about 0, of the boards that read right, keeps
// the R3 fitted. The search ranks its options by the error after a trim at
// the design point; the error of a board trimmed anywhere is in proportion to it (the board is
// affine in the sensor voltage), so its best is the best for the trim at the test pressure as well.
std::vector<SelectOnTestRow> SearchedRows(const DesignState& design, const CircuitModel& model,
                                          const FittedR3& fitted,
                                          const StandardValueRequest& standard,
                                          const Remaining& remaining, double covered) {
    constexpr double kSearchedRows = 30;
    const auto measured = [&](double spanError) { return remaining(spanError, fitted.r3.Ohms()); };
    const std::optional<double> atLow = measured(-covered);
    const std::optional<double> atHigh = measured(covered);
    if (!atLow || !atHigh || *atLow == *atHigh) return {};
    // The span error at which the fitted board reads `millivolts`; the error read is monotonic
    // in it.
    const auto spanReading = [&](double millivolts) {
        const auto miss = [&](double spanError) {
            return measured(spanError).value_or(std::numeric_limits<double>::quiet_NaN()) -
                   millivolts;
        };
        std::uintmax_t iterations = 100;
        const auto [a, b] = boost::math::tools::toms748_solve(
            miss, -covered, covered, *atLow - millivolts, *atHigh - millivolts,
            boost::math::tools::eps_tolerance<double>(), iterations);
        return a + (b - a) / 2;
    };
    const double low = std::min(*atLow, *atHigh);
    const double high = std::max(*atLow, *atHigh);
    // The step of a table over a typical sensor's span errors, kept when the table is widened to
    // reach further: the rows stay as fine, and there are more of them.
    const std::optional<double> typicalLow = measured(-std::min(covered, kSelectOnTestSpanError));
    const std::optional<double> typicalHigh = measured(std::min(covered, kSelectOnTestSpanError));
    const double typical =
        typicalLow && typicalHigh ? std::fabs(*typicalHigh - *typicalLow) : high - low;
    const double step = RoundStep(typical / kSearchedRows);
    // The cuts half a step either side of each whole step, each formed afresh from its number,
    // between the two ends: a row about 0, where a board that is right reads.
    std::vector<double> cuts = {low};
    for (double k = std::floor(low / step - 0.5) + 1; (k + 0.5) * step < high; ++k) {
        if ((k + 0.5) * step > low) cuts.push_back((k + 0.5) * step);
    }
    cuts.push_back(high);
    std::vector<double> spans;
    spans.reserve(cuts.size());
    for (const double cut : cuts) {
        spans.push_back(cut == *atLow ? -covered : cut == *atHigh ? covered : spanReading(cut));
    }
    const std::vector<double> values = SearchedValues(standard);
    std::vector<SelectOnTestRow> rows;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const DesignState off = WithSensorSpanOff(design, spanReading((cuts[i] + cuts[i + 1]) / 2));
        const BoardModel board(off, model);
        // The fewest parts that leave next to nothing beside the step's own width: a technician
        // fits two parts rather than three for a tenth of a millivolt. Else the most parts' best.
        // A board that reads right keeps its R3.
        if (cuts[i] <= 0 && 0 <= cuts[i + 1]) {
            AddRow(rows, remaining, fitted, fitted.r3, spans[i], spans[i + 1]);
            continue;
        }
        std::optional<R3Option> chosen;
        for (int parts = 1; parts <= standard.r3Parts; ++parts) {
            const std::optional<R3Option> best =
                BestOfOrderableParts(board, design.R3Ohms, values, parts, standard);
            if (!best) continue;
            chosen = best;
            if (chosen->WorstMillivolts() <= step / 10) break;
        }
        if (!chosen) continue;
        AddRow(rows, remaining, fitted, chosen->r3, spans[i], spans[i + 1]);
    }
    return rows;
}

SelectOnTest SelectOnTestTable(const DesignState& design, const CircuitModel& model,
                               const BoardModel& board, const FittedR3& fitted,
                               const StandardValueRequest& standard, double testInHg,
                               double secondInHg, const std::optional<ReadingsToSpan>& mustSpan) {
    SelectOnTest table;
    table.secondReadingInHg = secondInHg;
    table.setOutputVolts = DesignedLineVolts(design, secondInHg);
    table.series = standard.series.value_or(Series::E96);
    table.parts = std::max(standard.r3Parts, 1);
    table.fromStock = !standard.stockOhms.empty();
    // The error at the second reading, after the trim at the test pressure, of a board with the
    // sensor off in span by `spanError` and fitted with `r3Ohms`. The board is affine in the
    // sensor voltage, so that error is the largest of the span.
    const Remaining remaining = [&](double spanError, double r3Ohms) {
        return Bench(design, board, spanError).ErrorMillivolts(testInHg, secondInHg, r3Ohms);
    };
    // The span errors covered: a typical sensor's and the fixed parts' share, widened until the
    // readings asked to be spanned (those of the board at every corner of its tolerances) lie
    // within the table, as far as a board can be trimmed.
    double covered = kSelectOnTestSpanError;
    const double fittedOhms = fitted.r3.Ohms();
    for (int widening = 0; mustSpan && widening < 16; ++widening) {
        const std::optional<double> a = remaining(-covered, fittedOhms);
        const std::optional<double> b = remaining(covered, fittedOhms);
        if (!a || !b) break;
        if (std::min(*a, *b) <= mustSpan->lowMillivolts &&
            std::max(*a, *b) >= mustSpan->highMillivolts) {
            break;
        }
        const double wider = covered * 1.25;
        if (!remaining(-wider, fittedOhms) || !remaining(wider, fittedOhms)) break;
        covered = wider;
    }
    table.spanCovered = covered;
    table.rows = ByMeasuredError(
        standard.r3Parts > 0 ? SearchedRows(design, model, fitted, standard, remaining, covered)
                             : SeriesRows(fitted, table.series, remaining, covered));
    return table;
}

}  // namespace

std::string_view RemainingBasisName(RemainingBasis basis) {
    switch (basis) {
        case RemainingBasis::SpanOnly:
            return "span-only";
        case RemainingBasis::Boards:
            return "boards";
        case RemainingBasis::WorstCase:
            return "worst-case";
    }
    return "span-only";
}

const ErrorFigures& TestPressureTrim::Largest() const {
    return std::fabs(hi.millivolts) > std::fabs(lo.millivolts) ? hi : lo;
}

TestPressureTrim NominalTrimAt(const DesignState& design, const BoardModel& board,
                               double readingInHg, double r3Ohms) {
    return TrimAtReading(design, board, ErrorScale(design), readingInHg, r3Ohms);
}

double AbsoluteHectopascals(const DesignState& design, double readingInHg) {
    return ((readingInHg * design.PressureRatio) * kKilopascalPerInchOfMercury) * 10;
}

double DesignedLineVolts(const DesignState& design, double readingInHg) {
    const double lo = design.SiteInputs[1];
    const double hi = design.SiteInputs[2];
    // The ends exactly as wanted, whatever the rounding of the slope.
    if (readingInHg == lo) return design.LoVolts;
    if (readingInHg == hi) return design.HiVolts;
    return design.LoVolts + (readingInHg - lo) * ((design.HiVolts - design.LoVolts) / (hi - lo));
}

Calibration Calibrate(const DesignState& design, const EntryTexts& typed, const CircuitModel& model,
                      const FittedR3& fitted, const StandardValueRequest& standard,
                      const CalibrationRequest& request,
                      const std::optional<ReadingsToSpan>& mustSpan) {
    const BoardModel board(design, model);
    const ErrorScale scale(design);
    const double r3Ohms = fitted.r3.Ohms();
    Calibration calibration;
    calibration.fitted = fitted;
    calibration.atDesignPoint = !request.testPressure;
    if (request.testPressure) {
        calibration.testPressureTyped = *request.testPressure;
        calibration.test = TrimAtReading(design, board, scale, request.testPressure->inHg, r3Ohms);
    } else {
        // As the standard values trim it: at the edition's design point, as its model has it.
        const DesignPoint& point = board.Description().designPoint;
        const bool low = point.end == DesignEnd::Low;
        const double reading = low ? design.SiteInputs[1] : design.SiteInputs[2];
        calibration.testPressureTyped =
            ReadTyped(low ? typed.LoBaro : typed.HiBaro, low ? kLoBaroLabel : kHiBaroLabel);
        calibration.test = TrimNominalAt(design, board, scale, reading, point.sensorVolts,
                                         point.outputVolts, r3Ohms);
    }
    calibration.testAbsoluteHectopascals =
        AbsoluteHectopascals(design, calibration.test.readingInHg);
    calibration.lineMillivoltsPerHectopascal = scale.MillivoltsPerHectopascal();
    // Steps of 2 hPa, or of 0.05 inHg for a test pressure typed in inHg, 0.2 kPa in kPa.
    const std::string_view unit = calibration.testPressureTyped.unit;
    const double step = (unit == "inHg" ? 0.05 : unit == "kPa" ? 0.2 : 2) / ReadingIn(1, unit);
    for (int k = -2; k <= 2; ++k) {
        const double reading = calibration.test.readingInHg + static_cast<double>(k) * step;
        calibration.stationReadings.push_back({reading, DesignedLineVolts(design, reading)});
    }
    calibration.best = BestTestPoint(design, board, scale, r3Ohms);
    if (request.selectOnTest) {
        const double test = calibration.test.readingInHg;
        const double lo = design.SiteInputs[1];
        const double hi = design.SiteInputs[2];
        const double second = std::fabs(lo - test) > std::fabs(hi - test) ? lo : hi;
        calibration.selectOnTest =
            SelectOnTestTable(design, model, board, fitted, standard, test, second, mustSpan);
        calibration.selectOnTest->secondAbsoluteHectopascals = AbsoluteHectopascals(design, second);
    }
    return calibration;
}

}  // namespace velmarq::designer
