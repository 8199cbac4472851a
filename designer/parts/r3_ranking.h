#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "designer/parts/r3_combination.h"
#include "designer/parts/r3_search.h"

namespace velmarq::designer {

class BoardModel;

// The search's options ranked by what they do on real boards, whose parts are off by their
// tolerance: by the larger error of the two ends with R3's own parts at the worst corner of their
// tolerance (R3Option::toleranceErrorMillivolts), the nominal error breaking ties within
// kRankingTieMillivolts. An option with a part that changes its resistance by less than that
// part's partners' tolerance is no better on a real board than its partners alone, and is not
// offered unless `keepSubTolerance` (a stock the user gave): 1960 + 2.32 for 1 %.

// The options the search is asked for first, of which the ranking keeps the best kR3OptionCount;
// the pool is doubled until it is certain, up to kMostRankedPool.
inline constexpr std::size_t kRankedPool = 40;
inline constexpr std::size_t kMostRankedPool = 5120;
// Tolerance errors this close are a tie, decided by the nominal error.
inline constexpr double kRankingTieMillivolts = 0.01;

// Whether a part of `r3` changes its resistance by less than `tolerance` (a fraction) of it:
// the resistance of the parts without it is that near.
bool HasSubTolerancePart(const R3Combination& r3, double tolerance);

// The worst error with R3's parts at ±`tolerance`, over every corner; nothing when a corner has
// no wiper that trims it.
std::optional<double> ToleranceErrorMillivolts(const BoardModel& board, const R3Combination& r3,
                                               double tolerance);

// `options` (the search's, best by nominal error first) ranked as above, the best `count` kept.
std::vector<R3Option> RankForRealParts(const BoardModel& board, std::vector<R3Option> options,
                                       double tolerance, bool keepSubTolerance,
                                       std::size_t count = kR3OptionCount);

// The search (SearchR3) of `values` for the board, its options ranked for real parts as above.
// Exact to within kRankingTieMillivolts: a combination the pool leaves out lies beyond the pool's
// resistances, where the error grows outwards, and its corner of every part high (low) is its
// resistance scaled by the tolerance, so its tolerance error is at least the error at the pool's
// highest (lowest) resistance so scaled; once the kept options are within that, none left out
// ranks before them. Until then the pool is doubled; beyond kMostRankedPool the search says it is
// not complete.
R3Search SearchRankedForRealParts(const BoardModel& board, double designR3Ohms,
                                  std::span<const double> values, int maxParts, double tolerance,
                                  bool keepSubTolerance, std::size_t count = kR3OptionCount);

// `options` sorted by their yield (R3Option::yieldPercent), the highest first; equal yields by the
// tolerance error (to within kRankingTieMillivolts), then by the nominal error; those without a
// yield last, in the order they had. Returns the place, from 0, each option had before, in the new
// order.
std::vector<std::size_t> RankByYield(std::vector<R3Option>& options);

// The options that are indistinguishable from the first on the boards of their yields
// (R3Option::pairedWithFirst); their places, from 2.
std::vector<std::size_t> IndistinguishableFromTheBest(const std::vector<R3Option>& options);

// Of the first option and those indistinguishable from it, the one of fewest parts (the first
// of those that have as few); its place, from 1; 0 of no options.
std::size_t SimplestIndistinguishable(const std::vector<R3Option>& options);

// The options after the first whose resistance lies within `tolerance` of the first's: on parts
// of that tolerance they are alike. Their places, from 2.
std::vector<std::size_t> WithinToleranceOfTheBest(const std::vector<R3Option>& options,
                                                  double tolerance);

}  // namespace velmarq::designer
