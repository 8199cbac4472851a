#include "designer/entries/reading_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/fault.h"
#include "tests/core/test_support.h"

namespace velmarq::designer {
namespace {

struct TypedCase {
    const char* typed;
    double value;
    const char* unit;
    double inHg;  // worked out by hand, to ten digits: 1013.25 / 33.8639
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class ReadTypedOf : public ::testing::TestWithParam<TypedCase> {};

// The number as typed, the unit as the table names it, and the reading in inHg; shown back in
// the unit typed, the number returns to within the rounding of a division and a multiplication.
TEST_P(ReadTypedOf, KeepsTheNumberAndTheUnitTyped) {
    const TypedCase& c = GetParam();
    const TypedReading reading = ReadTyped(c.typed, "test pressure");
    EXPECT_EQ(reading.value, c.value);
    EXPECT_EQ(reading.unit, c.unit);
    EXPECT_NEAR(reading.inHg, c.inHg, 1e-9 * c.inHg);
    EXPECT_NEAR(ReadingIn(reading.inHg, reading.unit), c.value, 1e-13 * c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadTypedOf,
                         ::testing::Values(TypedCase{"29.92", 29.92, "inHg", 29.92},
                                           TypedCase{"29.92 inHg", 29.92, "inHg", 29.92},
                                           TypedCase{"1013.25hPa", 1013.25, "hPa", 29.92124357},
                                           TypedCase{"1013.25 MBAR", 1013.25, "mbar", 29.92124357},
                                           TypedCase{"101.325kpa", 101.325, "kPa", 29.92124357}),
                         [](const auto& c) { return "Case" + std::to_string(c.index); });

TEST(ReadTyped, FaultsAsTheEntriesDo) {
    EXPECT_TRUE(velmarq::testing::Faults([] { ReadTyped("abc", "test pressure"); },
                                         FaultKind::ConversionFailure, "test pressure"));
    EXPECT_TRUE(velmarq::testing::Faults([] { ReadTyped("1.2.3hPa", "test pressure"); },
                                         FaultKind::ConversionFailure, "test pressure"));
}

TEST(ReadingText, ShowsTheUnitTypedAndTheOtherSystemsBesideIt) {
    EXPECT_EQ(ReadingText(29.5, "inHg"), "29.500 inHg (998.99 hPa)");
    EXPECT_EQ(ReadingText(1013.25 / 33.8639, "hPa"), "1013.25 hPa (29.921 inHg)");
    EXPECT_EQ(ReadingText(1013.25 / 33.8639, "kPa"), "101.325 kPa (29.921 inHg)");
}

}  // namespace
}  // namespace velmarq::designer
