// The tolerance model, the board trimmed as a technician trims it, and its worst case and
// sensitivities, against the standard-value report and a closed form worked out by hand.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "core/board.h"
#include "core/design_state.h"
#include "core/edition_models.h"
#include "designer/parts/fitted_r3.h"
#include "designer/parts/standard_value_report.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/monte_carlo.h"
#include "designer/tolerance/tolerances.h"
#include "designer/tolerance/worst_case.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using testing::DefaultParts;
using testing::Designed;
using testing::kE96;
using testing::Only;
using testing::TrimmerOf;
using velmarq::testing::Entries;

// --- The parts and their tolerances --------------------------------------------------------------

TEST(ToleratedParts, AreTheBoardsActingPartsEachPartOfR3AndTheSensor) {
    for (const Edition edition : kEditions) {
        const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
        const BoardDescription board = ModelOf(edition).DescribeBoard(record.state);
        const std::vector<ToleratedPart> parts = DefaultParts(record, edition, kE96);
        std::vector<std::string> names;
        names.reserve(parts.size());
        for (const ToleratedPart& part : parts) names.push_back(part.name);
        EXPECT_EQ(names, (std::vector<std::string>{
                             "stage1-feedback", "stage1-base", "chain", "stage2-leg-a",
                             "stage2-leg-b", "R3", "sensor-span", "sensor-offset", "reference",
                             "sensor-supply", "stage1-amp-offset", "stage2-amp-offset"}))
            << "no model's supply: it cancels out";
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(parts[i].role, board.parts[i].role);
            EXPECT_EQ(parts[i].nominal, board.parts[i].nominal * 1000) << parts[i].name;
            EXPECT_EQ(parts[i].Unit(), "ohm");
            EXPECT_EQ(parts[i].ToleranceInUnits(), parts[i].role == PartRole::Chain ? 10 : 1);
        }
        EXPECT_EQ(parts[5].nominal, record.standard.candidates.at(1).trim.r3Ohms);
        EXPECT_EQ(parts[5].ToleranceInUnits(), 1);
        EXPECT_NEAR(parts[6].nominal, 45, 1e-12);  // 5 x 0.009 V per kPa
        EXPECT_EQ(parts[6].Unit(), "mV/kPa");
        EXPECT_NEAR(parts[6].ToleranceInUnits(), 1.5, 1e-12);
        EXPECT_EQ(parts[7].nominal, 0);
        EXPECT_NEAR(parts[7].ToleranceInUnits(), 70, 1e-12);
        EXPECT_EQ(parts[7].ToleranceUnit(), "mV");
        // The reference and the sensor's supply in volts, each 0.1 %: a mid-grade band-gap
        // reference and a matched divider from it; the amplifiers' offsets 0 mV, 0.5 mV each, a
        // precision amplifier's.
        EXPECT_EQ(parts[8].nominal, 10);
        EXPECT_EQ(parts[8].Unit(), "V");
        EXPECT_NEAR(parts[8].ToleranceInUnits(), 0.1, 1e-12);
        EXPECT_EQ(parts[9].nominal, 5);
        EXPECT_EQ(parts[9].ToleranceUnit(), "%");
        EXPECT_NEAR(parts[9].ToleranceInUnits(), 0.1, 1e-12);
        for (std::size_t i = 10; i < 12; ++i) {
            EXPECT_NEAR(parts[i].ToleranceInUnits(), 0.5, 1e-12) << parts[i].name;
            EXPECT_EQ(parts[i].nominal, 0);
            EXPECT_EQ(parts[i].Unit(), "mV");
            EXPECT_EQ(parts[i].ToleranceUnit(), "mV");
            EXPECT_TRUE(parts[i].InVolts());
        }
    }
}

// A regulator of the sensor's own is a grade worse than a divider from the reference: 1 %; the
// other parts do not depend on how the sensor is supplied.
TEST(ToleratedParts, TakeTheSensorSupplysToleranceFromItsWiring) {
    const DesignRecord record = Designed(Edition::E20, InitialEntryTexts(), kE96);
    const BoardDescription board = ModelOf(Edition::E20).DescribeBoard(record.state);
    const R3Combination r3 = SinglePart(3400);
    const std::vector<ToleratedPart> derived =
        ToleratedParts(board, r3, 0.01, SensorSupplyWiring::Ratiometric, {});
    const std::vector<ToleratedPart> separate =
        ToleratedParts(board, r3, 0.01, SensorSupplyWiring::Separate, {});
    ASSERT_EQ(derived.size(), separate.size());
    for (std::size_t i = 0; i < derived.size(); ++i) {
        EXPECT_EQ(derived[i].name, separate[i].name);
        if (derived[i].name == "sensor-supply") {
            EXPECT_NEAR(derived[i].ToleranceInUnits(), 0.1, 1e-12);
            EXPECT_NEAR(separate[i].ToleranceInUnits(), 1, 1e-12);
        } else {
            EXPECT_EQ(derived[i].tolerance, separate[i].tolerance) << derived[i].name;
        }
    }
    // A setting holds over either wiring's default.
    const std::vector<ToleranceSetting> exact = {{"sensor-supply", 0}};
    for (const SensorSupplyWiring wiring :
         {SensorSupplyWiring::Ratiometric, SensorSupplyWiring::Separate}) {
        for (const ToleratedPart& part : ToleratedParts(board, r3, 0.01, wiring, exact)) {
            if (part.name == "sensor-supply") {
                EXPECT_EQ(part.tolerance, 0);
            }
        }
    }
}

TEST(ToleratedParts, NameEachPartOfAJoinedR3AndTakeTheSettingsInOrder) {
    const DesignRecord record = Designed(Edition::E20, InitialEntryTexts());
    const R3Combination r3{{3000, 1000, 2000}, Connection::SeriesParallel};
    const std::vector<ToleranceSetting> settings = {
        {"R3", 2}, {"R3b", 0}, {"chain", 5}, {"chain", 0.5}, {"sensor-offset", 20}};
    const std::vector<ToleratedPart> parts =
        ToleratedParts(ModelOf(Edition::E20).DescribeBoard(record.state), r3, 0.01,
                       SensorSupplyWiring::Ratiometric, settings);
    ASSERT_EQ(parts.size(), 14U);
    EXPECT_EQ(parts[2].name, "chain");
    EXPECT_DOUBLE_EQ(parts[2].tolerance, 0.005);  // the later setting wins
    EXPECT_EQ(parts[5].name, "R3a");
    EXPECT_EQ(parts[6].name, "R3b");
    EXPECT_EQ(parts[7].name, "R3c");
    EXPECT_EQ(parts[5].nominal, 3000);
    EXPECT_EQ(parts[7].nominal, 2000);
    EXPECT_DOUBLE_EQ(parts[5].tolerance, 0.02);
    EXPECT_EQ(parts[6].tolerance, 0);
    EXPECT_DOUBLE_EQ(parts[7].tolerance, 0.02);
    EXPECT_DOUBLE_EQ(parts[9].tolerance, 0.020);  // volts
    EXPECT_EQ(parts[6].Description(r3), "R3, part 2 of 3000+(1000//2000)");
}

struct SettingCase {
    const char* typed;
    const char* name;  // nothing: refused
    double value;
    std::string message;  // a piece of the refusal
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.typed; }

class ToleranceSettings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ToleranceSettings, AreReadOrRefusedNamingWhatIsAccepted) {
    const SettingCase& c = GetParam();
    if (c.name != nullptr) {
        const ToleranceSetting setting = ParseToleranceSetting(c.typed);
        EXPECT_EQ(setting.name, c.name);
        EXPECT_EQ(setting.value, c.value);
        return;
    }
    try {
        ParseToleranceSetting(c.typed);
        ADD_FAILURE() << "taken";
    } catch (const ToleranceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

const std::string kNames =
    "the parts are stage1-feedback, stage1-base, chain, stage2-leg-a, stage2-leg-b, R3, R3a, "
    "R3b, R3c, sensor-span, sensor-offset, reference, sensor-supply, stage1-amp-offset and "
    "stage2-amp-offset";

INSTANTIATE_TEST_SUITE_P(
    Typed, ToleranceSettings,
    ::testing::Values(
        SettingCase{"chain=5", "chain", 5, ""}, SettingCase{"R3=0.5%", "R3", 0.5, ""},
        SettingCase{"r3b = 0.1 %", "R3b", 0.1, ""},
        SettingCase{"Sensor-Span=0", "sensor-span", 0, ""},
        SettingCase{"sensor-offset=20mV", "sensor-offset", 20, ""},
        SettingCase{"sensor-offset=1000", "sensor-offset", 1000, ""},
        SettingCase{"stage2-leg-b=99.5", "stage2-leg-b", 99.5, ""},
        SettingCase{"reference=0.05%", "reference", 0.05, ""},
        SettingCase{"Sensor-Supply=0.1", "sensor-supply", 0.1, ""},
        SettingCase{"stage1-amp-offset=0.5mV", "stage1-amp-offset", 0.5, ""},
        SettingCase{"stage2-amp-offset=1%", nullptr, 0, "give stage2-amp-offset's tolerance in mV"},
        SettingCase{"reference=2mV", nullptr, 0, "give reference's tolerance in %"},
        SettingCase{"chain", nullptr, 0, "--tolerance \"chain\": give NAME=VALUE"},
        SettingCase{"R4=1", nullptr, 0, "there is no part \"R4\"; " + kNames},
        SettingCase{"supply=1", nullptr, 0, "the supply cancels out of the program's model"},
        SettingCase{"chain=abc", nullptr, 0, "give chain's tolerance in %, from 0 to below 100"},
        SettingCase{"chain=5mV", nullptr, 0, "give chain's tolerance in %"},
        SettingCase{"sensor-offset=5%", nullptr, 0, "give sensor-offset's tolerance in mV"},
        SettingCase{"chain=-1", nullptr, 0, "from 0 to below 100"},
        SettingCase{"chain=100", nullptr, 0, "from 0 to below 100"},
        SettingCase{"chain=nan", nullptr, 0, "from 0 to below 100"},
        SettingCase{"sensor-offset=1001", nullptr, 0, "from 0 to 1000"},
        SettingCase{"\x1b[2J=1", nullptr, 0, "there is no part \"\\u001B[2J\""}),
    [](const auto& param) {
        std::string name;
        for (const char c : std::string(param.param.typed)) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

// --- The sensor
// ------------------------------------------------------------------------------------

TEST(Sensor, GivesItsSpanDatumAndTheDesignsSensorVolts) {
    // 5 x (0.009 x 15 - 0.095) = 0.2 V at the bottom of the sensor's range.
    EXPECT_NEAR(SensorVoltsAtKilopascal(kSensorSpanDatumKilopascal), 0.2, 1e-15);
    // At sea level the pressure ratio is 1 and the reading in kPa is inHg x 3.3863.
    for (const char* lo : {"24", "28", "30.5"}) {
        DesignState state;
        Initialize(state, Entries("0", lo), Edition::E20);
        EXPECT_NEAR(state.LoVin, SensorVoltsAtKilopascal(std::stod(lo) * 3.3863), 1e-14) << lo;
    }
}

TEST(Sensor, DrawnIsTheSpanAboveTheDatumScaledAndTheOffsetAdded) {
    for (const double vin : {0.2, 1.1, 2.9, 3.9, 4.6}) {
        EXPECT_EQ(DrawnSensorVolts(vin, 0, 0), vin);  // to the bit
        for (const double s : {-0.015, 0.0, 0.04}) {
            for (const double offset : {-0.07, 0.0, 0.02}) {
                EXPECT_NEAR(DrawnSensorVolts(vin, s, offset), 0.2 + (vin - 0.2) * (1 + s) + offset,
                            1e-15);
            }
        }
    }
}

// --- The boards of a spread of designs ---------------------------------------------------------

class Boards : public ::testing::TestWithParam<std::tuple<Edition, EntryTexts, Series>> {};

// With every tolerance 0, a board is the one the standard-value report fits: the same wiper and
// the same errors, to the bit; for a joined R3 the same as the report's for its resistance.
TEST_P(Boards, WithEveryToleranceZeroGiveTheNominalFigures) {
    const auto& [edition, entries, series] = GetParam();
    const StandardValueRequest request{series, std::nullopt};
    const DesignRecord record = Designed(edition, entries, request);
    const DrawnBoardTrimmer boards =
        TrimmerOf(record, edition, request, Only(DefaultParts(record, edition, request), {}));
    const DesignPointTrim& nearest = record.standard.candidates.at(1).trim;
    ASSERT_EQ(record.standard.candidates.at(1).role, CandidateRole::Nearest);
    const std::vector<double> zeros(boards.Parts().size(), 0.0);
    const DrawnBoardTrim board = boards.Trim(zeros);
    ASSERT_EQ(board.trimmable, nearest.wiper.has_value());
    EXPECT_EQ(board.wiper, nearest.wiper.value_or(0));
    EXPECT_EQ(board.loMillivolts, nearest.loErrorMillivolts);
    EXPECT_EQ(board.hiMillivolts, nearest.hiErrorMillivolts);

    const R3Combination joined{{nearest.r3Ohms * 0.75, nearest.r3Ohms * 0.25}, Connection::Series};
    const StandardValueRequest given{std::nullopt, SinglePart(joined.Ohms())};
    const DesignRecord asGiven = Designed(edition, entries, given);
    const DrawnBoardTrimmer joinedBoards(
        asGiven.state, ModelOf(edition), joined,
        ToleratedParts(ModelOf(edition).DescribeBoard(asGiven.state), joined, 0.01,
                       SensorSupplyWiring::Ratiometric, {}),
        SensorSupplyWiring::Ratiometric);
    const DrawnBoardTrim joinedBoard = joinedBoards.Nominal();
    const DesignPointTrim& reported = asGiven.standard.candidates.at(0).trim;
    EXPECT_EQ(joinedBoard.loMillivolts, reported.loErrorMillivolts);
    EXPECT_EQ(joinedBoard.hiMillivolts, reported.hiErrorMillivolts);
}

// R3 alone at its series' tolerance: the worst case over its two corners is the report's
// "R3 off by its tolerance" figure, the largest error at either end with its sign.
TEST_P(Boards, WithR3AloneHaveTheReportsWorstError) {
    const auto& [edition, entries, series] = GetParam();
    const StandardValueRequest request{series, std::nullopt};
    const DesignRecord record = Designed(edition, entries, request);
    const Candidate& nearest = record.standard.candidates.at(1);
    const DrawnBoardTrimmer boards =
        TrimmerOf(record, edition, request, Only(DefaultParts(record, edition, request), {"R3"}));
    EXPECT_EQ(boards.Parts()[5].tolerance, SeriesTolerance(series));
    const WorstCase worst = FindWorstCase(boards);
    EXPECT_EQ(worst.corners, 2U);
    ASSERT_EQ(worst.untrimmableCorners == 0, nearest.worstTrimmable);
    if (!nearest.worstTrimmable) return;
    double largest = 0;
    for (const EndExtremes& end : {*worst.lo, *worst.hi}) {
        for (const double e : {end.min.millivolts, end.max.millivolts}) {
            if (std::fabs(e) > std::fabs(largest)) largest = e;
        }
    }
    EXPECT_EQ(largest, nearest.worstErrorMillivolts);
}

// The board with R3 as fitted, worked out apart from the trimmer, with each source of the board
// off by its own amount and every resistor nominal. Stage 2 gives out = gain2 (V3 + vos2) -
// offset2, offset2 = ref R3 / B, with the reference ref = 10 V (1 + reference); so the trim must
// bring stage 1's output at the design point to U = (Vd + offset2) / gain2 - vos2, whatever the
// sensor. Stage 1 gives V3 = g(w) (v + vos1) - o1(w) at the wiper w, with
// g(w) = 1 + feedback / (base + w (1 - w) chain) and o1(w) = +-ref w (g(w) - 1), the wiper's
// volts times the gain less one. The sensor gives v' = (0.2 + (v - 0.2)(1 + s) + o) p for a
// nominal v, with its supply's share p = (1 + supply), times (1 + reference) when it is derived
// from the reference. So the trimmed wiper is the root near the design's wiper of
//     T(w) = V3(w, vd') - U,
// solved here by plain bisection, and the far end's output less the wanted Vo is
//     e = gain2 (V3(w, vo') + vos2) - offset2 - Vo,
// the design end's 0. With the sensor alone, V3(w, vo') - V3(w, vd') = g(w)(vo - vd)(1 + s): e
// moves with s directly, by (1 + s), and through the wiper that the span and the offset move.
struct Sources {
    double span = 0, offset = 0;  // the sensor's: a share, volts
    double reference = 0;         // the reference's share off its 10 V
    double supply = 0;            // the sensor's supply's own share off
    bool ratiometric = true;      // the sensor's supply derived from the reference
    double vos1 = 0, vos2 = 0;    // the amplifiers' input offsets, volts
};

struct FarEnd {
    DesignEnd designEnd;
    double millivolts;
};

FarEnd ClosedForm(const DesignState& d, Edition edition, double r3ShownOhms, const Sources& x) {
    const CircuitModel& model = ModelOf(edition);
    const BoardDescription board = model.DescribeBoard(d);
    const StageConstants k = model.Stages(board.Nominal());
    const double r3 = (r3ShownOhms + board.trims.r3Ohms) / 1000;
    const double ref = 10 * (1 + x.reference);
    const double gain2 = 1 + r3 / k.legsParallel;
    const double offset2 = ref * r3 / k.legB;
    const double sign = d.Offset1 < 0 ? -1 : 1;
    const auto g = [&](double w) { return 1 + k.feedback / (k.base + w * (1 - w) * k.chain); };
    const auto o1 = [&](double w) { return sign * ref * w * (g(w) - 1); };
    const double p = (1 + x.supply) * (x.ratiometric ? 1 + x.reference : 1);
    const auto sensor = [&](double v) { return (0.2 + (v - 0.2) * (1 + x.span) + x.offset) * p; };
    const auto v3 = [&](double w, double v) { return g(w) * (v + x.vos1) - o1(w); };
    const double vd = board.designPoint.sensorVolts;
    const double Vd = board.designPoint.outputVolts;
    const bool high = board.designPoint.end == DesignEnd::High;
    const double vo = high ? d.LoVin : d.HiVin;
    const double Vo = high ? d.LoVolts : d.HiVolts;
    const double u = (Vd + offset2) / gain2 - x.vos2;
    const auto t = [&](double w) { return v3(w, sensor(vd)) - u; };
    // Out from the design's wiper to the first change of sign, then halve.
    const double w0 = d.NextWiper;
    const bool sign0 = std::signbit(t(w0));
    double a = w0;
    double b = w0;
    for (double step = 1e-4; step < 1; step *= 1.5) {
        if (std::signbit(t(w0 - step)) != sign0) {
            a = w0 - step;
            break;
        }
        if (std::signbit(t(w0 + step)) != sign0) {
            b = w0 + step;
            break;
        }
    }
    EXPECT_NE(a, b) << "no root near the design's wiper";
    for (int i = 0; i < 200; ++i) {
        const double mid = (a + b) / 2;
        (std::signbit(t(mid)) == std::signbit(t(a)) ? a : b) = mid;
    }
    const double w = (a + b) / 2;
    return {board.designPoint.end, (gain2 * (v3(w, sensor(vo)) + x.vos2) - offset2 - Vo) * 1000};
}

FarEnd ClosedForm(const DesignState& d, Edition edition, double r3ShownOhms, double s, double o) {
    return ClosedForm(d, edition, r3ShownOhms, Sources{.span = s, .offset = o});
}

TEST_P(Boards, WithTheSensorSpanAloneHaveTheWorstCaseOfTheClosedForm) {
    const auto& [edition, entries, series] = GetParam();
    const StandardValueRequest request{series, std::nullopt};
    const DesignRecord record = Designed(edition, entries, request);
    const DrawnBoardTrimmer boards = TrimmerOf(
        record, edition, request, Only(DefaultParts(record, edition, request), {"sensor-span"}));
    const WorstCase worst = FindWorstCase(boards);
    ASSERT_EQ(worst.corners, 2U);
    ASSERT_EQ(worst.untrimmableCorners, 0U);
    const double r3 = boards.R3().Ohms();
    const FarEnd low = ClosedForm(record.state, edition, r3, -kSensorSpanTolerance, 0);
    const FarEnd high = ClosedForm(record.state, edition, r3, kSensorSpanTolerance, 0);
    const bool designsHigh = low.designEnd == DesignEnd::High;
    const EndExtremes& far = designsHigh ? *worst.lo : *worst.hi;
    const EndExtremes& near = designsHigh ? *worst.hi : *worst.lo;
    EXPECT_NEAR(far.min.millivolts, std::min(low.millivolts, high.millivolts), 1e-7);
    EXPECT_NEAR(far.max.millivolts, std::max(low.millivolts, high.millivolts), 1e-7);
    EXPECT_NEAR(near.min.millivolts, 0, 1e-9);
    EXPECT_NEAR(near.max.millivolts, 0, 1e-9);
    // The corner that gives each extreme: the span at one limit, every other part exact.
    const int spanAtMin = low.millivolts < high.millivolts ? -1 : 1;
    Corner expected(boards.Parts().size(), 0);
    expected[6] = spanAtMin;
    EXPECT_EQ(far.min.corner, expected);
    expected[6] = -spanAtMin;
    EXPECT_EQ(far.max.corner, expected);
}

TEST_P(Boards, MoveBySensitivitiesOfTheClosedFormForTheSensor) {
    const auto& [edition, entries, series] = GetParam();
    const StandardValueRequest request{series, std::nullopt};
    const DesignRecord record = Designed(edition, entries, request);
    const DrawnBoardTrimmer boards =
        TrimmerOf(record, edition, request, DefaultParts(record, edition, request));
    const Sensitivities sensitivities = FindSensitivities(boards);
    ASSERT_EQ(sensitivities.parts.size(), boards.Parts().size());
    const double r3 = boards.R3().Ohms();
    const FarEnd nominal = ClosedForm(record.state, edition, r3, 0, 0);
    const bool designsHigh = nominal.designEnd == DesignEnd::High;
    for (const Sensitivity& s : sensitivities.parts) {
        ASSERT_TRUE(s.loPerUnit && s.hiPerUnit) << s.part;
        const double far = designsHigh ? *s.loPerUnit : *s.hiPerUnit;
        const double near = designsHigh ? *s.hiPerUnit : *s.loPerUnit;
        EXPECT_NEAR(near, 0, 1e-9) << s.part;
        if (s.part == "sensor-span") {
            EXPECT_NEAR(
                far, ClosedForm(record.state, edition, r3, 0.01, 0).millivolts - nominal.millivolts,
                1e-7);
        } else if (s.part == "sensor-offset") {
            EXPECT_NEAR(
                far,
                ClosedForm(record.state, edition, r3, 0, 0.001).millivolts - nominal.millivolts,
                1e-7);
        }
    }
    const auto size = [](const Sensitivity& s) {
        return std::max(std::fabs(*s.loPerUnit), std::fabs(*s.hiPerUnit));
    };
    for (std::size_t i = 1; i < sensitivities.parts.size(); ++i) {
        EXPECT_GE(size(sensitivities.parts[i - 1]), size(sensitivities.parts[i]));
    }
    ASSERT_TRUE(sensitivities.loRssMillivolts && sensitivities.hiRssMillivolts);
}

// Each source of the board alone, off by a little, as the trimmer runs it (the wiper re-trimmed
// at the design point) and as the closed form above works it out: the reference, the sensor's
// supply on its own and derived from the reference, each amplifier's input offset.
TEST_P(Boards, WithEachSourceAloneTrimAsTheClosedFormSays) {
    const auto& [edition, entries, series] = GetParam();
    const StandardValueRequest request{series, std::nullopt};
    const DesignRecord record = Designed(edition, entries, request);
    struct Case {
        const char* part;
        double deviation;
        SensorSupplyWiring wiring;
        Sources sources;
    };
    const SensorSupplyWiring ratiometric = SensorSupplyWiring::Ratiometric;
    const SensorSupplyWiring separate = SensorSupplyWiring::Separate;
    const Case cases[] = {
        {"reference", 0.001, ratiometric, {.reference = 0.001}},
        {"reference", -0.002, separate, {.reference = -0.002, .ratiometric = false}},
        {"sensor-supply", 0.001, ratiometric, {.supply = 0.001}},
        {"sensor-supply", -0.003, separate, {.supply = -0.003, .ratiometric = false}},
        {"stage1-amp-offset", 0.0005, ratiometric, {.vos1 = 0.0005}},
        {"stage2-amp-offset", -0.002, separate, {.ratiometric = false, .vos2 = -0.002}},
    };
    for (const Case& c : cases) {
        const std::vector<ToleratedPart> parts =
            Only(DefaultParts(record, edition, request), {c.part});
        const FittedR3 fitted = ChooseFittedR3(record.state, request, record.standard).value();
        const DrawnBoardTrimmer boards(record.state, ModelOf(edition), fitted.r3, parts, c.wiring);
        std::vector<double> deviations(parts.size(), 0.0);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].name == c.part) deviations[i] = c.deviation;
        }
        const DrawnBoardTrim trimmed = boards.Trim(deviations);
        ASSERT_TRUE(trimmed.trimmable) << c.part;
        const FarEnd expected = ClosedForm(record.state, edition, fitted.r3.Ohms(), c.sources);
        const bool designsHigh = expected.designEnd == DesignEnd::High;
        const double far = designsHigh ? trimmed.loMillivolts : trimmed.hiMillivolts;
        const double near = designsHigh ? trimmed.hiMillivolts : trimmed.loMillivolts;
        EXPECT_NEAR(far, expected.millivolts, 1e-7)
            << c.part << " " << c.deviation << " " << SensorSupplyWiringName(c.wiring);
        EXPECT_NEAR(near, 0, 1e-9) << c.part;
    }
}

std::string BoardsName(const ::testing::TestParamInfo<Boards::ParamType>& info) {
    const auto& [edition, e, series] = info.param;
    std::string name = "edition" + std::to_string(EditionNumber(edition)) + "_" +
                       std::string(SeriesName(series)) + "_" + e.Elevation + "ft_" + e.LoBaro +
                       "to" + e.HiBaro + "inHg_" + e.LoVolt + "to" + e.HiVolt + "V";
    for (char& c : name) {
        if (c == '.') c = 'p';
        if (c == '-') c = 'm';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Spread, Boards,
    ::testing::Combine(::testing::ValuesIn(kEditions),
                       ::testing::Values(InitialEntryTexts(),
                                         Entries("5000", "26", "32", "0.5", "4.5"),
                                         Entries("10000", "24", "31", "1", "9"),
                                         Entries("2500", "27", "30.5", "0.5", "5")),
                       ::testing::Values(Series::E96, Series::E12)),
    BoardsName);

// --- Boards that no wiper trims ----------------------------------------------------------------

// 40 V wanted at the top of edition 20's span: R3 below some value leaves stage 1 more to do than
// any wiper can. The R3 at that edge, found by halving between an R3 that trims and one that
// does not.
double UntrimmableEdge(const DesignRecord& record, const DrawnBoardTrimmer& nominalR3) {
    double trims = record.state.R3Ohms;
    double fails = 100;
    const auto trimmable = [&](double ohms) {
        const R3Combination r3 = SinglePart(ohms);
        return DrawnBoardTrimmer(record.state, ModelOf(Edition::E20), r3, nominalR3.Parts(),
                                 SensorSupplyWiring::Ratiometric)
            .Nominal()
            .trimmable;
    };
    EXPECT_TRUE(trimmable(trims));
    EXPECT_FALSE(trimmable(fails));
    for (int i = 0; i < 60; ++i) {
        const double mid = (trims + fails) / 2;
        (trimmable(mid) ? trims : fails) = mid;
    }
    return trims;
}

TEST(Untrimmable, CornersAreCountedApartAndLeftOutOfTheExtremes) {
    const EntryTexts entries = Entries("0", "28", "31", "1.25", "40");
    const StandardValueRequest none;
    const DesignRecord record = Designed(Edition::E20, entries, none);
    const DrawnBoardTrimmer design = TrimmerOf(
        record, Edition::E20, none, Only(DefaultParts(record, Edition::E20, none), {"R3"}));
    const double edge = UntrimmableEdge(record, design);
    // R3 5 % above the edge at 10 %: its low corner falls off the chain, its high corner trims.
    const R3Combination r3 = SinglePart(edge * 1.05);
    std::vector<ToleratedPart> parts = design.Parts();
    parts[5].tolerance = 0.10;
    const DrawnBoardTrimmer boards(record.state, ModelOf(Edition::E20), r3, parts,
                                   SensorSupplyWiring::Ratiometric);
    const WorstCase worst = FindWorstCase(boards);
    EXPECT_EQ(worst.corners, 2U);
    EXPECT_EQ(worst.untrimmableCorners, 1U);
    ASSERT_TRUE(worst.lo && worst.hi);
    EXPECT_EQ(worst.lo->min.corner[5], 1);
    EXPECT_EQ(worst.lo->max.corner[5], 1);
    std::vector<double> high(parts.size(), 0.0);
    high[5] = 0.10;
    EXPECT_EQ(worst.lo->min.millivolts, boards.Trim(high).loMillivolts);

    // Drawn flat within 10 %, R3 falls below the edge where 1.05 (1 + 0.1 u) < 1, for u below
    // (1 / 1.05 - 1) / 0.1: that share of the boards is counted apart, and fails the yield.
    MonteCarloRequest request;
    request.boards = 20000;
    request.threads = 4;
    request.limitMillivolts = 1e9;
    const ErrorStatistics s = RunMonteCarlo(boards, request);
    const auto n = static_cast<double>(request.boards);
    const double share = (1 + (1 / 1.05 - 1) / 0.1) / 2;
    EXPECT_NEAR(static_cast<double>(s.untrimmable) / n, share,
                4 * std::sqrt(share * (1 - share) / n));
    EXPECT_EQ(s.withinLimit, request.boards - s.untrimmable);
}

}  // namespace
}  // namespace velmarq::designer
