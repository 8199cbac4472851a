// The Monte Carlo's statistics against a brute force, its draws, and its convergence on the worst
// case and on an exact distribution.
#include "designer/tolerance/monte_carlo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "designer/tolerance/error_statistics.h"
#include "designer/tolerance/worst_case.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using testing::DefaultParts;
using testing::Designed;
using testing::kE96;
using testing::Only;
using testing::TrimmerOf;

// --- The statistics against a brute force -----------------------------------------------------

// A value in [0, 1) from a board's number, apart from the Monte Carlo's own generator.
double Hashed(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) * 0x1p-53;
}

struct Population {
    const char* name;
    BoardOfNumber board;
    // Its boards drawn alike from the first to the last, as a Monte Carlo's are, so that the
    // windows that the first boards set hold the ranks of all of them.
    bool alike = true;
};

void PrintTo(const Population& p, std::ostream* os) { *os << p.name; }

// Every board's errors kept and sorted, the percentiles interpolated between the order
// statistics at (n - 1) p.
struct Brute {
    std::uint64_t untrimmable = 0, within = 0;
    std::vector<double> lo, hi;
    // Counted in kBrute bins of a quarter from -2 to 2, by a plain scan of the edges; and below
    // and above them.
    std::array<std::vector<std::uint64_t>, 2> bins{std::vector<std::uint64_t>(16, 0),
                                                   std::vector<std::uint64_t>(16, 0)};
    std::array<std::uint64_t, 2> below{}, above{};
};

// -2 to 2 in bins of 0.25, every edge exact in binary: the populations below have errors on the
// edges -1, 0 and 2 (and -0).
const HistogramBins kQuarterBins{-2, 2, 16};

void Count(Brute& brute, int end, double x) {
    if (x < -2) {
        ++brute.below.at(end);
        return;
    }
    for (int k = 0; k < 16; ++k) {
        if (-2 + 0.25 * k <= x && x < -2 + 0.25 * (k + 1)) {
            ++brute.bins.at(end)[k];
            return;
        }
    }
    ++brute.above.at(end);
}

Brute BruteForce(std::uint64_t boards, const BoardOfNumber& board, double limit) {
    Brute brute;
    for (std::uint64_t b = 0; b < boards; ++b) {
        const DrawnBoardTrim e = board(b);
        // A board trimmed to an output that is not finite is no more use than one not trimmed.
        if (!e.trimmable || !std::isfinite(e.loMillivolts) || !std::isfinite(e.hiMillivolts)) {
            ++brute.untrimmable;
            continue;
        }
        brute.lo.push_back(e.loMillivolts);
        brute.hi.push_back(e.hiMillivolts);
        Count(brute, 0, e.loMillivolts);
        Count(brute, 1, e.hiMillivolts);
        if (std::fabs(e.loMillivolts) <= limit && std::fabs(e.hiMillivolts) <= limit)
            ++brute.within;
    }
    std::sort(brute.lo.begin(), brute.lo.end());
    std::sort(brute.hi.begin(), brute.hi.end());
    return brute;
}

double BrutePercentile(const std::vector<double>& sorted, double p) {
    const double h = static_cast<double>(sorted.size() - 1) * p;
    const auto low = static_cast<std::size_t>(std::floor(h));
    const std::size_t high = std::min(low + 1, sorted.size() - 1);
    return sorted[low] + (h - std::floor(h)) * (sorted[high] - sorted[low]);
}

void ExpectEnd(const EndStatistics& end, const std::vector<double>& sorted) {
    EXPECT_EQ(end.min, sorted.front());
    EXPECT_EQ(end.max, sorted.back());
    for (std::size_t i = 0; i < kPercentiles.size(); ++i) {
        EXPECT_EQ(end.percentiles.at(i), BrutePercentile(sorted, kPercentiles.at(i)))
            << "P" << kPercentiles.at(i) * 100;
    }
    double sum = 0;
    for (const double x : sorted) sum += x;
    const double mean = sum / static_cast<double>(sorted.size());
    double squares = 0;
    for (const double x : sorted) squares += (x - mean) * (x - mean);
    const double stdDev =
        sorted.size() > 1 ? std::sqrt(squares / static_cast<double>(sorted.size() - 1)) : 0;
    const double scale = std::max(1.0, std::fabs(mean) + stdDev);
    EXPECT_NEAR(end.mean, mean, 1e-12 * scale);
    EXPECT_NEAR(end.stdDev, stdDev, 1e-10 * scale);
}

class Statistics : public ::testing::TestWithParam<Population> {};

// The same boards but the first block's, whose errors lie a kilovolt off: the windows that the
// first stage sets miss where the percentiles of all the boards lie.
BoardOfNumber UnlikeItsFirstBlock(const BoardOfNumber& board) {
    return [board](std::uint64_t b) {
        DrawnBoardTrim trim = board(b);
        if (b < kStatisticsBlock) {
            trim.loMillivolts += 1e6;
            trim.hiMillivolts -= 1e6;
        }
        return trim;
    };
}

// How the ranks are found: every error kept in the first stage; windows after a first stage of one
// block (stages of 4096, 16384 and 49152 boards: their narrowing and their ranks); and windows
// that lose a rank, since the first stage's boards are not like the rest, so that the buckets are
// counted and refined in further runs.
struct Method {
    const char* name;
    std::uint64_t firstStageBlocks;
    std::size_t mostKept;
    bool unlikeFirstStage;
};
constexpr Method kMethods[] = {
    {"kept whole", 64, std::size_t{1} << 20, false},
    {"windows", 1, std::size_t{1} << 20, false},
    {"windows that lose a rank, buckets of 64", 1, 64, true},
    {"windows that lose a rank, buckets of 1", 1, 1, true},
};

// By each method, on one thread or several: the brute force's figures, and the same bits each
// time; one run of the boards unless a window lost a rank.
TEST_P(Statistics, AreTheBruteForcesOnAnyThreadsAndAnyMethod) {
    const Population& population = GetParam();
    const std::uint64_t boards = 16 * kStatisticsBlock + 17;
    const double limit = 0.5;
    std::optional<ErrorStatistics> first;
    for (const Method& method : kMethods) {
        const BoardOfNumber board =
            method.unlikeFirstStage ? UnlikeItsFirstBlock(population.board) : population.board;
        const Brute brute = BruteForce(boards, board, limit);
        if (method.unlikeFirstStage) first.reset();  // other errors, other moments
        for (const unsigned threads : {1U, 3U, 8U}) {
            StatisticsOptions options;
            options.threads = threads;
            options.limitMillivolts = limit;
            options.firstStageBlocks = method.firstStageBlocks;
            options.mostKept = method.mostKept;
            options.histogram = kQuarterBins;
            const ErrorStatistics s = RunErrorStatistics(boards, board, options);
            SCOPED_TRACE(std::string(method.name) + ", " + std::to_string(threads) + " threads");
            EXPECT_EQ(s.boards, boards);
            EXPECT_EQ(s.untrimmable, brute.untrimmable);
            EXPECT_EQ(s.withinLimit, brute.within);
            // Every board counted once in its bin, however many runs the ranks took.
            ASSERT_TRUE(s.histogram.has_value());
            for (const int end : {0, 1}) {
                EXPECT_EQ(s.histogram->counts.at(end), brute.bins.at(end)) << "end " << end;
                EXPECT_EQ(s.histogram->below.at(end), brute.below.at(end)) << "end " << end;
                EXPECT_EQ(s.histogram->above.at(end), brute.above.at(end)) << "end " << end;
                std::uint64_t total = s.histogram->below.at(end) + s.histogram->above.at(end);
                for (const std::uint64_t n : s.histogram->counts.at(end)) total += n;
                EXPECT_EQ(total, boards - s.untrimmable - s.outsideTable);
            }
            ASSERT_EQ(s.lo.has_value(), !brute.lo.empty());
            if (brute.lo.empty()) continue;
            ExpectEnd(*s.lo, brute.lo);
            ExpectEnd(*s.hi, brute.hi);
            if (method.unlikeFirstStage) {
                EXPECT_GE(s.runs, 2);
            } else if (population.alike) {
                EXPECT_EQ(s.runs, 1);
            }
            if (!first) {
                first = s;
                continue;
            }
            EXPECT_EQ(s.lo->mean, first->lo->mean);
            EXPECT_EQ(s.lo->stdDev, first->lo->stdDev);
            EXPECT_EQ(s.hi->mean, first->hi->mean);
            EXPECT_EQ(s.hi->stdDev, first->hi->stdDev);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Populations, Statistics,
    ::testing::Values(
        // a bell of sums, one board in fifty that no wiper trims
        Population{"Spread",
                   [](std::uint64_t b) {
                       const double bell =
                           (Hashed(3 * b) + Hashed(3 * b + 1) + Hashed(3 * b + 2) - 1.5) * 100;
                       return DrawnBoardTrim{b % 50 != 7, 0.4, bell, Hashed(b + 99) - 0.5};
                   }},
        // every low error in one bucket of the top bits, the high errors four values and 0, -0
        Population{"NarrowAndTied",
                   [](std::uint64_t b) {
                       const double ties[] = {-1, -0.0, 0, 2};
                       return DrawnBoardTrim{true, 0.4, 4 + 1e-9 * Hashed(b), ties[b % 4]};
                   }},
        // Of the 65553 boards, 65464 high errors of 0, the rest 1: the rank 65464 that the
        // 99.865 % point reads (h = 65463.50) is the first of the second value, its bucket's and
        // its window's edge; and a third of the low errors exactly at the limit.
        Population{"OnTheLimitAndOnABucketsEdge",
                   [](std::uint64_t b) {
                       const double lo = b % 3 == 0 ? 0.5 : -0.5 * Hashed(b);
                       return DrawnBoardTrim{true, 0.4, lo, b < 65464 ? 0.0 : 1.0};
                   },
                   false},
        Population{"NoneTrimmable", [](std::uint64_t) { return DrawnBoardTrim{}; }},
        // errors of all sizes and signs, and an infinite one, which counts as untrimmable
        Population{"Wide",
                   [](std::uint64_t b) {
                       const double size = std::pow(10.0, 40 * Hashed(b) - 20);
                       const double hi = b == 5 ? std::numeric_limits<double>::infinity() : 1.0;
                       return DrawnBoardTrim{true, 0.4, Hashed(b + 1) < 0.5 ? -size : size, hi};
                   }}),
    [](const auto& param) { return std::string(param.param.name); });

// Errors that all share their top 16 bits and more fill one bucket, where the windows lost the
// ranks: it is counted again by finer bits, run after run, until the wanted ranks' buckets are
// small enough to keep.
TEST(Statistics, CountABucketAgainByFinerBitsWhileItHoldsMoreThanIsKept) {
    const BoardOfNumber board = UnlikeItsFirstBlock([](std::uint64_t b) {
        return DrawnBoardTrim{true, 0.4, 4 + 1e-12 * Hashed(b), 1 + 1e-3 * Hashed(b + 1)};
    });
    const std::uint64_t boards = 50000;
    const Brute brute = BruteForce(boards, board, 0);
    StatisticsOptions options;
    options.threads = 4;
    options.firstStageBlocks = 1;
    options.mostKept = 100;
    const ErrorStatistics s = RunErrorStatistics(boards, board, options);
    EXPECT_GE(s.runs, 4);
    ExpectEnd(*s.lo, brute.lo);
    ExpectEnd(*s.hi, brute.hi);
}

TEST(Statistics, OfOneBoardAreItsErrors) {
    const auto board = [](std::uint64_t) { return DrawnBoardTrim{true, 0.4, -3.25, 7}; };
    const ErrorStatistics s = RunErrorStatistics(1, board, {});
    ASSERT_TRUE(s.lo && s.hi);
    EXPECT_EQ(s.lo->stdDev, 0);
    for (const double p : s.lo->percentiles) EXPECT_EQ(p, -3.25);
    for (const double p : s.hi->percentiles) EXPECT_EQ(p, 7);
    EXPECT_FALSE(s.withinLimit.has_value());
    EXPECT_FALSE(s.histogram.has_value());
}

// The bins a calibrated batch is pictured in: twice the limit either side in tenths of it, the
// limit on an edge.
TEST(Statistics, BinsAroundALimitPutItOnAnEdge) {
    for (const double limit : {34.4516, 20.0, 0.1}) {
        const HistogramBins bins = BinsAroundLimit(limit);
        ASSERT_EQ(bins.bins, 40U);
        EXPECT_EQ(bins.Edge(0), -2 * limit);
        EXPECT_EQ(bins.Edge(40), 2 * limit);
        EXPECT_NEAR(bins.Edge(10), -limit, 1e-15 * limit);
        EXPECT_NEAR(bins.Edge(30), limit, 1e-15 * limit);
        EXPECT_EQ(bins.Edge(20), 0);
    }
}

// --- The draws --------------------------------------------------------------------------------

TEST(Draws, StayWithinTheTolerancesAndLeaveTheOthersWhenAPartIsHeldExact) {
    const DesignRecord record = Designed(Edition::E20, InitialEntryTexts(), kE96);
    const std::vector<ToleratedPart> parts = DefaultParts(record, Edition::E20, kE96);
    std::vector<ToleratedPart> chainExact = parts;
    chainExact[2].tolerance = 0;
    std::vector<double> all(parts.size());
    std::vector<double> some(parts.size());
    for (const Distribution distribution : {Distribution::Uniform, Distribution::Normal}) {
        for (std::uint64_t board = 0; board < 2000; ++board) {
            DrawDeviations(parts, distribution, 42, board, all);
            DrawDeviations(chainExact, distribution, 42, board, some);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (distribution == Distribution::Uniform) {
                    EXPECT_LE(std::fabs(all[i]), parts[i].tolerance) << parts[i].name;
                }
                EXPECT_EQ(some[i], i == 2 ? 0 : all[i]) << parts[i].name;
            }
        }
    }
}

// The normal draws have the tolerance at 3 sigma: over many boards the mean is near 0, the
// standard deviation near a third of the tolerance, and 0.27 % fall beyond the tolerance.
TEST(Draws, NormalOnesHaveTheToleranceAtThreeSigma) {
    const DesignRecord record = Designed(Edition::E30, InitialEntryTexts(), kE96);
    std::vector<ToleratedPart> parts = DefaultParts(record, Edition::E30, kE96);
    // Every part drawn, those held exact by default too.
    for (ToleratedPart& part : parts) {
        if (part.tolerance == 0) part.tolerance = 0.001;
    }
    const std::uint64_t boards = 200000;
    std::vector<double> sum(parts.size()), squares(parts.size()), beyond(parts.size());
    std::vector<double> deviations(parts.size());
    for (std::uint64_t board = 0; board < boards; ++board) {
        DrawDeviations(parts, Distribution::Normal, 7, board, deviations);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const double z = deviations[i] / (parts[i].tolerance / 3);
            sum[i] += z;
            squares[i] += z * z;
            beyond[i] += std::fabs(z) > 3 ? 1 : 0;
        }
    }
    const double n = boards;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_NEAR(sum[i] / n, 0, 5 / std::sqrt(n)) << parts[i].name;
        EXPECT_NEAR(std::sqrt(squares[i] / n), 1, 0.01) << parts[i].name;
        EXPECT_NEAR(beyond[i] / n, 0.0027, 5 * std::sqrt(0.0027 / n)) << parts[i].name;
    }
}

// --- The Monte Carlo of real boards -----------------------------------------------------------

void ExpectSame(const ErrorStatistics& a, const ErrorStatistics& b) {
    EXPECT_EQ(a.boards, b.boards);
    EXPECT_EQ(a.untrimmable, b.untrimmable);
    EXPECT_EQ(a.withinLimit, b.withinLimit);
    for (const auto& [x, y] : {std::pair(a.lo, b.lo), std::pair(a.hi, b.hi)}) {
        ASSERT_EQ(x.has_value(), y.has_value());
        if (!x) continue;
        EXPECT_EQ(x->mean, y->mean);
        EXPECT_EQ(x->stdDev, y->stdDev);
        EXPECT_EQ(x->min, y->min);
        EXPECT_EQ(x->max, y->max);
        EXPECT_EQ(x->percentiles, y->percentiles);
    }
}

TEST(MonteCarlo, GivesTheSameFiguresForTheSameSeedOnAnyThreads) {
    for (const Edition edition : kEditions) {
        const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
        const DrawnBoardTrimmer boards =
            TrimmerOf(record, edition, kE96, DefaultParts(record, edition, kE96));
        for (const Distribution distribution : {Distribution::Uniform, Distribution::Normal}) {
            MonteCarloRequest request;
            request.boards = 20011;
            request.seed = 12345;
            request.distribution = distribution;
            request.limitMillivolts = 100;
            request.threads = 1;
            const ErrorStatistics one = RunMonteCarlo(boards, request);
            for (const unsigned threads : {2U, 7U, 16U}) {
                request.threads = threads;
                ExpectSame(RunMonteCarlo(boards, request), one);
            }
            // Another seed, other boards: at the end the trim does not hold, another mean.
            request.seed = 12346;
            const bool low = ModelOf(edition).designEnd() == DesignEnd::High;
            const ErrorStatistics other = RunMonteCarlo(boards, request);
            EXPECT_NE(low ? other.lo->mean : other.hi->mean, low ? one.lo->mean : one.hi->mean);
        }
    }
}

// Each board drawn and trimmed by hand, one after another: the Monte Carlo's figures are theirs.
TEST(MonteCarlo, IsItsBoardsDrawnAndTrimmedOneByOne) {
    const DesignRecord record = Designed(Edition::E20, InitialEntryTexts(), kE96);
    const DrawnBoardTrimmer boards =
        TrimmerOf(record, Edition::E20, kE96, DefaultParts(record, Edition::E20, kE96));
    MonteCarloRequest request;
    request.boards = 5000;
    request.seed = 99;
    request.distribution = Distribution::Normal;
    request.limitMillivolts = 150;
    request.threads = 4;
    const auto byHand = [&](std::uint64_t b) {
        std::vector<double> deviations(boards.Parts().size());
        DrawDeviations(boards.Parts(), request.distribution, request.seed, b, deviations);
        return boards.Trim(deviations);
    };
    const Brute brute = BruteForce(request.boards, byHand, 150);
    const ErrorStatistics s = RunMonteCarlo(boards, request);
    EXPECT_EQ(s.withinLimit, brute.within);
    EXPECT_GT(brute.within, 0U);
    EXPECT_LT(brute.within, request.boards);
    ExpectEnd(*s.lo, brute.lo);
    ExpectEnd(*s.hi, brute.hi);
}

TEST(MonteCarlo, WithEveryToleranceZeroHasEveryBoardAtTheNominalFigures) {
    for (const Edition edition : kEditions) {
        const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
        const DrawnBoardTrimmer boards =
            TrimmerOf(record, edition, kE96, Only(DefaultParts(record, edition, kE96), {}));
        const DrawnBoardTrim nominal = boards.Nominal();
        const DesignPointTrim& reported = record.standard.candidates.at(1).trim;
        ASSERT_EQ(nominal.loMillivolts, reported.loErrorMillivolts);
        MonteCarloRequest request;
        request.boards = 1000;
        request.distribution = Distribution::Normal;
        const ErrorStatistics s = RunMonteCarlo(boards, request);
        EXPECT_EQ(s.untrimmable, 0U);
        for (const auto& [end, value] : {std::pair(*s.lo, reported.loErrorMillivolts),
                                         std::pair(*s.hi, reported.hiErrorMillivolts)}) {
            EXPECT_EQ(end.min, value);
            EXPECT_EQ(end.max, value);
            EXPECT_EQ(end.stdDev, 0);
            for (const double p : end.percentiles) EXPECT_EQ(p, value);
        }
    }
}

// The sensor span alone, each end's error a monotonic function e(s) of the span's deviation s:
// with s uniform on [-t, t], the percentile p of the errors is e at t (2p - 1) (or at
// t (1 - 2p) where e falls), within the sampling error of a percentile of n boards,
// sqrt(p (1 - p) / n) of the probability, 2 t sqrt(p (1 - p) / n) of s; and with s normal of
// sigma t / 3, the 0.135 % and 99.865 % points are e at -+3 sigma: the worst case.
class SpanAlone : public ::testing::TestWithParam<Edition> {};

TEST_P(SpanAlone, ConvergesOnTheExactDistributionAndOnTheWorstCase) {
    const Edition edition = GetParam();
    const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
    const DrawnBoardTrimmer boards = TrimmerOf(
        record, edition, kE96, Only(DefaultParts(record, edition, kE96), {"sensor-span"}));
    const double t = kSensorSpanTolerance;
    const bool designsHigh =
        ModelOf(edition).DescribeBoard(record.state).designPoint.end == DesignEnd::High;
    const auto farError = [&](double s) {
        std::vector<double> deviations(boards.Parts().size(), 0.0);
        deviations[6] = s;
        const DrawnBoardTrim e = boards.Trim(deviations);
        return designsHigh ? e.loMillivolts : e.hiMillivolts;
    };
    const bool rising = farError(t) > farError(-t);
    const double slope = std::fabs(farError(t) - farError(-t)) / (2 * t);  // mV per unit of s

    MonteCarloRequest request;
    request.boards = 100000;
    request.seed = 2026;
    request.threads = 8;
    const ErrorStatistics uniform = RunMonteCarlo(boards, request);
    const EndStatistics& far = designsHigh ? *uniform.lo : *uniform.hi;
    const auto n = static_cast<double>(request.boards);
    for (std::size_t i = 0; i < kPercentiles.size(); ++i) {
        const double p = kPercentiles.at(i);
        const double s = t * (rising ? 2 * p - 1 : 1 - 2 * p);
        const double sampling = 2 * t * std::sqrt(p * (1 - p) / n) * slope;
        EXPECT_NEAR(far.percentiles.at(i), farError(s), 5 * sampling) << "P" << p * 100;
    }
    EXPECT_NEAR(far.stdDev, slope * t / std::sqrt(3.0), 0.02 * slope * t);

    const WorstCase worst = FindWorstCase(boards);
    const EndExtremes& corners = designsHigh ? *worst.lo : *worst.hi;
    EXPECT_GE(far.min, corners.min.millivolts);
    EXPECT_LE(far.max, corners.max.millivolts);
    EXPECT_NEAR(far.min, corners.min.millivolts, 2 * t * slope * 5 / n);
    EXPECT_NEAR(far.max, corners.max.millivolts, 2 * t * slope * 5 / n);

    request.distribution = Distribution::Normal;
    const ErrorStatistics normal = RunMonteCarlo(boards, request);
    const EndStatistics& farNormal = designsHigh ? *normal.lo : *normal.hi;
    // The sampling error of the 0.135 % point of a normal: sqrt(p (1 - p) / n) / phi(3) sigma.
    const double tail = std::sqrt(0.00135 * 0.99865 / n) / 0.004432 * (t / 3) * slope;
    EXPECT_NEAR(farNormal.percentiles[0], corners.min.millivolts, 5 * tail);
    EXPECT_NEAR(farNormal.percentiles[2], corners.max.millivolts, 5 * tail);
}

INSTANTIATE_TEST_SUITE_P(EachEdition, SpanAlone, ::testing::ValuesIn(kEditions),
                         [](const auto& param) {
                             return "edition" + std::to_string(EditionNumber(param.param));
                         });

// Every part varied: no board beyond the worst case's corners, and the spread as the
// sensitivities say, the root-sum-square over 3 for normal draws (the tolerance at 3 sigma) and
// over sqrt(3) for uniform ones, near enough for a board this close to linear.
TEST(MonteCarlo, StaysWithinTheWorstCaseAndSpreadsAsTheSensitivitiesSay) {
    for (const Edition edition : kEditions) {
        const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
        const DrawnBoardTrimmer boards =
            TrimmerOf(record, edition, kE96, DefaultParts(record, edition, kE96));
        const WorstCase worst = FindWorstCase(boards);
        const Sensitivities sensitivities = FindSensitivities(boards);
        const bool designsHigh =
            ModelOf(edition).DescribeBoard(record.state).designPoint.end == DesignEnd::High;
        const double rss =
            designsHigh ? *sensitivities.loRssMillivolts : *sensitivities.hiRssMillivolts;
        const EndExtremes& corners = designsHigh ? *worst.lo : *worst.hi;
        MonteCarloRequest request;
        request.boards = 50000;
        request.threads = 8;
        for (const Distribution distribution : {Distribution::Uniform, Distribution::Normal}) {
            request.distribution = distribution;
            const ErrorStatistics s = RunMonteCarlo(boards, request);
            const EndStatistics& far = designsHigh ? *s.lo : *s.hi;
            if (distribution == Distribution::Uniform) {
                EXPECT_GE(far.min, corners.min.millivolts);
                EXPECT_LE(far.max, corners.max.millivolts);
            }
            const double expected = rss / (distribution == Distribution::Normal ? 3 : std::sqrt(3));
            EXPECT_NEAR(far.stdDev, expected, 0.03 * expected) << DistributionName(distribution);
        }
    }
}

}  // namespace
}  // namespace velmarq::designer
