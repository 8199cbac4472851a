/*
 * Estimates by simulation how often each row of a select-on-test table is called for. A board's
 * number becomes part deviations, the deviations a board, the board a trimmed reading, and the
 * reading a row index; the indexes are tallied in parallel and then split into the counts per row
 * and the count beyond the table. The nominal voltages and the trim target are worked out once
 * before the loop, and the threads only read them.
 */
#include "designer/calibration/replacement_draws.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_reduce.h>

#include <array>
#include <stdexcept>

#include "core/sensor.h"
#include "designer/board/board_model.h"
#include "designer/tolerance/in_arena.h"

namespace velmarq::designer {

namespace {

// The most parts a board of the Monte Carlo varies (monte_carlo.cpp's slots).
constexpr std::size_t kMostParts = 16;

}  // namespace

ReplacementDraws DrawReplacements(const DesignState& design, const CircuitModel& model,
                                  const DrawnBoardTrimmer& boards, const Calibration& calibration,
                                  const MonteCarloRequest& request) {
    if (!calibration.selectOnTest) {
        throw std::invalid_argument("DrawReplacements: a calibration with a select-on-test table");
    }
    const SelectOnTest& table = *calibration.selectOnTest;
    const std::vector<ToleratedPart>& parts = boards.Parts();
    // rowOf keeps its deviations in an array of kMostParts, so a longer parts list has to be
    // turned away before any board is drawn.
    if (parts.size() > kMostParts) throw std::invalid_argument("DrawReplacements: too many parts");
    const double testInHg = calibration.test.readingInHg;
    const double testVolts = SensorVolts(testInHg, design.PressureRatio);
    const double testSet = DesignedLineVolts(design, testInHg);
    const double secondVolts = SensorVolts(table.secondReadingInHg, design.PressureRatio);

    // The row that board `number` reads within, or the table's size for none.
    const auto rowOf = [&](std::uint64_t number) -> std::size_t {
        std::array<double, kMostParts> deviations{};
        const std::span<double> drawn(deviations.data(), parts.size());
        DrawDeviations(parts, request.distribution, request.seed, number, drawn);
        const DrawnBoard board = boards.Draw(drawn);
        const BoardModel bench(design, model, board.parts,
                               board.SensorVolts(boards.DesignSensorVolts()));
        // The wiper is found at the test pressure with this board's own sensor and R3, then held
        // fixed for the second reading, as a trimmed board would be.
        const std::optional<double> wiper =
            bench.TrimWiperAt(board.SensorVolts(testVolts), testSet, board.r3Ohms);
        if (!wiper) return table.rows.size();
        // The error in millivolts: an output of 5.012 V against a set output of 5.000 V reads as
        // 12.
        const double read =
            (bench.OutputVolts(board.SensorVolts(secondVolts), *wiper, board.r3Ohms) -
             table.setOutputVolts) *
            1000;
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            const SelectOnTestRow& row = table.rows[i];
            // Both ends belong to the row, so a reading on a bound shared by two rows goes to the
            // earlier one, and a reading in a gap between rows matches neither.
            if (read >= row.measuredFromMillivolts && read <= row.measuredToMillivolts) return i;
        }
        return table.rows.size();
    };

    // Counts add up in any order, so the threads may split the boards as they like.
    using Tally = std::vector<std::uint64_t>;
    // One slot more than the table has rows: with 4 rows, slots 0 to 3 count the rows and slot 4
    // the boards beyond them. It is also the starting value of each partial tally, so it must be
    // all zeros, and its length lets the join add slot by slot.
    const Tally none(table.rows.size() + 1, 0);
    const Tally tally = InArena(request.threads, [&] {
        return tbb::parallel_reduce(
            tbb::blocked_range<std::uint64_t>(0, request.boards), none,
            [&](const tbb::blocked_range<std::uint64_t>& range, Tally counts) {
                for (std::uint64_t b = range.begin(); b != range.end(); ++b) ++counts[rowOf(b)];
                return counts;
            },
            [](Tally a, const Tally& b) {
                for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
                return a;
            });
    });
    ReplacementDraws draws;
    draws.boards = request.boards;
    draws.perRow.assign(tally.begin(), tally.end() - 1);
    draws.beyond = tally.back();
    return draws;
}

}  // namespace velmarq::designer
