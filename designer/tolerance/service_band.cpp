/*
 * Lists a few temperatures across the service range and reads, at each, the lowest and highest
 * error at both ends of the span. Both band functions start from the same list: the worst case
 * hands it whole to one search, while the Monte Carlo makes a separate run for each temperature.
 */
#include "designer/tolerance/service_band.h"

#include <algorithm>

namespace velmarq::designer {

std::vector<double> ServiceBandCelsius(const ServiceConditions& at) {
    std::vector<double> celsius{at.loCelsius};
    if (at.hiCelsius == at.loCelsius) return celsius;
    const double span = at.hiCelsius - at.loCelsius;
    for (int i = 1; i < kServiceBandSteps; ++i) {
        celsius.push_back(at.loCelsius + span * i / kServiceBandSteps);
    }
    // HI is added as given, not computed as a step, so rounding cannot move the last point off the
    // end of the range.
    celsius.push_back(at.hiCelsius);
    const double c = at.calibrationCelsius;
    // From 0 to 80 the steps are 10 apart: a calibration at 25 goes in between 20 and 30, giving
    // ten points, while one at 20 is already listed and leaves nine. The strict bounds also mean
    // LO is below HI here, so the list is rising as upper_bound needs.
    if (c > at.loCelsius && c < at.hiCelsius &&
        std::find(celsius.begin(), celsius.end(), c) == celsius.end()) {
        celsius.insert(std::upper_bound(celsius.begin(), celsius.end(), c), c);
    }
    return celsius;
}

ServiceBand FindServiceWorstCaseBand(const DrawnBoardTrimmer& boards,
                                     const BoardCalibration* calibration,
                                     const ServiceConditions& at) {
    const std::vector<double> celsius = ServiceBandCelsius(at);
    const ServiceWorstCase worst = FindServiceWorstCaseAt(boards, calibration, at, celsius);
    ServiceBand band;
    for (const ServiceEnd& end : worst.ends) {
        ServiceBandPoint point{end.celsius, std::nullopt, std::nullopt};
        if (end.lo) point.lo = BandRange{end.lo->min.millivolts, end.lo->max.millivolts};
        if (end.hi) point.hi = BandRange{end.hi->min.millivolts, end.hi->max.millivolts};
        band.points.push_back(point);
    }
    return band;
}

ServiceBand RunServiceMonteCarloBand(const DrawnBoardTrimmer& boards, const ServiceConditions& at,
                                     const MonteCarloRequest& request,
                                     const StatisticsProgress& progress) {
    ServiceBand band{true, {}};
    for (const double c : ServiceBandCelsius(at)) {
        // Each run gets the same request, seed included, so points differ by temperature and not
        // by the boards drawn.
        const ErrorStatistics statistics =
            RunServiceMonteCarloAt(boards, at, {&c, 1}, request, progress);
        ServiceBandPoint point{c, std::nullopt, std::nullopt};
        if (statistics.lo) {
            // The outermost percentiles are used rather than min and max, which tend to widen as
            // more boards are run.
            point.lo =
                BandRange{statistics.lo->percentiles.front(), statistics.lo->percentiles.back()};
        }
        if (statistics.hi) {
            point.hi =
                BandRange{statistics.hi->percentiles.front(), statistics.hi->percentiles.back()};
        }
        band.points.push_back(point);
    }
    return band;
}

}  // namespace velmarq::designer
