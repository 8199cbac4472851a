#include "core/results_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "core/fault.h"
#include "tests/common/initial_results.h"
#include "tests/common/sample_counts.h"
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

// FormatMasked worked out another way: printf writes the value to 15 significant digits, and
// that decimal is rounded at the mask's places, halves away from zero, on its digits as text.
std::string MaskedByPrintf(double value, int places) {
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
    const std::string digits = text[0] + std::string(text + 2, 14);  // d0.d1...d14 x 10^exponent
    const int exponent = std::atoi(text + 17);
    std::string whole = "0";
    std::string fraction;
    if (exponent < 0) {
        fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent >= 14) {
        whole = digits + std::string(static_cast<std::size_t>(exponent - 14), '0');
    } else {
        whole = digits.substr(0, static_cast<std::size_t>(exponent) + 1);
        fraction = digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
    const auto kept = static_cast<std::size_t>(places);
    fraction.resize(std::max(fraction.size(), kept + 1), '0');
    std::string number = whole + fraction.substr(0, kept);  // the kept digits, not yet rounded
    if (fraction[kept] >= '5') {
        std::size_t i = number.size();
        while (i > 0 && number[i - 1] == '9') number[--i] = '0';
        if (i == 0) {
            number.insert(0, "1");
        } else {
            ++number[i - 1];
        }
    }
    std::string integer = number.substr(0, number.size() - kept);
    std::string decimals = number.substr(number.size() - kept);
    integer.erase(0, integer.find_first_not_of('0'));
    decimals.erase(decimals.find_last_not_of('0') + 1);
    const bool zero = integer.empty() && decimals.empty();
    return (std::signbit(value) && !zero ? "-" : "") + integer + "." + decimals;
}

// A mask of `places` places, as the window writes its masks.
std::string MaskOf(int places) { return places == 0 ? "#####." : "#." + std::string(places, '#'); }

// The values that test the rounding hardest, for `places` places: each half of the last place,
// with the doubles around it and the values whose 15 digits round onto it or away from it, and
// the carries through nines.
std::vector<double> HardValues(int places) {
    const double unit = std::pow(10.0, -places);
    std::vector<double> values;
    const auto around = [&](double center) {
        for (const double sign : {1.0, -1.0}) {
            double below = center;
            double above = center;
            for (int step = 0; step < 40; ++step) {
                values.push_back(sign * below);
                values.push_back(sign * above);
                below = std::nextafter(below, 0.0);
                above = std::nextafter(above, 1e308);
            }
            // Off by a few units of the 15th digit: those that round onto the half and those
            // that do not.
            for (int off = -120; off <= 120; ++off)
                values.push_back(sign * center * (1 + off * 1e-16));
        }
    };
    for (const double half : {0.5, 1.5, 2.5, 4.5, 9.5, 12.5, 999.5, 3420.5, 9999.5, 12345.5,
                              99999.5, 1e6 + 0.5, 123456789.5, 9999999999.5, 1e13 + 0.5}) {
        around(half * unit);
    }
    for (const double nines : {0.99995, 0.999995, 9.9995, 99.99995, 999999.99995, 0.0009995}) {
        around(nines);
    }
    around(1.0005);
    around(2.00005);
    around(0x1p44 * unit);  // where the whole-number route ends
    return values;
}

// Random doubles: every bit pattern that is finite (all magnitudes and both signs), and values
// of 1e-9 to 1e16 spread evenly over the decades, as results are.
std::vector<double> RandomValues(std::size_t count) {
    std::mt19937_64 random(20261224);
    std::uniform_real_distribution<double> decade(-9.0, 16.0);
    std::vector<double> values;
    values.reserve(count);
    while (values.size() < count) {
        const auto pattern = std::bit_cast<double>(random());
        if (std::isfinite(pattern)) values.push_back(pattern);
        const double spread = std::pow(10.0, decade(random));
        values.push_back((random() & 1) != 0 ? -spread : spread);
    }
    return values;
}

TEST(FormatMasked, AgreesWithPrintfsFifteenDigitsRoundedAtTheMask) {
    // The hard values are taken whole in every build; the random ones are fewer when sanitized.
    const std::vector<double> random = RandomValues(testing::SampleCount(1'000'000, 50'000));
    std::vector<double> edges = {0.0,
                                 -0.0,
                                 std::numeric_limits<double>::denorm_min(),
                                 -std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::min(),
                                 std::numeric_limits<double>::max(),
                                 -std::numeric_limits<double>::max(),
                                 1e-300,
                                 -1e-300,
                                 1e300,
                                 0x1p53,
                                 0x1p63,
                                 0x1p64,
                                 100000000000000.5,  // a tie of the 15 digits themselves
                                 1000000000000005,
                                 0.12344999999999999,
                                 -0.00004,
                                 -0.000049999999999,
                                 -0.00005,
                                 -0.4,
                                 0.4};
    for (int places = 0; places <= 8; ++places) {
        const std::string mask = MaskOf(places);
        std::vector<double> values = HardValues(places);
        values.insert(values.end(), edges.begin(), edges.end());
        values.insert(values.end(), random.begin(), random.end());
        int failures = 0;
        for (const double value : values) {
            const std::string expected = MaskedByPrintf(value, places);
            if (FormatMasked(value, mask) == expected) continue;
            ADD_FAILURE() << "FormatMasked(" << std::hexfloat << value << std::defaultfloat << " = "
                          << value << ", " << mask << ") gives " << FormatMasked(value, mask)
                          << ", not " << expected;
            if (++failures == 10) return;
        }
    }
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
    std::string text = "kept";
    EXPECT_TRUE(
        testing::Faults([&] { AppendResultsText(text, s); }, FaultKind::DivisionByZero, "Bias2"));
    EXPECT_EQ(text, "kept") << "nothing appended before the fault";
}

TEST(AppendResultsText, AppendsTheLinesToWhatIsThere) {
    DesignState s;
    Calculate(s, InitialEntryTexts(), ModelOf(Edition::E20), [](const DesignState&) {});
    std::string text = "before\r\n";
    AppendResultsText(text, s);
    EXPECT_EQ(text, "before\r\n" + std::string(testing::InitialResults(Edition::E20)));
}

}  // namespace
}  // namespace velmarq
