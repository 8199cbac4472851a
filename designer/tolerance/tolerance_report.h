#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/circuit_model.h"
#include "core/design_state.h"
#include "designer/entries/error_units.h"
#include "designer/parts/fitted_r3.h"
#include "designer/parts/standard_value_report.h"
#include "designer/tolerance/bench.h"
#include "designer/tolerance/board_calibration.h"
#include "designer/tolerance/design_point_corners.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/error_statistics.h"
#include "designer/tolerance/in_service.h"
#include "designer/tolerance/monte_carlo.h"
#include "designer/tolerance/service_band.h"
#include "designer/tolerance/tolerance_request.h"
#include "designer/tolerance/tolerances.h"
#include "designer/tolerance/worst_case.h"

namespace velmarq::designer {

// What the tolerance analysis found of a design's board (tolerance_request.h says what is asked):
// the board with the R3 fitted (fitted_r3.h), its parts varied within their tolerances and
// trimmed as a technician trims it (drawn_board_trim.h). Figures of the program's model.

struct ToleranceReport {
    DesignEnd designEnd = DesignEnd::High;  // the edition's design point
    FittedR3 fitted;
    std::vector<ToleratedPart> parts;
    DrawnBoardTrim nominal;  // every part nominal: the fitted R3's own figures
    std::optional<WorstCase> worstCase;
    // The worst case's corners when each was trimmed at the design point (no calibration), whose
    // wipers the chain's sizing reads instead of trimming them again.
    std::optional<DesignPointCorners> designPointCorners;
    std::optional<Sensitivities> sensitivities;
    std::optional<MonteCarloAsked> monteCarloAsked;
    std::optional<ErrorStatistics> monteCarlo;
    std::optional<double> limitMillivolts;  // the yield's limit for this design
    // How each board of the worst case and the Monte Carlo was calibrated, and on what bench.
    Procedure procedure = Procedure::DesignPoint;
    Bench bench{};
    // The board in service (in_service.h), when asked for: its conditions, the worst case with
    // --worst-case, the Monte Carlo with --boards, and the error budget.
    SensorSupplyWiring sensorSupply = SensorSupplyWiring::Ratiometric;
    std::optional<ServiceConditions> inService;
    std::optional<ServiceWorstCase> serviceWorstCase;
    std::optional<ErrorStatistics> serviceMonteCarlo;
    std::optional<ErrorBudget> budget;
    std::optional<ServiceBand> serviceBand;  // when the pictures ask for it
};

// An end's statistics in `unit`: each figure converted, the standard deviation as a size, and for
// a unit that reverses the order of the errors (ErrorScale::Reverses) the minimum and the maximum
// and the percentiles swapped, as kPercentiles lie symmetric about 50 %.
EndStatistics InUnit(const EndStatistics& millivolts, const ErrorScale& scale, ErrorUnit unit);

// The parts that `request`'s settings leave varied on the board of `design` (a record after a
// Calculate) with R3 fitted as `standard` picks it from the record's standard values `values`
// (fitted_r3.h); nothing when there is no R3 to fit. R3's
// parts take the series' tolerance, E96's 1 % when no series is asked for.
// The sensor's supply wired as `wiring`, which sets its default tolerance.
struct TolerancedBoard {
    FittedR3 fitted;
    std::vector<ToleratedPart> parts;
    SensorSupplyWiring wiring = SensorSupplyWiring::Ratiometric;
};
std::optional<TolerancedBoard> TolerancedBoardOf(const DesignState& design,
                                                 const CircuitModel& model,
                                                 const StandardValueRequest& standard,
                                                 const StandardValueReport& values,
                                                 std::span<const ToleranceSetting> settings,
                                                 SensorSupplyWiring wiring);

// The analyses that `request` asks for, of the same board, each board calibrated as
// `calibration` says (board_calibration.h), or trimmed at the design point without one; nothing
// when there is no R3 to fit.
std::optional<ToleranceReport> AnalyseTolerances(const DesignState& design,
                                                 const CircuitModel& model,
                                                 const StandardValueRequest& standard,
                                                 const StandardValueReport& values,
                                                 const ToleranceRequest& request,
                                                 const BoardCalibration* calibration = nullptr);

}  // namespace velmarq::designer
