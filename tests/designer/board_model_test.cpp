// The board run forwards against the design it comes from, over a spread of entries.
#include "designer/board_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "core/board.h"
#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "tests/core/test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

DesignState Designed(Edition edition, const EntryTexts& entries) {
    DesignState state;
    Calculate(state, entries, ModelOf(edition), [](const DesignState&) {});
    return state;
}

// The R3 of the design as shown, unrounded: R3Ohms, trim included.
class AtTheDesignsOwnR3 : public ::testing::TestWithParam<std::tuple<Edition, EntryTexts>> {};

TEST_P(AtTheDesignsOwnR3, TheRetrimmedWiperIsTheDesignsAndBothEndsAreAsWanted) {
    const auto& [edition, entries] = GetParam();
    const DesignState design = Designed(edition, entries);
    const BoardModel board(design, edition);
    const std::optional<double> wiper = board.TrimWiper(design.R3Ohms);
    ASSERT_TRUE(wiper.has_value());
    EXPECT_LE(std::fabs(*wiper - design.NextWiper) / design.NextWiper, kWiperTolerance)
        << "trimmed " << *wiper << ", designed " << design.NextWiper;
    EXPECT_NEAR(board.OutputVolts(design.LoVin, *wiper, design.R3Ohms), design.LoVolts, 1e-4);
    EXPECT_NEAR(board.OutputVolts(design.HiVin, *wiper, design.R3Ohms), design.HiVolts, 1e-4);
}

// The candidates' wiper shows with the results' own trim and grouping, bit for bit.
TEST_P(AtTheDesignsOwnR3, ShowsTheDesignsWiperAsTheResultsDo) {
    const auto& [edition, entries] = GetParam();
    const DesignState design = Designed(edition, entries);
    EXPECT_EQ(BoardModel(design, edition).R4WiperOhms(design.NextWiper), design.R4WiperOhms);
}

std::string EntriesName(const ::testing::TestParamInfo<AtTheDesignsOwnR3::ParamType>& info) {
    const auto& [edition, e] = info.param;
    std::string name = "edition" + std::to_string(EditionNumber(edition)) + "_" + e.Elevation +
                       "ft_" + e.LoBaro + "to" + e.HiBaro + "inHg_" + e.LoVolt + "to" + e.HiVolt +
                       "V";
    for (char& c : name) {
        if (c == '.') c = 'p';
        if (c == '-') c = 'm';
    }
    return name;
}

// A board whose parts are off their nominal values: the supply cancels out of the model, as the
// description says, and each part that acts moves the output at the far end of the span.
TEST_P(AtTheDesignsOwnR3, OnlyThePartsThatActMoveTheOutput) {
    const auto& [edition, entries] = GetParam();
    const DesignState design = Designed(edition, entries);
    const CircuitModel& model = ModelOf(edition);
    const BoardModel nominal(design, model);
    const double farVin =
        nominal.Description().designPoint.end == DesignEnd::High ? design.LoVin : design.HiVin;
    const double wiper = design.NextWiper;
    for (const PartRole role : kPartRoles) {
        PartValues parts = nominal.Description().Nominal();
        parts[role] *= 1.01;
        const BoardModel off(design, model, parts);
        const double moved = off.OutputVolts(farVin, wiper, design.R3Ohms) -
                             nominal.OutputVolts(farVin, wiper, design.R3Ohms);
        if (ActsOnOutput(role)) {
            EXPECT_NE(moved, 0) << PartName(role);
        } else {
            EXPECT_EQ(moved, 0) << PartName(role);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spread, AtTheDesignsOwnR3,
    ::testing::Combine(::testing::ValuesIn(kEditions),
                       ::testing::Values(InitialEntryTexts(), Entries("1000"), Entries("-300"),
                                         Entries("5000", "26", "32", "0.5", "4.5"),
                                         Entries("10000", "24", "31", "1", "9"),
                                         Entries("0", "28", "31", "8.25", "1.25"),
                                         Entries("2500", "27", "30.5", "0.5", "5"),
                                         Entries("0", "29", "30", "2", "3"),
                                         Entries("0", "28", "31", "1.25", "2"))),
    EntriesName);

}  // namespace
}  // namespace velmarq::designer
