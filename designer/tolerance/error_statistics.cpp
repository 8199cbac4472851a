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

    // Calls body(thread, block, first, end) for each block, boards first to end - 1.
    template <class Body>
    void Run(int run, const Body& body) {
        std::atomic<std::uint64_t> next{0};
        std::atomic<std::uint64_t> done{0};
        std::mutex mutex;
        std::condition_variable finished;
        unsigned running = threads_;
        std::exception_ptr failure;
        const auto work = [&](unsigned thread) {
            try {
                for (std::uint64_t block = next++; block < blocks_; block = next++) {
                    const std::uint64_t first = block * kStatisticsBlock;
                    const std::uint64_t end = std::min(boards_, first + kStatisticsBlock);
                    body(thread, block, first, end);
                    done += end - first;
                }
            } catch (...) {
                next = blocks_;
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

// The passes of one run of the statistics over the boards, in order: the first counts and sums
// every board; then each narrowing pass keeps the keys of the small buckets that hold wanted
// ranks and counts the full ones again by finer bits, until every rank's key is found.
class StatisticsPasses {
  public:
    StatisticsPasses(std::uint64_t boards, const BoardOfNumber& board,
                     const StatisticsOptions& options)
        : boards_(boards),
          board_(board),
          options_(options),
          runner_(boards, options.threads, options.progress),
          keepAll_(boards <= options.mostKept) {}

    ErrorStatistics Run() {
        ErrorStatistics result;
        result.boards = boards_;
        if (boards_ == 0) return result;
        const BlockSummary total = FirstPass();
        result.runs = 1;
        result.untrimmable = total.untrimmable;
        result.outsideTable = total.outsideTable;
        result.rowBoards = total.rows;
        if (options_.limitMillivolts) result.withinLimit = total.within;
        const std::uint64_t n = boards_ - total.untrimmable - total.outsideTable;
        if (n == 0) return result;
        std::vector<Bucket> pending = BucketsOfWantedRanks(WantedRanks(n));
        while (!pending.empty()) pending = NarrowingPass(std::move(pending), result.runs);
        for (int e = 0; e < kEnds; ++e) {
            (e == 0 ? result.lo : result.hi) = EndOf(total.ends[e], n, found_[e]);
        }
        return result;
    }

  private:
    // Moments by block, the counts of the keys' top bits by thread, and, up to mostKept boards,
    // every key (0 for a board not counted: no key of a number is 0). Neither the keys nor the
    // counts are filled here: each board's keys are written by the thread that runs it, and each
    // thread's counts are made by that thread, so that the memory is touched in parallel.
    BlockSummary FirstPass() {
        std::vector<BlockSummary> blocks(runner_.blocks());
        if (keepAll_)
            kept_ = std::make_unique_for_overwrite<std::array<std::uint64_t, kEnds>[]>(boards_);
        counts_.assign(runner_.threads(), {});
        const double limit = options_.limitMillivolts.value_or(0);
        runner_.Run(
            1, [&](unsigned thread, std::uint64_t block, std::uint64_t first, std::uint64_t end) {
                std::vector<std::uint64_t>& counts = counts_[thread];
                if (counts.empty()) counts.assign(kEnds * kFirstBuckets, 0);
                BlockSummary summary;
                summary.rows.assign(options_.rows, 0);
                for (std::uint64_t number = first; number < end; ++number) {
                    const Errors errors = ErrorsOf(board_(number));
                    if (errors.row >= 0 && static_cast<std::size_t>(errors.row) < options_.rows) {
                        ++summary.rows[static_cast<std::size_t>(errors.row)];
                    }
                    if (!errors.counted) {
                        ++(errors.outsideTable ? summary.outsideTable : summary.untrimmable);
                        if (keepAll_) kept_[number] = {0, 0};
                        continue;
                    }
                    if (options_.limitMillivolts && std::fabs(errors.millivolts[0]) <= limit &&
                        std::fabs(errors.millivolts[1]) <= limit) {
                        ++summary.within;
                    }
                    for (int e = 0; e < kEnds; ++e) {
                        summary.ends[e].Add(errors.millivolts[e]);
                        const std::uint64_t key = OrderKey(errors.millivolts[e]);
                        if (keepAll_) kept_[number][e] = key;
                        ++counts[e * kFirstBuckets + (key >> (kKeyBits - kFirstBits))];
                    }
                }
                blocks[block] = summary;
            });
        BlockSummary total;
        total.rows.assign(options_.rows, 0);
        for (const BlockSummary& summary : blocks) {
            for (int e = 0; e < kEnds; ++e) total.ends[e].Merge(summary.ends[e]);
            total.untrimmable += summary.untrimmable;
            total.outsideTable += summary.outsideTable;
            total.within += summary.within;
            for (std::size_t r = 0; r < options_.rows; ++r) total.rows[r] += summary.rows[r];
        }
        return total;
    }

    // The first pass's buckets that hold `ranks`, at each end; the counts are let go.
    std::vector<Bucket> BucketsOfWantedRanks(const std::vector<std::uint64_t>& ranks) {
        std::vector<Bucket> pending;
        for (int e = 0; e < kEnds; ++e) {
            std::vector<std::uint64_t> endCounts(kFirstBuckets, 0);
            for (const std::vector<std::uint64_t>& threadCounts : counts_) {
                if (threadCounts.empty()) continue;  // a thread that ran no block
                for (std::size_t i = 0; i < kFirstBuckets; ++i) {
                    endCounts[i] += threadCounts[e * kFirstBuckets + i];
                }
            }
            BucketsOfRanks(e, kFirstBits, 0, 0, 0, endCounts, ranks, pending);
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
    bool keepAll_;
    std::unique_ptr<std::array<std::uint64_t, kEnds>[]> kept_;
    std::vector<std::vector<std::uint64_t>> counts_;
    std::array<std::vector<std::pair<std::uint64_t, std::uint64_t>>, kEnds> found_;
};

}  // namespace

ErrorStatistics RunErrorStatistics(std::uint64_t boards, const BoardOfNumber& board,
                                   const StatisticsOptions& options) {
    return StatisticsPasses(boards, board, options).Run();
}

}  // namespace velmarq::designer
