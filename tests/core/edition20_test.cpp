/*
 * Checks the Edition 20 circuit model against expected figures. Entry texts run through helpers
 * that return one DesignState snapshot per pass, and the tests compare its fields with figures
 * given as decimal text, or exactly where two values must be the same double. A pass turns Wiper
 * into NextWiper, which the following pass takes as its Wiper, until the change is small enough
 * for the run to stop. Further tests cover extreme outputs, a division by zero and the inputs a
 * pass depends on.
 */
#include <gtest/gtest.h>

#include "core/edition20/edition20_model.h"
#include "core/fault.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

using testing::CalculateFresh;
using testing::Entries;
using testing::RoundsTo;

const Edition20Model kModel;

TEST(Edition20, FirstPassOnTheInitialEntries) {
    const auto passes = CalculateFresh(InitialEntryTexts(), kModel);
    const DesignState& p = passes.at(0);
    EXPECT_EQ(p.Wiper, 0.34);
    EXPECT_TRUE(RoundsTo(p.Gain1, "4.033981"));
    EXPECT_TRUE(RoundsTo(p.Gain2, "3.795815"));
    EXPECT_TRUE(RoundsTo(p.R3Factor, "0.677817"));
    EXPECT_TRUE(RoundsTo(p.Offset2, "12.552174"));
    EXPECT_TRUE(RoundsTo(p.V3, "5.480292"));
    EXPECT_TRUE(RoundsTo(p.Offset1, "11.659642"));
    // NextWiper is the positive root of QuadA * w^2 + QuadB * w + QuadC = 0. With these figures
    // 0.395754^2 + 0.286489 * 0.395754 = 0.27, so a wrong coefficient also shows in NextWiper.
    EXPECT_EQ(p.QuadA, -1);
    EXPECT_TRUE(RoundsTo(p.QuadB, "-0.286489"));
    EXPECT_EQ(p.QuadC, 0.27);
    EXPECT_TRUE(RoundsTo(p.NextWiper, "0.395754"));
    EXPECT_TRUE(RoundsTo(p.R3Ohms, "3336.09"));
    // In these figures R4WiperOhms is 10000 * NextWiper - 77, here 3957.54 - 77. It follows the
    // wiper the pass arrives at, not the 0.34 it started from.
    EXPECT_TRUE(RoundsTo(p.R4WiperOhms, "3880.54"));
}

TEST(Edition20, SixPassesOnTheInitialEntries) {
    const auto passes = CalculateFresh(InitialEntryTexts(), kModel);
    ASSERT_EQ(passes.size(), 6u);
    const char* nextWipers[] = {"0.395754", "0.381416", "0.384470",
                                "0.383784", "0.383937", "0.383903"};
    const char* changes[] = {"0.141", "0.0376", "0.0079", "0.0018", "0.00040", "0.000089"};
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const DesignState& p = passes[i];
        EXPECT_EQ(p.PassCount, static_cast<int>(i + 1));
        EXPECT_TRUE(RoundsTo(p.NextWiper, nextWipers[i])) << "pass " << i + 1;
        // The change is relative to the new wiper: (0.395754 - 0.34) / 0.395754 = 0.141 in pass 1.
        // The run goes on after 0.00040 and stops after 0.000089, so a stopping limit moved
        // outside that range changes the number of passes.
        EXPECT_TRUE(RoundsTo(std::fabs(p.NextWiper - p.Wiper) / p.NextWiper, changes[i]))
            << "pass " << i + 1;
        if (i > 0) {
            // Exact equality, because the wiper is handed on as a double and not recomputed or
            // rounded between passes.
            EXPECT_EQ(p.Wiper, passes[i - 1].NextWiper) << "pass " << i + 1;
        }
    }
    const DesignState& last = passes.back();
    // The last record still holds the wiper its pass started from, which is the fifth pass's
    // NextWiper; the sixth pass's own result, 0.383903, stays in NextWiper.
    EXPECT_TRUE(RoundsTo(last.Wiper, "0.383937"));
    EXPECT_TRUE(RoundsTo(last.Gain1, "3.961329"));
    // The two gains share a fixed product: 3.961329 * 3.865431 = 15.3122, the same as 4.033981 *
    // 3.795815 in the first pass.
    EXPECT_TRUE(RoundsTo(last.Gain2, "3.865431"));
    EXPECT_TRUE(RoundsTo(last.V3, "5.462450"));
    EXPECT_TRUE(RoundsTo(last.Offset1, "11.368796"));
    EXPECT_TRUE(RoundsTo(last.Offset2, "12.864723"));
    EXPECT_TRUE(RoundsTo(last.R3Ohms, "3420.48"));
    EXPECT_TRUE(RoundsTo(last.R4WiperOhms, "3762.03"));
}

// With unchanged entries the finished record is used again: one pass runs from the stored Wiper,
// and PassCount stays at 6 rather than restarting or reaching 7. The comparisons are exact because
// the same inputs go through the same arithmetic.
TEST(Edition20, ASecondCalculateRepeatsTheLastPassExactly) {
    DesignState s;
    testing::CalculatePasses(s, InitialEntryTexts(), kModel);
    const DesignState before = s;
    const auto again = testing::CalculatePasses(s, InitialEntryTexts(), kModel);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(s.PassCount, 6);
    EXPECT_EQ(s.Wiper, before.Wiper);
    EXPECT_EQ(s.NextWiper, before.NextWiper);
    EXPECT_EQ(s.R3Ohms, before.R3Ohms);
    EXPECT_EQ(s.R4WiperOhms, before.R4WiperOhms);
    EXPECT_EQ(s.Offset1, before.Offset1);
}

struct Case {
    const char* name;
    EntryTexts entries;
    std::size_t passes;  // 0: not checked
    // A null figure in this or a later field is not checked, so a row lists just the quantities
    // that matter to it.
    const char* firstGain2;
    const char* firstR3Ohms;
    const char* firstOffset1;
    const char* firstNextWiper;
    const char* firstR4WiperOhms;
    const char* lastR3Ohms;
};

// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails,
// instead of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The leading colons are needed: inside velmarq, plain testing means the project's own helper
// namespace.
class Edition20Cases : public ::testing::TestWithParam<Case> {};

TEST_P(Edition20Cases, MatchTheirFigures) {
    const Case& c = GetParam();
    const auto passes = CalculateFresh(c.entries, kModel);
    ASSERT_FALSE(passes.empty());
    if (c.passes) {
        EXPECT_EQ(passes.size(), c.passes);
    }
    const DesignState& first = passes.front();
    if (c.firstGain2) {
        EXPECT_TRUE(RoundsTo(first.Gain2, c.firstGain2));
    }
    if (c.firstR3Ohms) {
        EXPECT_TRUE(RoundsTo(first.R3Ohms, c.firstR3Ohms));
    }
    if (c.firstOffset1) {
        EXPECT_TRUE(RoundsTo(first.Offset1, c.firstOffset1));
    }
    if (c.firstNextWiper) {
        EXPECT_TRUE(RoundsTo(first.NextWiper, c.firstNextWiper));
    }
    if (c.firstR4WiperOhms) {
        EXPECT_TRUE(RoundsTo(first.R4WiperOhms, c.firstR4WiperOhms));
    }
    if (c.lastR3Ohms) {
        EXPECT_TRUE(RoundsTo(passes.back().R3Ohms, c.lastR3Ohms));
    }
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Figures, Edition20Cases,
    ::testing::Values(
        // a stage-2 gain below 1 shows a negative resistance, as computed
        Case{"GainBelowOne", Entries("0", "28", "31", "1.25", "2"), 6, "0.4067", "-772", nullptr,
             nullptr, nullptr, "-764"},
        // a negative Offset1 and a wiper beyond the top of the chain, not limited to 1
        Case{"WiperAboveOne", Entries("0", "28", "31", "9.9", "10"), 0, nullptr, nullptr, "-88.968",
             "1.0811", "10734", nullptr}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(Edition20, WiperAboveOneCaseRunsToTheEnd) {
    const auto passes = CalculateFresh(Entries("0", "28", "31", "9.9", "10"), kModel);
    EXPECT_GT(passes.back().NextWiper, 1.0);
    EXPECT_LT(passes.back().Offset1 / passes.back().Gain1, 0.0) << "Bias1 keeps Offset1's sign";
}

// Equal outputs make the overall gain 0 and with it Gain2, and V3 is the first step to divide by
// that. The record lives outside the lambda so that it can be examined after the throw.
TEST(Edition20, EqualOutputsDivideByZeroAtV3) {
    DesignState s;
    EXPECT_TRUE(testing::Faults(
        [&] { testing::CalculatePasses(s, Entries("0", "28", "31", "5", "5"), kModel); },
        FaultKind::DivisionByZero, "V3"));
    EXPECT_EQ(s.Gain2, 0.0) << "the steps before the fault stored their results";
}

TEST(Edition20, APassReadsOnlyWiperOverallGainAndTheDesignPoint) {
    DesignState a;
    Initialize(a, InitialEntryTexts(), Edition::E20);
    DesignState b = a;
    // Values far from any real design, so that a pass that let one of these fields influence
    // NextWiper or R3Ohms would give different results for a and b.
    b.LoVin = b.HiVin = b.LoVolts = b.HiVolts = b.PressureRatio = -1234;
    b.SiteInputs[0] = b.SiteInputs[1] = b.SiteInputs[2] = 99;
    kModel.EvaluatePass(a);
    kModel.EvaluatePass(b);
    EXPECT_EQ(a.NextWiper, b.NextWiper);
    EXPECT_EQ(a.R3Ohms, b.R3Ohms);
    EXPECT_EQ(a.Wiper, 0.34) << "a pass never moves the wiper itself";
}

}  // namespace
}  // namespace velmarq
