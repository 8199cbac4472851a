// The fewest values for a list of boards: a hitting set over the boards' ways, each way a set of
// up to three values.
//
// Exact: a depth-first branch and bound over partial sets V. At a node, an unserved board with
// the fewest ways left is served by one of its ways w: the branches add w \ V, for each way whose
// new values are minimal among the board's (a way whose new values hold another's is left out).
// This misses no optimum: every set W ⊇ V that serves the board holds some way w, so W ⊇ V ∪ (w
// \ V), and W holds the branch of any minimal new set inside w \ V as well. A node is cut when
// its lower bound reaches the best set found: |V| plus, over a family of unserved boards whose
// possible new values (the union over their ways) are pairwise disjoint, each board's fewest new
// values; the family's boards need distinct new values, so no completion has fewer. A first pass
// finds the fewest values; a second, cut at that count, the set of that many values whose boards'
// cheapest ways cost least in all, bounded by each unserved board's cheapest way that fits in
// the values still free.
//
// Beyond the list's most boards, or the node budget, the greedy set (GreedyShare) is the answer
// and the lower bound is the better of the bound at the root and, with single values only,
// ceil(greedy / H(d)), from the greedy set cover's guarantee.
#include "designer/parts/value_sharing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>

namespace velmarq::designer {

namespace {

using Ids = std::vector<std::uint32_t>;

bool WayIn(const ShareableWay& way, const std::vector<char>& in) {
    for (std::uint8_t i = 0; i < way.count; ++i) {
        if (in[way.ids[i]] == 0) return false;
    }
    return true;
}

// The values of `way` not in the set, ascending.
std::vector<std::uint32_t> NewValues(const ShareableWay& way, const std::vector<char>& in) {
    std::vector<std::uint32_t> fresh;
    for (std::uint8_t i = 0; i < way.count; ++i) {
        if (in[way.ids[i]] == 0) fresh.push_back(way.ids[i]);
    }
    return fresh;
}

// The new values of a way as one key: their count in the top bits, then the ids, so that keys
// sort by count first and equal sets have equal keys; made without allocating, as the search
// makes millions.
struct Few {
    std::array<std::uint32_t, 3> ids{};
    std::size_t count = 0;
};
std::uint64_t KeyOf(const Few& few) {
    std::uint64_t key = static_cast<std::uint64_t>(few.count) << 60;
    for (std::size_t i = 0; i < few.count; ++i) {
        key |= static_cast<std::uint64_t>(few.ids[i]) << (40 - 20 * i);
    }
    return key;
}
Few FewOf(std::uint64_t key) {
    Few few;
    few.count = static_cast<std::size_t>(key >> 60);
    for (std::size_t i = 0; i < few.count; ++i) {
        few.ids[i] = static_cast<std::uint32_t>(key >> (40 - 20 * i) & 0xFFFFF);
    }
    return few;
}
Few NewOf(const ShareableWay& way, const std::vector<char>& in) {
    Few few;
    for (std::uint8_t i = 0; i < way.count; ++i) {
        if (in[way.ids[i]] == 0) few.ids[few.count++] = way.ids[i];
    }
    return few;
}

// The cheapest way of `board` inside the set, or nothing's index (the board's size).
std::size_t CheapestIn(const std::vector<ShareableWay>& ways, const std::vector<char>& in) {
    std::size_t best = ways.size();
    for (std::size_t w = 0; w < ways.size(); ++w) {
        if (WayIn(ways[w], in) && (best == ways.size() || ways[w].cost < ways[best].cost)) best = w;
    }
    return best;
}

class BranchAndBound {
  public:
    BranchAndBound(const SharingProblem& problem, std::uint64_t mostNodes)
        : problem_(problem), mostNodes_(mostNodes), in_(problem.valueCount, 0) {}

    // The fewest values; false when the budget ran out first.
    bool FindFewest() {
        best_ = std::numeric_limits<std::size_t>::max();
        phase_ = Phase::Fewest;
        Search();
        return !outOfNodes_;
    }

    // Among the sets of `count` values, the one of least total cost; false when the budget ran
    // out first (the best found is kept).
    bool FindCheapest(std::size_t count) {
        outOfNodes_ = false;
        nodes_ = 0;
        best_ = count;
        bestCost_ = std::numeric_limits<double>::infinity();
        phase_ = Phase::Cheapest;
        Search();
        return !outOfNodes_;
    }

    std::size_t RootBound() {
        std::fill(in_.begin(), in_.end(), 0);
        return Bound();
    }
    const Ids& BestSet() const { return bestSet_; }
    std::uint64_t Nodes() const { return totalNodes_; }

  private:
    enum class Phase { Fewest, Cheapest };

    std::size_t Chosen() const {
        return static_cast<std::size_t>(std::count(in_.begin(), in_.end(), 1));
    }

    bool Served(std::size_t board) const {
        return std::any_of(problem_.boards[board].begin(), problem_.boards[board].end(),
                           [&](const ShareableWay& way) { return WayIn(way, in_); });
    }

    // |V| plus a family of unserved boards with pairwise disjoint possible new values.
    std::size_t Bound() {
        const std::size_t boards = problem_.boards.size();
        unions_.resize(boards);
        spread_.clear();
        fewestNew_.assign(boards, 0);
        for (std::size_t b = 0; b < boards; ++b) {
            if (Served(b)) continue;
            Ids& all = unions_[b];
            all.clear();
            std::size_t fewest = 3;
            for (const ShareableWay& way : problem_.boards[b]) {
                const Few fresh = NewOf(way, in_);
                fewest = std::min(fewest, fresh.count);
                all.insert(all.end(), fresh.ids.begin(), fresh.ids.begin() + fresh.count);
            }
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
            fewestNew_[b] = fewest;
            spread_.emplace_back(all.size(), b);
        }
        std::sort(spread_.begin(), spread_.end());
        taken_.assign(problem_.valueCount, 0);
        std::size_t bound = Chosen();
        for (const auto& [spread, b] : spread_) {
            if (std::any_of(unions_[b].begin(), unions_[b].end(),
                            [&](std::uint32_t v) { return taken_[v] != 0; })) {
                continue;
            }
            for (const std::uint32_t v : unions_[b]) taken_[v] = 1;
            bound += fewestNew_[b];
        }
        return bound;
    }

    // The least total cost any completion within `best_` values can have: each board's cheapest
    // way whose new values fit in the values still free.
    double CostBound() const {
        const std::size_t free = best_ - Chosen();
        double total = 0;
        for (const std::vector<ShareableWay>& ways : problem_.boards) {
            double cheapest = std::numeric_limits<double>::infinity();
            for (const ShareableWay& way : ways) {
                if (NewOf(way, in_).count <= free) cheapest = std::min(cheapest, way.cost);
            }
            total += cheapest;
        }
        return total;
    }

    double Cost() const {
        double total = 0;
        for (const std::vector<ShareableWay>& ways : problem_.boards) {
            total += ways[CheapestIn(ways, in_)].cost;
        }
        return total;
    }

    // The board's distinct new sets that hold no other of its new sets, fewest values first.
    void MinimalNewSets(std::size_t board, std::vector<std::uint64_t>& minimal) {
        keys_.clear();
        for (const ShareableWay& way : problem_.boards[board])
            keys_.push_back(KeyOf(NewOf(way, in_)));
        std::sort(keys_.begin(), keys_.end());
        keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
        minimal.clear();
        for (const std::uint64_t key : keys_) {
            const Few few = FewOf(key);
            bool holdsAnother = false;
            // Every proper nonempty subset, looked up among the smaller minimal sets.
            for (std::size_t mask = 1; mask + 1 < (std::size_t{1} << few.count) && !holdsAnother;
                 ++mask) {
                Few subset;
                for (std::size_t i = 0; i < few.count; ++i) {
                    if ((mask >> i & 1U) != 0) subset.ids[subset.count++] = few.ids[i];
                }
                holdsAnother = std::binary_search(minimal.begin(), minimal.end(), KeyOf(subset));
            }
            if (!holdsAnother) minimal.push_back(key);
        }
    }

    void Search() {
        if (++nodes_ > mostNodes_) {
            outOfNodes_ = true;
            return;
        }
        ++totalNodes_;
        // The unserved board with the fewest distinct minimal new sets.
        std::size_t pick = problem_.boards.size();
        std::vector<std::uint64_t> branches, minimal;
        for (std::size_t b = 0; b < problem_.boards.size(); ++b) {
            if (Served(b)) continue;
            MinimalNewSets(b, minimal);
            if (pick == problem_.boards.size() || minimal.size() < branches.size()) {
                pick = b;
                branches.swap(minimal);
            }
        }
        const std::size_t chosen = Chosen();
        if (pick == problem_.boards.size()) {  // every board served
            if (phase_ == Phase::Fewest && chosen < best_) {
                best_ = chosen;
                bestSet_ = Current();
            } else if (phase_ == Phase::Cheapest && chosen <= best_) {
                const double cost = Cost();
                if (cost < bestCost_) {
                    bestCost_ = cost;
                    bestSet_ = Current();
                }
            }
            return;
        }
        const std::size_t bound = std::max(Bound(), problem_.knownLowerBound);
        if (phase_ == Phase::Fewest && bound >= best_) return;
        if (phase_ == Phase::Cheapest && (bound > best_ || CostBound() >= bestCost_)) return;
        for (const std::uint64_t key : branches) {
            const Few branch = FewOf(key);
            if (phase_ == Phase::Cheapest && chosen + branch.count > best_) continue;
            for (std::size_t i = 0; i < branch.count; ++i) in_[branch.ids[i]] = 1;
            Search();
            for (std::size_t i = 0; i < branch.count; ++i) in_[branch.ids[i]] = 0;
            if (outOfNodes_) return;
        }
    }

    Ids Current() const {
        Ids set;
        for (std::uint32_t v = 0; v < problem_.valueCount; ++v) {
            if (in_[v] != 0) set.push_back(v);
        }
        return set;
    }

    const SharingProblem& problem_;
    std::uint64_t mostNodes_;
    std::vector<char> in_;
    Phase phase_ = Phase::Fewest;
    std::size_t best_ = 0;
    double bestCost_ = 0;
    Ids bestSet_;
    std::uint64_t nodes_ = 0, totalNodes_ = 0;
    bool outOfNodes_ = false;
    std::vector<std::uint64_t> keys_;
    std::vector<Ids> unions_;
    std::vector<std::pair<std::size_t, std::size_t>> spread_;  // (union size, board)
    std::vector<std::size_t> fewestNew_;
    std::vector<char> taken_;
};

// Each board's cheapest way in `values`, and their total.
void ChooseWays(const SharingProblem& problem, SharingResult& result) {
    std::vector<char> in(problem.valueCount, 0);
    for (const std::uint32_t v : result.values) in[v] = 1;
    result.chosen.clear();
    result.totalCost = 0;
    for (const std::vector<ShareableWay>& ways : problem.boards) {
        result.chosen.push_back(CheapestIn(ways, in));
        result.totalCost += ways[result.chosen.back()].cost;
    }
}

// The problem with each board's ways of the same values made one, the cheapest. Throws
// std::invalid_argument for a board without a way, which no set serves.
SharingProblem Normalised(const SharingProblem& problem) {
    if (problem.valueCount > (1U << 20)) throw std::invalid_argument("too many values to share");
    SharingProblem tidy{problem.valueCount, {}, problem.knownLowerBound};
    for (const std::vector<ShareableWay>& ways : problem.boards) {
        if (ways.empty()) throw std::invalid_argument("a board with no way to share");
        std::map<Ids, ShareableWay> byValues;
        for (const ShareableWay& way : ways) {
            const Ids key(way.ids.begin(), way.ids.begin() + way.count);
            auto [at, added] = byValues.emplace(key, way);
            if (!added && way.cost < at->second.cost) at->second = way;
        }
        std::vector<ShareableWay>& kept = tidy.boards.emplace_back();
        for (const auto& [key, way] : byValues) kept.push_back(way);
    }
    return tidy;
}

bool SingleValuesOnly(const SharingProblem& problem) {
    return std::all_of(problem.boards.begin(), problem.boards.end(), [](const auto& ways) {
        return std::all_of(ways.begin(), ways.end(),
                           [](const ShareableWay& way) { return way.count == 1; });
    });
}

}  // namespace

double HarmonicNumber(std::size_t d) {
    double sum = 0;
    for (std::size_t k = d; k >= 1; --k) sum += 1.0 / static_cast<double>(k);
    return sum;
}

std::vector<std::uint32_t> GreedyShare(const SharingProblem& asked) {
    const SharingProblem problem = Normalised(asked);
    const std::size_t boards = problem.boards.size();
    std::vector<char> in(problem.valueCount, 0);
    std::vector<char> served(boards, 0);
    std::size_t left = boards;
    std::vector<std::uint32_t> stamp(boards, 0);
    std::uint32_t round = 0;
    while (left > 0) {
        // Each unserved board under each exact new set one of its ways needs.
        std::map<Ids, std::vector<std::size_t>> needing;
        std::map<Ids, double> cheapest;
        for (std::size_t b = 0; b < boards; ++b) {
            if (served[b] != 0) continue;
            for (const ShareableWay& way : problem.boards[b]) {
                const Ids fresh = NewValues(way, in);
                std::vector<std::size_t>& list = needing[fresh];
                if (list.empty() || list.back() != b) list.push_back(b);
                auto [at, added] = cheapest.emplace(fresh, way.cost);
                if (!added) at->second = std::min(at->second, way.cost);
            }
        }
        // A candidate serves the boards under each of its nonempty subsets.
        const Ids* best = nullptr;
        std::size_t bestGain = 0;
        for (const auto& [set, list] : needing) {
            ++round;
            std::size_t gain = 0;
            const std::size_t n = set.size();
            for (std::size_t mask = 1; mask < (std::size_t{1} << n); ++mask) {
                Ids subset;
                for (std::size_t i = 0; i < n; ++i) {
                    if ((mask >> i & 1U) != 0) subset.push_back(set[i]);
                }
                const auto found = needing.find(subset);
                if (found == needing.end()) continue;
                for (const std::size_t b : found->second) {
                    if (stamp[b] != round) {
                        stamp[b] = round;
                        ++gain;
                    }
                }
            }
            bool better = best == nullptr;
            if (!better) {
                const std::size_t lhs = gain * best->size(), rhs = bestGain * n;
                better = lhs != rhs          ? lhs > rhs
                         : n != best->size() ? n < best->size()
                         : cheapest.at(set) != cheapest.at(*best)
                             ? cheapest.at(set) < cheapest.at(*best)
                             : set < *best;
            }
            if (better) {
                best = &set;
                bestGain = gain;
            }
        }
        for (const std::uint32_t v : *best) in[v] = 1;
        for (std::size_t b = 0; b < boards; ++b) {
            if (served[b] != 0) continue;
            if (std::any_of(problem.boards[b].begin(), problem.boards[b].end(),
                            [&](const ShareableWay& way) { return WayIn(way, in); })) {
                served[b] = 1;
                --left;
            }
        }
    }
    Ids values;
    for (std::uint32_t v = 0; v < problem.valueCount; ++v) {
        if (in[v] != 0) values.push_back(v);
    }
    return values;
}

SharingResult ShareValues(const SharingProblem& asked, const SharingLimits& limits) {
    const SharingProblem problem = Normalised(asked);
    SharingResult result;
    BranchAndBound search(problem, limits.mostNodes);
    if (problem.boards.size() <= limits.mostExactBoards && search.FindFewest()) {
        result.method = SharingMethod::BranchAndBound;
        result.exact = true;
        result.lowerBound = search.BestSet().size();
        result.leastCostProven = search.FindCheapest(result.lowerBound);
        result.values = search.BestSet();
        result.nodes = search.Nodes();
        ChooseWays(asked, result);
        return result;
    }
    result.method = SharingMethod::Greedy;
    result.nodes = search.Nodes();
    result.values = GreedyShare(problem);
    result.lowerBound = std::max(search.RootBound(), problem.knownLowerBound);
    if (SingleValuesOnly(problem)) {
        // The greedy set cover is within H(d) of the fewest, d the most boards a value serves.
        std::vector<std::size_t> serves(problem.valueCount, 0);
        for (const auto& ways : problem.boards) {
            for (const ShareableWay& way : ways) ++serves[way.ids[0]];
        }
        const std::size_t d = *std::max_element(serves.begin(), serves.end());
        const double factor = HarmonicNumber(d);
        const auto fromGreedy = static_cast<std::size_t>(
            std::ceil(static_cast<double>(result.values.size()) / factor - 1e-9));
        result.lowerBound = std::max(result.lowerBound, fromGreedy);
    }
    result.exact = result.lowerBound >= result.values.size();
    result.leastCostProven = false;
    ChooseWays(asked, result);
    return result;
}

}  // namespace velmarq::designer
