#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "designer/entries/error_units.h"
#include "designer/tolerance/error_statistics.h"
#include "designer/tolerance/in_service.h"
#include "designer/tolerance/monte_carlo.h"
#include "designer/tolerance/tolerances.h"

namespace velmarq::designer {

// What --tolerance, --worst-case, --boards and the options beside them ask of each design's
// board (tolerance_report.h does it).

// The limit of the yield: an error within it, in mV, % of the span or hPa, at both ends.
struct ErrorLimit {
    double value = 0;
    ErrorUnit unit = ErrorUnit::Millivolts;

    // The limit in millivolts for a design of `scale`, as a size (not negative).
    double Millivolts(const ErrorScale& scale) const;
    // "0.5 hPa", "20 mV", "1 % of the span".
    std::string Text() const;
};

// Reads "0.5hPa", "20 mV", "1%": a number above 0 and a unit, mV, hPa (or mbar, the same) or %
// (of the span). Throws ToleranceError.
ErrorLimit ParseErrorLimit(std::string_view text);

struct MonteCarloAsked {
    std::uint64_t boards = 0;
    std::uint64_t seed = kDefaultSeed;
    Distribution distribution = Distribution::Uniform;
    std::optional<ErrorLimit> limit;
};

struct ToleranceRequest {
    std::vector<ToleranceSetting> settings{};  // --tolerance, in order
    bool worstCase = false;                    // with the sensitivities
    std::optional<MonteCarloAsked> monteCarlo{};
    unsigned threads = 1;  // for the Monte Carlo
    // Hears how far each Monte Carlo has come (error_statistics.h): the caller's, or none.
    const StatisticsProgress* progress = nullptr;
    // How the sensor is supplied, and the board in service (in_service.h): --temperature,
    // --calibration-temperature, --years, each part's --tempco and --drift in order.
    SensorSupplyWiring sensorSupply = SensorSupplyWiring::Ratiometric;
    std::optional<ServiceConditions> inService{};
    std::vector<ToleranceSetting> tempcos{}, drifts{};
    // The band of the error in service against temperature (service_band.h), for the pictures:
    // of the boards with a Monte Carlo, else of the worst case.
    bool serviceBand = false;
    // Which of the Monte Carlo's boards were within the limit, kept (ErrorStatistics::passes).
    bool keepPasses = false;
    // The Monte Carlo of these very boards, already run (the first of the R3 options ranked by
    // their yield, option_yields.h): taken as it is instead of running it again.
    const ErrorStatistics* monteCarloRun = nullptr;

    bool any() const { return worstCase || monteCarlo.has_value() || inService.has_value(); }
};

}  // namespace velmarq::designer
