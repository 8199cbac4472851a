#pragma once

#include <cstddef>

namespace velmarq::testing {

// How many random cases (or sites of a list) one of the heaviest statistical tests takes: `full`
// in every build but the sanitized one, which runs the test on `sanitized` instead. Under the
// sanitizers the test is there for the memory and the arithmetic it walks through, which fewer
// cases already reach, at many times the cost of each; what the test asserts of so many cases
// the release build asserts on the full count. The sanitized build defines
// VELMARQ_TEST_SANITIZED_COUNTS for the tests alone.
#ifdef VELMARQ_TEST_SANITIZED_COUNTS
inline constexpr bool kSanitizedCounts = true;
#else
inline constexpr bool kSanitizedCounts = false;
#endif

constexpr std::size_t SampleCount(std::size_t full, std::size_t sanitized) {
    return kSanitizedCounts ? sanitized : full;
}

}  // namespace velmarq::testing
