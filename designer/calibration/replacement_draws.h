#pragma once

#include <cstdint>
#include <vector>

#include "core/circuit_model.h"
#include "core/design_state.h"
#include "designer/calibration/calibration.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/monte_carlo.h"

namespace velmarq::designer {

// How often a select-on-test table calls for each of its rows, on boards drawn as the Monte
// Carlo draws them (monte_carlo.h): each board trimmed at the calibration's test pressure, its
// error read at the table's second reading and looked up in the table as a technician looks it
// up. What the parts list orders as the replacement kit is read from these counts; the table's
// rows are taken as they stand.
struct ReplacementDraws {
    std::uint64_t boards = 0;
    std::vector<std::uint64_t> perRow;  // the boards read within each row, in the table's order
    // Read outside every row, or no wiper position trims them at the test pressure: the table
    // names no R3 for them.
    std::uint64_t beyond = 0;
};

// The boards drawn for the kit when no Monte Carlo is asked for (--boards): enough for a count
// per 100 boards to about a tenth of a board where a row is called for one board in ten.
inline constexpr std::uint64_t kReplacementBoards = 10'000;

// The draws of `request` (its boards, seed and distribution; its limit is not read) of the boards
// of `boards`, read against the table of `calibration`, which has one. The same counts on any
// number of threads.
ReplacementDraws DrawReplacements(const DesignState& design, const CircuitModel& model,
                                  const DrawnBoardTrimmer& boards, const Calibration& calibration,
                                  const MonteCarloRequest& request);

}  // namespace velmarq::designer
