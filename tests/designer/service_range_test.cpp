// The values of the in-service options as a user types them: accepted with their units, refused
// with what is wrong and what to type, just inside and just outside each limit.
#include "designer/entries/service_range.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "designer/tolerance/tolerances.h"

namespace velmarq::designer {
namespace {

// One typed text and what must come of it: with a range the test takes the accepting branch and
// leaves `says` unread; without one it expects a refusal whose message contains `says`.
struct RangeCase {
    const char* name;
    const char* typed;
    std::optional<CelsiusRange> range;  // nothing: refused
    const char* says = "";              // in the refusal
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RangeCase; a failing case is then shown by name rather than as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class ServiceRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ServiceRange, IsReadOrRefusedWithWhatToType) {
    const RangeCase& c = GetParam();
    if (c.range) {
        const CelsiusRange read = ParseServiceRange(c.typed);
        EXPECT_EQ(read.lo, c.range->lo);
        EXPECT_EQ(read.hi, c.range->hi);
        return;
    }
    try {
        ParseServiceRange(c.typed);
        ADD_FAILURE() << "taken: " << c.typed;
    } catch (const ServiceRangeError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("--temperature \"")) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// The C and F after a degree sign are written \x43 and \x46 because a hex escape swallows every
// hex digit after it: \xB0C would be read as one escape. The Fahrenheit and kelvin refusals show
// the converted value, (104 - 32) * 5 / 9 = 40 and 273.15 - 273.15 = 0. 1e300 still fits a double
// and is refused by the limits, while 1e999 does not fit and has a message of its own. Names
// become part of the test's name, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Typed, ServiceRange,
    ::testing::Values(
        RangeCase{"Plain", "-20:50", CelsiusRange{-20, 50}},
        RangeCase{"WithC", "0C:40c", CelsiusRange{0, 40}},
        RangeCase{"WithDegreeSignAndBlanks", " 0 \xC2\xB0\x43 : 40 deg C ", CelsiusRange{0, 40}},
        RangeCase{"PlusSign", "+5:40", CelsiusRange{5, 40}},
        RangeCase{"OneTemperature", "25", CelsiusRange{25, 25}},
        RangeCase{"BothEndsAtTheirLimits", "-100:200", CelsiusRange{-100, 200}},
        RangeCase{"JustBelowTheLeast", "-100.001:0", std::nullopt, "is outside -100 to 200"},
        RangeCase{"JustAboveTheMost", "0:200.001", std::nullopt, "is outside -100 to 200"},
        RangeCase{"Huge", "0:1e300", std::nullopt, "\"1e300\" is outside"},
        RangeCase{"BeyondADouble", "0:1e999", std::nullopt, "far outside"},
        RangeCase{"Reversed", "40:0", std::nullopt, "give the colder end first: 0:40"},
        RangeCase{"Fahrenheit", "32F:104F", std::nullopt,
                  "\"32F\" is in degrees Fahrenheit (0 degrees C): give degrees Celsius, such "
                  "as 0:40"},
        RangeCase{"FahrenheitWithDegreeSign", "0:104\xC2\xB0\x46", std::nullopt, "(40 degrees C)"},
        RangeCase{"Kelvin", "273.15K:300K", std::nullopt, "is in kelvin (0 degrees C)"},
        RangeCase{"NotANumber", "nan:40", std::nullopt, "\"nan\" is not a number of degrees"},
        RangeCase{"Infinite", "0:inf", std::nullopt, "\"inf\" is not a number of degrees"},
        RangeCase{"DecimalComma", "0,5:40", std::nullopt, "write 0.5"},
        RangeCase{"NoLowEnd", ":40", std::nullopt, "give both ends"},
        RangeCase{"NoHighEnd", "0:", std::nullopt, "give both ends"},
        RangeCase{"TwoColons", "0:40:5", std::nullopt, "give one range LO:HI"},
        RangeCase{"Words", "cold:hot", std::nullopt, "\"cold\" is not a temperature"},
        RangeCase{"UnknownUnit", "0:40 furlongs", std::nullopt, "is not a temperature"},
        RangeCase{"ControlCharactersEscaped", "0:4\x1b[31m0", std::nullopt, "\"0:4\\u001B[31m0\""}),
    [](const ::testing::TestParamInfo<RangeCase>& param) { return std::string(param.param.name); });

TEST(CalibrationTemperature, IsReadAsOneTemperatureOfTheSameLimits) {
    EXPECT_EQ(ParseCalibrationCelsius("25"), 25);
    EXPECT_EQ(ParseCalibrationCelsius("23.5 \xC2\xB0\x43"), 23.5);
    EXPECT_EQ(ParseCalibrationCelsius("200"), 200);
    // Outside either limit, in another unit, not a number, empty, and a range, which this option
    // does not take though ParseServiceRange does.
    for (const char* refused : {"200.5", "-101", "77F", "nan", "", "25:30"}) {
        EXPECT_THROW(ParseCalibrationCelsius(refused), ServiceRangeError) << refused;
    }
    // The loop above already shows that this text throws, so here only the message matters. It is
    // compared whole, including the example value, and 77F becomes (77 - 32) * 5 / 9 = 25.
    try {
        ParseCalibrationCelsius("77F");
    } catch (const ServiceRangeError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "--calibration-temperature \"77F\": \"77F\" is in degrees Fahrenheit (25 "
                  "degrees C): give degrees Celsius, such as 25");
    }
}

TEST(ServiceYears, AreANumberFromNoneToAHundred) {
    EXPECT_EQ(ParseServiceYears("0"), 0);
    EXPECT_EQ(ParseServiceYears(" 2.5 "), 2.5);
    EXPECT_EQ(ParseServiceYears("100"), 100);
    // Both ends belong to the range: 0 and 100 are taken above, -0.001 and 100.01 refused here. A
    // trailing unit such as the y of 2y makes the text no number, while blanks around it are
    // ignored.
    const struct {
        const char* typed;
        const char* says;
    } refused[] = {
        {"-1", "cannot be negative"}, {"-0.001", "cannot be negative"},
        {"100.01", "from 0 to 100"},  {"1,5", "write 1.5"},
        {"2y", "as a number"},        {"nan", "as a number"},
        {"inf", "as a number"},       {"", "as a number"},
    };
    for (const auto& c : refused) {
        try {
            ParseServiceYears(c.typed);
            ADD_FAILURE() << "taken: " << c.typed;
        } catch (const ServiceRangeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

// A coefficient's unit: the part's own (ppm, or mV for an offset) per kelvin or per year, C and
// degree C for K, uV for a thousandth of a mV; a unit of the other kind, or of the other option,
// refused with the one to use.
TEST(Coefficients, TakeTheirUnitsAndSayWhichWhenOneIsWrong) {
    EXPECT_EQ(ParseTempcoSetting("chain=25 ppm/\xC2\xB0\x43").value, 25);
    EXPECT_EQ(ParseTempcoSetting("chain=25ppm").value, 25);
    // Values come back in the part's own unit, so 100 uV/K is 0.1 mV/K and 5 uV/C is 0.005. The
    // comparison is exact: a conversion that rounds to a neighbouring double fails.
    EXPECT_EQ(ParseTempcoSetting("sensor-offset=100uV/K").value, 0.1);
    EXPECT_EQ(ParseTempcoSetting("stage1-amp-offset=5 \xC2\xB5V/C").value, 0.005);
    EXPECT_EQ(ParseDriftSetting("reference=20ppm/year").value, 20);
    // The largest values taken, 10000 ppm/K and 10 mV/K; the refused list starts with values a
    // little above them.
    EXPECT_EQ(ParseTempcoSetting("chain=10000").value, 10000);
    EXPECT_EQ(ParseTempcoSetting("sensor-offset=10mV/K").value, 10);
    // `tempco` picks the parser, because the same unit can be right for one option and wrong for
    // the other: per kelvin belongs to --tempco, per year to --drift. The a of chain is written
    // \x61 since \x07a would be a single escape.
    const struct {
        bool tempco;
        const char* typed;
        const char* says;
    } refused[] = {
        {true, "chain=10000.5", "from 0 to 10000 ppm/K"},
        {true, "sensor-offset=10.001", "from 0 to 10 mV/K"},
        {true, "chain=-5", "a coefficient is a limit either way"},
        {true, "chain=10%", "\"%\" is not a unit of chain's coefficient"},
        {true, "sensor-offset=5ppm/K", "its coefficient is in mV/K, not ppm/K"},
        {true, "chain=5mV/K", "its coefficient is in ppm/K, not mV/K"},
        {true, "chain=10ppm/yr", "one per yr is for --drift"},
        {false, "reference=5ppm/K", "one per K is for --tempco"},
        {true, "chain=5,5", "write 5.5"},
        {true, "chain=nan", "as a number"},
        {true, "R4=10", "there is no part \"R4\""},
        {true, "ch\x07\x61in=5", R"("ch\u0007ain")"},
    };
    for (const auto& c : refused) {
        try {
            c.tempco ? ParseTempcoSetting(c.typed) : ParseDriftSetting(c.typed);
            ADD_FAILURE() << "taken: " << c.typed;
        } catch (const ToleranceError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace velmarq::designer
