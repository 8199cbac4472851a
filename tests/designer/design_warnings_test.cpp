#include "designer/record/design_warnings.h"

#include <gtest/gtest.h>

#include <cmath>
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

std::vector<DesignWarning> WarningsOf(Edition edition, const EntryTexts& typed) {
    const DesignRecord r = Designed(edition, typed);
    EXPECT_FALSE(r.Faulted()) << (r.fault ? r.fault->what() : r.malformed);
    return WarningsFor(r.typed, r.state);
}

std::set<WarningKind> KindsOf(const std::vector<DesignWarning>& warnings) {
    std::set<WarningKind> kinds;
    for (const DesignWarning& warning : warnings) kinds.insert(warning.kind);
    return kinds;
}

// Boards that can be built, typed in every unit the entries take: no warning.
TEST(Warnings, OrdinaryDesignsCarryNone) {
    for (const Edition edition : kEditions) {
        for (const EntryTexts& typed :
             {InitialEntryTexts(), Entries("1000"), Entries("-300"),
              Entries("5000", "26", "32", "0.5", "4.5"), Entries("10000", "24", "31", "1", "9"),
              Entries("2500", "27", "30.5", "0.5", "5"), Entries("305 m", "948.2hPa", "1050 hPa"),
              Entries("1.2km", "95kPa", "1030mbar"), Entries("0", "29", "30", "2", "3")}) {
            const std::vector<DesignWarning> warnings = WarningsOf(edition, typed);
            EXPECT_TRUE(warnings.empty())
                << ::testing::PrintToString(typed) << ": " << warnings.front().text;
        }
    }
}

// A reading in hPa typed without its unit is read as inHg: the sensor voltage that gives (worked
// out here) is named, and the unit meant.
TEST(Warnings, NameAReadingTypedWithoutItsUnit) {
    const double volts = 5 * (0.009 * (950 * 3.3863) - 0.095);
    for (const Edition edition : kEditions) {
        const std::vector<DesignWarning> warnings =
            WarningsOf(edition, Entries("0", "950", "1050hPa"));
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings.front().kind, WarningKind::SensorVoltage);
        EXPECT_EQ(warnings.front().text, "LoBaro 950 read as inHg gives a sensor voltage of " +
                                             Fixed(volts, 3) +
                                             " V, outside the sensor's 0 to 5 V; did you mean "
                                             "950hPa?");
        // HiBaro, typed with its unit, is fine; what follows from LoBaro says so, and does not
        // take LoBaro above HiBaro for a swap.
        for (const DesignWarning& warning : warnings) {
            if (warning.kind == WarningKind::SensorVoltage) {
                EXPECT_EQ(warning.text.find("HiBaro"), std::string::npos) << warning.text;
            } else {
                EXPECT_NE(warning.text.find("it follows from the"), std::string::npos)
                    << warning.text;
            }
        }
    }
}

struct UnitSlip {
    EntryTexts typed;
    std::string says;  // what the first warning holds
};

class SensorVoltageOf : public ::testing::TestWithParam<UnitSlip> {};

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

INSTANTIATE_TEST_SUITE_P(
    Slips, SensorVoltageOf,
    ::testing::Values(UnitSlip{Entries("0", "28hPa", "31hPa"), "LoBaro 28hPa gives"},
                      UnitSlip{Entries("0", "28hPa", "31hPa"), "did you mean 28inHg?"},
                      UnitSlip{Entries("0", "95", "105kPa"), "did you mean 95kPa?"},
                      UnitSlip{Entries("0", " 950 ", "1050hPa"), "LoBaro 950 read as inHg"},
                      // No unit gives the sensor a voltage it can give.
                      UnitSlip{Entries("0", "-5", "31"), "check the reading and the elevation"}));

// Each kind of result that no board can have, with its likely cause.
struct Impossible {
    EntryTexts typed;
    std::set<WarningKind> kinds;
    std::string says;
};

class WarningsFor_ : public ::testing::TestWithParam<Impossible> {};

TEST_P(WarningsFor_, NameWhatNoBoardCanHave) {
    const Impossible& c = GetParam();
    for (const Edition edition : kEditions) {
        const std::vector<DesignWarning> warnings = WarningsOf(edition, c.typed);
        EXPECT_EQ(KindsOf(warnings), c.kinds) << ::testing::PrintToString(edition);
        std::string all;
        for (const DesignWarning& warning : warnings) all += warning.text + '\n';
        EXPECT_NE(all.find(c.says), std::string::npos) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WarningsFor_,
    ::testing::Values(
        Impossible{Entries("0", "28", "31", "8.25", "1.25"),
                   {WarningKind::NegativeGain, WarningKind::NegativeR3},
                   "HiVolt 1.250 V is below LoVolt 8.250 V: did you swap them?"},
        Impossible{Entries("0", "31", "28"),
                   {WarningKind::NegativeGain, WarningKind::NegativeR3},
                   "HiBaro is below LoBaro: did you swap them?"},
        Impossible{Entries("0", "28", "31", "1.25", "2"),
                   {WarningKind::NegativeR3, WarningKind::StageOutput},
                   "the output span LoVolt to HiVolt is too small for the sensor's span"},
        Impossible{Entries("0", "28", "31", "9.9", "10"),
                   {WarningKind::NegativeR3, WarningKind::WiperOffChain, WarningKind::StageOutput},
                   "beyond its top"},
        Impossible{Entries("0", "28", "31", "1.25", "12"),
                   {WarningKind::StageOutput},
                   "HiVolt 12.000 V asks stage 2 for an output outside the 0 to 10 V"}));

// A test pressure in hPa typed without its unit is caught as the readings are.
TEST(Warnings, NameATestPressureTypedWithoutItsUnit) {
    const DesignRecord r = Designed(Edition::E30, InitialEntryTexts());
    const auto warning = TestPressureWarning(ReadTyped("1013", "test pressure"), r.state);
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->kind, WarningKind::SensorVoltage);
    EXPECT_TRUE(
        warning->text.starts_with("the test pressure 1013 read as inHg gives a sensor "
                                  "voltage of "))
        << warning->text;
    EXPECT_TRUE(warning->text.ends_with("; did you mean 1013hPa?")) << warning->text;
    EXPECT_FALSE(TestPressureWarning(ReadTyped("1013hPa", "test pressure"), r.state));
    EXPECT_FALSE(TestPressureWarning(ReadTyped("29.92", "test pressure"), r.state));
}

TEST(WarningTally, KeepsTheFirstOfEachKindAndCountsTheDesigns) {
    WarningTally tally;
    EXPECT_FALSE(tally.Any());
    tally.Add({});
    EXPECT_FALSE(tally.Any());
    tally.Add({{WarningKind::SensorVoltage, "first"}, {WarningKind::SensorVoltage, "second"}});
    tally.Add({{WarningKind::SensorVoltage, "third"}, {WarningKind::NegativeR3, "r3"}});
    EXPECT_TRUE(tally.Any());
    EXPECT_EQ(tally.Lines(5),
              (std::vector<std::string>{"first (in 2 of 5 designs)", "r3 (in 1 of 5 designs)"}));
    EXPECT_EQ(tally.Lines(1), (std::vector<std::string>{"first", "r3"}));
}

// A run's batches are tallied apart and merged in their order: the same lines as one tally of
// every design, however the designs are cut into batches.
TEST(WarningTally, MergedInOrderTalliesAsOneOfEveryDesign) {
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
    for (std::size_t cut = 0; cut <= designs.size(); ++cut) {
        for (std::size_t cut2 = cut; cut2 <= designs.size(); ++cut2) {
            WarningTally parts[3];
            for (std::size_t i = 0; i < designs.size(); ++i) {
                parts[i < cut ? 0 : i < cut2 ? 1 : 2].Add(designs[i]);
            }
            WarningTally merged;
            for (const WarningTally& part : parts) merged.Merge(part);
            EXPECT_EQ(merged.Lines(7), whole.Lines(7)) << "cut at " << cut << " and " << cut2;
            EXPECT_EQ(merged.Any(), whole.Any());
        }
    }
    EXPECT_EQ(whole.Lines(7), (std::vector<std::string>{"volts at 3 (in 2 of 7 designs)",
                                                        "r3 at 1 (in 3 of 7 designs)"}));
}

}  // namespace
}  // namespace velmarq::designer
