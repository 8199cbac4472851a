#pragma once

#include <cstdint>

namespace velmarq::designer {

// Two yields of the same drawn boards, each board run once with each of two R3s, compared board
// by board. Only the boards that pass with one and fail with the other tell the two apart (the
// rest pass or fail with both); were the two alike, each of those boards would fall to either
// side as a fair coin does. The exact McNemar test asks how likely a split at least as uneven as
// the one counted is of such coins: its two-sided p-value is twice the lower tail of the binomial
// distribution of n = onlyFirst + onlyOther at 1/2, at the smaller count; at most 1.
inline constexpr double kPairedSignificance = 0.05;  // "at 95 %"

struct PairedYield {
    std::uint64_t onlyFirst = 0;  // within the limit with the first R3 and not with the other
    std::uint64_t onlyOther = 0;  // within the limit with the other R3 and not with the first
    double pValue = 1;

    // No difference shown on these boards at 95 %: more boards may yet show one.
    bool Indistinguishable() const { return pValue >= kPairedSignificance; }
};

double McNemarExactPValue(std::uint64_t onlyFirst, std::uint64_t onlyOther);

PairedYield PairedYieldOf(std::uint64_t onlyFirst, std::uint64_t onlyOther);

}  // namespace velmarq::designer
