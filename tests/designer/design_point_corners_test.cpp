// The corners trimmed at the design point with most of them settled by a bound: each bound holds
// every corner it speaks for, trimmed; and the same figures,
// bit for bit, as a plain loop that trims every one of the 2^k corners in the order of their
// masks (the worst case's extremes and the corner that first gives each, the untrimmable corners,
// the lowest and the highest wiper), over many designs of both editions, both wirings of the
// sensor's supply, one- and two-part R3s, the small sources at their grades, far beyond them
// and alone, and a chain so loose that some corners cannot be trimmed.
#include "designer/tolerance/design_point_corners.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/record/design_request.h"
#include "designer/tolerance/tolerance_report.h"
#include "designer/tolerance/trimmer_sizing.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

// Every corner trimmed in mask order, each end's extremes kept as the first corner that gives
// them (a later one only when strictly beyond), the wipers over the trimmable corners.
struct PlainCorners {
    std::size_t corners = 0, untrimmable = 0;
    std::optional<EndExtremes> lo, hi;
    double lowestWiper = std::numeric_limits<double>::infinity();
    double highestWiper = -std::numeric_limits<double>::infinity();
};

PlainCorners TrimEachCorner(const DrawnBoardTrimmer& boards) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    std::vector<std::size_t> varied;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].tolerance != 0) varied.push_back(i);
    }
    PlainCorners plain;
    plain.corners = std::size_t{1} << varied.size();
    for (std::size_t mask = 0; mask < plain.corners; ++mask) {
        std::vector<double> deviations(parts.size(), 0.0);
        Corner corner(parts.size(), 0);
        for (std::size_t j = 0; j < varied.size(); ++j) {
            const bool high = ((mask >> j) & 1U) != 0;
            corner[varied[j]] = high ? 1 : -1;
            deviations[varied[j]] = high ? parts[varied[j]].tolerance : -parts[varied[j]].tolerance;
        }
        const DrawnBoardTrim trim = boards.Trim(deviations);
        if (!trim.trimmable) {
            ++plain.untrimmable;
            continue;
        }
        for (const auto& [end, mv] :
             {std::pair{&plain.lo, trim.loMillivolts}, std::pair{&plain.hi, trim.hiMillivolts}}) {
            if (!*end) {
                *end = EndExtremes{{mv, corner}, {mv, corner}};
                continue;
            }
            if (mv < (*end)->min.millivolts) (*end)->min = {mv, corner};
            if (mv > (*end)->max.millivolts) (*end)->max = {mv, corner};
        }
        plain.lowestWiper = std::min(plain.lowestWiper, trim.wiper);
        plain.highestWiper = std::max(plain.highestWiper, trim.wiper);
    }
    return plain;
}

std::vector<double> DeviationsOf(const DrawnBoardTrimmer& boards, std::size_t mask) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    std::vector<double> deviations(parts.size(), 0.0);
    std::size_t j = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].tolerance == 0) continue;
        deviations[i] = ((mask >> j++) & 1U) != 0 ? parts[i].tolerance : -parts[i].tolerance;
    }
    return deviations;
}

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

void ExpectSame(const std::optional<EndExtremes>& found, const std::optional<EndExtremes>& plain,
                const std::string& where) {
    ASSERT_EQ(found.has_value(), plain.has_value()) << where;
    if (!plain) return;
    EXPECT_EQ(Bits(found->min.millivolts), Bits(plain->min.millivolts))
        << where << " min " << found->min.millivolts << " against " << plain->min.millivolts;
    EXPECT_EQ(Bits(found->max.millivolts), Bits(plain->max.millivolts))
        << where << " max " << found->max.millivolts << " against " << plain->max.millivolts;
    EXPECT_EQ(found->min.corner, plain->min.corner) << where << " min's corner";
    EXPECT_EQ(found->max.corner, plain->max.corner) << where << " max's corner";
}

struct CornersCase {
    std::string name;
    Edition edition;
    SensorSupplyWiring wiring;
    int r3Parts;
    std::vector<ToleranceSetting> settings;
    // Whether the bounds must settle most corners without a trim (the small sources at grades a
    // board has); else only the figures are held to the plain loop.
    bool boundsSettleMost;
    bool someUntrimmable = false;
};

void PrintTo(const CornersCase& c, std::ostream* os) { *os << c.name; }

class CornersAtTheDesignPoint : public ::testing::TestWithParam<CornersCase> {};

TEST_P(CornersAtTheDesignPoint, AreThoseOfEveryCornerTrimmedInTurn) {
    const CornersCase& c = GetParam();
    const CircuitModel& model = ModelOf(c.edition);
    // Designs across the range a user meets: sea level to high ground, both pressure ranges,
    // narrow and wide output spans.
    const std::vector<EntryTexts> designs = {
        Entries("0"),
        Entries("350"),
        Entries("2000"),
        Entries("5000"),
        Entries("1500 m", "950 hPa", "1050 hPa"),
        Entries("0", "28", "31", "0.5", "4.5"),
        Entries("3000", "27", "31", "1", "9"),
        Entries("800", "29", "30.5", "2", "6"),
    };
    std::size_t corners = 0, trimmed = 0, untrimmable = 0;
    for (const EntryTexts& entries : designs) {
        DesignRequest request{.standard = {Series::E96, {}}};
        request.standard.r3Parts = c.r3Parts;
        const DesignRecord record = testing::Designed(c.edition, entries, request);
        if (record.fault) continue;
        const std::optional<TolerancedBoard> board = TolerancedBoardOf(
            record.state, model, request.standard, record.standard, c.settings, c.wiring);
        ASSERT_TRUE(board) << entries.Elevation;
        const DrawnBoardTrimmer boards(record.state, model, board->fitted.r3, board->parts,
                                       board->wiring);
        const std::string where = testing::EditionEntriesName(c.edition, entries);
        const DesignPointCorners found = FindDesignPointCorners(boards);
        const PlainCorners plain = TrimEachCorner(boards);
        EXPECT_EQ(found.corners, plain.corners) << where;
        EXPECT_EQ(found.untrimmableCorners, plain.untrimmable) << where;
        ExpectSame(found.lo, plain.lo, where + " low end");
        ExpectSame(found.hi, plain.hi, where + " high end");
        ASSERT_EQ(found.lowestWiper.has_value(), plain.lo.has_value()) << where;
        if (plain.lo) {
            EXPECT_EQ(Bits(*found.lowestWiper), Bits(plain.lowestWiper)) << where;
            EXPECT_EQ(Bits(*found.highestWiper), Bits(plain.highestWiper)) << where;
        }
        // The worst case and the chain's needs read the same corners.
        const WorstCase worst = FindWorstCase(boards);
        EXPECT_EQ(worst.untrimmableCorners, plain.untrimmable) << where;
        ExpectSame(worst.lo, plain.lo, where + " worst case's low end");
        const WiperNeeds needs = FindWiperNeeds(boards, std::nullopt);
        const DrawnBoardTrim nominal = boards.Nominal();
        EXPECT_EQ(needs.boards, plain.corners + 1) << where;
        EXPECT_EQ(needs.untrimmable, plain.untrimmable + (nominal.trimmable ? 0 : 1)) << where;
        if (plain.lo && nominal.trimmable) {
            EXPECT_EQ(needs.lowest, std::min(plain.lowestWiper, nominal.wiper)) << where;
            EXPECT_EQ(needs.highest, std::max(plain.highestWiper, nominal.wiper)) << where;
        }
        // Every corner a bound speaks for is trimmable, its wiper and its error where it says.
        const std::vector<std::optional<CornerBound>> bounds = BoundEveryCorner(boards);
        ASSERT_EQ(bounds.size(), plain.corners) << where;
        const bool designHigh = model.designEnd() == DesignEnd::High;
        std::size_t bounded = 0;
        for (std::size_t mask = 0; mask < bounds.size(); ++mask) {
            if (!bounds[mask]) continue;
            ++bounded;
            const DrawnBoardTrim trim = boards.Trim(DeviationsOf(boards, mask));
            ASSERT_TRUE(trim.trimmable) << where << " corner " << mask;
            const double error = designHigh ? trim.loMillivolts : trim.hiMillivolts;
            EXPECT_GE(trim.wiper, bounds[mask]->wiperLow) << where << " corner " << mask;
            EXPECT_LE(trim.wiper, bounds[mask]->wiperHigh) << where << " corner " << mask;
            EXPECT_GE(error, bounds[mask]->errorLow) << where << " corner " << mask;
            EXPECT_LE(error, bounds[mask]->errorHigh) << where << " corner " << mask;
        }
        if (c.boundsSettleMost) {
            EXPECT_EQ(bounded, plain.corners) << where;
        }
        corners += found.corners;
        trimmed += found.cornersTrimmed;
        untrimmable += plain.untrimmable;
    }
    ASSERT_GT(corners, 0U);
    EXPECT_EQ(untrimmable > 0, c.someUntrimmable);
    if (c.boundsSettleMost) {
        EXPECT_LT(trimmed * 4, corners) << trimmed << " of " << corners << " corners trimmed";
    }
}

const std::vector<ToleranceSetting> kSourcesAlone = {
    {"stage1-feedback", 0}, {"stage1-base", 0}, {"chain", 0},       {"stage2-leg-a", 0},
    {"stage2-leg-b", 0},    {"R3", 0},          {"sensor-span", 0}, {"sensor-offset", 0},
};
// The other parts so tight that the small sources move the boards as much as they do: the outer
// corners' bounds overlap, and a bound too narrow would leave out the corner of an extreme.
const std::vector<ToleranceSetting> kOthersTight = {
    {"stage1-feedback", 0.002}, {"stage1-base", 0.002},  {"chain", 0.01},
    {"stage2-leg-a", 0.002},    {"stage2-leg-b", 0.002}, {"R3", 0.002},
    {"sensor-span", 0.004},     {"sensor-offset", 0.02},
};
const std::vector<ToleranceSetting> kSourcesFarBeyond = {
    {"reference", 2}, {"sensor-supply", 3}, {"stage1-amp-offset", 20}, {"stage2-amp-offset", 20}};

INSTANTIATE_TEST_SUITE_P(
    Boards, CornersAtTheDesignPoint,
    ::testing::Values(
        CornersCase{
            "Edition20Ratiometric", Edition::E20, SensorSupplyWiring::Ratiometric, 0, {}, true},
        CornersCase{"Edition20Separate", Edition::E20, SensorSupplyWiring::Separate, 0, {}, true},
        CornersCase{
            "Edition30Ratiometric", Edition::E30, SensorSupplyWiring::Ratiometric, 0, {}, true},
        CornersCase{"Edition30Separate", Edition::E30, SensorSupplyWiring::Separate, 0, {}, true},
        CornersCase{
            "Edition20TwoPartR3", Edition::E20, SensorSupplyWiring::Ratiometric, 2, {}, true},
        CornersCase{
            "Edition30TwoPartR3Separate", Edition::E30, SensorSupplyWiring::Separate, 2, {}, true},
        CornersCase{"Edition20SourcesAlone", Edition::E20, SensorSupplyWiring::Ratiometric, 0,
                    kSourcesAlone, false},
        CornersCase{"Edition30SourcesAloneSeparate", Edition::E30, SensorSupplyWiring::Separate, 0,
                    kSourcesAlone, false},
        CornersCase{"Edition20OthersTight", Edition::E20, SensorSupplyWiring::Ratiometric, 0,
                    kOthersTight, false},
        CornersCase{"Edition30OthersTightSeparate", Edition::E30, SensorSupplyWiring::Separate, 0,
                    kOthersTight, false},
        CornersCase{"Edition20SourcesFarBeyondTheirGrades", Edition::E20,
                    SensorSupplyWiring::Ratiometric, 0, kSourcesFarBeyond, false},
        CornersCase{"Edition30SourcesFarBeyondTheirGrades", Edition::E30,
                    SensorSupplyWiring::Separate, 0, kSourcesFarBeyond, false},
        CornersCase{"Edition20LooseChainSomeUntrimmable",
                    Edition::E20,
                    SensorSupplyWiring::Ratiometric,
                    0,
                    {{"chain", 30}, {"sensor-span", 90}},
                    false,
                    true},
        CornersCase{"Edition30LooseChainSomeUntrimmable",
                    Edition::E30,
                    SensorSupplyWiring::Separate,
                    0,
                    {{"chain", 30}, {"sensor-span", 90}},
                    false,
                    true}),
    [](const ::testing::TestParamInfo<CornersCase>& param) { return param.param.name; });

}  // namespace
}  // namespace velmarq::designer
