#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "designer/tolerance/board_calibration.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/error_statistics.h"
#include "designer/tolerance/monte_carlo.h"
#include "designer/tolerance/worst_case.h"

namespace velmarq::designer {

// The board in service: calibrated once at the calibration temperature, as the worst case and
// the Monte Carlo calibrate it (the procedure asked for, or the trim at the design point), then
// read at both ends of the temperature range after the years asked, each part moved from its
// value at the calibration by its temperature coefficient times the difference in temperature
// and by its drift per year times the years, the wiper and R3 left as the calibration left them.
// The coefficients are linear, so over the range the error is largest at one of its ends: the
// ends bound it, and they are what is evaluated. Figures of the program's model.

inline constexpr double kDefaultCalibrationCelsius = 25;

// Where and how long the board serves after its calibration, degrees Celsius and years.
struct ServiceConditions {
    double loCelsius = kDefaultCalibrationCelsius;
    double hiCelsius = kDefaultCalibrationCelsius;
    double calibrationCelsius = kDefaultCalibrationCelsius;
    double years = 0;
};

// An extreme of one end's error in service and where it lies: the corner of the tolerances at
// which the board was calibrated (as WorstCase's), and each part's move in service, -1 or +1 at
// its limit, 0 for a part that does not move.
struct ServiceExtreme {
    double millivolts = 0;
    Corner tolerances;
    Corner service;
};

struct ServiceExtremes {
    ServiceExtreme min, max;
};

// One end of the temperature range.
struct ServiceEnd {
    double celsius = 0;
    std::optional<ServiceExtremes> lo, hi;  // nothing when no corner is calibrated
};

struct ServiceWorstCase {
    std::size_t corners = 0;             // of the tolerances, as WorstCase's
    std::size_t untrimmableCorners = 0;  // left out: not trimmed, or read outside the table
    std::vector<ServiceEnd> ends;        // the low end of the range, then the high end
};

// The worst case in service: at each corner of the tolerances the board calibrated on an ideal
// bench, then at each end of the range every coefficient and drift at the limit that moves each
// end's error up (or down) most, each part's sign taken from its effect alone on that corner's
// board, and that corner of the moves evaluated as it is.
ServiceWorstCase FindServiceWorstCase(const DrawnBoardTrimmer& boards,
                                      const BoardCalibration* calibration,
                                      const ServiceConditions& at);
// The same at each temperature of `celsius` (its ends, one a temperature, in that order), each
// corner calibrated once: the band against temperature (service_band.h) reads the range inside.
ServiceWorstCase FindServiceWorstCaseAt(const DrawnBoardTrimmer& boards,
                                        const BoardCalibration* calibration,
                                        const ServiceConditions& at,
                                        std::span<const double> celsius);

// The Monte Carlo in service: each board's parts and bench drawn as the Monte Carlo draws them
// (the same boards, bit for bit), each coefficient and drift drawn within its own limit by the
// same distribution from streams of their own; each end's error the larger in size of the two
// temperatures', so that the yield counts the boards within the limit at both ends at every
// temperature of the range.
ErrorStatistics RunServiceMonteCarlo(const DrawnBoardTrimmer& boards, const ServiceConditions& at,
                                     const MonteCarloRequest& request,
                                     const StatisticsProgress& progress = {});
// The same with each end's error the larger in size of those at the temperatures `celsius` (not
// empty): at one temperature, the boards' statistics there.
ErrorStatistics RunServiceMonteCarloAt(const DrawnBoardTrimmer& boards, const ServiceConditions& at,
                                       std::span<const double> celsius,
                                       const MonteCarloRequest& request,
                                       const StatisticsProgress& progress = {});

// One row of the error budget: what one part leaves of the error at the budget's point, in
// millivolts, as sizes, each at its limit: its tolerance after the calibration (and before it,
// the larger of the two ends with the wiper left where the nominal board's calibration put it),
// its coefficient over the difference in temperature, its drift over the years.
struct BudgetRow {
    std::string source;  // the part's name
    double toleranceLeft = 0;
    double toleranceBefore = 0;
    double temperature = 0;
    double drift = 0;
    // The part's squares summed over both ends of the span at both ends of the range, mV^2: how
    // much of the error it makes wherever a board can fail, which orders the rows.
    double rangeWeight = 0;

    double Worst() const { return toleranceLeft + temperature + drift; }
    double Rss() const;
    // The share of its tolerance's error that the calibration removes, 0 to 1; nothing for a
    // part held exact.
    std::optional<double> RemovedByCalibration() const;
};

// The budget at the end of the range and of the span where its root-sum-square is largest, the
// rows in the order of their weight over the whole range (BudgetRow::rangeWeight), the part
// whose better grade helps the yield most first.
struct ErrorBudget {
    double celsius = 0;
    bool atLoBaro = true;
    std::vector<BudgetRow> rows;

    double WorstMillivolts() const;  // the sum of the rows' worst
    double RssMillivolts() const;    // the root of the rows' squares
    // The first row's share of the rows' weight over the whole range, 0 to 1: how much of the
    // error a better grade of it can take away. Nothing when no row weighs anything.
    std::optional<double> LargestShare() const;
};

ErrorBudget FindErrorBudget(const DrawnBoardTrimmer& boards, const BoardCalibration* calibration,
                            const ServiceConditions& at);

}  // namespace velmarq::designer
