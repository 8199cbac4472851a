// Whole designs held bit for bit in every value of the record, against the design worked out
// apart from the program: the initialisation, the pass of each edition and the iteration
// written out here once more as plain double arithmetic, step by step in the grouping the
// circuit's formulas are written in, with the standard library's conversion, logarithm,
// exponential and square root. A regrouped step anywhere (R3's f x (5 x 1000) as (f x 5) x 1000,
// say) changes the last bits of some design of the table.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/design_state.h"
#include "core/edition20/edition20_model.h"
#include "core/edition30/edition30_model.h"
#include "tests/common/record_fields.h"
#include "tests/core/test_support.h"

namespace velmarq {
namespace {

double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The sensor-side values of the entries, as the initialisation sets them.
void PlainInitialize(DesignState& s, const EntryTexts& e, Edition edition) {
    s.SiteInputs[0] = Number(e.Elevation);
    s.SiteInputs[1] = Number(e.LoBaro);
    s.SiteInputs[2] = Number(e.HiBaro);
    s.LoVolts = Number(e.LoVolt);
    s.HiVolts = Number(e.HiVolt);
    s.Wiper = 0.34;
    const double elevation = s.SiteInputs[0];
    s.PressureRatio = std::exp(std::log(1 - elevation * 6.87324e-6) * 5.256);
    s.LoVin = ((((s.SiteInputs[1] * 0.009) * s.PressureRatio) * 3.3863) - 0.095) * 5;
    s.HiVin = ((((s.SiteInputs[2] * 0.009) * s.PressureRatio) * 3.3863) - 0.095) * 5;
    const double outputSpan = s.HiVolts - s.LoVolts;
    const double sensorSpan = s.HiVin - s.LoVin;
    s.OverallGain = outputSpan / sensorSpan;
    s.DesignFraction = 1.0;
    s.DesignVin = s.LoVin + s.DesignFraction * (s.HiVin - s.LoVin);
    s.DesignVout = s.LoVolts + s.DesignFraction * (s.HiVolts - s.LoVolts);
    if (edition == Edition::E30) {
        s.SupplyVolts = 5.0;
        s.ChainA = 2;
        s.Stage1Feedback = 15;
        s.Stage1Base = 2.7;
        s.ChainB = 5.6;
        s.ChainC = 1.8;
        s.Stage2LegB = 1.5;
        s.Stage2LegA = 1.2;
    }
}

// The wiper quadratic's larger root, -x^2 + QuadB x + 0.27 = 0, by the formula as written.
void PlainWiperRoot(DesignState& s) {
    s.QuadA = -1;
    s.QuadB = 1 - 15 / std::fabs(s.Offset1);
    s.QuadC = 0.27;
    const double radicand = s.QuadB * s.QuadB - (4.0 * s.QuadA) * s.QuadC;
    s.NextWiper = (-s.QuadB - std::sqrt(radicand)) / (2.0 * s.QuadA);
}

// Edition 20: a 10 kilohm chain, 15 over 2.7 kilohm, the legs' parallel value built in as
// 1.2122, 5 V; designed at the high end.
void PlainPass20(DesignState& s) {
    s.Gain1 = 1 + 15 / (2.7 + (s.Wiper * (1 - s.Wiper)) * 10);
    s.Gain2 = s.OverallGain / s.Gain1;
    s.R3Factor = ((s.Gain2 - 1) / 5) * 1.2122;
    s.Offset2 = (50 * s.R3Factor) / 2.7;
    s.V3 = (s.DesignVout + s.Offset2) / s.Gain2;
    s.Offset1 = s.Gain1 * s.DesignVin - s.V3;
    PlainWiperRoot(s);
    s.R3Ohms = s.R3Factor * 5000 - 53;
    s.R4WiperOhms = s.NextWiper * 10000 - 77;
}

// Edition 30: its component values from the record; designed at the low end.
void PlainPass30(DesignState& s) {
    const double chain = (s.ChainB + s.ChainC) + s.ChainA;
    s.Gain1 = 1 + s.Stage1Feedback / (s.Stage1Base + (s.Wiper * (1 - s.Wiper)) * chain);
    s.Gain2 = s.OverallGain / s.Gain1;
    s.R3Factor = ((((s.Gain2 - 1) / s.SupplyVolts) * s.Stage2LegB) * s.Stage2LegA) /
                 (s.Stage2LegB + s.Stage2LegA);
    s.Offset2 =
        ((s.SupplyVolts * 10) * s.R3Factor) / ((s.Stage2LegB * s.Stage2LegA) / s.Stage2LegA);
    s.V3 = (s.LoVolts + s.Offset2) / s.Gain2;
    s.Offset1 = s.Gain1 * s.LoVin - s.V3;
    PlainWiperRoot(s);
    s.R3Ohms = (s.R3Factor * s.SupplyVolts) * 1000 - 53;
    s.R4WiperOhms = (s.NextWiper * chain) * 1000 - 77;
}

// One Calculate from a new record: passes until the wiper settles or the hundredth.
DesignState PlainCalculate(const EntryTexts& entries, Edition edition) {
    DesignState s;
    s.PassCount = 1;
    s.IsInitialized = true;
    PlainInitialize(s, entries, edition);
    for (;;) {
        switch (edition) {
            case Edition::E20:
                PlainPass20(s);
                break;
            case Edition::E30:
                PlainPass30(s);
                break;
            default:
                ADD_FAILURE() << "an edition's pass written out here belongs beside these";
                return s;
        }
        const bool belowCap = s.PassCount < 100;
        const bool moving = std::fabs(s.NextWiper - s.Wiper) / s.NextWiper > 0.0001;
        if (!belowCap || !moving) return s;
        ++s.PassCount;
        s.Wiper = s.NextWiper;
    }
}

struct PlainCase {
    const char* name;
    Edition edition;
    EntryTexts entries;
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainDesign : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainDesign, HoldsEveryValueBitForBit) {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C") << "strtod reads the entries here";
    const PlainCase& c = GetParam();
    DesignState program;
    const CircuitModel& model = c.edition == Edition::E20
                                    ? static_cast<const CircuitModel&>(Edition20Model())
                                    : static_cast<const CircuitModel&>(Edition30Model());
    testing::CalculatePasses(program, c.entries, model);
    const DesignState plain = PlainCalculate(c.entries, c.edition);
    EXPECT_EQ(testing::FirstDifference(program, plain), std::nullopt)
        << std::hexfloat << "R3Ohms " << program.R3Ohms << " against " << plain.R3Ohms
        << ", R4WiperOhms " << program.R4WiperOhms << " against " << plain.R4WiperOhms;
    EXPECT_GT(plain.PassCount, 1);
}

using testing::Entries;

// Each edition over the sites a user meets: sea level, a mountain, below sea level, readings
// in a narrow and a wide span, a falling output, a stage-2 gain below one and a wiper beyond the
// chain.
INSTANTIATE_TEST_SUITE_P(
    Designs, PlainDesign,
    ::testing::Values(
        PlainCase{"edition20_initial", Edition::E20, InitialEntryTexts()},
        PlainCase{"edition20_1000_ft", Edition::E20, Entries("1000")},
        PlainCase{"edition20_alpine_hut", Edition::E20,
                  Entries("5429.8", "28.0535", "31.0065", "0.5", "4.5")},
        PlainCase{"edition20_below_sea_level", Edition::E20, Entries("-1350", "27.3", "32.1")},
        PlainCase{"edition20_falling_output", Edition::E20,
                  Entries("350", "28", "31", "8.25", "1.25")},
        PlainCase{"edition20_gain2_below_one", Edition::E20, Entries("0", "28", "31", "1.25", "2")},
        PlainCase{"edition20_wiper_beyond_the_chain", Edition::E20,
                  Entries("0", "28", "31", "9.9", "10")},
        PlainCase{"edition20_tenths", Edition::E20, Entries("123.4", "29.1", "30.7", "0.3", "9.7")},
        PlainCase{"edition30_initial", Edition::E30, InitialEntryTexts()},
        PlainCase{"edition30_1000_ft", Edition::E30, Entries("1000")},
        PlainCase{"edition30_alpine_hut", Edition::E30,
                  Entries("5429.8", "28.0535", "31.0065", "0.5", "4.5")},
        PlainCase{"edition30_below_sea_level", Edition::E30, Entries("-1350", "27.3", "32.1")},
        PlainCase{"edition30_falling_output", Edition::E30,
                  Entries("0", "28", "31", "8.25", "1.25")},
        PlainCase{"edition30_wiper_beyond_the_chain", Edition::E30,
                  Entries("0", "28", "31", "1.25", "1.26")},
        PlainCase{"edition30_gain2_below_one", Edition::E30, Entries("0", "28", "31", "1.25", "2")},
        PlainCase{"edition30_tenths", Edition::E30,
                  Entries("123.4", "29.1", "30.7", "0.3", "9.7")}),
    [](const ::testing::TestParamInfo<PlainCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velmarq
