#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Fixed bins of a Monte Carlo's errors at each end, counted as the boards are run: integer counts,
// so the same whatever the number of threads, in memory of the bins alone however many boards.
namespace velmarq::designer {

// `bins` bins of equal width from `loMillivolts` to `hiMillivolts` (lo < hi, bins > 0): bin k
// holds the errors from Edge(k) up to, not including, Edge(k + 1).
struct HistogramBins {
    double loMillivolts = 0, hiMillivolts = 0;
    std::size_t bins = 0;

    double Edge(std::size_t k) const {
        return loMillivolts +
               (hiMillivolts - loMillivolts) * static_cast<double>(k) / static_cast<double>(bins);
    }
};

// The boards the statistics count (trimmable, not read outside a select-on-test table) by bin.
struct ErrorHistogram {
    HistogramBins bins;
    std::array<std::vector<std::uint64_t>, 2> counts;  // 0 LoBaro, 1 HiBaro; `bins.bins` each
    std::array<std::uint64_t, 2> below{}, above{};     // before Edge(0); from Edge(bins) on
};

// A calibrated batch's errors as a technician weighs them against the limit they are passed by:
// twice the limit either side of zero in 40 bins, a tenth of the limit each, so that the limit
// falls on an edge and the boards failed lie in bins of their own.
inline constexpr std::size_t kLimitHistogramBins = 40;
inline HistogramBins BinsAroundLimit(double limitMillivolts) {
    const double reach = 2 * (limitMillivolts < 0 ? -limitMillivolts : limitMillivolts);
    return {-reach, reach, kLimitHistogramBins};
}

}  // namespace velmarq::designer
