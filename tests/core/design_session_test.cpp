// The design session as the main window drives it, without any window: what an edit, a
// Calculate and a fault do to the record and to the texts handed back for the results box.
#include "core/design_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/component_values.h"
#include "core/edition_models.h"
#include "core/fault.h"
#include "tests/common/initial_results.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

using testing::Entries;

// A session of edition 20 with the texts it handed to the results box, Calculate by Calculate.
class DesignSessionTest : public ::testing::Test {
  protected:
    // The texts that one Calculate shows, pass by pass.
    std::vector<std::string> Calculate(const EntryTexts& entries = InitialEntryTexts()) {
        std::vector<std::string> shown;
        session_.Calculate(entries, [&](const std::string& text) { shown.push_back(text); });
        return shown;
    }

    DesignSession session_{ModelOf(Edition::E20)};
};

TEST_F(DesignSessionTest, StartsStaleWithAnEmptyRecord) {
    EXPECT_FALSE(session_.state().IsInitialized);
    EXPECT_EQ(session_.state().PassCount, 0);
    EXPECT_EQ(session_.state().Wiper, 0.0);
}

TEST_F(DesignSessionTest, CalculateShowsTheResultsOfEveryPass) {
    const auto shown = Calculate();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown.back(), testing::kEdition20InitialResults);
    EXPECT_NE(shown.front(), shown.back()) << "each pass shows its own figures";
    EXPECT_TRUE(session_.state().IsInitialized);
    EXPECT_EQ(session_.state().PassCount, 6);
}

TEST_F(DesignSessionTest, AnEditMakesTheRecordStaleAndKeepsTheRest) {
    Calculate();
    const DesignState before = session_.state();
    session_.EntryChanged();
    const DesignState& after = session_.state();
    EXPECT_FALSE(after.IsInitialized);
    EXPECT_EQ(after.PassCount, before.PassCount);
    EXPECT_EQ(after.Wiper, before.Wiper);
    EXPECT_EQ(after.R3Ohms, before.R3Ohms);
    EXPECT_EQ(after.SiteInputs[0], before.SiteInputs[0]);
}

TEST_F(DesignSessionTest, AfterAnEditCalculateStartsOverFromTheEntries) {
    Calculate();
    session_.EntryChanged();
    const auto shown = Calculate(Entries("1000"));
    EXPECT_EQ(session_.state().SiteInputs[0], 1000.0) << "the entries were read again";
    EXPECT_GT(shown.size(), 1u) << "a fresh iteration, not one repeated pass";
    EXPECT_TRUE(session_.state().IsInitialized);
}

TEST_F(DesignSessionTest, CalculateWithoutAnEditRunsOnePassThatRepeatsTheLast) {
    const auto first = Calculate();
    // Entries that would not even convert: a current record does not read them.
    const auto again = Calculate(Entries("not a number"));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front(), first.back());
    EXPECT_EQ(session_.state().PassCount, 6);
}

TEST_F(DesignSessionTest, AFaultLeavesTheRecordStaleAndShowsNothing) {
    Calculate();
    session_.EntryChanged();
    std::vector<std::string> shown;
    EXPECT_TRUE(testing::Faults([&] { shown = Calculate(Entries("0", "2x8")); },
                                FaultKind::ConversionFailure, "LoBaro"));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(session_.state().IsInitialized);

    // A fault inside the first pass, after Initialize had made the record current.
    EXPECT_TRUE(testing::Faults([&] { Calculate(Entries("0", "28", "31", "5", "5")); },
                                FaultKind::DivisionByZero, "V3"));
    EXPECT_FALSE(session_.state().IsInitialized);

    const auto recovered = Calculate();
    ASSERT_EQ(recovered.size(), 6u) << "the next Calculate starts over from the entries";
    EXPECT_EQ(recovered.back(), testing::kEdition20InitialResults);
}

// The hidden Initialize button: Initialize alone, with the session's own edition.
class DesignSessionOfEachEdition : public ::testing::TestWithParam<Edition> {};

TEST_P(DesignSessionOfEachEdition, InitializeOnlyUsesTheProgramsEditionAndRunsNoPass) {
    DesignSession session(ModelOf(GetParam()));
    session.InitializeOnly(Entries("1000"));
    const DesignState& s = session.state();
    EXPECT_EQ(s.SiteInputs[0], 1000.0);
    EXPECT_EQ(s.Wiper, 0.34);
    const ComponentValues* values = ComponentValuesOf(GetParam());
    EXPECT_EQ(s.SupplyVolts, values ? values->SupplyVolts : 0.0);
    EXPECT_FALSE(s.IsInitialized) << "the next Calculate still starts from the entries";
    EXPECT_EQ(s.PassCount, 0);
    EXPECT_EQ(s.NextWiper, 0.0) << "no pass ran";
}

TEST_P(DesignSessionOfEachEdition, CalculateShowsItsEditionsResults) {
    DesignSession session(ModelOf(GetParam()));
    std::string last;
    session.Calculate(InitialEntryTexts(), [&](const std::string& text) { last = text; });
    EXPECT_EQ(last, testing::InitialResults(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Editions, DesignSessionOfEachEdition, ::testing::ValuesIn(kEditions),
                         [](const ::testing::TestParamInfo<Edition>& edition) {
                             return "Edition" + std::to_string(EditionNumber(edition.param));
                         });

}  // namespace
}  // namespace velmarq
