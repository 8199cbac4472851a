/*
 * Runs Initialize on entry texts and checks the state it leaves behind. Initialize converts the
 * five entries first, then works out PressureRatio and from it OverallGain, and writes the
 * component values last, so a fault leaves the results of the earlier steps in the state. Tests
 * with valid entries mostly go through InitializedWith, while the fault table fills its own state
 * beforehand to see how far the conversion got. Invalidate is checked to clear the flag and leave
 * the numbers in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/design_state.h"
#include "core/fault.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

using testing::Entries;

DesignState InitializedWith(const EntryTexts& entries, Edition edition = Edition::E20) {
    DesignState s;
    Initialize(s, entries, edition);
    return s;
}

// The gain is the output span over the sensor span: (8.25 - 1.25) / (4.2488885 - 3.791738) = 7 /
// 0.4571505, about 15.3122.
TEST(Initialize, InitialEntriesGiveTheSeaLevelSensorValues) {
    const DesignState s = InitializedWith(InitialEntryTexts());
    EXPECT_EQ(s.PressureRatio, 1.0);
    EXPECT_DOUBLE_EQ(s.LoVin, 3.791738);
    EXPECT_DOUBLE_EQ(s.HiVin, 4.2488885);
    EXPECT_NEAR(s.OverallGain, 15.3122440, 5e-8);
    EXPECT_EQ(s.DesignVin, s.HiVin);
    EXPECT_EQ(s.DesignVout, 8.25);
    EXPECT_EQ(s.DesignFraction, 1.0);
    EXPECT_EQ(s.Wiper, 0.34);
    EXPECT_EQ(s.SiteInputs[0], 0.0);
    EXPECT_EQ(s.SiteInputs[1], 28.0);
    EXPECT_EQ(s.SiteInputs[2], 31.0);
    EXPECT_EQ(s.LoVolts, 1.25);
    EXPECT_EQ(s.HiVolts, 8.25);
}

// The sensor span shrinks with the ratio, here to 0.4408754, so the same 7 volts of output need a
// gain of about 15.8775.
TEST(Initialize, ElevationLowersThePressureRatio) {
    const DesignState s = InitializedWith(Entries("1000"));
    EXPECT_NEAR(s.PressureRatio, 0.9643987, 5e-8);
    EXPECT_NEAR(s.LoVin, 3.6398366, 5e-8);
    EXPECT_NEAR(s.HiVin, 4.0807120, 5e-8);
    EXPECT_NEAR(s.OverallGain, 15.8775036, 5e-8);
}

// The comparison is exact, so a formula rewritten with std::pow could fail here by a difference in
// the last bits.
TEST(Initialize, ComputesThePressureRatioThroughLogarithmAndExponential) {
    const DesignState s = InitializedWith(Entries("1000"));
    EXPECT_EQ(s.PressureRatio, std::exp(std::log(1 - 1000 * 6.87324e-6) * 5.256));
}

TEST(Initialize, AcceptsASiteBelowSeaLevelAndReversedReadings) {
    EXPECT_GT(InitializedWith(Entries("-500")).PressureRatio, 1.0);
    const DesignState reversed = InitializedWith(Entries("0", "31", "28"));
    EXPECT_LT(reversed.HiVin - reversed.LoVin, 0.0);
    EXPECT_LT(reversed.OverallGain, 0.0);
}

// Only the numerator is zero here; equal readings make the denominator zero and do fault.
TEST(Initialize, EqualOutputsGiveZeroGainWithoutAFault) {
    EXPECT_EQ(InitializedWith(Entries("0", "28", "31", "5", "5")).OverallGain, 0.0);
}

TEST(Initialize, OnlyEdition30ReceivesTheComponentValues) {
    const DesignState e20 = InitializedWith(InitialEntryTexts(), Edition::E20);
    EXPECT_EQ(e20.SupplyVolts, 0.0);
    EXPECT_EQ(e20.ChainA, 0);
    EXPECT_EQ(e20.Stage1Feedback, 0);
    EXPECT_EQ(e20.Stage1Base + e20.ChainB + e20.ChainC + e20.Stage2LegA + e20.Stage2LegB, 0.0);

    const DesignState e30 = InitializedWith(InitialEntryTexts(), Edition::E30);
    EXPECT_EQ(e30.SupplyVolts, 5.0);
    EXPECT_EQ(e30.ChainA, 2);
    EXPECT_EQ(e30.Stage1Feedback, 15);
    EXPECT_EQ(e30.Stage1Base, 2.7);
    EXPECT_EQ(e30.ChainB, 5.6);
    EXPECT_EQ(e30.ChainC, 1.8);
    EXPECT_EQ(e30.Stage2LegB, 1.5);
    EXPECT_EQ(e30.Stage2LegA, 1.2);
}

// Initialize neither raises IsInitialized nor restarts PassCount, so both remain the caller's
// task.
TEST(Initialize, LeavesTheIterationStateAndThePassValuesAlone) {
    DesignState s;
    s.PassCount = 7;
    s.IsInitialized = false;
    s.Gain1 = 42;
    s.R3Ohms = 43;
    Initialize(s, InitialEntryTexts(), Edition::E20);
    EXPECT_EQ(s.PassCount, 7);
    EXPECT_FALSE(s.IsInitialized);
    EXPECT_EQ(s.Gain1, 42);
    EXPECT_EQ(s.R3Ohms, 43);
}

TEST(Invalidate, MarksStaleAndChangesNothingElse) {
    DesignState s = InitializedWith(InitialEntryTexts());
    s.IsInitialized = true;
    s.PassCount = 6;
    // Differs from the 0.34 that Initialize stores, so a reset of the wiper would show.
    s.Wiper = 0.38;
    Invalidate(s);
    EXPECT_FALSE(s.IsInitialized);
    EXPECT_EQ(s.PassCount, 6);
    EXPECT_EQ(s.Wiper, 0.38);
    EXPECT_EQ(s.LoVin, 3.791738);
}

struct FaultCase {
    const char* name;
    EntryTexts entries;
    FaultKind kind;
    std::string where;
    int storedEntries;  // how many entries were converted before the fault
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name << " at " << c.where; }

class InitializeFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InitializeFaults, StopAtTheFailingStepAndNameIt) {
    const FaultCase& c = GetParam();
    DesignState s;
    // No entry in the table converts to -99, so a field that still holds it was never stored.
    s.SiteInputs[0] = s.SiteInputs[1] = s.SiteInputs[2] = s.LoVolts = s.HiVolts = -99;
    // Edition 30 does write SupplyVolts, which gives the zero check at the end its meaning; under
    // edition 20 it would stay zero anyway.
    EXPECT_TRUE(testing::Faults([&] { Initialize(s, c.entries, Edition::E30); }, c.kind, c.where));
    const double stored[] = {s.SiteInputs[0], s.SiteInputs[1], s.SiteInputs[2], s.LoVolts,
                             s.HiVolts};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stored[i] != -99, i < c.storedEntries) << "entry " << i;
    }
    EXPECT_EQ(s.SupplyVolts, 0.0) << "component values come after every failing step";
}

EntryTexts WithEntry(const EntryField& field, const std::string& text) {
    // The other entries stay valid, so the fault can only come from this field.
    EntryTexts e = InitialEntryTexts();
    e.*field.text = text;
    return e;
}

std::vector<FaultCase> FaultCases() {
    std::vector<FaultCase> cases;
    int converted = 0;  // the entries before this one
    // Relies on kEntryFields being in conversion order: a fault in the fourth field expects
    // exactly three stored entries.
    for (const EntryField& field : kEntryFields) {
        cases.push_back({"letters", WithEntry(field, "abc"), FaultKind::ConversionFailure,
                         field.label, converted});
        cases.push_back(
            {"empty", WithEntry(field, ""), FaultKind::ConversionFailure, field.label, converted});
        cases.push_back(
            {"huge", WithEntry(field, "1e400"), FaultKind::Overflow, field.label, converted});
        ++converted;
    }
    // 145492 * 6.87324e-6 is just above 1, so the logarithm gets about -1.4e-6.
    cases.push_back({"logarithm of zero or less", Entries("145492"), FaultKind::InvalidArgument,
                     "PressureRatio", 5});
    // The logarithm is about 149.3, and 149.3 * 5.256 is about 785, past the 709.8 or so where exp
    // overflows a double.
    cases.push_back(
        {"exponential beyond range", Entries("-1e70"), FaultKind::Overflow, "PressureRatio", 5});
    cases.push_back(
        {"equal readings", Entries("0", "30", "30"), FaultKind::DivisionByZero, "OverallGain", 5});
    // The ratio is still positive but only about 1.5e-17, too small to keep the two sensor volts
    // apart in a double.
    cases.push_back({"equal sensor volts near the elevation limit", Entries("145400"),
                     FaultKind::DivisionByZero, "OverallGain", 5});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachKind, InitializeFaults, ::testing::ValuesIn(FaultCases()));

// Underflow is taken as zero, whereas 1e400 at the other extreme is a fault.
TEST(Initialize, AcceptsAnEntryBelowTheSmallestSubnormal) {
    const DesignState s = InitializedWith(Entries("1e-400"));
    EXPECT_EQ(s.SiteInputs[0], 0.0);
    EXPECT_EQ(s.PressureRatio, 1.0);
}

}  // namespace
}  // namespace velmarq
