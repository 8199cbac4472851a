/*
 * Compares two Monte Carlos board by board, 64 boards to a word, by counting those that passed in
 * only one of them.
 */
#include "designer/tolerance/board_passes.h"

#include <bit>
#include <stdexcept>

namespace velmarq::designer {

PairedYield ComparePasses(const BoardPasses& first, const BoardPasses& other) {
    if (first.words.size() != other.words.size()) {
        throw std::invalid_argument("ComparePasses: the passes of as many boards");
    }
    std::uint64_t onlyFirst = 0, onlyOther = 0;
    for (std::size_t w = 0; w < first.words.size(); ++w) {
        onlyFirst += static_cast<std::uint64_t>(std::popcount(first.words[w] & ~other.words[w]));
        onlyOther += static_cast<std::uint64_t>(std::popcount(other.words[w] & ~first.words[w]));
    }
    return PairedYieldOf(onlyFirst, onlyOther);
}

}  // namespace velmarq::designer
