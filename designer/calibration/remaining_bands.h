#pragma once

#include <cstdint>
#include <optional>

#include "designer/calibration/calibration.h"
#include "designer/calibration/calibration_procedure.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/monte_carlo.h"

namespace velmarq::designer {

// What each row of a select-on-test table leaves: the band of errors, at LoBaro and HiBaro both,
// that holds for 99.73 % of the boards whose reading finds the row, after the whole procedure
// (calibration_procedure.h): the first trim, the reading, the row's R3 fitted with its own
// parts drawn within their tolerance (the R3 drawn on the board leaving with the old part), the
// trim again, each on the bench as it is.
//
// Boards are drawn as the Monte Carlo draws them (its boards, and more of the same draw up to
// kBandBoards, at most kMostBandBoards; kBandBoards drawn flat without one), each calibrated, and
// binned by the row it found. For a row's n
// boards, with m_i and M_i the lower and the higher of board i's two errors, the band is
// [m_(k), M_(n+1-k)] (order statistics, m_(1) the lowest), k the largest rank with
// P(Binomial(n, 0.00135) >= k) >= 97.5 %. Whatever the distribution of the errors, the share of
// the row's boards below m_(k) is then at most 0.135 % with 97.5 % confidence, and likewise
// above M_(n+1-k); so with 95 % confidence at most 0.27 % of them leave either error outside the
// band. A row of fewer boards than kFewestBandBoards has no such rank: its band is its worst
// case instead (RemainingBasis::WorstCase), the reading at either end of the row with R3 and its
// replacement at either limit of their tolerance, widened by the bench's margin, and by every
// board seen. Every row's band holds the boards at the corners of the tolerances that find it.
//
// A row whose boards, at their worse end, are mostly left nearer the line as they are than by
// the R3 it names (the new part brings an error of its own tolerance back, which outweighs a small
// reading) keeps the R3 fitted instead, its band that of its boards kept, and joins its neighbour
// of the same R3: the rows next to the row about 0 on parts drawn flat.
inline constexpr double kBandTail = 0.00135;          // either side
inline constexpr double kBandTailConfidence = 0.975;  // either side: 95 % for both
inline constexpr std::uint64_t kBandBoards = 100'000;
inline constexpr std::uint64_t kMostBandBoards = 1'000'000;

// The rank k above for a row of `n` boards; nothing for too few.
std::optional<std::uint64_t> BandRank(std::uint64_t n);
// The fewest boards that give a rank: 2731.
std::uint64_t FewestBandBoards();

// Fills the band of each row of `table` (that of `procedure`, which calibrates the boards of
// `boards`), from the boards of `draw` (its boards, seed, distribution and threads), and keeps the
// R3 fitted in the rows whose boards are better off with it, joining rows of one R3. The same
// table on any number of threads.
void DrawRemainingBands(SelectOnTest& table, const DrawnBoardTrimmer& boards,
                        const CalibrationProcedure& procedure, const MonteCarloRequest& draw);

}  // namespace velmarq::designer
