#pragma once

#include <cstdint>
#include <vector>

#include "designer/parts/paired_yield.h"

namespace velmarq::designer {

// Which boards of a Monte Carlo were within the limit at both ends, one bit a board: board b is
// bit b % 64 of word b / 64. Kept so that two Monte Carlos of the same drawn boards can be
// compared board by board: N / 8 bytes, 12.5 MB at 10^8 boards.
struct BoardPasses {
    std::vector<std::uint64_t> words;

    bool Passed(std::uint64_t board) const { return (words[board / 64] >> (board % 64) & 1U) != 0; }
};

// The boards of `first` and `other`, two Monte Carlos of as many boards, compared
// (paired_yield.h).
PairedYield ComparePasses(const BoardPasses& first, const BoardPasses& other);

}  // namespace velmarq::designer
