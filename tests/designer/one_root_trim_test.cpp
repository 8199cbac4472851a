// The trim from one cell, where the miss provably has one root on the chain, against a plain scan
// of every cell of the chain: the same wiper to the bit on the corners and drawn boards of
// designs of both editions, at the design point, at test pressures and with R3 off its value; the
// proof's claim (one change of sign along the chain's cell ends) checked by brute force on each
// board it is made for; and boards it must not be made for: two roots on the chain, a root on a
// cell's end or next to it.
#include "designer/board/one_root_trim.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/board/board_model.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/monte_carlo.h"
#include "designer/tolerance/tolerance_report.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"
#include "tests/designer/scanned_root.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

// The same wiper to the bit, or nothing for both.
::testing::AssertionResult SameBits(std::optional<double> got, std::optional<double> want) {
    if (got.has_value() != want.has_value() ||
        (got && std::bit_cast<std::uint64_t>(*got) != std::bit_cast<std::uint64_t>(*want))) {
        return ::testing::AssertionFailure()
               << (got ? std::to_string(*got) : "nothing") << " against "
               << (want ? std::to_string(*want) : "nothing");
    }
    return ::testing::AssertionSuccess();
}

// The number of changes of sign of the computed miss along the chain's cell ends, a zero counted
// as a change.
int SignChanges(const TwoStagesAtR3& stages, double outputVolts) {
    int changes = 0;
    double previous = stages.OutputVolts(0) - outputVolts;
    if (previous == 0) ++changes;
    for (int i = 1; i <= kChainCells; ++i) {
        const double m = stages.OutputVolts(static_cast<double>(i) / kChainCells) - outputVolts;
        if (m == 0 || (previous != 0 && std::signbit(m) != std::signbit(previous))) ++changes;
        previous = m;
    }
    return changes;
}

struct Tally {
    int trims = 0;
    int proven = 0;
};

// One trim of `board`: at `sensorVolts` to `outputVolts` with R3 shown as `r3Ohms`, the trim
// against the plain scan from the design's wiper, and the one-cell trim, where it is made, against
// both and against the brute force of its claim.
void CheckTrim(const BoardModel& board, double designWiper, double sensorVolts, double outputVolts,
               double r3Ohms, Tally& tally) {
    const TwoStagesAtR3 stages = board.StagesAt(sensorVolts, r3Ohms);
    const auto miss = [&](double x) {
        return board.OutputVolts(sensorVolts, x, r3Ohms) - outputVolts;
    };
    const std::optional<double> scanned = testing::Scanned(miss, 0, 1, kChainCells, designWiper);
    ++tally.trims;
    EXPECT_TRUE(SameBits(board.TrimWiperAt(sensorVolts, outputVolts, r3Ohms), scanned))
        << "at " << sensorVolts << " V to " << outputVolts << " V, R3 " << r3Ohms;
    const std::optional<double> one = OneRootTrim(stages, outputVolts);
    if (!one) return;
    ++tally.proven;
    EXPECT_EQ(SignChanges(stages, outputVolts), 1) << "a root proven alone that is not";
    EXPECT_TRUE(SameBits(one, scanned)) << "at " << sensorVolts << " V, R3 " << r3Ohms;
    // The same root whatever the reference the scan turns from.
    for (const double reference : {0.0, 1.0, std::nan("")}) {
        EXPECT_TRUE(SameBits(one, testing::Scanned(miss, 0, 1, kChainCells, reference)));
    }
}

struct DesignCase {
    std::string name;
    Edition edition;
    EntryTexts entries;
};

void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.name; }

class OneRootTrimOf : public ::testing::TestWithParam<DesignCase> {};

// Every corner of the varied parts and 2000 drawn boards (uniform and normal), each trimmed at
// the design point, at both ends of the span and with R3 at a tenth, half, 0.8, 1.25, twice and
// ten times its value, which moves the root along the chain. Stage 1's offset spans some
// reference feedback / base, tens of volts, over the chain: every one of these trims has its
// root on the chain, alone, and is proven so.
TEST_P(OneRootTrimOf, CornersAndDrawnBoardsGiveTheScansWiperToTheBit) {
    const DesignCase& c = GetParam();
    const CircuitModel& model = ModelOf(c.edition);
    const DesignRequest request{.standard = {Series::E96, {}}};
    const DesignRecord record = testing::Designed(c.edition, c.entries, request);
    const std::optional<TolerancedBoard> toleranced =
        TolerancedBoardOf(record.state, model, request.standard, record.standard, {},
                          SensorSupplyWiring::Ratiometric);
    ASSERT_TRUE(toleranced);
    const std::vector<ToleratedPart>& parts = toleranced->parts;
    const DrawnBoardTrimmer trimmer(record.state, model, toleranced->fitted.r3, parts,
                                    toleranced->wiring);
    std::vector<std::size_t> varied;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].tolerance != 0) varied.push_back(i);
    }
    std::vector<std::vector<double>> boards;
    for (std::size_t mask = 0; mask < std::size_t{1} << varied.size(); ++mask) {
        std::vector<double> corner(parts.size(), 0.0);
        for (std::size_t j = 0; j < varied.size(); ++j) {
            const double limit = parts[varied[j]].tolerance;
            corner[varied[j]] = (mask >> j & 1U) != 0 ? limit : -limit;
        }
        boards.push_back(corner);
    }
    for (std::uint64_t b = 0; b < 1000; ++b) {
        for (const Distribution distribution : {Distribution::Uniform, Distribution::Normal}) {
            std::vector<double> drawn(parts.size());
            DrawDeviations(parts, distribution, 11, b, drawn);
            boards.push_back(drawn);
        }
    }
    const DesignPoint point = model.DescribeBoard(record.state).designPoint;
    const DesignState& s = record.state;
    Tally tally;
    for (const std::vector<double>& deviations : boards) {
        const DrawnBoard drawn = trimmer.Draw(deviations);
        const BoardModel board(s, model, drawn.parts, drawn.SensorVolts(point.sensorVolts));
        const double vin = drawn.SensorVolts(point.sensorVolts);
        CheckTrim(board, s.NextWiper, vin, point.outputVolts, drawn.r3Ohms, tally);
        CheckTrim(board, s.NextWiper, drawn.SensorVolts(s.LoVin), s.LoVolts, drawn.r3Ohms, tally);
        CheckTrim(board, s.NextWiper, drawn.SensorVolts(s.HiVin), s.HiVolts, drawn.r3Ohms, tally);
        for (const double share : {0.1, 0.5, 0.8, 1.25, 2.0, 10.0}) {
            CheckTrim(board, s.NextWiper, vin, point.outputVolts, drawn.r3Ohms * share, tally);
        }
        EXPECT_TRUE(SameBits(board.TrimWiper(drawn.r3Ohms),
                             board.TrimWiperAt(vin, point.outputVolts, drawn.r3Ohms)));
    }
    // The one-cell trim is the trim of these boards, not a path that never runs.
    EXPECT_EQ(tally.proven, tally.trims);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, OneRootTrimOf,
    ::testing::Values(
        DesignCase{"edition20_sea_level", Edition::E20, Entries("0")},
        DesignCase{"edition20_5000ft", Edition::E20, Entries("5000")},
        DesignCase{"edition20_0p5to4p5V", Edition::E20, Entries("1000", "28", "31", "0.5", "4.5")},
        DesignCase{"edition30_sea_level", Edition::E30, Entries("0")},
        DesignCase{"edition30_5000ft", Edition::E30, Entries("5000")},
        DesignCase{"edition30_0p5to4p5V", Edition::E30, Entries("1000", "28", "31", "0.5", "4.5")}),
    ::testing::PrintToStringParamName());

// Boards made up for what the proof must and must not be made for: feedback 15, base 1, the 10 V
// reference, no amplifier offsets, R3 of 0 (Gain2 1, Offset2 0) and 5 V in. With a chain of 100
// and Offset1 negative the miss to an output T is ((5 - T) d(x) + 75 + 150 x) / d(x),
// d = 1 + 100 x (1 - x): two roots on the chain for T of 15 (0.085 and 0.765) or 14.5 (0.092
// and 0.750), none for T of 6. With a chain of 1 and Offset1 positive the output falls from 80 V
// at x = 0 to -70 V at x = 1, one root on the chain for any output between.
struct MadeUpCase {
    std::string name;
    bool longChain;
    double outputVolts;  // or, with `onWiper`, the output of the board at that wiper
    std::optional<double> onWiper;
    bool proven;  // whether the one-cell trim is made
};

void PrintTo(const MadeUpCase& c, std::ostream* os) { *os << c.name; }

class MadeUpBoard : public ::testing::TestWithParam<MadeUpCase> {};

TEST_P(MadeUpBoard, IsTrimmedFromOneCellOnlyWhereTheRootIsProvenAlone) {
    const MadeUpCase& c = GetParam();
    const StageConstants constants{.feedback = 15,
                                   .base = 1,
                                   .chain = c.longChain ? 100.0 : 1.0,
                                   .legsParallel = 1,
                                   .legB = 1,
                                   .reference = 10,
                                   .stage1InputOffset = 0,
                                   .stage2InputOffset = 0};
    const TwoStagesAtR3 stages(constants, 5, 0, c.longChain ? -1 : 1);
    const double output = c.onWiper ? stages.OutputVolts(*c.onWiper) : c.outputVolts;
    const auto miss = [&](double x) { return stages.OutputVolts(x) - output; };
    const std::optional<double> one = OneRootTrim(stages, output);
    EXPECT_EQ(one.has_value(), c.proven);
    if (one) {
        EXPECT_EQ(SignChanges(stages, output), 1);
        for (const double reference : {0.0, 0.5, 1.0}) {
            EXPECT_TRUE(SameBits(one, testing::Scanned(miss, 0, 1, kChainCells, reference)));
        }
    }
    if (c.onWiper) {
        // Proven or not, the scan finds the wiper the output was made at (within its bracket).
        EXPECT_NEAR(testing::Scanned(miss, 0, 1, kChainCells, 0.5).value(), *c.onWiper, 1e-15);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, MadeUpBoard,
    ::testing::Values(MadeUpCase{"two_roots_on_the_chain", true, 15, {}, false},
                      MadeUpCase{"two_roots_nearer_each_other", true, 14.5, {}, false},
                      MadeUpCase{"no_root_on_the_chain", true, 6, {}, false},
                      MadeUpCase{"one_root_inside_a_cell", false, 0, 0.123456, true},
                      MadeUpCase{"one_root_in_the_first_cell", false, 0, 0.004, true},
                      MadeUpCase{"one_root_in_the_last_cell", false, 0, 0.996, true},
                      MadeUpCase{"a_root_on_a_cells_end", false, 0, 0.37, false},
                      MadeUpCase{"a_root_on_the_chains_end", false, 0, 1.0, false},
                      MadeUpCase{"a_root_an_ulp_past_a_cells_end", false, 0, 0.37000000000000005,
                                 false},
                      MadeUpCase{"a_root_a_millionth_past_a_cells_end", false, 0, 0.370001, true}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace velmarq::designer
