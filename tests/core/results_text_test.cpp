#include "core/results_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/edition_models.h"
#include "core/fault.h"
#include "tests/common/initial_results.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

struct MaskCase {
    double value;
    std::string_view mask;
    const char* text;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.value << " with " << c.mask; }

class FormatMaskedTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FormatMaskedTable, GivesItsText) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(FormatMasked(c.value, c.mask), c.text) << c.value << " with " << c.mask;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, FormatMaskedTable,
    ::testing::Values(
        MaskCase{3420.4751, kOhmsMask, "3420."}, MaskCase{3420.5, kOhmsMask, "3421."},
        // more integer digits than '#' are all shown
        MaskCase{123456.4, kOhmsMask, "123456."},
        // a value rounding to zero shows only the point
        MaskCase{0.4, kOhmsMask, "."}, MaskCase{-53, kOhmsMask, "-53."},
        MaskCase{3.791738, kVoltsMask, "3.792"}, MaskCase{2, kVoltsMask, "2."},
        // no leading zero below 1
        MaskCase{0.5, kVoltsMask, ".5"}, MaskCase{12.34567, kVoltsMask, "12.346"},
        // trailing zeros of the kept places are dropped
        MaskCase{3.798968, kFourPlacesMask, "3.799"}, MaskCase{-0.25, kFourPlacesMask, "-.25"},
        MaskCase{0, kFourPlacesMask, "."},
        // rounding works on the 15 significant digits, not on the double just below the half
        MaskCase{1.0005, kVoltsMask, "1.001"}, MaskCase{2.00005, kFourPlacesMask, "2.0001"},
        // exact halves go away from zero
        MaskCase{2.5, kOhmsMask, "3."}, MaskCase{-2.5, kOhmsMask, "-3."},
        // a carry runs through every nine into a new digit
        MaskCase{9999.5, kOhmsMask, "10000."}, MaskCase{0.99996, kFourPlacesMask, "1."},
        // a negative value that rounds to zero shows no sign
        MaskCase{-0.4, kOhmsMask, "."}, MaskCase{-0.0, kFourPlacesMask, "."},
        MaskCase{-0.00004, kFourPlacesMask, "."},
        MaskCase{1e20, kOhmsMask, "100000000000000000000."}, MaskCase{1e-300, kVoltsMask, "."},
        MaskCase{0.0005, kVoltsMask, ".001"}));

TEST(FormatMasked, RejectsAValueThatIsNotFinite) {
    EXPECT_THROW(FormatMasked(std::numeric_limits<double>::infinity(), kOhmsMask),
                 std::invalid_argument);
    EXPECT_THROW(FormatMasked(std::numeric_limits<double>::quiet_NaN(), kOhmsMask),
                 std::invalid_argument);
}

TEST(FormatMasked, TakesMasksOfUpToEightPlaces) {
    EXPECT_EQ(FormatMasked(-1e300, "#.########"), "-1" + std::string(300, '0') + ".");
    EXPECT_EQ(FormatMasked(0.123456785, "#.########"), ".12345679");
    EXPECT_THROW(FormatMasked(1, "#.#########"), std::invalid_argument);
}

std::string ResultsAfterCalculate(const CircuitModel& model) {
    DesignState s;
    std::string shown;
    Calculate(s, InitialEntryTexts(), model,
              [&](const DesignState& pass) { shown = BuildResultsText(pass); });
    EXPECT_EQ(shown, BuildResultsText(s)) << "the box shows the last pass";
    return shown;
}

class BuildResultsTextOfEachEdition : public ::testing::TestWithParam<Edition> {};

TEST_P(BuildResultsTextOfEachEdition, OnTheInitialEntries) {
    EXPECT_EQ(ResultsAfterCalculate(ModelOf(GetParam())), testing::InitialResults(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Editions, BuildResultsTextOfEachEdition, ::testing::ValuesIn(kEditions),
                         [](const ::testing::TestParamInfo<Edition>& edition) {
                             return "Edition" + std::to_string(EditionNumber(edition.param));
                         });

TEST(BuildResultsText, HasNineLineBreaksAndNoneAtTheEnd) {
    DesignState s;
    s.Gain1 = s.Gain2 = 1;
    const std::string text = BuildResultsText(s);
    std::size_t breaks = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
        ++breaks;
    }
    EXPECT_EQ(breaks, 9u);
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "no bare line feed";
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.substr(0, 11), "R3 = . Ohms");
}

TEST(BuildResultsText, AZeroGainIsADivisionByZero) {
    DesignState s;
    s.Gain1 = 1;
    EXPECT_TRUE(testing::Faults([&] { BuildResultsText(s); }, FaultKind::DivisionByZero, "Bias2"));
}

}  // namespace
}  // namespace velmarq
