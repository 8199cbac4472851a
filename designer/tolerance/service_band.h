#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "designer/tolerance/board_calibration.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/error_statistics.h"
#include "designer/tolerance/in_service.h"
#include "designer/tolerance/monte_carlo.h"

namespace velmarq::designer {

// The band of the board's error in service against temperature, for the pictures: at a few
// temperatures across the range, the lowest and the highest error at each end of the span, of
// the worst case or of the boards (their 0.135 % and 99.865 % points). Each part moves linearly
// with temperature and the board's response to moves this small is nearly linear, so each
// board's error is nearly linear in temperature and the ends of the range bound it. The band of
// many boards is not a straight line: it narrows to the calibration's own spread at the
// calibration temperature and opens either side of it, which the points inside show.

// The range cut into this many equal steps.
inline constexpr int kServiceBandSteps = 8;

// The temperatures the band is read at: LO, the steps across the range, HI, and the calibration
// temperature where it lies inside the range between them; rising, each once. One temperature
// when LO is HI.
std::vector<double> ServiceBandCelsius(const ServiceConditions& at);

// The lowest and the highest error at one end of the span, mV.
struct BandRange {
    double low = 0, high = 0;
};

struct ServiceBandPoint {
    double celsius = 0;
    std::optional<BandRange> lo, hi;  // nothing when no board was calibrated
};

struct ServiceBand {
    bool ofBoards = false;  // the boards' 0.135 % and 99.865 % points, else the worst case
    std::vector<ServiceBandPoint> points;  // at ServiceBandCelsius, in its order
};

// The worst case in service (FindServiceWorstCase's, each corner calibrated once) at each
// temperature of the band.
ServiceBand FindServiceWorstCaseBand(const DrawnBoardTrimmer& boards,
                                     const BoardCalibration* calibration,
                                     const ServiceConditions& at);

// The Monte Carlo in service at each temperature of the band: the same boards as
// RunServiceMonteCarlo's, each run once a temperature (so the same figures whatever the threads,
// in the memory of one run at a time).
ServiceBand RunServiceMonteCarloBand(const DrawnBoardTrimmer& boards, const ServiceConditions& at,
                                     const MonteCarloRequest& request,
                                     const StatisticsProgress& progress = {});

}  // namespace velmarq::designer
