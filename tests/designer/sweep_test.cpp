/*
 * Follows the text typed for an entry from its unit to the numbers a design is made from.
 * EntryTextFor turns one text into the field's default unit, ParseRange splits FROM:TO:STEP into a
 * count and a rule for the k-th value, and Sweep combines five such entries into numbered rows.
 * Later stages lean on earlier ones: a range hands out texts that still carry their unit, and a
 * row's numbers must equal what conversion and parsing give for those texts. Malformed input ends
 * in a DesignFault for a single entry and a RangeError for a range or a sweep.
 */
#include "designer/entries/sweep.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>

#include "core/entry_conversion.h"
#include "core/fault.h"
#include "designer/entries/entry_units.h"
#include "designer/text/number_text.h"
#include "tests/core/test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;
// These references, like the indexes in the cases below, rest on the table's order: elevation, the
// two pressures, then the two voltages. Reordering kEntryFields would point them at other units.
const EntryField& kElevation = kEntryFields[0];
const EntryField& kLoBaro = kEntryFields[1];

struct UnitCase {
    // An index into kEntryFields, which settles the units that are accepted and the one converted
    // to.
    const char* typed;
    int field;
    std::string read;
};

// GoogleTest finds this overload by the argument's type; the quotes make leading and trailing
// blanks visible in a failure.
void PrintTo(const UnitCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class EntryTextForTyped : public ::testing::TestWithParam<UnitCase> {};

TEST_P(EntryTextForTyped, ConvertsOnlyAnotherUnit) {
    const UnitCase c = GetParam();
    EXPECT_EQ(EntryTextFor(c.typed, kEntryFields[c.field]), c.read);
}

// The expected texts repeat the division instead of giving its digits, so a match means the same
// rounding to the last place. 305 m, for example, is 305 / 0.3048, about 1000.656 ft. For km the
// divisor is itself a quotient, and computing 1500 / 0.3048 instead may round differently.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryTextForTyped,
    ::testing::Values(UnitCase{"1000", 0, "1000"},      // no unit: the text as typed
                      UnitCase{" 1.50 ", 3, " 1.50 "},  // blanks are the window's business
                      UnitCase{"1000 ft", 0, "1000"},   // the default unit goes
                      UnitCase{"28inHg", 1, "28"}, UnitCase{"8.25 V", 4, "8.25"},
                      UnitCase{"305 m", 0, Shortest(305 / 0.3048)},
                      UnitCase{"305M", 0, Shortest(305 / 0.3048)},
                      UnitCase{"948.2 hPa", 1, Shortest(948.2 / 33.8639)},
                      UnitCase{"1013.25hpa", 2, Shortest(1013.25 / 33.8639)},
                      UnitCase{"1013.25 mbar", 2, Shortest(1013.25 / 33.8639)},
                      UnitCase{"101.325kPa", 2, Shortest(101.325 / 3.38639)},
                      // km: a thousand metres, as the m row reads them
                      UnitCase{"1.5 km", 0, Shortest(1.5 / (0.3048 / 1000))},
                      UnitCase{"28 kpa", 1, Shortest(28 / 3.38639)},
                      UnitCase{"28 hPa", 0, "28 hPa"},  // not an elevation's unit: no number
                      UnitCase{"abc m", 0, "abc m"}));  // no number before the unit

TEST(EntryTextFor, FaultsAsTheWindowDoesNamingTheTypedText) {
    EXPECT_TRUE(velmarq::testing::Faults([] { EntryTextFor("1.2.3 m", kElevation); },
                                         FaultKind::ConversionFailure, "Elevation"));
    // 1e308 is a double, but 1e308 / 0.3048 is about 3.28e308, above the largest double of about
    // 1.8e308. The fault therefore arises in the conversion, not in reading the number.
    EXPECT_TRUE(velmarq::testing::Faults([] { EntryTextFor("1e308 m", kElevation); },
                                         FaultKind::Overflow, "Elevation"));
    try {
        EntryTextFor("1.2.3 hPa", kLoBaro);
    } catch (const DesignFault& fault) {
        // The message quotes the text with its unit, as it was typed, not the part left after the
        // unit is taken off.
        EXPECT_STREQ(fault.what(), "Conversion failure: LoBaro \"1.2.3 hPa\" is not a number.");
    }
}

TEST(ParseRange, CountsBothEnds) {
    // The count is the number of whole steps plus one for FROM: 10000 / 500 = 20 steps, so 21
    // values.
    EXPECT_EQ(ParseRange("0:10000:500", kElevation)->count, 21U);
    // A negative step is valid when TO lies below FROM; the values are 10, 5 and 0.
    EXPECT_EQ(ParseRange("10:0:-5", kElevation)->count, 3U);
    EXPECT_EQ(ParseRange("5:5:1", kElevation)->count, 1U);
    EXPECT_EQ(ParseRange("0:1:0.3", kElevation)->count, 4U);  // 0 0.3 0.6 0.9: 1 is not reached
    // Text that is no range gives an empty optional, not an error, so a plain value can be told
    // from a malformed range.
    EXPECT_FALSE(ParseRange("1000", kElevation).has_value());
}

TEST(ParseRange, EndsOnToWhenRoundingMissesIt) {
    const EntryRange range = *ParseRange("0:0.3:0.1", kElevation);
    ASSERT_EQ(range.count, 4U);  // 0.3 / 0.1 is 2.9999999999999996
    // 3 * 0.1 is 0.30000000000000004 in doubles, so this also needs the last value to be TO
    // itself, not the computed one.
    EXPECT_EQ(range.TypedAt(3), "0.3");
}

// Summing the step would drift; each value is FROM + k STEP of its own.
TEST(ParseRange, ComputesEachValueAfresh) {
    const EntryRange range = *ParseRange("0.1:2:0.1", kElevation);
    double accumulated = 0.1;
    bool drifted = false;
    // The last value is left out because it may be TO itself instead of FROM + k STEP.
    for (std::uint64_t k = 0; k + 1 < range.count; ++k) {
        EXPECT_EQ(range.TypedAt(k), Shortest(0.1 + static_cast<double>(k) * 0.1)) << k;
        // The sum is compared before the step is added, so it stands for the same k. At k = 7 it
        // is 0.7999999999999999, whereas 0.1 + 7 * 0.1 rounds to 0.8.
        drifted = drifted || Shortest(accumulated) != range.TypedAt(k);
        accumulated += 0.1;
    }
    EXPECT_TRUE(drifted) << "the case shows no difference from accumulating";
}

TEST(ParseRange, KeepsTheUnitForEveryValue) {
    const EntryRange range = *ParseRange("0:1000:500 m", kElevation);
    EXPECT_EQ(range.count, 3U);
    // The range steps in the typed unit and puts the unit back on each text. Conversion to feet
    // comes afterwards, so the steps stay even in metres.
    EXPECT_EQ(range.TypedAt(1), "500 m");
    EXPECT_EQ(EntryTextFor(range.TypedAt(2), kElevation), Shortest(1000 / 0.3048));
}

class MalformedRange : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedRange, IsRefusedWithAReason) {
    try {
        ParseRange(GetParam(), kElevation);
        ADD_FAILURE() << "accepted";
    } catch (const RangeError& error) {
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the option and the typed text.
        EXPECT_EQ(std::string(error.what()).rfind(std::string("--elevation \"") + GetParam(), 0),
                  0U)
            << error.what();
    }
}

// In order: too few and too many parts, a FROM that is no number, a zero step, a step leading away
// from TO, a count beyond the doubles, an empty FROM, an empty STEP, and a step lost to rounding.
// In the last, doubles near 1e17 lie 16 apart, so adding 1 changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedRange,
                         ::testing::Values("1:2", "1:2:3:4", "a:2:1", "0:1000:0", "0:1000:-1",
                                           "0:1e308:1e-308", ":1:1",
                                           "0:1:", "1e17:1.0000000000001e17:1"));

// Above 2^53 = 9007199254740992 the doubles are the even integers: 2^53 + 1 rounds to 2^53, so
// FROM + k STEP gives 2^53 for k = 2 and k = 3.
TEST(ParseRange, RefusesValuesThatRoundingMakesRepeat) {
    try {
        ParseRange("9007199254740990:9007199254741000:1", kElevation);
        ADD_FAILURE() << "accepted";
    } catch (const RangeError& error) {
        EXPECT_STREQ(error.what(),
                     "--elevation \"9007199254740990:9007199254741000:1\": the step 1 is lost to "
                     "rounding: doubles near 9007199254740992 lie 2 apart, so FROM + k STEP is "
                     "9007199254740992 for k = 2 and 3; take a larger step");
    }
    // A step of one spacing of the doubles keeps every value apart (TO is 1 + 5 spacings).
    const EntryRange range = *ParseRange("1:1.000000000000001:2.220446049250313e-16", kElevation);
    EXPECT_EQ(range.count, 6U);
    // Comparing neighbours is enough: if each value is above the one before it, no two in the
    // range are equal.
    for (std::uint64_t k = 1; k < range.count; ++k)
        EXPECT_LT(range.ValueAt(k - 1), range.ValueAt(k)) << k;
}

// 1e400 is well formed but beyond the largest double, so it gets a reason of its own and not the
// one for text that is no number.
TEST(RangeEnd, TooLargeForADoubleIsSaidSo) {
    try {
        ParseRange("1e400:1:1", kElevation);
        ADD_FAILURE() << "accepted";
    } catch (const RangeError& error) {
        EXPECT_STREQ(error.what(),
                     "--elevation \"1e400:1:1\": \"1e400\" is too large for a double");
    }
}

TEST(Sweep, GivesEveryCombinationWithTheElevationSlowest) {
    // Three elevations times two low voltages make six rows. The row number splits like digits:
    // row 3 is 1 * 2 + 1, the second elevation with the second voltage.
    const Sweep sweep(Entries("0:1000:500", "28", "31", "1:2:1", "8.25"));
    ASSERT_EQ(sweep.size(), 6U);
    EXPECT_FALSE(sweep.IsSingle());
    EXPECT_FALSE(sweep.SweepsOnlyElevation());
    const char* expected[6][2] = {{"0", "1"},   {"0", "2"},    {"500", "1"},
                                  {"500", "2"}, {"1000", "1"}, {"1000", "2"}};
    for (std::uint64_t row = 0; row < 6; ++row) {
        const EntryTexts texts = sweep.RowAt(row);
        EXPECT_EQ(texts.Elevation, expected[row][0]) << row;
        EXPECT_EQ(texts.LoVolt, expected[row][1]) << row;
        EXPECT_EQ(texts.HiBaro, "31");
    }
}

TEST(Sweep, OfSingleValuesIsOneDesign) {
    const Sweep sweep(InitialEntryTexts());
    EXPECT_TRUE(sweep.IsSingle());
    EXPECT_EQ(sweep.RowAt(0).LoVolt, "1.25");
    // Elevation may have many values here because the other four entries have one each.
    EXPECT_TRUE(Sweep(Entries("0:9000:1000")).SweepsOnlyElevation());
}

TEST(Sweep, RefusesMoreRowsThanItCanCount) {
    // Each range has 10^15 + 1 values, and their product, about 10^30, does not fit in 64 bits. It
    // must be refused, since a wrapped product could pass for a small sweep.
    EXPECT_THROW(Sweep(Entries("0:1e15:1", "0:1e15:1")), RangeError);
}

// A step typed a few places too small must not start a run of hours that fills the disk.
struct RunSize {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* elevation;
    const char* hiVolt;
    // True stands for a sweep of exactly kMostDesigns rows, not merely one that is accepted.
    bool runs;
};

void PrintTo(const RunSize& size, std::ostream* os) { *os << size.name; }

class RunSizes : public ::testing::TestWithParam<RunSize> {};

TEST_P(RunSizes, StopAtTheMostDesignsOfOneRun) {
    const RunSize c = GetParam();
    const EntryTexts typed = Entries(c.elevation, "28", "31", "1.25", c.hiVolt);
    if (c.runs) {
        EXPECT_EQ(Sweep(typed).size(), kMostDesigns);
        return;
    }
    try {
        // The refusal must come from the constructor, before a row is asked for.
        Sweep sweep(typed);
        ADD_FAILURE() << "accepted " << sweep.size() << " designs";
    } catch (const RangeError& error) {
        EXPECT_NE(std::string(error.what()).find("more than the 100000000 designs of one run"),
                  std::string::npos)
            << error.what();
    }
}

// The pairs straddle the limit by one value of a range. 5:9.9995:0.0005 has 9999 steps and so
// 10000 values; with 10000 elevations that is 100000000 designs, with 10001 it is 100010000. The
// step 1e-300 would also be lost to rounding near 1000, yet the message must be the one about
// size.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunSizes,
    ::testing::Values(RunSize{"OneRangeAtTheLimit", "1:100000000:1", "8.25", true},
                      RunSize{"OneRangeOneBeyond", "0:100000000:1", "8.25", false},
                      RunSize{"StepBillionsTooSmall", "0:1000:1e-9", "8.25", false},
                      RunSize{"StepAtTheBottomOfTheDoubles", "0:1000:1e-300", "8.25", false},
                      RunSize{"TwoRangesAtTheLimit", "1:10000:1", "5:9.9995:0.0005", true},
                      RunSize{"TwoRangesBeyond", "0:10000:1", "5:9.9995:0.0005", false}),
    [](const auto& size) { return std::string(size.param.name); });

// A sweep's numbers are what Initialize would read from its rows' texts: each entry's text with
// its unit converted (EntryTextFor) and read as the window reads it (ParseEntry), bit for bit;
// and nothing for a row whose texts would fault, so that the texts say how.
struct NumberSweep {
    const char* name;
    EntryTexts typed;
    // False means that at least one row lacks numbers, not that they all do.
    bool everyRowHasNumbers;
};

void PrintTo(const NumberSweep& c, std::ostream* os) { *os << c.name; }

class NumbersOfARow : public ::testing::TestWithParam<NumberSweep> {};

TEST_P(NumbersOfARow, AreWhatInitializeReadsFromItsTexts) {
    const NumberSweep& c = GetParam();
    const Sweep sweep(c.typed);
    std::uint64_t withNumbers = 0;
    for (std::uint64_t row = 0; row < sweep.size(); ++row) {
        const EntryTexts texts = sweep.RowAt(row);
        std::optional<EntryNumbers> read = EntryNumbers{};
        // These pointers lead into the optional's own value, so it has to hold one from the start.
        // Their order must match kEntryFields, as the loops pair them by index.
        double* const fields[] = {&read->Elevation, &read->LoBaro, &read->HiBaro, &read->LoVolt,
                                  &read->HiVolt};
        for (std::size_t i = 0; i < std::size(kEntryFields); ++i) {
            const EntryField& field = kEntryFields[i];
            try {
                *fields[i] = ParseEntry(EntryTextFor(texts.*field.text, field), field.label);
            } catch (const DesignFault&) {
                // One faulting entry voids the whole row. The pointers are not read after this:
                // the assertion below makes both optionals empty together, and the loop then goes
                // on to the next row.
                read.reset();
                break;
            }
        }
        const std::optional<EntryNumbers> numbers = sweep.NumbersAt(row);
        ASSERT_EQ(numbers.has_value(), read.has_value()) << "row " << row;
        if (!numbers) continue;
        ++withNumbers;
        const double got[] = {numbers->Elevation, numbers->LoBaro, numbers->HiBaro, numbers->LoVolt,
                              numbers->HiVolt};
        for (std::size_t i = 0; i < std::size(kEntryFields); ++i) {
            // Comparing bits tells -0 from 0, which == on doubles treats as equal.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i]),
                      std::bit_cast<std::uint64_t>(*fields[i]))
                << kEntryFields[i].label << " of row " << row << ": " << got[i] << " against "
                << *fields[i];
        }
    }
    EXPECT_EQ(withNumbers == sweep.size(), c.everyRowHasNumbers);
}

// The subnormal range steps by the smallest positive double, giving eleven rows. In
// BeyondTheDoublesInFeet, 5e307 m is about 1.64e308 ft and still fits, while 1e308 m does not, so
// the first two rows have numbers and the last two have none.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, NumbersOfARow,
    ::testing::Values(
        NumberSweep{"FeetAndVolts", Entries("0:9990:370", "28", "31", "1.25", "5:9.995:0.005"),
                    true},
        NumberSweep{"MetresAndHectopascals",
                    Entries("0:3000:0.7m", "950:990:3.3hPa", "1050 hPa", "1.25", "8.25"), true},
        NumberSweep{"FeetTypedAsFeet", Entries("-100:100:0.1ft", "28 inHg", "31", "-0", "8.25"),
                    true},
        NumberSweep{"MinusZeroAndSubnormals",
                    Entries("-0:5e-323:4.9e-324", "28", "31", "1.25", "8.25"), true},
        // Metres of 1e308 are no double of feet: those rows fault, as typed into the window.
        NumberSweep{"BeyondTheDoublesInFeet",
                    Entries("0:1.5e308:5e307m", "28", "31", "1.25", "8.25"), false},
        NumberSweep{"AFixedEntryThatFaults", Entries("0:100:10", "28", "31", "1e400", "8.25"),
                    false}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace velmarq::designer
