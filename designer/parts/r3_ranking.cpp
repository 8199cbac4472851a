/*
 * Orders candidate R3s by how they hold up once their parts are off by their tolerance.
 * SearchRankedForRealParts takes a pool of options from SearchR3, has RankForRealParts score and
 * cut it, and doubles the pool until nothing outside could displace what was kept. RankByYield
 * reorders options by their yields where they have them. The last three functions read a list
 * already ranked, best first, and report places counted from 1.
 */
#include "designer/parts/r3_ranking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "designer/board/board_model.h"
#include "designer/board/design_point_trim.h"

namespace velmarq::designer {

namespace {

// `r3` without its part `without`: the rest as they stay joined.
R3Combination WithoutPart(const R3Combination& r3, std::size_t without) {
    // Needs at least two parts in `r3`; HasSubTolerancePart makes sure of that before calling.
    R3Parts rest;
    for (std::size_t i = 0; i < r3.partsOhms.size(); ++i) {
        if (i != without) rest.push_back(r3.partsOhms[i]);
    }
    if (rest.size() == 1) return SinglePart(rest[0]);
    Connection connection = r3.connection;
    if (r3.connection == Connection::SeriesParallel) {
        // a + (b // c): without a the pair stays in parallel, without b or c the rest in series
        connection = without == 0 ? Connection::Parallel : Connection::Series;
    } else if (r3.connection == Connection::ParallelSeries) {
        // (a + b) // c: without c the pair stays in series, without a or b the rest in parallel
        connection = without == 2 ? Connection::Series : Connection::Parallel;
    }
    return {rest, connection};
}

// Untrimmed at a corner, or not at all, after every option trimmed at all of them; the search's
// own order among those.
double ToleranceKey(const R3Option& option) {
    // Rounding to whole steps makes close errors compare equal while keeping the order transitive,
    // which a plain "differs by less than" test would not, and sorting needs it.
    return option.toleranceErrorMillivolts
               ? std::round(*option.toleranceErrorMillivolts / kRankingTieMillivolts)
               : std::numeric_limits<double>::infinity();
}

bool ToleranceErrorFirst(const R3Option& a, const R3Option& b) {
    const double ka = ToleranceKey(a), kb = ToleranceKey(b);
    if (ka != kb) return ka < kb;
    // Both keys are infinite here, so neither goes first and the stable sort keeps their order.
    if (!std::isfinite(ka)) return false;
    return a.WorstMillivolts() < b.WorstMillivolts();
}

double Worst(const DesignPointTrim& trim) {
    return std::max(std::fabs(trim.loErrorMillivolts), std::fabs(trim.hiErrorMillivolts));
}

}  // namespace

bool HasSubTolerancePart(const R3Combination& r3, double tolerance) {
    if (r3.partsOhms.size() < 2) return false;
    const double ohms = r3.Ohms();
    for (std::size_t i = 0; i < r3.partsOhms.size(); ++i) {
        // At 1 %, 3300+10 has such a part: dropping the 10 shifts 3310 by 10, less than 33.1.
        // 3480//200000 has none: dropping the 200000 shifts about 3420.5 by 59.5, more than 34.2.
        if (std::fabs(WithoutPart(r3, i).Ohms() - ohms) < tolerance * ohms) return true;
    }
    return false;
}

std::optional<double> ToleranceErrorMillivolts(const BoardModel& board, const R3Combination& r3,
                                               double tolerance) {
    const std::size_t parts = r3.partsOhms.size();
    double worst = 0;
    std::array<double, kMostR3Parts> drawn{};
    // Bit i of `corner` says whether part i is at its high end. Three parts make eight corners;
    // corner 5, binary 101, has parts 0 and 2 high and part 1 low.
    for (std::size_t corner = 0; corner < (std::size_t{1} << parts); ++corner) {
        for (std::size_t i = 0; i < parts; ++i) {
            drawn.at(i) =
                r3.partsOhms[i] * ((corner >> i & 1U) != 0 ? 1 + tolerance : 1 - tolerance);
        }
        // The span covers only the parts in use, because JoinedOhms picks its formula for two or
        // three parts by the size.
        const DesignPointTrim trim =
            TrimAtDesignPoint(board, JoinedOhms(r3.connection, std::span(drawn.data(), parts)));
        // A single corner that cannot be trimmed leaves the whole option without a tolerance
        // error.
        if (!trim.wiper) return std::nullopt;
        worst = std::max(worst, Worst(trim));
    }
    return worst;
}

std::vector<R3Option> RankForRealParts(const BoardModel& board, std::vector<R3Option> options,
                                       double tolerance, bool keepSubTolerance, std::size_t count) {
    if (!keepSubTolerance) {
        // Dropped before the scoring, so no corners are trimmed for options that will not be kept.
        std::erase_if(options, [&](const R3Option& option) {
            return HasSubTolerancePart(option.r3, tolerance);
        });
    }
    for (R3Option& option : options) {
        if (option.Trimmable()) {
            option.toleranceErrorMillivolts = ToleranceErrorMillivolts(board, option.r3, tolerance);
        }
    }
    std::stable_sort(options.begin(), options.end(), ToleranceErrorFirst);
    // The cut has to follow the sort: an option late in the search's order may rank first by
    // tolerance error.
    if (options.size() > count) options.resize(count);
    return options;
}

R3Search SearchRankedForRealParts(const BoardModel& board, double designR3Ohms,
                                  std::span<const double> values, int maxParts, double tolerance,
                                  bool keepSubTolerance, std::size_t count) {
    for (std::size_t pool = kRankedPool;; pool *= 2) {
        R3Search search = SearchR3(board, designR3Ohms, values, maxParts, pool);
        // Taken before RankForRealParts shortens the list; afterwards a short list would no longer
        // show that the search ran out of options.
        const bool exhausted = search.options.size() < pool;
        // What anything the pool leaves out is held to: its resistance lies beyond the pool's on
        // one side, where the error grows outwards (r3_search.cpp), and its corner with every
        // part high (low) is its resistance times 1 + (1 -) the tolerance exactly, so its
        // tolerance error is at least the error there at the pool's highest (lowest) times it.
        double outside = std::numeric_limits<double>::infinity();
        if (!search.options.empty()) {
            const auto [lowest, highest] = std::ranges::minmax(
                search.options, {}, [](const R3Option& option) { return option.r3.Ohms(); });
            for (const double corner :
                 {highest.r3.Ohms() * (1 + tolerance), lowest.r3.Ohms() * (1 - tolerance)}) {
                const DesignPointTrim trim = TrimAtDesignPoint(board, corner);
                // A corner that cannot be trimmed sets no bound; with neither trimmed, `outside`
                // stays infinite.
                if (trim.wiper) outside = std::min(outside, Worst(trim));
            }
        }
        search.options =
            RankForRealParts(board, std::move(search.options), tolerance, keepSubTolerance, count);
        // The list is settled only when it is full and each kept error is no worse than the bound
        // by more than one tie step.
        const bool certain =
            search.options.size() == count &&
            std::ranges::all_of(search.options, [&](const R3Option& option) {
                return option.toleranceErrorMillivolts &&
                       *option.toleranceErrorMillivolts <= outside + kRankingTieMillivolts;
            });
        if (exhausted || certain) return search;
        // Tested after the search, so the last pool is the first doubling to reach or pass the
        // limit. The best found so far is still returned, marked as incomplete.
        if (pool >= kMostRankedPool) {
            search.complete = false;
            return search;
        }
    }
}

// Returns, for each new place, the index the option had before, so that a caller can reorder data
// kept alongside. Yields of 90, 97 and 95 return {1, 2, 0}.
std::vector<std::size_t> RankByYield(std::vector<R3Option>& options) {
    std::vector<std::size_t> order(options.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        const R3Option& a = options[i];
        const R3Option& b = options[j];
        if (a.yieldPercent.has_value() != b.yieldPercent.has_value()) {
            return a.yieldPercent.has_value();
        }
        // Neither has a yield, so they count as equal and keep their order behind those that have
        // one.
        if (!a.yieldPercent) return false;
        if (*a.yieldPercent != *b.yieldPercent) return *a.yieldPercent > *b.yieldPercent;
        return ToleranceErrorFirst(a, b);
    });
    std::vector<R3Option> ranked;
    ranked.reserve(options.size());
    // Moved only once the sort is done, since its comparisons read `options`; each index occurs
    // once in `order`, so none is moved twice.
    for (const std::size_t i : order) ranked.push_back(std::move(options[i]));
    options = std::move(ranked);
    return order;
}

std::vector<std::size_t> IndistinguishableFromTheBest(const std::vector<R3Option>& options) {
    std::vector<std::size_t> alike;
    // Starts at the second option, as the first is what the others are paired with. Options
    // without a pairing are left out.
    for (std::size_t i = 1; i < options.size(); ++i) {
        if (options[i].pairedWithFirst && options[i].pairedWithFirst->Indistinguishable()) {
            alike.push_back(i + 1);
        }
    }
    return alike;
}

std::size_t SimplestIndistinguishable(const std::vector<R3Option>& options) {
    // 0 stands for no option at all, as places start at 1.
    if (options.empty()) return 0;
    std::size_t simplest = 1;
    for (const std::size_t place : IndistinguishableFromTheBest(options)) {
        // Strictly fewer parts are needed to take over, so among equals the better ranked stays.
        // If a three-part best is matched by two parts at place 2 and two at place 4, the answer
        // is 2.
        if (options[place - 1].r3.partsOhms.size() < options[simplest - 1].r3.partsOhms.size()) {
            simplest = place;
        }
    }
    return simplest;
}

std::vector<std::size_t> WithinToleranceOfTheBest(const std::vector<R3Option>& options,
                                                  double tolerance) {
    std::vector<std::size_t> alike;
    if (options.empty()) return alike;
    const double best = options.front().r3.Ohms();
    for (std::size_t i = 1; i < options.size(); ++i) {
        // The tolerance is a fraction of the best option's resistance, limit included: at 0.01 and
        // 3420 ohms the reach is 34.2, so 3450 counts and 3460 does not.
        if (std::fabs(options[i].r3.Ohms() - best) <= tolerance * best) alike.push_back(i + 1);
    }
    return alike;
}

}  // namespace velmarq::designer
