#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "designer/tolerance/board_passes.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/error_histogram.h"

namespace velmarq::designer {

// The statistics of both ends' errors over boards 0 to N - 1 of a Monte Carlo, each board a pure
// function of its number, run on several threads: the same figures, bit for bit, whatever the
// number of threads, and exact percentiles in memory that does not grow with N.
//
// Order: the boards are cut into blocks of a fixed size; each block's moments are summed in board
// order and the blocks' moments merged in block order, so no sum depends on which thread ran
// what. Counts, minima and maxima do not depend on order at all.
//
// Percentiles, exactly: the percentile p of n errors is the linear interpolation between the
// order statistics of ranks floor(h) and floor(h) + 1 at h = (n - 1) p (as numpy's default). The
// boards are run once, in stages in board order: the first stage (`firstStageBlocks` blocks)
// keeps every error (16 bytes a board); when it is every board, the ranks are picked from them.
// Otherwise its exact order statistics set a window of errors around each wanted percentile, and
// the later stages, each 4 times as long, keep only the errors inside a window and count those
// below it, the windows narrowed at each stage's end to 8 standard deviations of where the
// percentile can still go (error_statistics.cpp says why that holds the ranks): memory that grows
// as the square root of the boards, a few hundred thousand errors at 10^8. A rank that its window
// does not hold after all is still found exactly, by a further run: the first run also counts the
// errors into 65536 buckets by the top 16 bits of an order-preserving key of the double, and the
// boards (pure functions of their numbers) are run again to keep only the errors in the buckets
// that hold the ranks, at most `mostKept` each, or, for a bucket fuller than that, to count them
// again by the next 12 bits; so in at most 1 MiB of counts a thread and `mostKept` errors a
// bucket.
inline constexpr std::array<double, 3> kPercentiles = {0.00135, 0.5, 0.99865};

struct EndStatistics {
    double mean = 0;
    double stdDev = 0;  // the sample standard deviation, n - 1; 0 for one board
    double min = 0;
    double max = 0;
    std::array<double, 3> percentiles{};  // at kPercentiles
};

struct ErrorStatistics {
    std::uint64_t boards = 0;
    std::uint64_t untrimmable = 0;  // no wiper on the chain trims them; in no figure below
    // Read outside every row of the select-on-test table, and failed; in no figure below.
    std::uint64_t outsideTable = 0;
    // The boards read in each row of the table (StatisticsOptions::rows), whatever became of them.
    std::vector<std::uint64_t> rowBoards;
    std::optional<std::uint64_t> withinLimit;  // within the limit at both ends, with a limit
    std::optional<EndStatistics> lo, hi;       // nothing when no board is trimmable
    std::optional<ErrorHistogram> histogram;   // with StatisticsOptions::histogram
    int runs = 0;                              // how often the boards were run
    // Where the boards left the wiper: the lowest and the highest fraction over the boards that
    // a wiper position trims (DrawnBoardTrim::trimmable, whether or not their errors are
    // counted), and how many none trims. The chain is sized from these (trimmer_sizing.h).
    double lowestWiper = std::numeric_limits<double>::infinity();
    double highestWiper = -std::numeric_limits<double>::infinity();
    std::uint64_t withoutWiper = 0;
    // With StatisticsOptions::keepPasses: which boards were within the limit at both ends.
    BoardPasses passes;
};

// The board of a number; called on several threads at once.
using BoardOfNumber = std::function<DrawnBoardTrim(std::uint64_t board)>;
// Reports the boards done of the run under way (1, 2, ...), on the calling thread, every tenth
// of a second or so.
using StatisticsProgress = std::function<void(int run, std::uint64_t done, std::uint64_t boards)>;

struct StatisticsOptions {
    unsigned threads = 1;
    std::optional<double> limitMillivolts;  // |error| within it at both ends counts to the yield
    std::uint64_t firstStageBlocks = 16;    // 65536 boards
    std::size_t mostKept = std::size_t{1} << 20;
    StatisticsProgress progress;
    std::size_t rows = 0;  // of a select-on-test table, whose boards are counted by row
    std::optional<HistogramBins> histogram;  // the boards counted in these bins, at each end
    bool keepPasses = false;                 // ErrorStatistics::passes, with a limit
};

// Blocks of this many boards are summed in order; a block is also the unit of work of a thread.
inline constexpr std::uint64_t kStatisticsBlock = 4096;

ErrorStatistics RunErrorStatistics(std::uint64_t boards, const BoardOfNumber& board,
                                   const StatisticsOptions& options);

}  // namespace velmarq::designer
