/*
 * Runs ParseEntry over two tables of texts, one it must turn into an exact double and one it must
 * refuse with a DesignFault that names the entry. A fixture template pairs each row with a locale,
 * puts the comma locale in place before the test body and drops it afterwards, so the bodies need
 * not know which locale they run under. Both tables are crossed with the same locales, row first
 * and locale second, and the instance names depend on that order.
 */
#include "core/entry_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

#include "core/fault.h"
#include "tests/common/comma_locale.h"

namespace velmarq {
namespace {

// Every row is read under the C locale and under one whose decimal point is a comma: the
// entries are plain decimals with a point whatever the user's locale says.
enum class NumericLocale { C, CommaDecimal };

void PrintTo(NumericLocale locale, std::ostream* os) {
    *os << (locale == NumericLocale::C ? "C" : "comma_decimal");
}

// The base class depends on Row, so GetParam is reached through this-> to be looked up when the
// template is instantiated.
template <class Row>
class UnderEachLocale : public ::testing::TestWithParam<std::tuple<Row, NumericLocale>> {
  protected:
    void SetUp() override {
        if (std::get<1>(this->GetParam()) == NumericLocale::CommaDecimal) {
            locale_ = std::make_unique<testing::CommaDecimalLocale>();
            // A fatal failure in SetUp keeps the test body from running, so a comma row cannot
            // pass without its locale; TearDown still runs.
            ASSERT_EQ(locale_->Missing(), "");
        }
    }
    // For a C row the pointer is null and the reset does nothing.
    void TearDown() override { locale_.reset(); }
    const Row& row() const { return std::get<0>(this->GetParam()); }

  private:
    std::unique_ptr<testing::CommaDecimalLocale> locale_;
};

// "3_comma_decimal": the row's place in its table and the locale.
template <class Row>
std::string RowAndLocale(const ::testing::TestParamInfo<std::tuple<Row, NumericLocale>>& info) {
    // Combine varies its last generator fastest, so indexes 6 and 7 are row 3 under C and under
    // the comma locale. The divisor is the number of values in kLocales and must change with it,
    // or instances would share a name or carry the wrong row number.
    return std::to_string(info.index / 2) +
           (std::get<1>(info.param) == NumericLocale::C ? "_C" : "_comma_decimal");
}

const auto kLocales = ::testing::Values(NumericLocale::C, NumericLocale::CommaDecimal);

struct Accepted {
    const char* text;
    double value;
};

void PrintTo(const Accepted& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class EntryConversionAccepts : public UnderEachLocale<Accepted> {};

TEST_P(EntryConversionAccepts, ToTheNearestDouble) {
    const Accepted& c = row();
    const double parsed = ParseEntry(c.text, "LoBaro");
    EXPECT_EQ(parsed, c.value) << '"' << c.text << '"';
    // Zero and minus zero compare equal, so the check above would let a lost sign through; the
    // sign bit tells them apart.
    EXPECT_EQ(std::signbit(parsed), std::signbit(c.value)) << '"' << c.text << '"';
}

// The last row's exponent is wider than a 64-bit integer, so a parser that stored it unguarded
// would wrap instead of giving zero.
INSTANTIATE_TEST_SUITE_P(
    PlainDecimals, EntryConversionAccepts,
    ::testing::Combine(
        ::testing::Values(Accepted{"0", 0.0}, Accepted{"28", 28.0}, Accepted{"1.25", 1.25},
                          Accepted{"+8.25", 8.25}, Accepted{"-1000", -1000.0}, Accepted{".5", 0.5},
                          Accepted{"5.", 5.0}, Accepted{"1e3", 1000.0}, Accepted{"1E+3", 1000.0},
                          Accepted{"2.5e-1", 0.25}, Accepted{"  31 ", 31.0}, Accepted{"\t7\t", 7.0},
                          Accepted{"0.1", 0.1}, Accepted{"-0", -0.0},
                          // correctly rounded, not accumulated digit by digit
                          Accepted{"0.30000000000000004", 0.30000000000000004},
                          Accepted{"1.7976931348623157e308", std::numeric_limits<double>::max()},
                          Accepted{"5e-324", std::numeric_limits<double>::denorm_min()},
                          // below the smallest subnormal: the nearest double is a zero of its sign
                          Accepted{"1e-400", 0.0}, Accepted{"-1e-400", -0.0},
                          Accepted{"0.000001e-99999999999999999999", 0.0}),
        kLocales),
    RowAndLocale<Accepted>);

struct Rejected {
    const char* text;
    FaultKind kind;
};

void PrintTo(const Rejected& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class EntryConversionRejects : public UnderEachLocale<Rejected> {};

TEST_P(EntryConversionRejects, WithAFaultNamingTheEntry) {
    const Rejected& c = row();
    try {
        ParseEntry(c.text, "HiVolt");
        // Without this, a text that was accepted would leave the test with nothing checked and
        // passing.
        ADD_FAILURE() << '"' << c.text << "\" was accepted";
    } catch (const DesignFault& fault) {
        EXPECT_EQ(fault.kind(), c.kind) << '"' << c.text << '"';
        EXPECT_EQ(fault.where(), "HiVolt");
        // An empty text is found at position 0 of any message, so for that row this check says
        // nothing; the kind and the label carry it.
        EXPECT_NE(std::string(fault.what()).find(c.text), std::string::npos) << fault.what();
    }
}

// Hexadecimal, inf and nan are forms that strtod would take, and 1,5 is one that a locale-bound
// reader would take under the comma locale. The overflow rows are well-formed decimals whose
// nearest double would be infinite: 1.8e308 lies just above the largest double, about 1.7977e308.
INSTANTIATE_TEST_SUITE_P(
    NotPlainDecimals, EntryConversionRejects,
    ::testing::Combine(::testing::Values(Rejected{"", FaultKind::ConversionFailure},
                                         Rejected{"   ", FaultKind::ConversionFailure},
                                         Rejected{"abc", FaultKind::ConversionFailure},
                                         Rejected{"2x8", FaultKind::ConversionFailure},
                                         Rejected{"1,5", FaultKind::ConversionFailure},
                                         Rejected{"0x10", FaultKind::ConversionFailure},
                                         Rejected{"inf", FaultKind::ConversionFailure},
                                         Rejected{"-inf", FaultKind::ConversionFailure},
                                         Rejected{"nan", FaultKind::ConversionFailure},
                                         Rejected{"1e", FaultKind::ConversionFailure},
                                         Rejected{"1e+", FaultKind::ConversionFailure},
                                         Rejected{".", FaultKind::ConversionFailure},
                                         Rejected{"-", FaultKind::ConversionFailure},
                                         Rejected{"1.2.3", FaultKind::ConversionFailure},
                                         Rejected{"+-1", FaultKind::ConversionFailure},
                                         Rejected{"--1", FaultKind::ConversionFailure},
                                         Rejected{"1 2", FaultKind::ConversionFailure},
                                         Rejected{"e5", FaultKind::ConversionFailure},
                                         Rejected{"1e400", FaultKind::Overflow},
                                         Rejected{"-1e400", FaultKind::Overflow},
                                         Rejected{"1.8e308", FaultKind::Overflow}),
                       kLocales),
    RowAndLocale<Rejected>);

}  // namespace
}  // namespace velmarq
