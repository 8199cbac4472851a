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

// Of each row: its boards as the row leaves them, and as they would be left had the row kept the
// R3 fitted.
struct RowTallies {
    RowTally mended, kept;
    std::uint64_t keptNearer =
        0;  // boards left nearer the line kept than mended, at their worse end
};
using Tally = std::vector<RowTallies>;

// The lower and the higher of a board's two errors; a board left untrimmable is outside any band.
std::pair<double, double> LowHigh(const DrawnBoardTrim& left) {
    if (!left.trimmable) return {-kInfinity, kInfinity};
    return {std::min(left.loMillivolts, left.hiMillivolts),
            std::max(left.loMillivolts, left.hiMillivolts)};
}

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
                    const KeptOrMended left = procedure.CalibrateBoth(boards.Draw(drawn), draws);
                    if (left.mended.row < 0) continue;
                    RowTallies& row = tally[static_cast<std::size_t>(left.mended.row)];
                    const auto [low, high] = LowHigh(left.mended);
                    row.mended.Add(low, high, most);
                    const auto [keptLow, keptHigh] = LowHigh(left.kept);
                    row.kept.Add(keptLow, keptHigh, most);
                    if (std::max(-keptLow, keptHigh) < std::max(-low, high)) ++row.keptNearer;
                }
                return tally;
            },
            [&](Tally a, const Tally& b) {
                for (std::size_t i = 0; i < a.size(); ++i) {
                    a[i].mended.Merge(b[i].mended, most);
                    a[i].kept.Merge(b[i].kept, most);
                    a[i].keptNearer += b[i].keptNearer;
                }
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

namespace {

// The band of a row's tally from its order statistics at BandRank, widened to `corners`; nothing
// when too few boards found the row, or too many were left untrimmable.
std::optional<Extremes> EstimatedBand(RowTally t, const Extremes& corners) {
    const std::optional<std::uint64_t> rank = BandRank(t.boards);
    if (!rank) return std::nullopt;
    const auto k = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(*rank, t.lows.size()));
    std::nth_element(t.lows.begin(), t.lows.begin() + k - 1, t.lows.end());
    std::nth_element(t.highs.begin(), t.highs.begin() + k - 1, t.highs.end(), std::greater<>());
    const double low = t.lows[static_cast<std::size_t>(k - 1)];
    const double high = t.highs[static_cast<std::size_t>(k - 1)];
    if (!std::isfinite(low) || !std::isfinite(high)) return std::nullopt;
    Extremes band = corners;
    band.Add(low);
    band.Add(high);
    return band;
}

// Neighbouring rows of one R3 joined into one: the readings of both, the wider band, the boards
// of both; a row joined with one that gives its worst case gives it too.
void JoinRowsOfOneR3(std::vector<SelectOnTestRow>& rows) {
    std::vector<SelectOnTestRow> joined;
    for (const SelectOnTestRow& row : rows) {
        if (joined.empty() || joined.back().r3.Ohms() != row.r3.Ohms()) {
            joined.push_back(row);
            continue;
        }
        SelectOnTestRow& last = joined.back();
        last.measuredToMillivolts = row.measuredToMillivolts;
        last.remainingLowMillivolts =
            std::min(last.remainingLowMillivolts, row.remainingLowMillivolts);
        last.remainingHighMillivolts =
            std::max(last.remainingHighMillivolts, row.remainingHighMillivolts);
        last.remainingBoards += row.remainingBoards;
        if (row.remainingBasis != RemainingBasis::Boards) last.remainingBasis = row.remainingBasis;
    }
    rows = std::move(joined);
}

}  // namespace

void DrawRemainingBands(SelectOnTest& table, const DrawnBoardTrimmer& boards,
                        const CalibrationProcedure& procedure, const MonteCarloRequest& draw) {
    if (procedure.Rows() != table.rows.size()) {
        throw std::invalid_argument("DrawRemainingBands: the procedure of this table");
    }
    const auto most =
        static_cast<std::size_t>(std::floor(static_cast<double>(draw.boards) * kBandTail) + 2);
    const Tally tally = TallyBoards(boards, procedure, draw, most);
    // The corners of the tolerances, each calibrated on an ideal bench with the new R3 at its
    // values, by the row each finds, and each as it is after the first trim.
    std::vector<Extremes> corners(table.rows.size());
    std::vector<Extremes> keptCorners(table.rows.size());
    ForEachCorner(boards, [&](const DrawnBoard& corner) {
        const KeptOrMended left = procedure.CalibrateBoth(corner, {});
        if (left.mended.row < 0) return;
        const auto row = static_cast<std::size_t>(left.mended.row);
        if (left.mended.trimmable) corners[row].Add(left.mended);
        if (left.kept.trimmable) keptCorners[row].Add(left.kept);
    });
    const auto fitted = std::find_if(table.rows.begin(), table.rows.end(),
                                     [](const SelectOnTestRow& row) { return row.keep; });
    const bool hasFitted = fitted != table.rows.end();
    const R3Combination fittedR3 = hasFitted ? fitted->r3 : R3Combination{};
    table.bandBoards = draw.boards;
    table.bandNormal = draw.distribution == Distribution::Normal;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        SelectOnTestRow& row = table.rows[i];
        const RowTallies& t = tally[i];
        row.remainingBoards = t.mended.boards;
        std::optional<Extremes> band = EstimatedBand(t.mended, corners[i]);
        // A row most of whose boards are left nearer the line as they are than by the R3 it
        // names (the new part bringing an error of its own tolerance back) keeps the R3 fitted.
        if (band && hasFitted && !row.keep && 2 * t.keptNearer > t.mended.boards) {
            if (const std::optional<Extremes> kept = EstimatedBand(t.kept, keptCorners[i])) {
                row.r3 = fittedR3;
                row.keep = true;
                band = kept;
            }
        }
        if (!band) {
            band = RowWorstCase(boards, procedure, i);
            if (!band) continue;  // the row keeps the band of the sensor off in span alone
            if (corners[i].Any()) {
                band->Add(corners[i].low);
                band->Add(corners[i].high);
            }
            if (t.mended.boards > 0 && std::isfinite(t.mended.lowest) &&
                std::isfinite(t.mended.highest)) {
                band->Add(t.mended.lowest);
                band->Add(t.mended.highest);
            }
            row.remainingBasis = RemainingBasis::WorstCase;
        } else {
            row.remainingBasis = RemainingBasis::Boards;
        }
        row.remainingLowMillivolts = band->low;
        row.remainingHighMillivolts = band->high;
    }
    JoinRowsOfOneR3(table.rows);
}

}  // namespace velmarq::designer
