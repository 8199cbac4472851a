#pragma once

#include <cstdint>
#include <span>

namespace velmarq::designer {

// How many of a part to order when each board may need it, each with a known chance: the
// replacement R3s of a select-on-test table, which a board needs only when its reading calls for
// them. The boards are independent, so the count needed is a sum of binomial counts, one for
// each group of boards that share a chance; the order is the count that suffices with the
// probability asked for.
struct BoardShare {
    std::uint64_t boards = 0;
    double probability = 0;  // that one board of the group needs the part
    int perBoard = 1;        // how many of it such a board needs
};

// The smallest count c for which the probability that the boards of `shares` need at most c is
// at least `level` (0 < level < 1): the quantile of the sum of perBoard x Binomial(boards,
// probability), computed by convolving the binomial distributions (Boost.Math), each cut where
// its tails hold less than 1e-15.
std::uint64_t CountAtLevel(std::span<const BoardShare> shares, double level);

// The count expected of the same boards: the sum of perBoard x boards x probability.
double ExpectedCount(std::span<const BoardShare> shares);

}  // namespace velmarq::designer
