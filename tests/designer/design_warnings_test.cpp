/*
 * Checks that a finished design is given the right warnings, with the right kind, wording and
 * suspected cause, in every edition where the result should not depend on it. Typed entries are
 * run into a DesignRecord, and WarningsFor then judges the record's typed texts and computed state
 * together. The limit tests instead overwrite single values of a computed state, which reaches
 * exact boundaries that typed entries could hardly hit. Unused tolerance settings are read from
 * the warnings the run leaves in the record. The last tests cover WarningTally, which condenses
 * the warnings of many designs into one line for each kind.
 */
#include "designer/record/design_warnings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "designer/text/number_text.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using testing::Designed;
using velmarq::testing::Entries;

// Runs the typed entries through a whole design and returns its warnings in the order WarningsFor
// gives them, on which tests that look at front() depend. A faulted design fails the test here but
// does not stop it, since EXPECT_FALSE is not fatal; the message is the fault's text if there is a
// fault, otherwise the record's malformed text.
std::vector<DesignWarning> WarningsOf(Edition edition, const EntryTexts& typed) {
    const DesignRecord r = Designed(edition, typed);
    EXPECT_FALSE(r.Faulted()) << (r.fault ? r.fault->what() : r.malformed);
    const DesignWarnings warnings = WarningsFor(r.typed, r.state);
    return {warnings.begin(), warnings.end()};
}

// The set drops order and repeats, so two warnings of one kind, say for LoBaro and for HiBaro,
// count as one kind.
std::set<WarningKind> KindsOf(const std::vector<DesignWarning>& warnings) {
    std::set<WarningKind> kinds;
    for (const DesignWarning& warning : warnings) kinds.insert(warning.kind);
    return kinds;
}

// Boards that can be built, typed in every unit the entries take: no warning.
TEST(Warnings, OrdinaryDesignsCarryNone) {
    // Entries takes elevation, LoBaro, HiBaro, LoVolt and HiVolt in that order, and arguments left
    // out keep its defaults. The rows mix bare numbers with m, km, hPa, kPa and mbar, and include
    // a negative elevation.
    for (const Edition edition : kEditions) {
        for (const EntryTexts& typed :
             {InitialEntryTexts(), Entries("1000"), Entries("-300"),
              Entries("5000", "26", "32", "0.5", "4.5"), Entries("10000", "24", "31", "1", "9"),
              Entries("2500", "27", "30.5", "0.5", "5"), Entries("305 m", "948.2hPa", "1050 hPa"),
              Entries("1.2km", "95kPa", "1030mbar"), Entries("0", "29", "30", "2", "3")}) {
            const std::vector<DesignWarning> warnings = WarningsOf(edition, typed);
            // The message calls front() on a list that is empty when the check passes; that is
            // harmless because GoogleTest evaluates the streamed text only when the check fails.
            EXPECT_TRUE(warnings.empty())
                << ::testing::PrintToString(typed) << ": " << warnings.front().text;
        }
    }
}

// A reading in hPa typed without its unit is read as inHg: the sensor voltage that gives (worked
// out here) is named, and the unit meant.
TEST(Warnings, NameAReadingTypedWithoutItsUnit) {
    // 950 inHg times 3.3863 is about 3216.985 kPa; times 0.009, less 0.095 and times 5, that is
    // about 144.289 V, far above the sensor's 5 V. Working it out here keeps the expected text
    // independent of the code under test.
    const double volts = 5 * (0.009 * (950 * 3.3863) - 0.095);
    for (const Edition edition : kEditions) {
        const std::vector<DesignWarning> warnings =
            WarningsOf(edition, Entries("0", "950", "1050hPa"));
        // Must be fatal, because front() on an empty vector is undefined behaviour.
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings.front().kind, WarningKind::SensorVoltage);
        EXPECT_EQ(warnings.front().text, "LoBaro 950 read as inHg gives a sensor voltage of " +
                                             Fixed(volts, 3) +
                                             " V, outside the sensor's 0 to 5 V; did you mean "
                                             "950hPa?");
        // HiBaro, typed with its unit, is fine; what follows from LoBaro says so, and does not
        // take LoBaro above HiBaro for a swap.
        for (const DesignWarning& warning : warnings) {
            // A second SensorVoltage warning is allowed as long as it does not blame HiBaro; a
            // warning of another kind must say that it follows from the bad reading.
            if (warning.kind == WarningKind::SensorVoltage) {
                EXPECT_EQ(warning.text.find("HiBaro"), std::string::npos) << warning.text;
            } else {
                EXPECT_NE(warning.text.find("it follows from the"), std::string::npos)
                    << warning.text;
            }
        }
    }
}

// One row of the suite below: entries with a unit left out or mistaken, and a phrase the first
// warning must contain.
struct UnitSlip {
    const char* name;
    EntryTexts typed;
    std::string says;  // what the first warning holds
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw bytes. It has to stay in the same namespace as the type.
void PrintTo(const UnitSlip& slip, std::ostream* os) { *os << slip.name; }

class SensorVoltageOf : public ::testing::TestWithParam<UnitSlip> {};

// Only the first warning is examined, so the one about the reading itself has to come before those
// that follow from it.
TEST_P(SensorVoltageOf, SuggestsTheUnitMeant) {
    const UnitSlip& slip = GetParam();
    for (const Edition edition : kEditions) {
        const std::vector<DesignWarning> warnings = WarningsOf(edition, slip.typed);
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings.front().kind, WarningKind::SensorVoltage);
        EXPECT_NE(warnings.front().text.find(slip.says), std::string::npos)
            << warnings.front().text;
    }
}

// By the arithmetic of the test above, 28hPa is 2.8 kPa and gives 5 * (0.0252 - 0.095), about
// -0.349 V, while 28 inHg gives about 3.79 V, hence the suggestion. For -5 the voltage is negative
// whether read as inHg, kPa or hPa, so no unit can be suggested. The lambda turns each row's name
// into the test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Slips, SensorVoltageOf,
    ::testing::Values(
        UnitSlip{"inHg_typed_as_hPa_is_named", Entries("0", "28hPa", "31hPa"),
                 "LoBaro 28hPa gives"},
        UnitSlip{"inHg_typed_as_hPa_is_suggested", Entries("0", "28hPa", "31hPa"),
                 "did you mean 28inHg?"},
        UnitSlip{"kPa_without_its_unit", Entries("0", "95", "105kPa"), "did you mean 95kPa?"},
        UnitSlip{"hPa_without_its_unit_between_blanks", Entries("0", " 950 ", "1050hPa"),
                 "LoBaro 950 read as inHg"},
        // No unit gives the sensor a voltage it can give.
        UnitSlip{"no_unit_fits", Entries("0", "-5", "31"), "check the reading and the elevation"}),
    [](const ::testing::TestParamInfo<UnitSlip>& row) { return std::string(row.param.name); });

// Each kind of result that no board can have, with its likely cause.
struct Impossible {
    const char* name;
    EntryTexts typed;
    // The complete set expected: a kind too many fails the test just as a missing one does.
    std::set<WarningKind> kinds;
    // A phrase that may stand in any of the warnings, not just the first.
    std::string says;
};

void PrintTo(const Impossible& c, std::ostream* os) { *os << c.name; }

class WarningsFor_ : public ::testing::TestWithParam<Impossible> {};

TEST_P(WarningsFor_, NameWhatNoBoardCanHave) {
    const Impossible& c = GetParam();
    for (const Edition edition : kEditions) {
        const std::vector<DesignWarning> warnings = WarningsOf(edition, c.typed);
        EXPECT_EQ(KindsOf(warnings), c.kinds) << ::testing::PrintToString(edition);
        // The texts are joined with line ends so that one search covers them all and a phrase
        // cannot match across two warnings.
        std::string all;
        for (const DesignWarning& warning : warnings) all += warning.text + '\n';
        EXPECT_NE(all.find(c.says), std::string::npos) << all;
    }
}

// From 28 to 31 inHg the sensor's voltage rises by 5 * 0.009 * 3 * 3.3863, about 0.457 V. Swapping
// the outputs or the readings turns just one of the two spans negative, so both rows expect the
// same kinds and only the named cause tells them apart. An output span of 1.25 to 2 V is small but
// still positive, so that row expects NegativeR3 without NegativeGain.
INSTANTIATE_TEST_SUITE_P(
    Cases, WarningsFor_,
    ::testing::Values(
        Impossible{"outputs_swapped",
                   Entries("0", "28", "31", "8.25", "1.25"),
                   {WarningKind::NegativeGain, WarningKind::NegativeR3},
                   "HiVolt 1.250 V is below LoVolt 8.250 V: did you swap them?"},
        Impossible{"readings_swapped",
                   Entries("0", "31", "28"),
                   {WarningKind::NegativeGain, WarningKind::NegativeR3},
                   "HiBaro is below LoBaro: did you swap them?"},
        Impossible{"output_span_too_small",
                   Entries("0", "28", "31", "1.25", "2"),
                   {WarningKind::NegativeR3, WarningKind::StageOutput},
                   "the output span LoVolt to HiVolt is too small for the sensor's span"},
        Impossible{"wiper_beyond_the_chain",
                   Entries("0", "28", "31", "9.9", "10"),
                   {WarningKind::NegativeR3, WarningKind::WiperOffChain, WarningKind::StageOutput},
                   "beyond its top"},
        Impossible{"output_beyond_10_V",
                   Entries("0", "28", "31", "1.25", "12"),
                   {WarningKind::StageOutput},
                   "HiVolt 12.000 V asks stage 2 for an output outside the 0 to 10 V"}),
    [](const ::testing::TestParamInfo<Impossible>& row) { return std::string(row.param.name); });

// Each warning's limits, just inside and just outside (the next double beyond): the limits are
// the board's, 0 to 5 V from the sensor, the wiper between the chain's foot and its top, R3 above
// 0 Ohms with stage 2 below a gain of 1 named as the cause, 0 to 10 V at each stage's output.
// The ordinary design of the initial entries, with one value set.
struct Boundary {
    const char* name;
    // A plain function pointer, so a row may give a named function or a lambda that captures
    // nothing.
    void (*set)(DesignState& d);
    WarningKind kind;
    bool warns;
    const char* cause = nullptr;  // what the warning must say (or, when it does not warn
                                  // of it, must not): its cause
    bool causeNamed = false;
};

void PrintTo(const Boundary& b, std::ostream* os) { *os << b.name; }

// One representable double up: Above(5) is 5 + 2^-50, and Above(0) is the smallest positive
// subnormal. A limit compared with <= in place of < therefore shows up at once.
double Above(double limit) { return std::nextafter(limit, limit + 1); }
double Below(double limit) { return std::nextafter(limit, limit - 1); }

// Stage 1 with a gain of 4 and no offset on a sensor voltage of 2.5 V at both ends: 10 V.
void Stage1AtTenVolts(DesignState& d) {
    d.Gain1 = 4;
    d.LoVin = d.HiVin = 2.5;
    d.Offset1 = 0;
}

class WarningLimits : public ::testing::TestWithParam<Boundary> {};

TEST_P(WarningLimits, HoldJustInsideAndWarnJustOutside) {
    const Boundary& b = GetParam();
    DesignRecord r = Designed(Edition::E20, InitialEntryTexts());
    // The untouched design must carry no warning, so that whatever appears after b.set comes from
    // the changed value.
    ASSERT_TRUE(WarningsFor(r.typed, r.state).empty());
    // Nothing is recalculated after this; the state keeps its other figures, so one limit is
    // tested in isolation even where no real design would combine such values.
    b.set(r.state);
    std::vector<std::string> ofTheKind;
    const DesignWarnings fresh = WarningsFor(r.typed, r.state);
    for (const DesignWarning& warning : fresh) {
        // Warnings of other kinds are passed over, since one changed value may break more than one
        // limit.
        if (warning.kind == b.kind) ofTheKind.push_back(warning.text);
    }
    // Written into a list that held more and longer warnings of another design: the same.
    const DesignRecord warned = Designed(Edition::E20, Entries("0", "950", "1050", "5", "1"));
    DesignWarnings reused = WarningsFor(warned.typed, warned.state);
    // The reused list has to start out longer than the fresh one, or entries left over from the
    // old design could go unnoticed.
    ASSERT_GT(reused.size(), fresh.size());
    WarningsFor(r.typed, r.state, reused);
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(reused.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(reused[i].kind, fresh[i].kind);
        EXPECT_EQ(reused[i].text, fresh[i].text);
    }
    // Exactly one warning of the kind is wanted, so reporting the same breach twice fails too.
    EXPECT_EQ(ofTheKind.size(), b.warns ? 1U : 0U) << ::testing::PrintToString(ofTheKind);
    // Rows without a cause check only the count. A row with a cause must also expect a warning,
    // because its text is read from ofTheKind[0].
    if (b.cause) {
        ASSERT_EQ(ofTheKind.size(), 1U);
        EXPECT_EQ(ofTheKind[0].find(b.cause) != std::string::npos, b.causeNamed) << ofTheKind[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WarningLimits,
    ::testing::Values(
        Boundary{"sensor_at_0_V", [](DesignState& d) { d.LoVin = 0; }, WarningKind::SensorVoltage,
                 false},
        Boundary{"sensor_just_below_0_V", [](DesignState& d) { d.LoVin = Below(0); },
                 WarningKind::SensorVoltage, true},
        Boundary{"sensor_at_5_V", [](DesignState& d) { d.HiVin = 5; }, WarningKind::SensorVoltage,
                 false},
        Boundary{"sensor_just_above_5_V", [](DesignState& d) { d.HiVin = Above(5); },
                 WarningKind::SensorVoltage, true},
        Boundary{"wiper_at_the_foot", [](DesignState& d) { d.NextWiper = 0; },
                 WarningKind::WiperOffChain, false},
        Boundary{"wiper_just_below_the_foot", [](DesignState& d) { d.NextWiper = Below(0); },
                 WarningKind::WiperOffChain, true},
        Boundary{"wiper_at_the_top", [](DesignState& d) { d.NextWiper = 1; },
                 WarningKind::WiperOffChain, false},
        Boundary{"wiper_just_beyond_the_top", [](DesignState& d) { d.NextWiper = Above(1); },
                 WarningKind::WiperOffChain, true},
        Boundary{"r3_just_above_0_ohms", [](DesignState& d) { d.R3Ohms = Above(0); },
                 WarningKind::NegativeR3, false},
        Boundary{"r3_at_0_ohms", [](DesignState& d) { d.R3Ohms = 0; }, WarningKind::NegativeR3,
                 true},
        Boundary{"r3_with_gain2_at_1",
                 [](DesignState& d) {
                     // A negative R3 brings the warning in this row and the next; Gain2 alone
                     // decides whether stage 2 is named as the cause.
                     d.R3Ohms = -1;
                     d.Gain2 = 1;
                 },
                 WarningKind::NegativeR3, true, "stage 2 would need a gain of", false},
        Boundary{"r3_with_gain2_just_below_1",
                 [](DesignState& d) {
                     d.R3Ohms = -1;
                     // Below(1) is 1 - 2^-53, which is printed rounded as 1; that is why the
                     // expected text reads "a gain of 1, below 1".
                     d.Gain2 = Below(1);
                 },
                 WarningKind::NegativeR3, true, "stage 2 would need a gain of 1, below 1", true},
        Boundary{"stage1_at_10_V", Stage1AtTenVolts, WarningKind::StageOutput, false},
        Boundary{"stage1_just_above_10_V",
                 [](DesignState& d) {
                     Stage1AtTenVolts(d);
                     // Multiplying by 4 is exact in binary, so 4 * (2.5 + 2^-51) is 10 + 2^-49,
                     // the very next double above 10. Three decimals hide the excess, and the text
                     // still says 10.000 V. HiVin stays at 2.5, so only LoBaro is at fault.
                     d.LoVin = Above(2.5);
                 },
                 WarningKind::StageOutput, true, "stage 1 would give 10.000 V at LoBaro", true},
        Boundary{"stage1_at_0_V",
                 [](DesignState& d) {
                     Stage1AtTenVolts(d);
                     // The offset is taken off the amplified voltage: 4 * 2.5 - 10 is exactly 0 V
                     // at both ends.
                     d.Offset1 = 10;
                 },
                 WarningKind::StageOutput, false},
        Boundary{"stage1_just_below_0_V",
                 [](DesignState& d) {
                     Stage1AtTenVolts(d);
                     d.Offset1 = 10;
                     // 4 * (2.5 - 2^-51) - 10 is -2^-49, just under 0 V, and only at HiBaro
                     // because LoVin is still 2.5.
                     d.HiVin = Below(2.5);
                 },
                 WarningKind::StageOutput, true, "at HiBaro", true},
        Boundary{"output_at_0_V", [](DesignState& d) { d.LoVolts = 0; }, WarningKind::StageOutput,
                 false},
        Boundary{"output_just_below_0_V", [](DesignState& d) { d.LoVolts = Below(0); },
                 WarningKind::StageOutput, true, "LoVolt", true},
        Boundary{"output_at_10_V", [](DesignState& d) { d.HiVolts = 10; }, WarningKind::StageOutput,
                 false},
        Boundary{"output_just_above_10_V", [](DesignState& d) { d.HiVolts = Above(10); },
                 WarningKind::StageOutput, true, "HiVolt 10.000 V asks stage 2", true}),
    [](const ::testing::TestParamInfo<Boundary>& row) { return std::string(row.param.name); });

// A test pressure in hPa typed without its unit is caught as the readings are.
TEST(Warnings, NameATestPressureTypedWithoutItsUnit) {
    const DesignRecord r = Designed(Edition::E30, InitialEntryTexts());
    // The second argument is the name under which the warning speaks of the value.
    const auto warning = TestPressureWarning(ReadTyped("1013", "test pressure"), r.state);
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->kind, WarningKind::SensorVoltage);
    EXPECT_TRUE(
        warning->text.starts_with("the test pressure 1013 read as inHg gives a sensor "
                                  "voltage of "))
        << warning->text;
    EXPECT_TRUE(warning->text.ends_with("; did you mean 1013hPa?")) << warning->text;
    // Typed with its unit, or as the inHg figure for nearly the same pressure (29.92 * 3.3863 is
    // about 101.3 kPa), the value gives no warning.
    EXPECT_FALSE(TestPressureWarning(ReadTyped("1013hPa", "test pressure"), r.state));
    EXPECT_FALSE(TestPressureWarning(ReadTyped("29.92", "test pressure"), r.state));
}

// A --tolerance of a part of R3 that the search's best has not: a stock of one value that is the
// design's own R3 makes the best of up to two parts a single part, named R3, so that R3a and R3b
// name nothing and are said to be unused; R3 (every part of it) and the board's parts are used.
struct UnusedCase {
    const char* name;
    // The part's name as it would be typed before the equals sign of --tolerance.
    const char* setting;
    bool unused;
};

void PrintTo(const UnusedCase& c, std::ostream* os) { *os << c.name; }

class UnusedTolerance : public ::testing::TestWithParam<UnusedCase> {};

TEST_P(UnusedTolerance, IsWarnedOfOnlyWhenItNamesAPartTheFittedR3HasNot) {
    // A first run without any request, needed only to learn the exact R3 that the stock below must
    // contain.
    const DesignRecord plain = Designed(Edition::E20, InitialEntryTexts());
    DesignRequest request;
    request.standard.r3Parts = 2;
    request.standard.stockOhms = {100, 220, plain.state.R3Ohms};
    request.tolerance.worstCase = true;
    // The setting is the same in every row except for the part it names; its value 5 comes back in
    // the warning as "=5".
    request.tolerance.settings = {{GetParam().setting, 5}};
    const DesignRecord r = Designed(Edition::E20, InitialEntryTexts(), request);
    ASSERT_TRUE(r.tolerance.has_value());
    // The premise of the whole test: were R3 fitted from two parts, R3a and R3b would name real
    // parts and no warning would be due.
    ASSERT_EQ(r.tolerance->fitted.r3.partsOhms.size(), 1U);
    std::vector<std::string> unused;
    // These come from the record the run filled, not from WarningsFor, which is handed only the
    // typed entries and the state and so cannot know the tolerance settings.
    for (const DesignWarning& w : r.warnings) {
        if (w.kind == WarningKind::UnusedTolerance) unused.push_back(w.text);
    }
    if (!GetParam().unused) {
        EXPECT_TRUE(unused.empty()) << unused.front();
        return;
    }
    ASSERT_EQ(unused.size(), 1U);
    // A find that returns 0 means the text begins with this phrase.
    EXPECT_EQ(unused[0].find("--tolerance " + std::string(GetParam().setting) + "=5 names a part"),
              0U)
        << unused[0];
    EXPECT_NE(unused[0].find("(1 part); it is not used"), std::string::npos) << unused[0];
}

INSTANTIATE_TEST_SUITE_P(Settings, UnusedTolerance,
                         ::testing::Values(UnusedCase{"every_part_of_R3", "R3", false},
                                           UnusedCase{"a_part_of_the_board", "chain", false},
                                           UnusedCase{"a_first_part_of_two", "R3a", true},
                                           UnusedCase{"a_second_part", "R3b", true}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(WarningTally, KeepsTheFirstOfEachKindAndCountsTheDesigns) {
    WarningTally tally;
    EXPECT_FALSE(tally.Any());
    // A design without warnings leaves the tally empty.
    tally.Add({});
    EXPECT_FALSE(tally.Any());
    // Two warnings of one kind in one design count that design once and keep the first text. With
    // "third" from the next design, SensorVoltage stands at 2 designs, still under "first".
    tally.Add(std::vector<DesignWarning>{{WarningKind::SensorVoltage, "first"},
                                         {WarningKind::SensorVoltage, "second"}});
    tally.Add(std::vector<DesignWarning>{{WarningKind::SensorVoltage, "third"},
                                         {WarningKind::NegativeR3, "r3"}});
    EXPECT_TRUE(tally.Any());
    // The total comes from the caller, not from the number of Add calls: three were made here, yet
    // the lines say "of 5".
    EXPECT_EQ(tally.Lines(5),
              (std::vector<std::string>{"first (in 2 of 5 designs)", "r3 (in 1 of 5 designs)"}));
    // For a single design the count would tell nothing, so the lines are the bare texts.
    EXPECT_EQ(tally.Lines(1), (std::vector<std::string>{"first", "r3"}));
}

// A run's batches are tallied apart and merged in their order: the same lines as one tally of
// every design, however the designs are cut into batches.
TEST(WarningTally, MergedInOrderTalliesAsOneOfEveryDesign) {
    // The number in each text is the design's index, which shows whose warning was kept.
    const std::vector<std::vector<DesignWarning>> designs = {
        {},
        {{WarningKind::NegativeR3, "r3 at 1"}},
        {},
        {{WarningKind::SensorVoltage, "volts at 3"}, {WarningKind::NegativeR3, "r3 at 3"}},
        {{WarningKind::SensorVoltage, "volts at 4"}},
        {},
        {{WarningKind::NegativeR3, "r3 at 6"}}};
    WarningTally whole;
    for (const auto& warnings : designs) whole.Add(warnings);
    // Tries all 36 pairs with cut <= cut2, including those that leave one or two of the three
    // batches empty.
    for (std::size_t cut = 0; cut <= designs.size(); ++cut) {
        for (std::size_t cut2 = cut; cut2 <= designs.size(); ++cut2) {
            WarningTally parts[3];
            for (std::size_t i = 0; i < designs.size(); ++i) {
                // With cut 2 and cut2 4, designs 0 and 1 go to the first batch, 2 and 3 to the
                // second, and 4 to 6 to the third.
                parts[i < cut ? 0 : i < cut2 ? 1 : 2].Add(designs[i]);
            }
            WarningTally merged;
            // The order matters: the text kept for a kind is that of the earliest batch having it,
            // so merging backwards could keep "r3 at 6" in place of "r3 at 1".
            for (const WarningTally& part : parts) merged.Merge(part);
            EXPECT_EQ(merged.Lines(7), whole.Lines(7)) << "cut at " << cut << " and " << cut2;
            EXPECT_EQ(merged.Any(), whole.Any());
        }
    }
    // Pins the result itself, since the loop only compares two tallies with each other. Volts
    // occur in designs 3 and 4, R3 in 1, 3 and 6. The voltage line comes first although an R3
    // warning was seen earlier, so the lines do not follow the order of first appearance.
    EXPECT_EQ(whole.Lines(7), (std::vector<std::string>{"volts at 3 (in 2 of 7 designs)",
                                                        "r3 at 1 (in 3 of 7 designs)"}));
}

}  // namespace
}  // namespace velmarq::designer
