/*
 * Chooses a trimmer and two fixed resistors to stand in for the potentiometer chain, so that the
 * boards considered can be trimmed within the trimmer's travel. FindWiperNeeds gathers the lowest
 * and highest trimmed wiper over the nominal board, the tolerance corners and, if wanted, Monte
 * Carlo boards, drawn here or summarised from an earlier run. SizedFor adds the chain's total, its
 * tolerances and the output's slope, and SizeTrimmer searches the standard values from the
 * smallest trimmer up. No trimmer results when a board among them cannot be trimmed.
 */
#include "designer/tolerance/trimmer_sizing.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <boost/math/differentiation/finite_difference.hpp>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include "designer/board/board_model.h"
#include "designer/entries/error_units.h"
#include "designer/parts/standard_values.h"
#include "designer/tolerance/design_point_corners.h"
#include "designer/tolerance/in_arena.h"
#include "designer/tolerance/part_tolerance.h"
#include "designer/tolerance/worst_case.h"

namespace velmarq::designer {

namespace {

// The most parts a board of the Monte Carlo varies (monte_carlo.cpp's slots).
constexpr std::size_t kMostParts = 16;

// Values compared in whole milliohms, so that 4.7k + 5.3k is 10k however the doubles round.
std::int64_t Milliohms(double ohms) { return std::llround(ohms * 1000); }

// The fixed parts a chain may take: E24 and E96, 10 ohm to 10 megohm.
std::vector<double> FixedValues() {
    // A value found in both series is kept once, compared in whole milliohms.
    std::set<std::int64_t> seen;
    std::vector<double> values;
    for (const Series series : {Series::E24, Series::E96}) {
        // A series with one more digit in its mantissas needs exponents one lower for the same
        // resistances, hence the range that shifts with `digits`.
        const int digits = series == Series::E24 ? 2 : 3;
        for (int exponent = 1 - digits; exponent <= 6 - digits + 1; ++exponent) {
            for (int index = 0; index < static_cast<int>(SeriesMantissas(series).size()); ++index) {
                const double ohms = Ohms(series, {index, exponent});
                if (ohms < 10 || ohms > 1e7) continue;
                if (seen.insert(Milliohms(ohms)).second) values.push_back(ohms);
            }
        }
    }
    // The ascending order is relied on: SizeTrimmer stops its search at the first R8 that leaves
    // nothing for R9.
    std::sort(values.begin(), values.end());
    return values;
}

// A running summary of boards. Empty, it holds infinities the wrong way round, so joining it to
// another changes nothing; the parallel reduction needs such a start value.
struct Needs {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    std::uint64_t boards = 0, untrimmable = 0;

    void Add(const DrawnBoardTrim& board) {
        ++boards;
        if (!board.trimmable) {
            // A board that cannot be trimmed counts among the boards too, but its wiper is kept
            // out of the range.
            ++untrimmable;
            return;
        }
        lowest = std::min(lowest, board.wiper);
        highest = std::max(highest, board.wiper);
    }
    void Join(const Needs& other) {
        lowest = std::min(lowest, other.lowest);
        highest = std::max(highest, other.highest);
        boards += other.boards;
        untrimmable += other.untrimmable;
    }
};

// The nominal board and every corner of the tolerances.
Needs CornerNeeds(const DrawnBoardTrimmer& boards, const DesignPointCorners* known,
                  std::size_t& corners) {
    // The count of boards comes to the corners plus one for the nominal board. `known` saves
    // searching for the corners again and must belong to these same boards.
    Needs needs;
    needs.Add(boards.Nominal());
    const DesignPointCorners found = known != nullptr ? *known : FindDesignPointCorners(boards);
    corners = found.corners;
    // The corners arrive as a summary rather than board by board. Where no extreme wiper was found
    // the infinities stay, and the join ignores them.
    Needs ofCorners;
    ofCorners.boards = found.corners;
    ofCorners.untrimmable = found.untrimmableCorners;
    if (found.lowestWiper) ofCorners.lowest = *found.lowestWiper;
    if (found.highestWiper) ofCorners.highest = *found.highestWiper;
    needs.Join(ofCorners);
    return needs;
}

WiperNeeds Found(const Needs& needs, std::size_t corners) {
    WiperNeeds found;
    found.boards = needs.boards;
    found.untrimmable = needs.untrimmable;
    found.corners = corners;
    // With no trimmable board the extremes are still infinite, so they are not copied and the
    // result keeps its initial values.
    if (needs.boards > needs.untrimmable) {
        found.lowest = needs.lowest;
        found.highest = needs.highest;
    }
    return found;
}

// The chain for `needs` of `boards`, its total the model's, the resolution at the nominal board's
// trimmed wiper.
std::optional<Trimmer> SizedFor(const DrawnBoardTrimmer& boards, const WiperNeeds& needs) {
    const DesignState& design = boards.Design();
    const BoardDescription board = boards.Model().DescribeBoard(design);
    // The board describes resistors in kilohm; the sizing works in ohm.
    const double totalOhms = board.Nominal()[PartRole::Chain] * 1000;
    ChainTolerances tolerances{.trimmer = 0, .fixed = kFixedResistorTolerance};
    for (const ToleratedPart& part : boards.Parts()) {
        if (part.kind == ToleranceKind::BoardPart && part.role == PartRole::Chain) {
            // The trimmer takes over the tolerance of the chain in the list of parts, including
            // one set by the user; the fixed resistors take their own default.
            tolerances.trimmer = part.tolerance;
        }
    }
    const DrawnBoardTrim nominal = boards.Nominal();
    if (!nominal.trimmable) return std::nullopt;
    // The output's change per fraction of the chain at the design point, the wiper trimmed there.
    const BoardModel model(design, boards.Model());
    const double r3Ohms = boards.R3().Ohms();
    // The slope is taken numerically at the trimmed wiper, with the sensor's volts and R3 held
    // fixed. It is in volts per whole chain, hence the factor of 1000 below for millivolts.
    const double volts = boost::math::differentiation::finite_difference_derivative(
        [&](double wiper) {
            return model.OutputVolts(board.designPoint.sensorVolts, wiper, r3Ohms);
        },
        nominal.wiper);
    return SizeTrimmer(totalOhms, tolerances, needs, volts * 1000,
                       ErrorScale(design).MillivoltsPerHectopascal());
}

}  // namespace

WiperNeeds FindWiperNeeds(const DrawnBoardTrimmer& boards,
                          const std::optional<MonteCarloRequest>& monteCarlo,
                          const DesignPointCorners* corners) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    std::size_t cornerCount = 0;
    Needs needs = CornerNeeds(boards, corners, cornerCount);
    // Without a request, or with one for no boards, the needs rest on the nominal board and the
    // corners alone.
    if (monteCarlo && monteCarlo->boards > 0) {
        // The deviations of a board live in an array of fixed size, so a longer list of parts has
        // to be refused before the span over that array is made.
        if (parts.size() > kMostParts)
            throw std::invalid_argument("FindWiperNeeds: too many parts");
        const MonteCarloRequest& request = *monteCarlo;
        // The lowest, the highest and the counts do not depend on the order of the boards.
        needs.Join(InArena(request.threads, [&] {
            return tbb::parallel_reduce(
                tbb::blocked_range<std::uint64_t>(0, request.boards), Needs{},
                [&](const tbb::blocked_range<std::uint64_t>& range, Needs part) {
                    std::array<double, kMostParts> drawn{};
                    const std::span<double> board(drawn.data(), parts.size());
                    for (std::uint64_t b = range.begin(); b != range.end(); ++b) {
                        // The deviations are drawn from the seed and the board's own number, so
                        // how the range is split among threads has no part in the call.
                        DrawDeviations(parts, request.distribution, request.seed, b, board);
                        part.Add(boards.Trim(board));
                    }
                    return part;
                },
                [](Needs a, const Needs& b) {
                    a.Join(b);
                    return a;
                });
        }));
    }
    return Found(needs, cornerCount);
}

// Takes the extremes and counts of a finished Monte Carlo run, which spares drawing and trimming
// its boards again. The statistics have to come from boards like those of `boards`, or the needs
// would mix two designs.
WiperNeeds FindWiperNeeds(const DrawnBoardTrimmer& boards, const ErrorStatistics& trimmedBoards,
                          const DesignPointCorners* corners) {
    std::size_t cornerCount = 0;
    Needs needs = CornerNeeds(boards, corners, cornerCount);
    Needs drawn;
    drawn.lowest = trimmedBoards.lowestWiper;
    drawn.highest = trimmedBoards.highestWiper;
    drawn.boards = trimmedBoards.boards;
    drawn.untrimmable = trimmedBoards.withoutWiper;
    needs.Join(drawn);
    return Found(needs, cornerCount);
}

ChainReach ReachOf(double r4Ohms, double r9Ohms, double r8Ohms, const ChainTolerances& tolerances) {
    // R8 / total is highest with R8 high and the rest low; (R8 + R4) / total is lowest with R9
    // high and the rest low.
    const double r4Low = r4Ohms * (1 - tolerances.trimmer);
    // With R4 = 1000 at 10 % and R8 = R9 = 4500 at 1 %, the lowest is 4545 / (4545 + 900 + 4455) =
    // 0.459 and the highest 5355 / 9900 = 0.541, against a nominal 0.45 to 0.55. A low R4 narrows
    // the reach at both ends.
    const double r8High = r8Ohms * (1 + tolerances.fixed);
    const double r8Low = r8Ohms * (1 - tolerances.fixed);
    const double r9Low = r9Ohms * (1 - tolerances.fixed);
    const double r9High = r9Ohms * (1 + tolerances.fixed);
    return {
        .lowest = r8High / (r8High + r4Low + r9Low),
        .highest = (r8Low + r4Low) / (r8Low + r4Low + r9High),
    };
}

std::pair<double, double> TravelMargins(double r4Ohms, double r9Ohms, double r8Ohms,
                                        const ChainTolerances& tolerances,
                                        const WiperNeeds& needs) {
    // The margins are what the worst reach leaves beyond the needs, in % of the nominal travel.
    // For a reach of 0.459 to 0.541, a travel of 0.1 and needs from 0.47 to 0.52 they are about 11
    // and 21. A negative margin means that the reach falls short.
    const ChainReach reach = ReachOf(r4Ohms, r9Ohms, r8Ohms, tolerances);
    const double travel = r4Ohms / (r4Ohms + r9Ohms + r8Ohms);
    return {(needs.lowest - reach.lowest) / travel * 100,
            (reach.highest - needs.highest) / travel * 100};
}

std::vector<double> StandardTrimmerValues(double totalOhms) {
    std::vector<double> values;
    for (double decade = 10; decade <= 1e6; decade *= 10) {
        for (const double step : {1.0, 2.0, 5.0}) {
            const double ohms = decade * step;
            // The first test drops 2 and 5 megohm of the last decade; the second leaves room for
            // the fixed resistors. The values come out ascending, so the smallest trimmer is tried
            // first.
            if (ohms <= 1e6 && ohms < totalOhms) values.push_back(ohms);
        }
    }
    return values;
}

std::optional<Trimmer> SizeTrimmer(double totalOhms, const ChainTolerances& tolerances,
                                   const WiperNeeds& needs, double millivoltsPerFraction,
                                   double millivoltsPerHectopascal) {
    // One untrimmable board is enough to give up, since no choice of chain would bring it in; with
    // no boards there is no range to cover.
    if (needs.untrimmable > 0 || needs.boards == 0) return std::nullopt;
    // Built at the first call and kept for later ones; C++ guards the initialisation of a local
    // static against concurrent callers.
    static const std::vector<double> fixed = FixedValues();
    std::set<std::int64_t> fixedMilliohms;
    for (const double ohms : fixed) fixedMilliohms.insert(Milliohms(ohms));
    const std::int64_t total = Milliohms(totalOhms);
    for (const double r4 : StandardTrimmerValues(totalOhms)) {
        std::optional<Trimmer> best;
        for (const double r8 : fixed) {
            // R4 and R8 fix R9, as the three must add up to the total: 10000 - 1000 - 4300 leaves
            // 4700, a standard value, so that chain is a candidate. Whole milliohms make the
            // lookup exact.
            const std::int64_t r9Milliohms = total - Milliohms(r4) - Milliohms(r8);
            if (r9Milliohms <= 0) break;
            if (fixedMilliohms.count(r9Milliohms) == 0) continue;
            const double r9 = static_cast<double>(r9Milliohms) / 1000;
            const auto [low, high] = TravelMargins(r4, r9, r8, tolerances, needs);
            if (low < kLeastTravelMarginPercent || high < kLeastTravelMarginPercent) continue;
            // Of the chains with this trimmer the one whose smaller margin is largest wins: 15 and
            // 16 beat 12 and 30. On a tie the earlier one stays, with the lower R8.
            if (best &&
                std::min(low, high) <= std::min(best->marginLowPercent, best->marginHighPercent)) {
                continue;
            }
            best = Trimmer{};
            best->r4Ohms = r4;
            best->r9Ohms = r9;
            best->r8Ohms = r8;
            best->marginLowPercent = low;
            best->marginHighPercent = high;
        }
        // No pair of fixed resistors fits this trimmer, so the next larger one is tried. The first
        // trimmer that fits ends the search, because a shorter travel gives a finer setting per
        // turn.
        if (!best) continue;
        const double travel = r4 / totalOhms;
        // The travel is the trimmer's share of the chain: 1000 of 10000 ohm is 0.1, so 2000 mV per
        // whole chain is 200 mV over the trimmer, shared among its turns, or 2 mV per percent. The
        // sign would tell just the direction, so magnitudes are used.
        best->millivoltsPerTurn = std::fabs(millivoltsPerFraction) * travel / kTrimmerTurns;
        best->hectopascalsPerTurn = best->millivoltsPerTurn / std::fabs(millivoltsPerHectopascal);
        best->millivoltsPerPercent = std::fabs(millivoltsPerFraction) * travel / 100;
        best->needs = needs;
        return best;
    }
    return std::nullopt;
}

std::optional<Trimmer> SizeTrimmerFor(const DrawnBoardTrimmer& boards,
                                      const std::optional<MonteCarloRequest>& monteCarlo,
                                      const DesignPointCorners* corners) {
    // SizeTrimmer would refuse such a design anyway, as the nominal board is among those counted;
    // asking first saves the search of the corners and the Monte Carlo.
    if (!boards.Nominal().trimmable) return std::nullopt;
    return SizedFor(boards, FindWiperNeeds(boards, monteCarlo, corners));
}

std::optional<Trimmer> SizeTrimmerFor(const DrawnBoardTrimmer& boards,
                                      const ErrorStatistics& trimmedBoards,
                                      const DesignPointCorners* corners) {
    // The same early exit, here before the corners are searched.
    if (!boards.Nominal().trimmable) return std::nullopt;
    return SizedFor(boards, FindWiperNeeds(boards, trimmedBoards, corners));
}

}  // namespace velmarq::designer
