/*
 * Checks the Edition 30 circuit model against expected figures, on the first and last pass, on the
 * wiper of every pass, and on the last pass for unusual entries. As each run yields one
 * DesignState snapshot per pass, the tests can follow Wiper to NextWiper and on to the next
 * snapshot. The remaining tests cover a repeated calculation, the sign of the overall gain, the
 * division by zero for equal outputs, and fields that must not influence a pass.
 */
#include <gtest/gtest.h>

#include "core/edition30/edition30_model.h"
#include "core/fault.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

using testing::CalculateFresh;
using testing::Entries;
using testing::RoundsTo;

const Edition30Model kModel;

// One quantity with its expected figures in the first and the last pass. The value is read through
// a function pointer rather than a member pointer because Bias1 and Bias2 are quotients of two
// fields; lambdas without captures convert to it.
struct Row {
    const char* quantity;
    double (*value)(const DesignState&);
    const char* firstPass;
    const char* lastPass;
};

// For the first pass this gives 12.0327 / 4.1189 = 2.9213.
double Bias1(const DesignState& s) { return s.Offset1 / s.Gain1; }
double Bias2(const DesignState& s) { return s.Offset2 / s.Gain2; }

TEST(Edition30, FirstAndLastPassOnTheInitialEntries) {
    const Row rows[] = {
        {"Gain1", [](const DesignState& s) { return s.Gain1; }, "4.1189", "4.0306"},
        {"Gain2", [](const DesignState& s) { return s.Gain2; }, "3.7175", "3.7990"},
        {"R3Factor", [](const DesignState& s) { return s.R3Factor; }, "0.3623", "0.3732"},
        {"Offset2", [](const DesignState& s) { return s.Offset2; }, "12.0780", "12.4399"},
        {"V3", [](const DesignState& s) { return s.V3; }, "3.5852", "3.6036"},
        {"Offset1", [](const DesignState& s) { return s.Offset1; }, "12.0327", "11.6795"},
        {"QuadB", [](const DesignState& s) { return s.QuadB; }, "-0.2466", "-0.2843"},
        {"R3Ohms", [](const DesignState& s) { return s.R3Ohms; }, "1759", "1813"},
        {"R4WiperOhms", [](const DesignState& s) { return s.R4WiperOhms; }, "3784", "3651"},
        {"Bias1", Bias1, "2.9213", "2.8977"},
        {"Bias2", Bias2, "3.2489", "3.2745"},
    };
    const auto passes = CalculateFresh(InitialEntryTexts(), kModel);
    // Fatal on a mismatch, since front() and back() below need at least one pass, and the last
    // column belongs to the sixth.
    ASSERT_EQ(passes.size(), 6u);
    for (const Row& row : rows) {
        EXPECT_TRUE(RoundsTo(row.value(passes.front()), row.firstPass)) << row.quantity;
        EXPECT_TRUE(RoundsTo(row.value(passes.back()), row.lastPass)) << row.quantity;
    }
}

TEST(Edition30, WiperFractionsPassByPass) {
    // Each row holds a pass's Wiper and NextWiper, so the second figure of a row returns as the
    // first of the next: 0.410743 leaves pass 1 and enters pass 2.
    const char* wipers[][2] = {{"0.34", "0.410743"},     {"0.410743", "0.394026"},
                               {"0.394026", "0.397058"}, {"0.397058", "0.396467"},
                               {"0.396467", "0.396581"}, {"0.396581", "0.396559"}};
    const auto passes = CalculateFresh(InitialEntryTexts(), kModel);
    ASSERT_EQ(passes.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(RoundsTo(passes[i].Wiper, wipers[i][0])) << "pass " << i + 1;
        EXPECT_TRUE(RoundsTo(passes[i].NextWiper, wipers[i][1])) << "pass " << i + 1;
    }
    const DesignState& last = passes.back();
    // The last two passes bracket the stopping limit: pass 5 changes the wiper by (0.396581 -
    // 0.396467) / 0.396581 = 0.00029 and the run continues, while pass 6 changes it by 0.000055
    // and the run ends.
    EXPECT_TRUE(RoundsTo(std::fabs(last.NextWiper - last.Wiper) / last.NextWiper, "0.000055"));
    const DesignState& fifth = passes[4];
    EXPECT_TRUE(RoundsTo(std::fabs(fifth.NextWiper - fifth.Wiper) / fifth.NextWiper, "0.00029"));
}

// The second run finds the record already converged for the same entries, so it makes one pass
// from the stored Wiper and leaves PassCount as it was.
TEST(Edition30, ASecondCalculateRepeatsTheLastPassExactly) {
    DesignState s;
    testing::CalculatePasses(s, InitialEntryTexts(), kModel);
    const DesignState before = s;
    ASSERT_EQ(testing::CalculatePasses(s, InitialEntryTexts(), kModel).size(), 1u);
    EXPECT_EQ(s.PassCount, before.PassCount);
    EXPECT_EQ(s.Wiper, before.Wiper);
    EXPECT_EQ(s.NextWiper, before.NextWiper);
    EXPECT_EQ(s.R3Ohms, before.R3Ohms);
    EXPECT_EQ(s.R4WiperOhms, before.R4WiperOhms);
}

// This type shares its name with the one in the Edition 20 tests but has other members. The
// unnamed namespace keeps the two apart when both are linked into one program.
struct Case {
    const char* name;
    EntryTexts entries;
    // Checked for every row here, unlike the figures after it, which are skipped when null.
    std::size_t passes;
    const char* gain1;
    const char* gain2;
    const char* v3;
    const char* r3Ohms;
    const char* r4WiperOhms;
    const char* wiper;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Edition30Cases : public ::testing::TestWithParam<Case> {};

TEST_P(Edition30Cases, LastPassMatchesItsFigures) {
    const Case& c = GetParam();
    const auto passes = CalculateFresh(c.entries, kModel);
    // Stops the test on a wrong count, because figures of the last pass mean little if the run
    // ended at another pass.
    ASSERT_EQ(passes.size(), c.passes);
    const DesignState& last = passes.back();
    if (c.gain1) {
        EXPECT_TRUE(RoundsTo(last.Gain1, c.gain1));
    }
    if (c.gain2) {
        EXPECT_TRUE(RoundsTo(last.Gain2, c.gain2));
    }
    if (c.v3) {
        EXPECT_TRUE(RoundsTo(last.V3, c.v3));
    }
    if (c.r3Ohms) {
        EXPECT_TRUE(RoundsTo(last.R3Ohms, c.r3Ohms));
    }
    if (c.r4WiperOhms) {
        EXPECT_TRUE(RoundsTo(last.R4WiperOhms, c.r4WiperOhms));
    }
    if (c.wiper) {
        // The wiper figure is the result of the last pass, not the value that pass started from.
        EXPECT_TRUE(RoundsTo(last.NextWiper, c.wiper));
    }
}

// Falling outputs turn the sign of Gain2 and R3Ohms while Gain1 stays positive. WiperAboveOne
// settles after 4 passes instead of 6, so the pass count depends on the entries.
INSTANTIATE_TEST_SUITE_P(
    Figures, Edition30Cases,
    ::testing::Values(Case{"Elevation1000", Entries("1000"), 6, "4.0595", "3.9112", "3.6277",
                           "1888", "3446", nullptr},
                      // a falling output: negative gains are shown as computed
                      Case{"FallingOutput", Entries("0", "28", "31", "8.25", "1.25"), 6, "4.0243",
                           "-3.8049", nullptr, "-3256", "3702", nullptr},
                      // a wiper beyond the top of the chain, not limited to it
                      Case{"WiperAboveOne", Entries("0", "28", "31", "1.25", "1.26"), 4, nullptr,
                           nullptr, nullptr, nullptr, "11392", "1.220"}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// The overall gain is the product of the two stage gains: 4.0243 * -3.8049 = -15.312 for the same
// entries in the table above.
TEST(Edition30, FallingOutputHasANegativeOverallGain) {
    const auto passes = CalculateFresh(Entries("0", "28", "31", "8.25", "1.25"), kModel);
    EXPECT_TRUE(RoundsTo(passes.back().OverallGain, "-15.3122"));
}

// With no output span the overall gain and Gain2 are 0, and the fault must name V3, the step that
// divides by Gain2.
TEST(Edition30, EqualOutputsDivideByZeroAtV3) {
    EXPECT_TRUE(
        testing::Faults([&] { CalculateFresh(Entries("0", "28", "31", "1.25", "1.25"), kModel); },
                        FaultKind::DivisionByZero, "V3"));
}

TEST(Edition30, APassReadsNeitherTheDesignPointNorTheSiteInputs) {
    DesignState a;
    Initialize(a, InitialEntryTexts(), Edition::E30);
    DesignState b = a;
    // LoVin, HiVin and LoVolts are left alone, unlike in the Edition 20 test, so this test makes
    // no claim about them. The copy is taken before either pass, so the altered fields are the
    // sole difference between a and b.
    b.DesignVin = b.DesignVout = b.DesignFraction = b.HiVolts = b.PressureRatio = -1234;
    b.SiteInputs[0] = b.SiteInputs[1] = b.SiteInputs[2] = 99;
    kModel.EvaluatePass(a);
    kModel.EvaluatePass(b);
    EXPECT_EQ(a.NextWiper, b.NextWiper);
    EXPECT_EQ(a.R3Ohms, b.R3Ohms);
    EXPECT_EQ(a.R4WiperOhms, b.R4WiperOhms);
}

}  // namespace
}  // namespace velmarq
