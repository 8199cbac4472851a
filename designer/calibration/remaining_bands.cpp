#include "designer/calibration/remaining_bands.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <boost/math/distributions/binomial.hpp>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

#include "designer/tolerance/in_arena.h"

namespace velmarq::designer {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The most parts a board of the Monte Carlo varies (monte_carlo.cpp's slots).
constexpr std::size_t kMostParts = 16;

// Of one row: its boards, the lowest and highest error seen, and the lowest of the boards' lower
// errors and the highest of their higher ones, as many as the rank can ask for (`most`); the
// rest dropped as the lists grow. Which errors are kept does not depend on the order in which
// boards are added or tallies merged, so neither do the bands.
struct RowTally {
    std::uint64_t boards = 0;
    double lowest = kInfinity, highest = -kInfinity;
    std::vector<double> lows, highs;

    void Add(double low, double high, std::size_t most) {
        ++boards;
        lowest = std::min(lowest, low);
        highest = std::max(highest, high);
        lows.push_back(low);
        highs.push_back(high);
        Prune(most);
    }
    void Merge(const RowTally& other, std::size_t most) {
        boards += other.boards;
        lowest = std::min(lowest, other.lowest);
        highest = std::max(highest, other.highest);
        lows.insert(lows.end(), other.lows.begin(), other.lows.end());
        highs.insert(highs.end(), other.highs.begin(), other.highs.end());
        Prune(most);
    }
    void Prune(std::size_t most) {
        if (lows.size() <= 2 * most) return;
        const auto keep = static_cast<std::ptrdiff_t>(most);
        std::nth_element(lows.begin(), lows.begin() + keep - 1, lows.end());
        lows.resize(most);
        std::nth_element(highs.begin(), highs.begin() + keep - 1, highs.end(), std::greater<>());
        highs.resize(most);
    }
};

using Tally = std::vector<RowTally>;

// The boards of `draw`, each calibrated by `procedure`, tallied by the row they found.
Tally TallyBoards(const DrawnBoardTrimmer& boards, const CalibrationProcedure& procedure,
                  const MonteCarloRequest& draw, std::size_t most) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    if (parts.size() > kMostParts)
        throw std::invalid_argument("DrawRemainingBands: too many parts");
    const std::size_t rows = procedure.Rows();
    return InArena(draw.threads, [&] {
        return tbb::parallel_reduce(
            tbb::blocked_range<std::uint64_t>(0, draw.boards), Tally(rows),
            [&](const tbb::blocked_range<std::uint64_t>& range, Tally tally) {
                std::array<double, kMostParts> deviations{};
                const std::span<double> drawn(deviations.data(), parts.size());
                ProcedureDraws draws{};
                for (std::uint64_t b = range.begin(); b != range.end(); ++b) {
                    DrawDeviations(parts, draw.distribution, draw.seed, b, drawn);
                    DrawProcedure(draw.distribution, draw.seed, b, draws);
                    const DrawnBoardTrim left = procedure.Calibrate(boards.Draw(drawn), draws);
                    if (left.row < 0) continue;
                    // A board the row's R3 leaves untrimmable is outside any band.
                    double low = -kInfinity;
                    double high = kInfinity;
                    if (left.trimmable) {
                        low = std::min(left.loMillivolts, left.hiMillivolts);
                        high = std::max(left.loMillivolts, left.hiMillivolts);
                    }
                    tally[static_cast<std::size_t>(left.row)].Add(low, high, most);
                }
                return tally;
            },
            [&](Tally a, const Tally& b) {
                for (std::size_t i = 0; i < a.size(); ++i) a[i].Merge(b[i], most);
                return a;
            });
    });
}

struct Extremes {
    double low = kInfinity, high = -kInfinity;
    void Add(double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    void Add(const DrawnBoardTrim& left) {
        Add(left.loMillivolts);
        Add(left.hiMillivolts);
    }
    bool Any() const { return low <= high; }
};

// The span error that makes the board of `deviations` (its span's left as it is) read `millivolts`
// at the second pressure: by the secant method, the reading being near-linear in the span.
std::optional<DrawnBoard> BoardReading(const DrawnBoardTrimmer& boards,
                                       const CalibrationProcedure& procedure,
                                       std::vector<double> deviations, std::size_t spanIndex,
                                       double millivolts) {
    const auto read = [&](double span) -> std::optional<double> {
        deviations[spanIndex] = span;
        return procedure.ReadAtSecond(boards.Draw(deviations));
    };
    double s0 = 0;
    double s1 = 0.01;
    std::optional<double> r0 = read(s0);
    std::optional<double> r1 = read(s1);
    for (int i = 0; i < 40 && r0 && r1 && *r1 != *r0; ++i) {
        if (std::fabs(*r1 - millivolts) < 1e-7) {
            deviations[spanIndex] = s1;
            return boards.Draw(deviations);
        }
        const double s2 = s1 + (millivolts - *r1) * (s1 - s0) / (*r1 - *r0);
        s0 = s1;
        r0 = r1;
        s1 = s2;
        r1 = read(s1);
    }
    return std::nullopt;
}

// The worst case of a row: the board reading either end of it, R3 at either limit of its
// tolerance, each part of the row's R3 at either limit of its own, on an ideal bench; then the
// bench's margin either way. The board's other parts move only what it reads, to first order.
std::optional<Extremes> RowWorstCase(const DrawnBoardTrimmer& boards,
                                     const CalibrationProcedure& procedure, std::size_t row) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    std::optional<std::size_t> spanIndex;
    double r3Tolerance = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].kind == ToleranceKind::SensorSpan) spanIndex = i;
        if (parts[i].kind == ToleranceKind::R3Part) r3Tolerance = parts[i].tolerance;
    }
    if (!spanIndex) return std::nullopt;
    const SelectOnTestRow& r = procedure.TableRows().at(row);
    const std::size_t replacementParts = r.keep ? 0 : r.r3.partsOhms.size();
    Extremes extremes;
    for (const double reading : {r.measuredFromMillivolts, r.measuredToMillivolts}) {
        for (const double sign : {-1.0, 1.0}) {
            std::vector<double> deviations(parts.size(), 0.0);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (parts[i].kind == ToleranceKind::R3Part) deviations[i] = sign * r3Tolerance;
            }
            const std::optional<DrawnBoard> board =
                BoardReading(boards, procedure, deviations, *spanIndex, reading);
            if (!board) return std::nullopt;
            for (std::size_t mask = 0; mask < (std::size_t{1} << replacementParts); ++mask) {
                ProcedureDraws draws{};
                for (std::size_t i = 0; i < replacementParts; ++i) {
                    draws.at(CalibrationProcedure::kFirstReplacementDraw + i) =
                        ((mask >> i) & 1U) != 0 ? 1 : -1;
                }
                const DrawnBoardTrim left = procedure.CalibrateInRow(*board, row, draws);
                if (!left.trimmable) return std::nullopt;
                extremes.Add(left);
            }
        }
    }
    const double margin = procedure.BenchLeftMargin();
    extremes.low -= margin;
    extremes.high += margin;
    return extremes;
}

}  // namespace

std::optional<std::uint64_t> BandRank(std::uint64_t n) {
    if (n == 0) return std::nullopt;
    const boost::math::binomial_distribution<double> binomial(static_cast<double>(n), kBandTail);
    const double alpha = 1 - kBandTailConfidence;
    // P(X >= k) >= 1 - alpha is P(X <= k - 1) <= alpha, true for the smaller ranks.
    const auto holds = [&](std::uint64_t k) {
        return boost::math::cdf(binomial, static_cast<double>(k - 1)) <= alpha;
    };
    if (!holds(1)) return std::nullopt;
    std::uint64_t low = 1;  // holds
    std::uint64_t high =
        static_cast<std::uint64_t>(std::ceil(static_cast<double>(n) * kBandTail)) + 1;
    while (holds(high)) high *= 2;
    while (high - low > 1) {
        const std::uint64_t middle = low + (high - low) / 2;
        (holds(middle) ? low : high) = middle;
    }
    return low;
}

std::uint64_t FewestBandBoards() {
    // (1 - p)^n <= alpha.
    return static_cast<std::uint64_t>(
        std::ceil(std::log(1 - kBandTailConfidence) / std::log1p(-kBandTail)));
}

void DrawRemainingBands(SelectOnTest& table, const DrawnBoardTrimmer& boards,
                        const CalibrationProcedure& procedure, const MonteCarloRequest& draw) {
    if (procedure.Rows() != table.rows.size()) {
        throw std::invalid_argument("DrawRemainingBands: the procedure of this table");
    }
    const auto most =
        static_cast<std::size_t>(std::floor(static_cast<double>(draw.boards) * kBandTail) + 2);
    const Tally tally = TallyBoards(boards, procedure, draw, most);
    // The corners of the tolerances, each calibrated on an ideal bench with the new R3 at its
    // values, by the row each finds.
    std::vector<Extremes> corners(table.rows.size());
    ForEachCorner(boards, [&](const DrawnBoard& corner) {
        const DrawnBoardTrim left = procedure.Calibrate(corner, {});
        if (left.row >= 0 && left.trimmable) corners[static_cast<std::size_t>(left.row)].Add(left);
    });
    table.bandBoards = draw.boards;
    table.bandNormal = draw.distribution == Distribution::Normal;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        SelectOnTestRow& row = table.rows[i];
        RowTally t = tally[i];
        row.remainingBoards = t.boards;
        Extremes band = corners[i];
        const std::optional<std::uint64_t> rank = BandRank(t.boards);
        bool estimated = false;
        if (rank) {
            const auto k =
                static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(*rank, t.lows.size()));
            std::nth_element(t.lows.begin(), t.lows.begin() + k - 1, t.lows.end());
            std::nth_element(t.highs.begin(), t.highs.begin() + k - 1, t.highs.end(),
                             std::greater<>());
            const double low = t.lows[static_cast<std::size_t>(k - 1)];
            const double high = t.highs[static_cast<std::size_t>(k - 1)];
            if (std::isfinite(low) && std::isfinite(high)) {
                band.Add(low);
                band.Add(high);
                estimated = true;
            }
        }
        if (!estimated) {
            const std::optional<Extremes> worst = RowWorstCase(boards, procedure, i);
            if (!worst) continue;  // the row keeps the band of the sensor off in span alone
            band.Add(worst->low);
            band.Add(worst->high);
            if (t.boards > 0 && std::isfinite(t.lowest) && std::isfinite(t.highest)) {
                band.Add(t.lowest);
                band.Add(t.highest);
            }
        }
        row.remainingLowMillivolts = band.low;
        row.remainingHighMillivolts = band.high;
        row.remainingBasis = estimated ? RemainingBasis::Boards : RemainingBasis::WorstCase;
    }
}

}  // namespace velmarq::designer
