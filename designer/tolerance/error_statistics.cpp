#include "designer/tolerance/error_statistics.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velmarq::designer {

namespace {

constexpr int kEnds = 2;  // 0 the low end, 1 the high end
constexpr int kKeyBits = 64;
constexpr int kFirstBits = 16;
constexpr int kNextBits = 12;
constexpr std::size_t kFirstBuckets = std::size_t{1} << kFirstBits;
constexpr std::size_t kNextBuckets = std::size_t{1} << kNextBits;

// A key of the double whose unsigned order is the doubles' order (-0 just below +0), so that
// buckets by its top bits are ranges of values, and a selection by key is the same whatever the
// order the errors came in.
std::uint64_t OrderKey(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

double FromOrderKey(std::uint64_t key) {
    return std::bit_cast<double>((key >> 63) != 0 ? key & ~(std::uint64_t{1} << 63) : ~key);
}

// Count, mean and sum of squared deviations (Welford), with the extremes; merged by Chan's
// formula, in a fixed order.
struct Moments {
    std::uint64_t n = 0;
    double mean = 0;
    double m2 = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();

    void Add(double x) {
        ++n;
        const double delta = x - mean;
        mean += delta / static_cast<double>(n);
        m2 += delta * (x - mean);
        if (x < min) min = x;
        if (x > max) max = x;
    }
    void Merge(const Moments& other) {
        if (other.n == 0) return;
        if (n == 0) {
            *this = other;
            return;
        }
        const auto na = static_cast<double>(n);
        const auto nb = static_cast<double>(other.n);
        const double total = na + nb;
        const double delta = other.mean - mean;
        mean += delta * (nb / total);
        m2 += other.m2 + ((delta * delta) * (na * nb)) / total;
        n += other.n;
        if (other.min < min) min = other.min;
        if (other.max > max) max = other.max;
    }
};

struct BlockSummary {
    std::array<Moments, kEnds> ends;
    double lowestWiper = std::numeric_limits<double>::infinity();
    double highestWiper = -std::numeric_limits<double>::infinity();
    std::uint64_t withoutWiper = 0;
    std::uint64_t untrimmable = 0;
    std::uint64_t outsideTable = 0;
    std::uint64_t within = 0;
    std::vector<std::uint64_t> rows;  // the boards read in each row of a select-on-test table
};

// A board's errors as the statistics count them: a board trimmed to a finite output, or not;
// one read outside every row of a select-on-test table apart, and the row it was read in.
struct Errors {
    bool counted = false;
    bool outsideTable = false;
    int row = -1;
    std::array<double, kEnds> millivolts{};
};

Errors ErrorsOf(const DrawnBoardTrim& board) {
    if (board.trimmable && board.outsideTable) return {.outsideTable = true};
    if (!board.trimmable || !std::isfinite(board.loMillivolts) ||
        !std::isfinite(board.hiMillivolts)) {
        return {.row = board.row};
    }
    return {true, false, board.row, {board.loMillivolts, board.hiMillivolts}};
}

// Runs every block of boards once on the threads, reporting progress from the calling thread;
// a failure on a thread (out of memory) stops the others and is rethrown here.
class BlockRunner {
  public:
    BlockRunner(std::uint64_t boards, unsigned threads, const StatisticsProgress& progress)
        : boards_(boards),
          blocks_((boards + kStatisticsBlock - 1) / kStatisticsBlock),
          threads_(std::max(1U, threads)),
          progress_(progress) {}

    unsigned threads() const { return threads_; }
    std::uint64_t blocks() const { return blocks_; }

    // Calls body(thread, block, first, end) for each block from firstBlock to endBlock - 1
    // (every block by default), boards first to end - 1.
    template <class Body>
    void Run(int run, const Body& body, std::uint64_t firstBlock = 0,
             std::optional<std::uint64_t> endBlock = std::nullopt) {
        const std::uint64_t stop = endBlock.value_or(blocks_);
        std::atomic<std::uint64_t> next{firstBlock};
        std::atomic<std::uint64_t> done{std::min(boards_, firstBlock * kStatisticsBlock)};
        std::mutex mutex;
        std::condition_variable finished;
        unsigned running = threads_;
        std::exception_ptr failure;
        const auto work = [&](unsigned thread) {
            try {
                for (std::uint64_t block = next++; block < stop; block = next++) {
                    const std::uint64_t first = block * kStatisticsBlock;
                    const std::uint64_t end = std::min(boards_, first + kStatisticsBlock);
                    body(thread, block, first, end);
                    done += end - first;
                }
            } catch (...) {
                next = stop;
                const std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            --running;
            finished.notify_one();
        };
        std::vector<std::thread> workers;
        workers.reserve(threads_);
        for (unsigned thread = 0; thread < threads_; ++thread) workers.emplace_back(work, thread);
        {
            std::unique_lock lock(mutex);
            while (!finished.wait_for(lock, std::chrono::milliseconds(100),
                                      [&] { return running == 0; })) {
                if (progress_) {
                    lock.unlock();
                    progress_(run, done.load(), boards_);
                    lock.lock();
                }
            }
        }
        for (std::thread& worker : workers) worker.join();
        if (failure) std::rethrow_exception(failure);
    }

  private:
    std::uint64_t boards_;
    std::uint64_t blocks_;
    unsigned threads_;
    const StatisticsProgress& progress_;
};

// A bucket of one end's keys that holds wanted ranks: the keys whose top `bits` bits are
// `prefix`, `below` keys of that end beneath it and `count` in it.
struct Bucket {
    int end = 0;
    int bits = 0;
    std::uint64_t prefix = 0;
    std::uint64_t below = 0;
    std::uint64_t count = 0;
    std::vector<std::uint64_t> ranks;  // into the end's sorted keys, ascending

    bool Holds(std::uint64_t key) const { return (key >> (kKeyBits - bits)) == prefix; }
};

// The distinct keys of a bucket and how often each came, up to kMostDistinct of them; the errors
// at the design end are the trim's roundoff, a handful of values, and a full bucket of them is
// settled by these counts in one pass instead of one pass for each 12 bits down to the key.
constexpr std::size_t kMostDistinct = 64;

class DistinctKeys {
  public:
    void Add(std::uint64_t key, std::uint64_t count = 1) {
        if (overflow_) return;
        std::size_t slot = (key * 0x9E3779B97F4A7C15) >> (kKeyBits - kSlotBits);
        while (keys_.at(slot) != 0 && keys_.at(slot) != key) slot = (slot + 1) % kSlots;
        if (keys_.at(slot) == 0) {
            if (size_ == kMostDistinct) {
                overflow_ = true;
                return;
            }
            keys_.at(slot) = key;
            ++size_;
        }
        counts_.at(slot) += count;
    }
    void Merge(const DistinctKeys& other) {
        overflow_ = overflow_ || other.overflow_;
        for (std::size_t i = 0; i < kSlots && !overflow_; ++i) {
            if (other.keys_.at(i) != 0) Add(other.keys_.at(i), other.counts_.at(i));
        }
    }
    bool overflow() const { return overflow_; }
    // The keys in order with their counts.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Sorted() const {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> sorted;
        for (std::size_t i = 0; i < kSlots; ++i) {
            if (keys_.at(i) != 0) sorted.emplace_back(keys_.at(i), counts_.at(i));
        }
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

  private:
    static constexpr int kSlotBits = 7;  // twice kMostDistinct: the table never fills
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    std::array<std::uint64_t, kSlots> keys_{};  // 0: empty, as no key is 0
    std::array<std::uint64_t, kSlots> counts_{};
    std::size_t size_ = 0;
    bool overflow_ = false;
};

// The buckets of `counts` (keys by their top `bits` bits under `parent`) that hold `ranks`.
void BucketsOfRanks(int end, int bits, std::uint64_t parentPrefix, int parentBits,
                    std::uint64_t below, const std::vector<std::uint64_t>& counts,
                    const std::vector<std::uint64_t>& ranks, std::vector<Bucket>& out) {
    std::uint64_t start = below;
    std::size_t next = 0;
    for (std::size_t i = 0; i < counts.size() && next < ranks.size(); ++i) {
        const std::uint64_t stop = start + counts[i];
        if (ranks[next] < stop) {
            Bucket bucket;
            bucket.end = end;
            bucket.bits = bits;
            bucket.prefix = (parentPrefix << (bits - parentBits)) | i;
            bucket.below = start;
            bucket.count = counts[i];
            while (next < ranks.size() && ranks[next] < stop) bucket.ranks.push_back(ranks[next++]);
            out.push_back(std::move(bucket));
        }
        start = stop;
    }
}

// Puts the key of each rank of `keys` (the bucket's keys, any order; rank r is keys' r - below
// smallest) into `found`.
void SelectRanks(std::vector<std::uint64_t>& keys, const Bucket& bucket,
                 std::vector<std::pair<std::uint64_t, std::uint64_t>>& found) {
    auto from = keys.begin();
    for (const std::uint64_t rank : bucket.ranks) {
        const auto nth = keys.begin() + static_cast<std::ptrdiff_t>(rank - bucket.below);
        std::nth_element(from, nth, keys.end());
        found.emplace_back(rank, *nth);
        from = nth;
    }
}

// The ranks whose order statistics give the percentiles of `n` errors.
std::vector<std::uint64_t> WantedRanks(std::uint64_t n) {
    std::vector<std::uint64_t> ranks;
    for (const double p : kPercentiles) {
        const double h = static_cast<double>(n - 1) * p;
        const auto low = static_cast<std::uint64_t>(std::floor(h));
        ranks.push_back(low);
        ranks.push_back(std::min(low + 1, n - 1));
    }
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    return ranks;
}

double Percentile(std::uint64_t n, double p,
                  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& found) {
    const auto at = [&](std::uint64_t rank) {
        for (const auto& [r, key] : found) {
            if (r == rank) return FromOrderKey(key);
        }
        return std::numeric_limits<double>::quiet_NaN();  // every wanted rank is found
    };
    const double h = static_cast<double>(n - 1) * p;
    const double lowRank = std::floor(h);
    const auto low = static_cast<std::uint64_t>(lowRank);
    const double x0 = at(low);
    const double x1 = at(std::min(low + 1, n - 1));
    return x0 + (h - lowRank) * (x1 - x0);
}

// --- One run for every board count: windows around the wanted ranks --------------------------
//
// Past the first stage of boards (kept whole), each wanted percentile of each end has a window of
// keys, from a low key to a high key, around where its ranks will lie: the keys inside it are
// kept, those below it counted. The windows are set from the exact order statistics of the first
// stage and narrowed at each later stage's end (stages of 4 times as many boards each, in board
// order, so that every window is the same whatever ran on which thread), to c = kWindowSigmas
// standard deviations of where the percentile can still go: a rank window of half-width
// c sqrt(2 m p (1 - p)) + 3 around p (m - 1), for the m keys so far. The boards that follow move a
// percentile out of it only when they differ from those before by more than 8 standard
// deviations of the sampling error (for independent boards, less than once in 10^14 runs); each
// wanted rank is then inside its window, and its key is there exactly. A window's keys are a few
// in a hundred of the boards of the stage after the first and fewer after each, so its memory
// grows as the square root of the boards. Should a rank fall outside its window anyway, or a
// window hold more than kMostWindowKeys keys of one stage on one thread, the figures are still
// exact: the buckets' passes below settle them in further runs.
constexpr double kWindowSigmas = 8;
constexpr std::uint64_t kStageGrowth = 4;
constexpr std::size_t kMostWindowKeys = std::size_t{1} << 20;
constexpr std::uint64_t kBelowEveryKey = 0;  // no key of a finite error is 0 ...
constexpr std::uint64_t kAboveEveryKey = std::numeric_limits<std::uint64_t>::max();  // ... or this

struct Window {
    int end = 0;
    double p = 0;
    std::uint64_t lowKey = kBelowEveryKey, highKey = kAboveEveryKey;  // both inside it
    std::uint64_t below = 0;                                    // keys of its end below lowKey
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;  // its keys and how often, ascending
    bool lost = false;                                          // more keys came than are kept

    std::uint64_t Count() const {
        std::uint64_t count = 0;
        for (const auto& run : runs) count += run.second;
        return count;
    }
};

// What one thread gathers of a window in one stage.
struct WindowTally {
    std::uint64_t below = 0, atLow = 0, atHigh = 0;
    std::vector<std::uint64_t> inside;  // strictly between the ends
    bool lost = false;

    void Add(const Window& window, std::uint64_t key) {
        if (key < window.lowKey) {
            ++below;
        } else if (key == window.lowKey) {
            ++atLow;
        } else if (key == window.highKey) {
            ++atHigh;
        } else if (key < window.highKey && !lost) {
            if (inside.size() == kMostWindowKeys) {
                lost = true;
                inside = {};
            } else {
                inside.push_back(key);
            }
        }
    }
};

// The rank window of the percentile p among m keys, clamped to the ranks there are.
std::pair<std::uint64_t, std::uint64_t> RankWindow(double p, std::uint64_t m) {
    const double centre = p * static_cast<double>(m - 1);
    const double half = kWindowSigmas * std::sqrt(2 * static_cast<double>(m) * p * (1 - p)) + 3;
    const double low = std::floor(centre - half);
    const double high = std::ceil(centre + half);
    const auto last = static_cast<double>(m - 1);
    return {low <= 0 ? 0 : static_cast<std::uint64_t>(low),
            high >= last ? m - 1 : static_cast<std::uint64_t>(high)};
}

// Folds a stage's tallies into the window.
void Gather(Window& window, std::vector<WindowTally>& tallies) {
    std::vector<std::uint64_t> inside;
    std::uint64_t atLow = 0, atHigh = 0;
    for (WindowTally& tally : tallies) {
        window.below += tally.below;
        atLow += tally.atLow;
        atHigh += tally.atHigh;
        window.lost = window.lost || tally.lost;
        inside.insert(inside.end(), tally.inside.begin(), tally.inside.end());
        tally = {};
    }
    if (window.lost) {
        window.runs = {};
        return;
    }
    std::sort(inside.begin(), inside.end());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> added;
    if (atLow > 0) added.emplace_back(window.lowKey, atLow);
    for (const std::uint64_t key : inside) {
        if (!added.empty() && added.back().first == key) {
            ++added.back().second;
        } else {
            added.emplace_back(key, 1);
        }
    }
    if (atHigh > 0) added.emplace_back(window.highKey, atHigh);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
    merged.reserve(window.runs.size() + added.size());
    std::size_t a = 0, b = 0;
    while (a < window.runs.size() || b < added.size()) {
        std::pair<std::uint64_t, std::uint64_t> next;
        if (b == added.size() ||
            (a < window.runs.size() && window.runs[a].first < added[b].first)) {
            next = window.runs[a++];
        } else {
            next = added[b++];
        }
        if (!merged.empty() && merged.back().first == next.first) {
            merged.back().second += next.second;
        } else {
            merged.push_back(next);
        }
    }
    window.runs = std::move(merged);
}

// Narrows the window to the rank window of its percentile among m keys, as far as its keys reach.
void Narrow(Window& window, std::uint64_t m) {
    if (window.lost || window.runs.empty()) return;
    const auto [lowRank, highRank] = RankWindow(window.p, m);
    std::uint64_t start = window.below;
    std::size_t first = 0;
    while (first + 1 < window.runs.size() && start + window.runs[first].second <= lowRank) {
        start += window.runs[first++].second;
    }
    std::size_t last = first;
    std::uint64_t end = start + window.runs[first].second;  // ranks start to end - 1 in run `last`
    while (last + 1 < window.runs.size() && end <= highRank) end += window.runs[++last].second;
    if (lowRank >= window.below) {
        window.below = start;
        window.lowKey = window.runs[first].first;
    } else {
        first = 0;  // the window reaches no lower than it did
    }
    if (highRank < end) {
        window.highKey = window.runs[last].first;
    } else {
        last = window.runs.size() - 1;
    }
    window.runs = {window.runs.begin() + static_cast<std::ptrdiff_t>(first),
                   window.runs.begin() + static_cast<std::ptrdiff_t>(last) + 1};
}

// The windows of every wanted percentile at both ends, from the first stage's keys.
std::vector<Window> FirstWindows(const std::array<std::uint64_t, kEnds>* kept,
                                 std::uint64_t boards) {
    std::vector<Window> windows;
    for (int e = 0; e < kEnds; ++e) {
        std::vector<std::uint64_t> keys;
        keys.reserve(boards);
        for (std::uint64_t b = 0; b < boards; ++b) {
            if (kept[b][e] != 0) keys.push_back(kept[b][e]);
        }
        std::sort(keys.begin(), keys.end());
        for (const double p : kPercentiles) {
            Window window;
            window.end = e;
            window.p = p;
            if (!keys.empty()) {
                const auto [lowRank, highRank] = RankWindow(p, keys.size());
                if (lowRank > 0) window.lowKey = keys[lowRank];
                if (highRank + 1 < keys.size()) window.highKey = keys[highRank];
            }
            WindowTally tally;
            for (const std::uint64_t key : keys) tally.Add(window, key);
            std::vector<WindowTally> tallies(1);
            tallies[0] = std::move(tally);
            Gather(window, tallies);
            windows.push_back(std::move(window));
        }
    }
    return windows;
}

// The key of `rank` of the window's end, when the window holds it.
std::optional<std::uint64_t> KeyOfRank(const Window& window, std::uint64_t rank) {
    if (window.lost || rank < window.below) return std::nullopt;
    std::uint64_t start = window.below;
    for (const auto& [key, count] : window.runs) {
        if (rank < start + count) return key;
        start += count;
    }
    return std::nullopt;
}

// The passes of one run of the statistics over the boards, in order: the first counts and sums
// every board, stage by stage, and keeps the keys of the windows; then, for the wanted ranks that
// no window holds, each narrowing pass keeps the keys of the small buckets that hold them and
// counts the full ones again by finer bits, until every rank's key is found.
class StatisticsPasses {
  public:
    StatisticsPasses(std::uint64_t boards, const BoardOfNumber& board,
                     const StatisticsOptions& options)
        : boards_(boards),
          board_(board),
          options_(options),
          runner_(boards, options.threads, options.progress),
          firstStage_(std::min(
              boards, std::max<std::uint64_t>(1, options.firstStageBlocks) * kStatisticsBlock)),
          keepAll_(boards == firstStage_) {}

    ErrorStatistics Run() {
        ErrorStatistics result;
        result.boards = boards_;
        if (boards_ == 0) return result;
        const BlockSummary total = FirstPass();
        result.runs = 1;
        result.untrimmable = total.untrimmable;
        result.outsideTable = total.outsideTable;
        result.rowBoards = total.rows;
        result.lowestWiper = total.lowestWiper;
        result.highestWiper = total.highestWiper;
        result.withoutWiper = total.withoutWiper;
        if (options_.limitMillivolts) result.withinLimit = total.within;
        result.passes = std::move(passes_);
        result.histogram = MergedHistogram();
        const std::uint64_t n = boards_ - total.untrimmable - total.outsideTable;
        if (n == 0) return result;
        std::vector<Bucket> pending = BucketsOfWantedRanks(RanksNoWindowHolds(WantedRanks(n)));
        while (!pending.empty()) pending = NarrowingPass(std::move(pending), result.runs);
        for (int e = 0; e < kEnds; ++e) {
            (e == 0 ? result.lo : result.hi) = EndOf(total.ends[e], n, found_[e]);
        }
        return result;
    }

  private:
    // Moments by block, the counts of the keys' top bits by thread, every key of the first stage
    // (0 for a board not counted: no key of a number is 0) and, after it, what each thread
    // gathers of the windows, stage by stage. Neither the keys nor the counts are filled here:
    // each board's keys are written by the thread that runs it, and each thread's counts are made
    // by that thread, so that the memory is touched in parallel.
    BlockSummary FirstPass() {
        std::vector<BlockSummary> blocks(runner_.blocks());
        kept_ = std::make_unique_for_overwrite<std::array<std::uint64_t, kEnds>[]>(firstStage_);
        counts_.assign(runner_.threads(), {});
        const double limit = options_.limitMillivolts.value_or(0);
        std::vector<std::vector<WindowTally>> tallies;  // by window, then by thread
        const std::size_t bins = options_.histogram ? options_.histogram->bins : 0;
        // The bins' edges, each worked out once; a bin is found among them by bisection.
        std::vector<double> edges;
        for (std::size_t k = 0; options_.histogram && k <= bins; ++k) {
            edges.push_back(options_.histogram->Edge(k));
        }
        binned_.assign(runner_.threads(), {});
        // A block is a whole number of words, so no two threads write to one word.
        static_assert(kStatisticsBlock % 64 == 0);
        const bool keepPasses = options_.keepPasses && options_.limitMillivolts.has_value();
        if (keepPasses) passes_.words.assign((boards_ + 63) / 64, 0);
        const auto runBlock = [&](unsigned thread, std::uint64_t block, std::uint64_t first,
                                  std::uint64_t end) {
            std::vector<std::uint64_t>& counts = counts_[thread];
            if (counts.empty()) counts.assign(kEnds * kFirstBuckets, 0);
            // by end: below the first edge, each bin, from the last edge on
            std::vector<std::uint64_t>& binned = binned_[thread];
            if (bins > 0 && binned.empty()) binned.assign(kEnds * (bins + 2), 0);
            BlockSummary summary;
            summary.rows.assign(options_.rows, 0);
            for (std::uint64_t number = first; number < end; ++number) {
                const DrawnBoardTrim trim = board_(number);
                if (trim.trimmable) {
                    summary.lowestWiper = std::min(summary.lowestWiper, trim.wiper);
                    summary.highestWiper = std::max(summary.highestWiper, trim.wiper);
                } else {
                    ++summary.withoutWiper;
                }
                const Errors errors = ErrorsOf(trim);
                const bool inFirstStage = number < firstStage_;
                if (errors.row >= 0 && static_cast<std::size_t>(errors.row) < options_.rows) {
                    ++summary.rows[static_cast<std::size_t>(errors.row)];
                }
                if (!errors.counted) {
                    ++(errors.outsideTable ? summary.outsideTable : summary.untrimmable);
                    if (inFirstStage) kept_[number] = {0, 0};
                    continue;
                }
                if (options_.limitMillivolts && std::fabs(errors.millivolts[0]) <= limit &&
                    std::fabs(errors.millivolts[1]) <= limit) {
                    ++summary.within;
                    if (keepPasses) passes_.words[number / 64] |= std::uint64_t{1} << (number % 64);
                }
                std::array<std::uint64_t, kEnds> keys{};
                for (int e = 0; e < kEnds; ++e) {
                    if (bins > 0) {
                        const auto above =
                            std::upper_bound(edges.begin(), edges.end(), errors.millivolts[e]);
                        ++binned[e * (bins + 2) + static_cast<std::size_t>(above - edges.begin())];
                    }
                    summary.ends[e].Add(errors.millivolts[e]);
                    keys[e] = OrderKey(errors.millivolts[e]);
                    ++counts[e * kFirstBuckets + (keys[e] >> (kKeyBits - kFirstBits))];
                }
                if (inFirstStage) {
                    kept_[number] = keys;
                    continue;
                }
                for (std::size_t w = 0; w < windows_.size(); ++w) {
                    tallies[w][thread].Add(windows_[w], keys[windows_[w].end]);
                }
            }
            blocks[block] = summary;
        };
        const auto blocksOf = [](std::uint64_t end) {
            return (end + kStatisticsBlock - 1) / kStatisticsBlock;
        };
        runner_.Run(1, runBlock, 0, blocksOf(firstStage_));
        if (!keepAll_) {
            windows_ = FirstWindows(kept_.get(), firstStage_);
            kept_.reset();
            tallies.assign(windows_.size(), std::vector<WindowTally>(runner_.threads()));
            std::uint64_t counted = firstStage_;
            for (std::uint64_t b = 0; b < blocksOf(firstStage_); ++b) {
                counted -= blocks[b].untrimmable + blocks[b].outsideTable;
            }
            for (std::uint64_t stage = firstStage_; stage < boards_;) {
                const std::uint64_t stageEnd = std::min(boards_, stage * kStageGrowth);
                runner_.Run(1, runBlock, blocksOf(stage), blocksOf(stageEnd));
                counted += stageEnd - stage;
                for (std::uint64_t b = blocksOf(stage); b < blocksOf(stageEnd); ++b) {
                    counted -= blocks[b].untrimmable + blocks[b].outsideTable;
                }
                for (std::size_t w = 0; w < windows_.size(); ++w) {
                    Gather(windows_[w], tallies[w]);
                    if (stageEnd < boards_ && counted > 0) Narrow(windows_[w], counted);
                }
                stage = stageEnd;
            }
        }
        BlockSummary total;
        total.rows.assign(options_.rows, 0);
        for (const BlockSummary& summary : blocks) {
            for (int e = 0; e < kEnds; ++e) total.ends[e].Merge(summary.ends[e]);
            total.lowestWiper = std::min(total.lowestWiper, summary.lowestWiper);
            total.highestWiper = std::max(total.highestWiper, summary.highestWiper);
            total.withoutWiper += summary.withoutWiper;
            total.untrimmable += summary.untrimmable;
            total.outsideTable += summary.outsideTable;
            total.within += summary.within;
            for (std::size_t r = 0; r < options_.rows; ++r) total.rows[r] += summary.rows[r];
        }
        return total;
    }

    // Finds each of `ranks`, at each end, in the windows that hold it; returns those that none
    // holds, by end (every rank when the first stage was every board: no windows were set).
    std::array<std::vector<std::uint64_t>, kEnds> RanksNoWindowHolds(
        const std::vector<std::uint64_t>& ranks) {
        std::array<std::vector<std::uint64_t>, kEnds> missing;
        for (int e = 0; e < kEnds; ++e) {
            for (const std::uint64_t rank : ranks) {
                std::optional<std::uint64_t> key;
                for (const Window& window : windows_) {
                    if (window.end == e && !key) key = KeyOfRank(window, rank);
                }
                if (key) {
                    found_[e].emplace_back(rank, *key);
                } else {
                    missing[e].push_back(rank);
                }
            }
        }
        windows_.clear();
        return missing;
    }

    // The first pass's buckets that hold `ranks` of each end; the counts are let go.
    std::vector<Bucket> BucketsOfWantedRanks(
        const std::array<std::vector<std::uint64_t>, kEnds>& ranks) {
        std::vector<Bucket> pending;
        for (int e = 0; e < kEnds; ++e) {
            if (ranks.at(e).empty()) continue;
            std::vector<std::uint64_t> endCounts(kFirstBuckets, 0);
            for (const std::vector<std::uint64_t>& threadCounts : counts_) {
                if (threadCounts.empty()) continue;  // a thread that ran no block
                for (std::size_t i = 0; i < kFirstBuckets; ++i) {
                    endCounts[i] += threadCounts[e * kFirstBuckets + i];
                }
            }
            BucketsOfRanks(e, kFirstBits, 0, 0, 0, endCounts, ranks.at(e), pending);
        }
        counts_.clear();
        counts_.shrink_to_fit();
        return pending;
    }

    // One pass over the keys for the buckets `pending` (from the kept keys, or by running the
    // boards again, which `runs` counts); returns the finer buckets still to narrow.
    std::vector<Bucket> NarrowingPass(std::vector<Bucket> pending, int& runs) {
        // A bucket of whole keys needs no pass: its key is its prefix.
        std::vector<Bucket> run;
        for (Bucket& bucket : pending) {
            if (bucket.bits == kKeyBits) {
                for (const std::uint64_t rank : bucket.ranks) {
                    found_[bucket.end].emplace_back(rank, bucket.prefix);
                }
            } else {
                run.push_back(std::move(bucket));
            }
        }
        pending.clear();
        if (run.empty()) return pending;
        const std::size_t buckets = run.size();
        const std::uint64_t mostKept = options_.mostKept;
        std::vector<std::vector<std::vector<std::uint64_t>>> keys(
            runner_.threads(), std::vector<std::vector<std::uint64_t>>(buckets));
        std::vector<std::vector<std::vector<std::uint64_t>>> finer(
            runner_.threads(), std::vector<std::vector<std::uint64_t>>(buckets));
        std::vector<std::vector<DistinctKeys>> distinct(runner_.threads(),
                                                        std::vector<DistinctKeys>(buckets));
        for (auto& threadFiner : finer) {
            for (std::size_t b = 0; b < buckets; ++b) {
                if (run[b].count > mostKept) threadFiner[b].assign(kNextBuckets, 0);
            }
        }
        const auto sort = [&](unsigned thread, const std::array<std::uint64_t, kEnds>& boardKeys) {
            for (std::size_t b = 0; b < buckets; ++b) {
                const Bucket& bucket = run[b];
                const std::uint64_t key = boardKeys.at(bucket.end);
                if (!bucket.Holds(key)) continue;
                if (bucket.count > mostKept) {
                    const int shift = kKeyBits - bucket.bits - kNextBits;
                    ++finer[thread][b][(key >> shift) & (kNextBuckets - 1)];
                    distinct[thread][b].Add(key);
                } else {
                    keys[thread][b].push_back(key);
                }
            }
        };
        const int pass = keepAll_ ? runs : ++runs;
        runner_.Run(pass, [&](unsigned thread, std::uint64_t, std::uint64_t first,
                              std::uint64_t end) {
            for (std::uint64_t number = first; number < end; ++number) {
                if (keepAll_) {
                    if (kept_[number][0] != 0) sort(thread, kept_[number]);
                    continue;
                }
                const Errors errors = ErrorsOf(board_(number));
                if (errors.counted) {
                    sort(thread, {OrderKey(errors.millivolts[0]), OrderKey(errors.millivolts[1])});
                }
            }
        });
        for (std::size_t b = 0; b < buckets; ++b) {
            const Bucket& bucket = run[b];
            DistinctKeys keysOfBucket;
            for (const auto& threadDistinct : distinct) keysOfBucket.Merge(threadDistinct[b]);
            if (bucket.count > mostKept && !keysOfBucket.overflow()) {
                std::uint64_t start = bucket.below;
                std::size_t next = 0;
                for (const auto& [key, count] : keysOfBucket.Sorted()) {
                    for (; next < bucket.ranks.size() && bucket.ranks[next] < start + count;
                         ++next) {
                        found_[bucket.end].emplace_back(bucket.ranks[next], key);
                    }
                    start += count;
                }
            } else if (bucket.count > mostKept) {
                std::vector<std::uint64_t> bucketCounts(kNextBuckets, 0);
                for (const auto& threadFiner : finer) {
                    for (std::size_t i = 0; i < kNextBuckets; ++i) {
                        bucketCounts[i] += threadFiner[b][i];
                    }
                }
                BucketsOfRanks(bucket.end, bucket.bits + kNextBits, bucket.prefix, bucket.bits,
                               bucket.below, bucketCounts, bucket.ranks, pending);
            } else {
                std::vector<std::uint64_t> bucketKeys;
                bucketKeys.reserve(bucket.count);
                for (auto& threadKeys : keys) {
                    bucketKeys.insert(bucketKeys.end(), threadKeys[b].begin(), threadKeys[b].end());
                    threadKeys[b] = {};
                }
                SelectRanks(bucketKeys, bucket, found_[bucket.end]);
            }
        }
        return pending;
    }

    // Every thread's counts of the bins summed, when bins were asked for.
    std::optional<ErrorHistogram> MergedHistogram() const {
        if (!options_.histogram) return std::nullopt;
        ErrorHistogram histogram;
        histogram.bins = *options_.histogram;
        const std::size_t bins = histogram.bins.bins;
        for (int e = 0; e < kEnds; ++e) {
            std::vector<std::uint64_t> all(bins + 2, 0);
            for (const std::vector<std::uint64_t>& thread : binned_) {
                if (thread.empty()) continue;  // a thread that ran no block
                for (std::size_t k = 0; k < bins + 2; ++k) all[k] += thread[e * (bins + 2) + k];
            }
            histogram.below.at(e) = all.front();
            histogram.above.at(e) = all.back();
            histogram.counts.at(e).assign(all.begin() + 1, all.end() - 1);
        }
        return histogram;
    }

    // One end's statistics from its moments and the keys found at the wanted ranks.
    static EndStatistics EndOf(const Moments& moments, std::uint64_t n,
                               const std::vector<std::pair<std::uint64_t, std::uint64_t>>& found) {
        EndStatistics end;
        end.mean = moments.mean;
        end.stdDev = moments.n > 1 ? std::sqrt(moments.m2 / static_cast<double>(moments.n - 1)) : 0;
        end.min = moments.min;
        end.max = moments.max;
        for (std::size_t i = 0; i < kPercentiles.size(); ++i) {
            end.percentiles.at(i) = Percentile(n, kPercentiles.at(i), found);
        }
        return end;
    }

    std::uint64_t boards_;
    const BoardOfNumber& board_;
    const StatisticsOptions& options_;
    BlockRunner runner_;
    std::uint64_t firstStage_;  // the boards whose keys are all kept
    bool keepAll_;              // the first stage is every board
    std::vector<Window> windows_;
    std::unique_ptr<std::array<std::uint64_t, kEnds>[]> kept_;
    std::vector<std::vector<std::uint64_t>> counts_;
    std::vector<std::vector<std::uint64_t>> binned_;  // by thread: the histogram's counts
    BoardPasses passes_;                              // with StatisticsOptions::keepPasses
    std::array<std::vector<std::pair<std::uint64_t, std::uint64_t>>, kEnds> found_;
};

}  // namespace

ErrorStatistics RunErrorStatistics(std::uint64_t boards, const BoardOfNumber& board,
                                   const StatisticsOptions& options) {
    return StatisticsPasses(boards, board, options).Run();
}

}  // namespace velmarq::designer
