#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "designer/parts/r3_combination.h"

namespace velmarq::designer {

// R3 as a user types it to --r3: one value (ohms_text.h), or two or three joined with + (in
// series) and // (in parallel), with parentheses where both joints are used:
//   3300+120   3480//200k   1k+2k2+100   3300+(1k//2k2)   (1k+2k2)//4k7
// Blanks around the parts and joints are ignored. The parts keep the order typed. Parentheses nest
// at most kMostNesting deep: three parts need one level, and the reader, which descends once a
// level, is bounded so whatever is typed (15,000 levels once overran the stack).
inline constexpr int kMostNesting = 10;
struct CombinationReading {
    std::optional<R3Combination> combination;
    std::string problem;  // without `combination`: what is wrong, for "TEXT: problem"
};

CombinationReading ReadCombination(std::string_view text);

}  // namespace velmarq::designer
