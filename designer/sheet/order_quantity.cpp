/*
 * Works out how many of a part suffice for a set of independent boards at a given probability.
 * Each group becomes a table of probabilities by count, the tables are convolved into one for the
 * total, and CountAtLevel adds it up from the lowest count until the level is reached.
 * ExpectedCount needs no tables: it sums the groups' means.
 */
#include "designer/sheet/order_quantity.h"

#include <algorithm>
#include <boost/math/distributions/binomial.hpp>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace velmarq::designer {

namespace {

// What each binomial's cut tails may hold together: far below any level an order is placed at.
constexpr double kTail = 1e-15;

// A distribution over the counts base, base + 1, ...
struct Counts {
    // The defaults mean a count of 0 for certain, which Convolve leaves without effect: the start
    // of a total, and the result for a group that needs nothing.
    std::uint64_t base = 0;
    std::vector<double> probabilities = {1.0};
};

// The distribution of perBoard x Binomial(boards, probability), its tails cut.
Counts OfShare(const BoardShare& share) {
    Counts counts;
    if (share.boards == 0 || share.probability <= 0 || share.perBoard <= 0) return counts;
    const auto boards = static_cast<double>(share.boards);
    const auto perBoard = static_cast<std::uint64_t>(share.perBoard);
    if (share.probability >= 1) {
        counts.base = share.boards * perBoard;
        return counts;
    }
    const boost::math::binomial_distribution<double> binomial(boards, share.probability);
    const auto low = static_cast<std::uint64_t>(
        std::max(0.0, std::floor(boost::math::quantile(binomial, kTail / 2))));
    const auto high = static_cast<std::uint64_t>(
        std::min(boards, std::ceil(boost::math::quantile(complement(binomial, kTail / 2)))));
    counts.base = low * perBoard;
    // Counts that are no multiple of perBoard keep probability 0. With low 2, high 4 and perBoard
    // 2 the base is 4, and of five entries the first, third and fifth are filled.
    counts.probabilities.assign((high - low) * perBoard + 1, 0.0);
    for (std::uint64_t k = low; k <= high; ++k) {
        counts.probabilities[(k - low) * perBoard] = boost::math::pdf(binomial, double(k));
    }
    return counts;
}

Counts Convolve(const Counts& a, const Counts& b) {
    Counts sum;
    sum.base = a.base + b.base;
    sum.probabilities.assign(a.probabilities.size() + b.probabilities.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.probabilities.size(); ++i) {
        if (a.probabilities[i] == 0) continue;
        for (std::size_t j = 0; j < b.probabilities.size(); ++j) {
            sum.probabilities[i + j] += a.probabilities[i] * b.probabilities[j];
        }
    }
    return sum;
}

}  // namespace

std::uint64_t CountAtLevel(std::span<const BoardShare> shares, double level) {
    // Written as a negation so that NaN is refused too.
    if (!(level > 0 && level < 1)) {
        throw std::invalid_argument("CountAtLevel: a level between 0 and 1");
    }
    Counts total;
    for (const BoardShare& share : shares) total = Convolve(total, OfShare(share));
    double below = 0;
    // For 2 boards at probability 0.5 the sums run 0.25, 0.75, 1: level 0.7 gives 1, level 0.9
    // gives 2.
    for (std::size_t i = 0; i < total.probabilities.size(); ++i) {
        below += total.probabilities[i];
        if (below >= level) return total.base + i;
    }
    // The cut tails can leave the sum just short of a level very near 1; the highest count kept is
    // then the answer.
    return total.base + total.probabilities.size() - 1;
}

double ExpectedCount(std::span<const BoardShare> shares) {
    double expected = 0;
    for (const BoardShare& share : shares) {
        expected += share.perBoard * (static_cast<double>(share.boards) * share.probability);
    }
    return expected;
}

}  // namespace velmarq::designer
