#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmarq::designer {

// The fewest distinct part values that serve a whole list of boards, each board taking one of
// its own admissible ways to make R3 (a single part, or parts joined), all of whose parts are in
// the set. Knows nothing of the circuit: values are numbers 0 .. valueCount-1, and each way has
// the cost its board pays for it (its error), by which a board chooses among its ways once the
// set is known.

// Up to three distinct values a way uses, ascending in `ids[0 .. count)`.
struct ShareableWay {
    std::array<std::uint32_t, 3> ids{};
    std::uint8_t count = 0;
    double cost = 0;
};

// The boards' ways: each board has at least one.
struct SharingProblem {
    std::uint32_t valueCount = 0;  // at most 2^20
    std::vector<std::vector<ShareableWay>> boards;
    // A bound the caller has proven from what the values mean: no fewer serve every board.
    std::size_t knownLowerBound = 0;
};

// Lists of up to kMostExactBoards boards are solved exactly (by iterative deepening on the count
// of values, value_sharing.cpp) unless the search looks at more than kMostSharingNodes sets;
// beyond either, greedily, with a lower bound that says how far from the fewest the greedy set
// can be: every count the search proved too few before it stopped, and the bounds below. Of the
// sets of the fewest values, the one of least total cost is looked for within
// kMostCheapestNodes sets more.
inline constexpr std::size_t kMostExactBoards = 30;
inline constexpr std::uint64_t kMostSharingNodes = 1'000'000;
inline constexpr std::uint64_t kMostCheapestNodes = 100'000;

enum class SharingMethod { IterativeDeepening, Greedy };

struct SharingResult {
    std::vector<std::uint32_t> values;  // ascending
    std::vector<std::size_t> chosen;    // for each board, the index of its way in the set
    SharingMethod method = SharingMethod::IterativeDeepening;
    // Whether `values` is proven the fewest; then `lowerBound` is their count.
    bool exact = false;
    std::size_t lowerBound = 0;  // no set of fewer values serves every board
    // With `exact`: whether, among the sets of that many values, this one is proven to give the
    // least total cost (each board its cheapest way in the set); the search for it has a node
    // budget of its own (`SharingLimits::mostCheapestNodes`).
    bool leastCostProven = false;
    double totalCost = 0;
    // Sets the exact search looked at for the fewest (none when a lower bound met the greedy set
    // at once), not counting the search for the least cost.
    std::uint64_t nodes = 0;
};

struct SharingLimits {
    std::size_t mostExactBoards = kMostExactBoards;
    std::uint64_t mostNodes = kMostSharingNodes;
    std::uint64_t mostCheapestNodes = kMostCheapestNodes;
};

// The set for `problem`; every board's chosen way lies in it.
SharingResult ShareValues(const SharingProblem& problem, const SharingLimits& limits = {});

// The greedy set alone, each step adding the values of the one way that serves the most boards
// not yet served per value it adds (ties: fewer values, then the cheaper, then the lower ids).
// With single values only this is the greedy set cover, within H(d) <= ln(n) + 1 times the fewest,
// d the most boards one value serves.
std::vector<std::uint32_t> GreedyShare(const SharingProblem& problem);

// The harmonic number H(d) = 1 + 1/2 + ... + 1/d: the greedy set cover's factor.
double HarmonicNumber(std::size_t d);

}  // namespace velmarq::designer
