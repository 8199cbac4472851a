/*
 * Tests when the iteration behind Calculate stops, starts over or fails, with models whose next
 * wiper is a formula picked by the test. While the relative change from Wiper to NextWiper exceeds
 * 0.0001 and fewer than 100 passes have run, NextWiper becomes the Wiper of the next pass. The
 * record carries the state between calls: Calculate reuses it while it is current, and reads the
 * entries again after Invalidate or a fault.
 */
#include "core/design_iteration.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/edition30/edition30_model.h"
#include "core/fault.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

using testing::CalculatePasses;
using testing::Entries;

// A model whose NextWiper is a chosen function of the record (of Wiper, say, or PassCount).
// The board is edition 30's; these tests drive only the iteration.
const Edition30Model kEdition30;

class ChosenWiperModel final : public testing::OnTheBoardOf {
  public:
    // kEdition30 has to stay defined above kSwinging: globals of one source file are constructed
    // top to bottom, and this constructor uses it.
    explicit ChosenWiperModel(std::function<double(const DesignState&)> next)
        : OnTheBoardOf(kEdition30), next_(std::move(next)) {}
    Edition edition() const override { return Edition::E30; }
    // Only NextWiper is written, so the formula alone decides whether the passes settle.
    void EvaluatePass(DesignState& s) const override { s.NextWiper = next_(s); }

  private:
    std::function<double(const DesignState&)> next_;
};

// Never settles: the wiper swings between 0.34 and 0.66.
const ChosenWiperModel kSwinging([](const DesignState& s) { return 1 - s.Wiper; });

TEST(Calculate, ARelativeChangeOfExactlyTheToleranceStops) {
    // From 9999 to 10000 the change is 1 / 10000, the double nearest 0.0001 itself.
    const ChosenWiperModel model(
        [](const DesignState& s) { return s.Wiper == 0.34 ? 9999 : 10000; });
    // Were this quotient one bit off the literal, the test would miss the boundary.
    ASSERT_EQ(1.0 / 10000.0, 0.0001);
    DesignState s;
    EXPECT_EQ(CalculatePasses(s, Entries(), model).size(), 2u);
    EXPECT_EQ(s.PassCount, 2);
    // The stop leaves Wiper at the input of the last pass; it does not take over NextWiper.
    EXPECT_EQ(s.Wiper, 9999);
    EXPECT_EQ(s.NextWiper, 10000);
}

// Pass 2 changes by 1.000000001 / 10000.000000001, a hair over 0.0001, so a third pass runs; it
// returns its own Wiper, a change of 0, and stops.
TEST(Calculate, AChangeJustAboveTheToleranceGoesOn) {
    const ChosenWiperModel model([](const DesignState& s) {
        if (s.Wiper == 0.34) return 9999.0;
        if (s.Wiper == 9999.0) return 10000.000000001;
        return s.Wiper;
    });
    DesignState s;
    EXPECT_EQ(CalculatePasses(s, Entries(), model).size(), 3u);
}

TEST(Calculate, StopsAtTheHundredthPass) {
    DesignState s;
    const auto passes = CalculatePasses(s, Entries(), kSwinging);
    ASSERT_EQ(passes.size(), 100u);
    for (std::size_t i = 0; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i].PassCount, static_cast<int>(i + 1));
    }
    EXPECT_EQ(s.PassCount, 100);
}

TEST(Calculate, AtTheCapEachFurtherCalculateRunsOnePass) {
    DesignState s;
    CalculatePasses(s, Entries(), kSwinging);
    const double wiper = s.Wiper;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CalculatePasses(s, Entries(), kSwinging).size(), 1u);
        EXPECT_EQ(s.PassCount, 100);
        // An unchanged Wiper shows that the extra pass did not swing it to the other value.
        EXPECT_EQ(s.Wiper, wiper);
    }
}

TEST(Calculate, ANextWiperOfZeroFailsEvenOnTheLastPass) {
    const ChosenWiperModel model(
        [](const DesignState& s) { return s.PassCount == 100 ? 0.0 : 1 - s.Wiper; });
    DesignState s;
    int passes = 0;
    // Calculate is called directly because a throw would lose the list CalculatePasses returns,
    // while the counter survives.
    EXPECT_TRUE(testing::Faults(
        [&] { Calculate(s, Entries(), model, [&](const DesignState&) { ++passes; }); },
        FaultKind::DivisionByZero, "relative change of Wiper"));
    EXPECT_EQ(passes, 100) << "the pass is displayed before the test divides";
    EXPECT_FALSE(s.IsInitialized) << "a failed Calculate leaves the record stale";
}

TEST(Calculate, AnEditStartsOverFromTheEntries) {
    DesignState s;
    CalculatePasses(s, Entries(), kSwinging);
    ASSERT_EQ(s.PassCount, 100);
    Invalidate(s);
    const auto passes = CalculatePasses(s, Entries("0", "29"), kSwinging);
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.front().PassCount, 1);
    EXPECT_EQ(passes.front().Wiper, 0.34);
    EXPECT_EQ(passes.front().SiteInputs[1], 29.0) << "the entries were read again";
}

TEST(Calculate, WithoutAnEditReadsNoEntry) {
    DesignState s;
    CalculatePasses(s, Entries(), kSwinging);
    // Entries that would not even convert: a current record never looks at them.
    EXPECT_NO_THROW(CalculatePasses(s, Entries("not a number"), kSwinging));
}

TEST(Calculate, AFaultInInitializeLeavesTheRecordStale) {
    DesignState s;
    EXPECT_THROW(CalculatePasses(s, Entries("0", "2x8"), kSwinging), DesignFault);
    EXPECT_FALSE(s.IsInitialized);
    EXPECT_EQ(CalculatePasses(s, Entries(), kSwinging).front().PassCount, 1);
}

}  // namespace
}  // namespace velmarq
