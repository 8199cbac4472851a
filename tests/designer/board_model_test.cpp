// The board run forwards against the design it comes from, over a spread of entries.
#include "designer/board/board_model.h"

#include <gtest/gtest.h>

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/board.h"
#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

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
// The same on the boards whose stage-1 offset is the one their pass solves for: edition 20's
// (tolerance_test.cpp works out what edition 30's board does instead).
class AtTheOwnR3OfABoardThatIsItsDesign : public AtTheDesignsOwnR3 {};

TEST_P(AtTheOwnR3OfABoardThatIsItsDesign, TheRetrimmedWiperIsTheDesignsAndBothEndsAreAsWanted) {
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
    const auto& [edition, entries] = info.param;
    return testing::EditionEntriesName(edition, entries);
}

// A board whose parts are off their nominal values: the model's supply cancels out, as the
// description says, the sensor's supply acts through the sensor's volts alone (the trimmer
// scales them), and each other part that acts moves the output at the far end of the span, an
// amplifier's offset by a millivolt, the others by a percent.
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
        if (QuantityOf(role) == PartQuantity::OffsetVolts) {
            parts[role] += 0.001;
        } else {
            parts[role] *= 1.01;
        }
        const BoardModel off(design, model, parts);
        const double moved = off.OutputVolts(farVin, wiper, design.R3Ohms) -
                             nominal.OutputVolts(farVin, wiper, design.R3Ohms);
        if (ActsOnOutput(role) && role != PartRole::SensorSupply) {
            EXPECT_NE(moved, 0) << PartName(role);
        } else {
            EXPECT_EQ(moved, 0) << PartName(role);
        }
    }
}

// The wiper as a scan of every cell of the chain finds it: each of the hundred cells whose ends
// differ in sign solved the same way, and of the roots, the one nearest the design's wiper, the
// lower of two as near. The board model visits only the cells near the design's wiper; it must
// find the same root to the bit, or none when the scan finds none.
std::vector<double> ScannedRoots(const BoardModel& board, double designSensorVolts, double r3) {
    const DesignPoint& point = board.Description().designPoint;
    const auto miss = [&](double w) {
        return board.OutputVolts(designSensorVolts, w, r3) - point.outputVolts;
    };
    std::vector<double> roots;
    const int cells = 100;
    for (int i = 0; i <= cells; ++i) {
        const double left = i == 0 ? 0.0 : 1.0 * i / cells;
        const double missLeft = miss(left);
        if (missLeft == 0) {
            roots.push_back(left);
            continue;
        }
        if (i == cells) break;
        const double right = i + 1 == cells ? 1.0 : 1.0 * (i + 1) / cells;
        const double missRight = miss(right);
        if (missRight != 0 && std::signbit(missLeft) != std::signbit(missRight)) {
            std::uintmax_t iterations = 100;
            const auto [low, high] = boost::math::tools::toms748_solve(
                miss, left, right, missLeft, missRight, boost::math::tools::eps_tolerance<double>(),
                iterations);
            roots.push_back(low + (high - low) / 2);
        }
    }
    return roots;
}

std::optional<double> Nearest(const std::vector<double>& roots, double wiper) {
    std::optional<double> best;
    for (const double root : roots) {
        if (!best || std::fabs(root - wiper) < std::fabs(*best - wiper)) best = root;
    }
    return best;
}

TEST_P(AtTheDesignsOwnR3, TrimsTheWiperWhereAScanOfTheWholeChainDoes) {
    const auto& [edition, entries] = GetParam();
    const DesignState design = Designed(edition, entries);
    const CircuitModel& model = ModelOf(edition);
    const BoardModel nominal(design, model);
    const PartValues parts = nominal.Description().Nominal();
    const double designVin = nominal.Description().designPoint.sensorVolts;
    int untrimmable = 0;
    // R3 from a hundredth to a hundred times the design's, the sensor at the design point from 4 V
    // below to 4 V above its nominal volts, the design's wiper moved over the chain: boards far
    // from their design among them, and boards with no root on the chain. (No board of the model
    // has two; nearest_root_test.cpp tries the choice between several.)
    for (double factor = 0.01; factor < 100; factor *= 1.5) {
        for (double shift = -4.0; shift <= 4; shift += 0.5) {
            const double r3 = design.R3Ohms * factor;
            const std::vector<double> roots = ScannedRoots(
                BoardModel(design, model, parts, designVin + shift), designVin + shift, r3);
            untrimmable += roots.empty() ? 1 : 0;
            for (double wiper = design.NextWiper; wiper < 1.2; wiper += 0.0917) {
                DesignState moved = design;
                moved.NextWiper = wiper;
                const BoardModel drawn(moved, model, parts, designVin + shift);
                EXPECT_EQ(drawn.TrimWiper(r3), Nearest(roots, wiper))
                    << "R3 " << r3 << ", shift " << shift << ", from " << wiper;
            }
        }
    }
    EXPECT_GT(untrimmable, 0);
}

const std::vector<EntryTexts> kSpread = {
    InitialEntryTexts(),
    Entries("1000"),
    Entries("-300"),
    Entries("5000", "26", "32", "0.5", "4.5"),
    Entries("10000", "24", "31", "1", "9"),
    Entries("0", "28", "31", "8.25", "1.25"),
    Entries("2500", "27", "30.5", "0.5", "5"),
    Entries("0", "29", "30", "2", "3"),
    Entries("0", "28", "31", "1.25", "2"),
};

INSTANTIATE_TEST_SUITE_P(Spread, AtTheDesignsOwnR3,
                         ::testing::Combine(::testing::ValuesIn(kEditions),
                                            ::testing::ValuesIn(kSpread)),
                         EntriesName);
INSTANTIATE_TEST_SUITE_P(Spread, AtTheOwnR3OfABoardThatIsItsDesign,
                         ::testing::ValuesIn(testing::WhoseBoardIsItsDesign(kSpread)), EntriesName);

// Which editions' boards are their designs: edition 20's grouping gives its pass's stage-1 offset
// to the bit on every design; edition 30's pass solves for a 10 kOhm chain while its board has
// its own 9.4 kOhm one, so none of its designs is its board.
TEST(BoardIsItsDesign, ForEveryDesignOfEdition20AndNoneOfEdition30) {
    const auto cases = testing::WhoseBoardIsItsDesign(kSpread);
    ASSERT_EQ(cases.size(), kSpread.size());
    for (const auto& [edition, entries] : cases) EXPECT_EQ(edition, Edition::E20);
}

}  // namespace
}  // namespace velmarq::designer
