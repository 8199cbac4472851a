#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "designer/tolerance/board_calibration.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/error_statistics.h"
#include "designer/tolerance/tolerances.h"

namespace velmarq::designer {

// A Monte Carlo of boards: each board's parts and sensor drawn within their tolerances, each
// board trimmed as DrawnBoardTrimmer trims it or calibrated as a procedure says, and the statistics
// of both ends' errors (error_statistics.h). Board b's draws depend on the seed and on b alone: a
// counter-based generator (Philox 4x64-10, Random123) keyed by the seed gives draw d of board b
// from the counter (b, d / 4), each part drawing from a slot of its own, so that holding one part
// exact leaves every other draw as it was.
enum class Distribution {
    Uniform,  // flat within the tolerance
    Normal,   // the tolerance is 3 sigma: 0.27 % of parts fall outside it
};

std::string_view DistributionName(Distribution distribution);  // "uniform", "normal"
std::optional<Distribution> DistributionFromName(std::string_view name);

inline constexpr std::uint64_t kMostBoards = 100'000'000;
inline constexpr std::uint64_t kDefaultSeed = 1;

struct MonteCarloRequest {
    std::uint64_t boards = 0;
    std::uint64_t seed = kDefaultSeed;
    Distribution distribution = Distribution::Uniform;
    std::optional<double> limitMillivolts;   // the yield's limit on |error| at both ends
    std::optional<HistogramBins> histogram;  // the boards' errors counted in these bins
    unsigned threads = 1;
    // How each board is calibrated; none: trimmed at the design point, as DrawnBoardTrimmer::Trim.
    const BoardCalibration* calibration = nullptr;
    bool keepPasses = false;  // which boards were within the limit (ErrorStatistics::passes)
};

// What a board's draws are of, each from counters of its own (the counter's third word), so
// that the draws of one never move those of another: the parts' deviations at the calibration,
// the calibration procedure's bench, and in service the parts' temperature coefficients and
// their drifts.
enum class DrawStream : std::uint64_t { Parts = 0, Procedure = 1, Coefficients = 2, Drifts = 3 };

// Board `board`'s deviation of each of `parts` (as DrawnBoardTrimmer::Trim takes them): its
// tolerance times a uniform draw in [-1, 1], or a third of it times a standard normal draw
// (Box-Muller).
void DrawDeviations(std::span<const ToleratedPart> parts, Distribution distribution,
                    std::uint64_t seed, std::uint64_t board, std::span<double> deviations,
                    DrawStream stream = DrawStream::Parts);

// Board `board`'s draws of a calibration's bench and replacement parts, each of unit bound
// (board_calibration.h): from counters of their own, (b, call, 1, 0), so that the parts' draws
// are the same with a calibration as without.
void DrawProcedure(Distribution distribution, std::uint64_t seed, std::uint64_t board,
                   ProcedureDraws& draws);

ErrorStatistics RunMonteCarlo(const DrawnBoardTrimmer& boards, const MonteCarloRequest& request,
                              const StatisticsProgress& progress = {});

}  // namespace velmarq::designer
