// The fewest values for a list of boards: a hitting set over the boards' ways, each way a set of
// up to three values.
//
// Exact: iterative deepening on the count k, from the best lower bound known up to one below the
// greedy set's size; each k asks whether some set of at most k values serves every board, by a
// depth-first search over partial sets V with r = k - |V| values still to add:
// - an unserved board is served by one of its ways w, so that the branches add w \ V for each of
//   its ways lacking at most r values whose new values are minimal among the board's (a set W ⊇ V
//   that serves the board holds some w, so W ⊇ V ∪ (w \ V), and holds the branch of any minimal
//   new set inside w \ V as well); the board taken is the one with the fewest such ways;
// - with one value left (r = 1), the values that complete each unserved board are a bitset kept
//   for the board as values are added and taken away; the answer is their intersection;
// - with two (r = 2), one of the two, u, is in a way of the board taken; for each u, each board
//   that u does not complete needs the other in its bitset or in a way lacking u and it only: an
//   intersection again;
// - a branch of one value, once searched, is excluded from the branches after it (every set
//   holding V and it has been looked at), and so is each u at r = 2;
// - a node is cut when r more values cannot serve as many boards as are unserved: each new value
//   completes at most the boards whose bitsets hold it (the r largest counts added), and each
//   pair or triple of new values at most the most boards any pair or triple of values serves
//   within their ways.
// A k found with no set proves k + 1 values the fewest possible, so that when the node budget
// runs out the bound is every count proven too few. A last search, cut at the fewest, looks for
// the set of that many values whose boards' cheapest ways cost least in all, bounded below by
// each board's cheapest way lacking at most r values.
//
// Beyond the list's most boards, or the node budget, the greedy set (GreedyShare) is the answer;
// its lower bound is the best of the counts proven, a family of boards with pairwise disjoint
// values (each needs its own), the caller's, and with single values only ceil(greedy / H(d)),
// from the greedy set cover's guarantee.
#include "designer/parts/value_sharing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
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

// The bound at the root: over a family of boards whose values (the union over their ways) are
// pairwise disjoint, each board's fewest values; the family's boards need distinct values.
std::size_t PackingBound(const SharingProblem& problem) {
    std::vector<std::pair<std::size_t, std::size_t>> spread;  // (union size, board)
    std::vector<Ids> unions(problem.boards.size());
    std::vector<std::size_t> fewest(problem.boards.size(), 3);
    for (std::size_t b = 0; b < problem.boards.size(); ++b) {
        for (const ShareableWay& way : problem.boards[b]) {
            fewest[b] = std::min<std::size_t>(fewest[b], way.count);
            unions[b].insert(unions[b].end(), way.ids.begin(), way.ids.begin() + way.count);
        }
        std::sort(unions[b].begin(), unions[b].end());
        unions[b].erase(std::unique(unions[b].begin(), unions[b].end()), unions[b].end());
        spread.emplace_back(unions[b].size(), b);
    }
    std::sort(spread.begin(), spread.end());
    std::vector<char> taken(problem.valueCount, 0);
    std::size_t bound = 0;
    for (const auto& [size, b] : spread) {
        if (std::any_of(unions[b].begin(), unions[b].end(),
                        [&](std::uint32_t v) { return taken[v] != 0; })) {
            continue;
        }
        for (const std::uint32_t v : unions[b]) taken[v] = 1;
        bound += fewest[b];
    }
    return bound;
}

// Whether the values chosen so far can be completed by at most r more into a set that serves
// every board: the decision behind the iterative deepening (the file's opening comment). Each
// board keeps, for each of its ways, how many of its values are not yet chosen, and as a bitset
// the values that would each complete one of its ways alone (`near_`), so that a value is added
// or taken away by visiting the ways it is in, and the last one or two values are found by
// intersecting the boards' bitsets rather than by trying them.
class DeepeningSearch {
  public:
    DeepeningSearch(const SharingProblem& problem, std::uint64_t mostNodes)
        : problem_(problem),
          mostNodes_(mostNodes),
          words_((problem.valueCount + 63) / 64),
          in_(problem.valueCount, 0),
          occurs_(problem.valueCount),
          missing_(problem.boards.size()),
          servedWays_(problem.boards.size(), 0),
          oneAway_(problem.boards.size()),
          near_(problem.boards.size() * words_, 0) {
        for (std::size_t b = 0; b < problem.boards.size(); ++b) {
            const std::vector<ShareableWay>& ways = problem.boards[b];
            missing_[b].resize(ways.size());
            oneAway_[b].assign(problem.valueCount, 0);
            for (std::size_t w = 0; w < ways.size(); ++w) {
                missing_[b][w] = ways[w].count;
                for (std::uint8_t i = 0; i < ways[w].count; ++i) {
                    occurs_[ways[w].ids[i]].push_back(
                        {static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(w)});
                }
                if (ways[w].count == 1) Near(b, ways[w].ids[0], +1);
            }
        }
        // The most boards that any two values, or three, serve together with values chosen
        // before them: by the pairs and triples within the boards' ways.
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> pairs;
        std::map<std::array<std::uint32_t, 3>, std::size_t> triples;
        for (const std::vector<ShareableWay>& ways : problem.boards) {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> ofBoard;
            std::vector<std::array<std::uint32_t, 3>> triplesOfBoard;
            for (const ShareableWay& way : ways) {
                for (std::uint8_t i = 0; i < way.count; ++i) {
                    for (std::uint8_t j = i + 1; j < way.count; ++j) {
                        ofBoard.emplace_back(way.ids[i], way.ids[j]);
                    }
                }
                if (way.count == 3) triplesOfBoard.push_back(way.ids);
            }
            std::sort(ofBoard.begin(), ofBoard.end());
            ofBoard.erase(std::unique(ofBoard.begin(), ofBoard.end()), ofBoard.end());
            for (const auto& pair : ofBoard) mostByPair_ = std::max(mostByPair_, ++pairs[pair]);
            std::sort(triplesOfBoard.begin(), triplesOfBoard.end());
            triplesOfBoard.erase(std::unique(triplesOfBoard.begin(), triplesOfBoard.end()),
                                 triplesOfBoard.end());
            for (const auto& triple : triplesOfBoard) {
                mostByTriple_ = std::max(mostByTriple_, ++triples[triple]);
            }
        }
    }

    enum class Answer { Yes, No, OutOfNodes };

    // Whether a set of at most `k` values serves every board; with Yes, BestSet() is one.
    Answer Fits(std::size_t k) {
        cheapest_ = false;
        const bool found = Search(k);
        if (found) return Answer::Yes;
        return outOfNodes_ ? Answer::OutOfNodes : Answer::No;
    }

    // Of the sets of at most `k` values that serve every board (the fewest being k), the one whose
    // boards' cheapest ways cost least, starting from `known`; false when the budget ran out
    // first (the best found is kept).
    bool FindCheapest(std::size_t k, const Ids& known, std::uint64_t mostNodes) {
        cheapest_ = true;
        outOfNodes_ = false;
        nodes_ = 0;
        mostNodes_ = mostNodes;
        bestSet_ = known;
        for (const std::uint32_t v : known) Add(v);
        bestCost_ = Cost();
        for (const std::uint32_t v : known) Remove(v);
        Search(k);
        return !outOfNodes_;
    }

    const Ids& BestSet() const { return bestSet_; }
    std::uint64_t Nodes() const { return totalNodes_; }

  private:
    static constexpr std::uint32_t kNoValue = std::numeric_limits<std::uint32_t>::max();
    struct Occurrence {
        std::uint32_t board, way;
    };

    std::uint64_t* NearOf(std::size_t b) { return near_.data() + b * words_; }
    bool IsNear(std::size_t b, std::uint32_t v) const {
        return (near_[b * words_ + v / 64] >> (v % 64) & 1U) != 0;
    }
    void Near(std::size_t b, std::uint32_t v, int change) {
        std::uint32_t& count = oneAway_[b][v];
        count = static_cast<std::uint32_t>(static_cast<int>(count) + change);
        const std::uint64_t bit = std::uint64_t{1} << (v % 64);
        if (count == 0) {
            NearOf(b)[v / 64] &= ~bit;
        } else {
            NearOf(b)[v / 64] |= bit;
        }
    }
    // The value of a way other than `v` not yet chosen, when one is left.
    std::uint32_t OtherMissing(const ShareableWay& way, std::uint32_t v) const {
        for (std::uint8_t i = 0; i < way.count; ++i) {
            if (way.ids[i] != v && in_[way.ids[i]] == 0) return way.ids[i];
        }
        return kNoValue;
    }

    void Add(std::uint32_t v) {
        in_[v] = 1;
        for (const auto [b, w] : occurs_[v]) {
            std::uint8_t& missing = missing_[b][w];
            if (missing == 1) {
                Near(b, v, -1);
                ++servedWays_[b];
            } else if (missing == 2) {
                Near(b, OtherMissing(problem_.boards[b][w], v), +1);
            }
            --missing;
        }
        chosen_.push_back(v);
    }
    void Remove(std::uint32_t v) {
        for (const auto [b, w] : occurs_[v]) {
            std::uint8_t& missing = missing_[b][w];
            if (missing == 0) {
                --servedWays_[b];
                Near(b, v, +1);
            } else if (missing == 1) {
                Near(b, OtherMissing(problem_.boards[b][w], v), -1);
            }
            ++missing;
        }
        in_[v] = 0;
        chosen_.pop_back();
    }

    // A value every completion below this node lacks, as the branches that hold it are done:
    // its ways are dead (their count of values lacking raised past any r) until it is let back.
    static constexpr std::uint8_t kDead = 64;
    void Exclude(std::uint32_t v) {
        for (const auto [b, w] : occurs_[v]) {
            std::uint8_t& missing = missing_[b][w];
            if (missing == 1) Near(b, v, -1);
            missing = static_cast<std::uint8_t>(missing + kDead);
        }
        excluded_.push_back(v);
    }
    void LetBack(std::size_t count) {
        for (; count > 0; --count) {
            const std::uint32_t v = excluded_.back();
            excluded_.pop_back();
            for (const auto [b, w] : occurs_[v]) {
                std::uint8_t& missing = missing_[b][w];
                missing = static_cast<std::uint8_t>(missing - kDead);
                if (missing == 1) Near(b, v, +1);
            }
        }
    }

    double Cost() const {
        double total = 0;
        for (const std::vector<ShareableWay>& ways : problem_.boards) {
            total += ways[CheapestIn(ways, in_)].cost;
        }
        return total;
    }

    // The least total cost any completion by at most r values can have: each board's cheapest
    // way that lacks at most r values.
    double CostBound(std::size_t r) const {
        double total = 0;
        for (std::size_t b = 0; b < problem_.boards.size(); ++b) {
            double cheapest = std::numeric_limits<double>::infinity();
            for (std::size_t w = 0; w < problem_.boards[b].size(); ++w) {
                if (missing_[b][w] <= r) cheapest = std::min(cheapest, problem_.boards[b][w].cost);
            }
            total += cheapest;
        }
        return total;
    }

    // Every board served by the values chosen: the answer, or in the search for the cheapest a
    // set to weigh.
    bool Found() {
        if (!cheapest_) {
            bestSet_ = chosen_;
            std::sort(bestSet_.begin(), bestSet_.end());
            return true;
        }
        const double cost = Cost();
        if (cost < bestCost_) {
            bestCost_ = cost;
            bestSet_ = chosen_;
            std::sort(bestSet_.begin(), bestSet_.end());
        }
        return false;
    }

    bool Counted() {
        ++totalNodes_;
        if (++nodes_ > mostNodes_) outOfNodes_ = true;
        return !outOfNodes_;
    }

    // One more value: those in every unserved board's bitset.
    bool OneMore() {
        std::vector<std::uint64_t> common(words_, ~std::uint64_t{0});
        for (const std::size_t b : unserved_.back()) {
            const std::uint64_t* near = NearOf(b);
            for (std::size_t i = 0; i < words_; ++i) common[i] &= near[i];
        }
        return EachOf(common, [&](std::uint32_t v) {
            Add(v);
            const bool found = Found();
            Remove(v);
            return found;
        });
    }

    // Two more values u, v: one of them, u, is in a way of the board with the fewest ways left,
    // as it is served by neither alone (or by u); each board u alone does not serve then needs v
    // in its bitset, or one of its ways that lacks u and v only.
    bool TwoMore(std::size_t pick) {
        const std::vector<std::size_t>& unserved = unserved_.back();
        std::vector<std::uint64_t> common(words_);
        std::vector<std::uint32_t> firsts;
        for (std::size_t w = 0; w < problem_.boards[pick].size(); ++w) {
            if (missing_[pick][w] > 2) continue;
            const ShareableWay& way = problem_.boards[pick][w];
            for (std::uint8_t i = 0; i < way.count; ++i) {
                if (in_[way.ids[i]] == 0) firsts.push_back(way.ids[i]);
            }
        }
        std::sort(firsts.begin(), firsts.end());
        firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
        std::size_t excludedHere = 0;
        for (const std::uint32_t u : firsts) {
            if (!Counted()) break;
            // Each unserved board's partners of u, by the ways that lack u and one more.
            for (const auto [b, w] : occurs_[u]) {
                if (missing_[b][w] == 2 && servedWays_[b] == 0) {
                    partnersOf_.emplace_back(b, OtherMissing(problem_.boards[b][w], u));
                }
            }
            std::sort(partnersOf_.begin(), partnersOf_.end());
            std::fill(common.begin(), common.end(), ~std::uint64_t{0});
            bool servedByU = true;
            auto partner = partnersOf_.begin();
            for (const std::size_t b : unserved) {
                if (IsNear(b, u)) continue;
                servedByU = false;
                scratch_.assign(NearOf(b), NearOf(b) + words_);
                while (partner != partnersOf_.end() && partner->first < b) ++partner;
                for (; partner != partnersOf_.end() && partner->first == b; ++partner) {
                    scratch_[partner->second / 64] |= std::uint64_t{1} << (partner->second % 64);
                }
                for (std::size_t i = 0; i < words_; ++i) common[i] &= scratch_[i];
            }
            partnersOf_.clear();
            Add(u);
            bool found = servedByU ? Found() : false;
            if (!found && !servedByU) {
                found = EachOf(common, [&](std::uint32_t v) {
                    Add(v);
                    const bool served = Found();
                    Remove(v);
                    return served;
                });
            }
            Remove(u);
            if (found) {
                LetBack(excludedHere);
                return true;
            }
            Exclude(u);
            ++excludedHere;
        }
        LetBack(excludedHere);
        return false;
    }

    // Calls `each` for the values of the bitset, lowest first, until it returns true.
    template <typename Each>
    bool EachOf(const std::vector<std::uint64_t>& bits, Each each) {
        for (std::size_t i = 0; i < words_; ++i) {
            for (std::uint64_t word = bits[i]; word != 0; word &= word - 1) {
                const auto v = static_cast<std::uint32_t>(i * 64 + std::countr_zero(word));
                if (v < problem_.valueCount && each(v)) return true;
            }
        }
        return false;
    }

    // The new sets of the board's ways that lack at most r values and hold no other's, fewest
    // values first.
    void MinimalNewSets(std::size_t b, std::size_t r, std::vector<std::uint64_t>& minimal) {
        keys_.clear();
        const std::vector<ShareableWay>& ways = problem_.boards[b];
        for (std::size_t w = 0; w < ways.size(); ++w) {
            if (missing_[b][w] <= r) keys_.push_back(KeyOf(NewOf(ways[w], in_)));
        }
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

    // Whether r more values serve fewer boards than are unserved, at most: each value alone (with
    // those chosen) the boards it is one short of, the best r of them, and each pair and triple
    // of the new values the most boards any pair or triple of values serves together.
    bool TooFewServed(std::size_t r) {
        const std::vector<std::size_t>& unserved = unserved_.back();
        shortOf_.assign(problem_.valueCount, 0);
        for (const std::size_t b : unserved) {
            const std::uint64_t* near = NearOf(b);
            for (std::size_t i = 0; i < words_; ++i) {
                for (std::uint64_t word = near[i]; word != 0; word &= word - 1) {
                    ++shortOf_[i * 64 + static_cast<std::size_t>(std::countr_zero(word))];
                }
            }
        }
        const std::size_t best = std::min(r, shortOf_.size());
        std::partial_sort(shortOf_.begin(), shortOf_.begin() + static_cast<std::ptrdiff_t>(best),
                          shortOf_.end(), std::greater<>());
        std::size_t most = std::accumulate(
            shortOf_.begin(), shortOf_.begin() + static_cast<std::ptrdiff_t>(best), std::size_t{0});
        most += r * (r - 1) / 2 * mostByPair_ + r * (r - 1) * (r - 2) / 6 * mostByTriple_;
        return most < unserved.size();
    }

    bool Search(std::size_t r) {
        if (!Counted()) return false;
        std::vector<std::size_t>& unserved = unserved_.emplace_back();
        for (std::size_t b = 0; b < problem_.boards.size(); ++b) {
            if (servedWays_[b] == 0) unserved.push_back(b);
        }
        const bool found = Deeper(r);
        unserved_.pop_back();
        return found;
    }

    bool Deeper(std::size_t r) {
        const std::vector<std::size_t>& unserved = unserved_.back();
        if (unserved.empty()) return Found();
        if (r == 0) return false;
        if (cheapest_ && CostBound(r) >= bestCost_) return false;
        if (r == 1) return OneMore();
        if (TooFewServed(r)) return false;
        // The unserved board with the fewest ways that lack at most r values.
        std::size_t pick = problem_.boards.size(), fewest = 0;
        for (const std::size_t b : unserved) {
            const auto left = static_cast<std::size_t>(std::count_if(
                missing_[b].begin(), missing_[b].end(), [&](std::uint8_t m) { return m <= r; }));
            if (left == 0) return false;
            if (pick == problem_.boards.size() || left < fewest) {
                pick = b;
                fewest = left;
            }
        }
        if (r == 2) return TwoMore(pick);
        std::vector<std::uint64_t> branches;
        MinimalNewSets(pick, r, branches);
        // The branches that serve the most boards first, so that a set is found soon where
        // there is one.
        std::vector<std::pair<std::size_t, std::uint64_t>> ordered;
        for (const std::uint64_t key : branches) {
            const Few branch = FewOf(key);
            for (std::size_t i = 0; i < branch.count; ++i) Add(branch.ids[i]);
            const auto served = static_cast<std::size_t>(
                std::count_if(unserved.begin(), unserved.end(),
                              [&](std::size_t b) { return servedWays_[b] != 0; }));
            for (std::size_t i = branch.count; i-- > 0;) Remove(branch.ids[i]);
            ordered.emplace_back(unserved.size() - served, key);
        }
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        // A single value's branch done, no later branch needs to hold it.
        std::size_t excludedHere = 0;
        bool found = false;
        for (const auto& [left, key] : ordered) {
            const Few branch = FewOf(key);
            if (std::any_of(branch.ids.begin(), branch.ids.begin() + branch.count,
                            [&](std::uint32_t v) { return Dead(v); })) {
                continue;
            }
            for (std::size_t i = 0; i < branch.count; ++i) Add(branch.ids[i]);
            found = Search(r - branch.count);
            for (std::size_t i = branch.count; i-- > 0;) Remove(branch.ids[i]);
            if (found || outOfNodes_) break;
            if (branch.count == 1) {
                Exclude(branch.ids[0]);
                ++excludedHere;
            }
        }
        LetBack(excludedHere);
        return found;
    }

    bool Dead(std::uint32_t v) const {
        return std::find(excluded_.begin(), excluded_.end(), v) != excluded_.end();
    }

    const SharingProblem& problem_;
    std::uint64_t mostNodes_;
    std::size_t words_;
    std::vector<char> in_;
    Ids chosen_;
    std::vector<std::vector<Occurrence>> occurs_;      // of each value: the ways it is in
    std::vector<std::vector<std::uint8_t>> missing_;   // of each way: its values not chosen
    std::vector<std::uint32_t> servedWays_;            // of each board: its ways wholly chosen
    std::vector<std::vector<std::uint32_t>> oneAway_;  // of each board and value: ways lacking it
    std::vector<std::uint64_t> near_;  // of each board: the values with a way lacking only it
    std::vector<std::vector<std::size_t>> unserved_;  // at each depth
    std::vector<std::pair<std::size_t, std::uint32_t>> partnersOf_;
    std::vector<std::uint64_t> scratch_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::size_t> shortOf_;
    Ids excluded_;  // values no completion below the node holds, in the order excluded
    std::size_t mostByPair_ = 0, mostByTriple_ = 0;
    bool cheapest_ = false;
    Ids bestSet_;
    double bestCost_ = 0;
    std::uint64_t nodes_ = 0, totalNodes_ = 0;
    bool outOfNodes_ = false;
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

// The total of each board's cheapest way in the set, infinite when a board has none there.
double CostIn(const SharingProblem& problem, const std::vector<char>& in) {
    double total = 0;
    for (const std::vector<ShareableWay>& ways : problem.boards) {
        const std::size_t best = CheapestIn(ways, in);
        if (best == ways.size()) return std::numeric_limits<double>::infinity();
        total += ways[best].cost;
    }
    return total;
}

// The set with one value swapped for another, as long as a swap still serves every board at less
// cost, the cheapest swap each time (at most kMostSwaps): where the search could not prove the
// least cost among the sets of the fewest values, a better one than it found, of as many values.
std::vector<std::uint32_t> CheaperBySwaps(const SharingProblem& problem, Ids values) {
    constexpr int kMostSwaps = 20;
    std::vector<char> in(problem.valueCount, 0);
    for (const std::uint32_t v : values) in[v] = 1;
    double cost = CostIn(problem, in);
    for (int swap = 0; swap < kMostSwaps; ++swap) {
        double best = cost;
        std::size_t out = values.size();
        std::uint32_t into = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            in[values[i]] = 0;
            for (std::uint32_t v = 0; v < problem.valueCount; ++v) {
                if (in[v] != 0 || v == values[i]) continue;
                in[v] = 1;
                const double swapped = CostIn(problem, in);
                in[v] = 0;
                if (swapped < best) {
                    best = swapped;
                    out = i;
                    into = v;
                }
            }
            in[values[i]] = 1;
        }
        if (out == values.size()) break;
        in[values[out]] = 0;
        in[into] = 1;
        values[out] = into;
        cost = best;
    }
    std::sort(values.begin(), values.end());
    return values;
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
    const Ids greedy = GreedyShare(problem);
    result.lowerBound = std::max(PackingBound(problem), problem.knownLowerBound);
    if (SingleValuesOnly(problem)) {
        // The greedy set cover is within H(d) of the fewest, d the most boards a value serves.
        std::vector<std::size_t> serves(problem.valueCount, 0);
        for (const auto& ways : problem.boards) {
            for (const ShareableWay& way : ways) ++serves[way.ids[0]];
        }
        const std::size_t d = serves.empty() ? 0 : *std::max_element(serves.begin(), serves.end());
        const double factor = HarmonicNumber(d);
        if (factor > 0) {
            const auto fromGreedy = static_cast<std::size_t>(
                std::ceil(static_cast<double>(greedy.size()) / factor - 1e-9));
            result.lowerBound = std::max(result.lowerBound, fromGreedy);
        }
    }
    result.values = greedy;
    result.method = SharingMethod::Greedy;
    if (problem.boards.size() <= limits.mostExactBoards) {
        DeepeningSearch search(problem, limits.mostNodes);
        // Each k that no set of k values serves raises the bound by one, until one is found or
        // the greedy set's size is reached.
        for (std::size_t k = result.lowerBound; k < greedy.size(); ++k) {
            const DeepeningSearch::Answer answer = search.Fits(k);
            if (answer == DeepeningSearch::Answer::OutOfNodes) break;
            if (answer == DeepeningSearch::Answer::Yes) {
                result.values = search.BestSet();
                result.lowerBound = result.values.size();
                break;
            }
            result.lowerBound = k + 1;
        }
        result.nodes = search.Nodes();
        result.exact = result.lowerBound >= result.values.size();
        if (result.exact) {
            result.method = SharingMethod::IterativeDeepening;
            result.lowerBound = result.values.size();
            result.leastCostProven =
                search.FindCheapest(result.values.size(), result.values, limits.mostCheapestNodes);
            result.values = search.BestSet();
            if (!result.leastCostProven) result.values = CheaperBySwaps(problem, result.values);
        }
    }
    result.exact = result.lowerBound >= result.values.size();
    ChooseWays(asked, result);
    return result;
}

}  // namespace velmarq::designer
