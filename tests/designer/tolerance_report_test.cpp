// What --tolerance, --worst-case, --boards and --limit ask of a design, and the progress line.
#include "designer/tolerance/tolerance_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "designer/entries/reading_units.h"
#include "designer/run/progress_line.h"
#include "designer/tolerance/tolerance_text.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using testing::Designed;
using velmarq::testing::Entries;

// A limit needs a positive, finite number and a known unit; blanks and the case of the letters do
// not matter.
TEST(ErrorLimit, IsReadWithItsUnitAndRefusedWithout) {
    const ErrorLimit hpa = ParseErrorLimit("0.5hPa");
    EXPECT_EQ(hpa.value, 0.5);
    EXPECT_EQ(hpa.unit, ErrorUnit::Hectopascals);
    EXPECT_EQ(ParseErrorLimit(" 20 mV").unit, ErrorUnit::Millivolts);
    EXPECT_EQ(ParseErrorLimit("1%").unit, ErrorUnit::PercentOfSpan);
    EXPECT_EQ(ParseErrorLimit("0.5 HPA").unit, ErrorUnit::Hectopascals);
    // Text writes the unit in its standard spelling with a blank before it, whatever the typed
    // form was.
    EXPECT_EQ(hpa.Text(), "0.5 hPa");
    // a millibar is a hectopascal, as the readings have it
    const ErrorLimit mbar = ParseErrorLimit("0.5 mbar");
    EXPECT_EQ(mbar.value, 0.5);
    EXPECT_EQ(mbar.unit, ErrorUnit::Hectopascals);
    // Covers a missing unit, zero, a negative, text that is no number, unknown units, values that
    // are not finite, and empty text. Whatever the cause, the message must list the accepted
    // units.
    for (const char* bad : {"0.5", "0hPa", "-1mV", "abc", "1 V", "nan mV", "inf hPa", "", "1mb"}) {
        try {
            ParseErrorLimit(bad);
            ADD_FAILURE() << bad << " taken";
        } catch (const ToleranceError& error) {
            EXPECT_NE(std::string(error.what()).find("mV, hPa, mbar or % (of the span)"),
                      std::string::npos);
        }
    }
}

// The initial entries: 1.25 V at 28 inHg to 8.25 V at 31 inHg, 7000 mV over 3 inHg of
// 33.8639 hPa: 68.9034 mV a hectopascal. Falling the other way, the % and hPa change sign.
TEST(ErrorLimit, IsInMillivoltsAsTheDesignsSpanSays) {
    const DesignRecord rising = Designed(Edition::E20, InitialEntryTexts());
    const ErrorScale scale(rising.state);
    // Half a hectopascal at 68.9034 mV each is about 34.45 mV.
    EXPECT_NEAR((ErrorLimit{0.5, ErrorUnit::Hectopascals}.Millivolts(scale)),
                0.5 * 7000 / (3 * 33.8639), 1e-9);
    EXPECT_NEAR((ErrorLimit{1, ErrorUnit::PercentOfSpan}.Millivolts(scale)), 70, 1e-9);
    EXPECT_EQ((ErrorLimit{20, ErrorUnit::Millivolts}.Millivolts(scale)), 20);

    const DesignRecord falling = Designed(Edition::E20, Entries("0", "28", "31", "8.25", "1.25"));
    const ErrorScale down(falling.state);
    // A limit is a size, so it stays positive although this design's output falls by 7000 mV as
    // the pressure rises.
    EXPECT_NEAR((ErrorLimit{1, ErrorUnit::PercentOfSpan}.Millivolts(down)), 70, 1e-9);
    EXPECT_TRUE(down.Reverses(ErrorUnit::Hectopascals));
    EXPECT_TRUE(down.Reverses(ErrorUnit::PercentOfSpan));
    EXPECT_FALSE(down.Reverses(ErrorUnit::Millivolts));
    EXPECT_FALSE(scale.Reverses(ErrorUnit::Hectopascals));
    for (const ErrorUnit unit : kErrorUnits) {
        // Errors, unlike limits, keep their sign through the scale. On the falling design -12.5 mV
        // is about +0.18 % of the span, and converting back must reverse the sign again.
        EXPECT_NEAR(down.MillivoltsOf(down.In(unit, -12.5), unit), -12.5, 1e-12);
    }
}

TEST(ToleranceAnalysis, FitsR3AsTheStandardValuesDoAndTakesTheSettings) {
    DesignRequest e24{.standard = {Series::E24, std::nullopt}};
    ToleranceRequest& request = e24.tolerance;
    // Settings are given in the part's own unit, % for the chain and mV for the sensor's offset.
    // The report holds shares and volts, so 10 mV appears below as 0.010.
    request.settings = {{"chain", 0}, {"sensor-offset", 10}};
    request.worstCase = true;
    request.monteCarlo =
        MonteCarloAsked{.boards = 500, .limit = ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    // As RunDesign does it for each design.
    const DesignRecord record = Designed(Edition::E30, InitialEntryTexts(), e24);
    const std::optional<ToleranceReport>& report = record.tolerance;
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->fitted.from, FittedFrom::Nearest);
    // Index 5 is R3, 2 the chain and 7 the sensor's offset when R3 is a single part. An R3 joined
    // from several parts would shift those after it. Candidate 1 is the series value nearest to
    // the design's R3.
    EXPECT_EQ(report->parts[5].nominal, record.standard.candidates.at(1).trim.r3Ohms);
    EXPECT_EQ(report->parts[5].tolerance, 0.05);  // E24's
    EXPECT_EQ(report->parts[2].tolerance, 0);
    EXPECT_DOUBLE_EQ(report->parts[7].tolerance, 0.010);
    EXPECT_EQ(report->nominal.hiMillivolts,
              record.standard.candidates.at(1).trim.hiErrorMillivolts);
    // Every part but the chain held exact: five resistors left, R3, the sensor's two, the
    // reference, the sensor's supply and the two amplifiers' offsets.
    EXPECT_EQ(report->worstCase->corners, std::size_t{1} << 11);
    ASSERT_TRUE(report->monteCarlo && report->limitMillivolts);
    // The limit was asked for in hPa but is reported in millivolts, converted with this design's
    // own span: about 34.45 mV.
    EXPECT_NEAR(*report->limitMillivolts, 0.5 * 7000 / (3 * 33.8639), 1e-9);
    EXPECT_EQ(report->monteCarlo->boards, 500U);

    // The design's own R3, no series asked for: E96's 1 %.
    const DesignRecord own = Designed(Edition::E30, InitialEntryTexts());
    // With the last three arguments empty, the design's own R3 is fitted, and neither the worst
    // case nor the Monte Carlo run is made.
    const auto ownReport = AnalyseTolerances(own.state, ModelOf(Edition::E30), {}, {}, {});
    ASSERT_TRUE(ownReport.has_value());
    EXPECT_EQ(ownReport->fitted.from, FittedFrom::Design);
    EXPECT_EQ(ownReport->parts[5].tolerance, 0.01);
    EXPECT_FALSE(ownReport->worstCase || ownReport->monteCarlo);
}

TEST(ToleranceAnalysis, HasNothingToFitWhenR3IsNotPositive) {
    const DesignRecord falling = Designed(Edition::E20, Entries("0", "28", "31", "8.25", "1.25"));
    // An R3 that cannot be fitted gives an empty optional, not an exception, so a caller has to
    // test the result before using it.
    EXPECT_FALSE(AnalyseTolerances(falling.state, ModelOf(Edition::E20), {}, {}, {}).has_value());
}

// The end the trim holds is said to be held, not given as extremes of a corner that its rounding
// happens to pick; a board calibrated at a test pressure holds neither end, and both have theirs.
TEST(ToleranceText, SaysTheEndTheTrimHoldsIsHeldRatherThanNamingACorner) {
    // Which end is the design point depends on the edition's model, so the expected heading is
    // worked out for each one.
    for (const Edition edition : kEditions) {
        DesignRequest request;
        request.standard.series = Series::E96;
        request.tolerance.worstCase = true;
        const DesignRecord atDesignPoint = Designed(edition, InitialEntryTexts(), request);
        ASSERT_TRUE(atDesignPoint.tolerance && atDesignPoint.tolerance->worstCase);
        const std::string held = ToleranceText(*atDesignPoint.tolerance, atDesignPoint.state);
        const bool low = ModelOf(edition).designEnd() == DesignEnd::Low;
        const std::size_t designEnd =
            held.find(std::string("At ") + (low ? "LoBaro" : "HiBaro") + ", the design point");
        ASSERT_NE(designEnd, std::string::npos) << held;
        // The block ends at a blank line or at the next end's heading, whichever comes first. A
        // search that finds nothing returns npos, the largest size_t, so min then takes the other
        // one.
        const std::size_t next =
            std::min(held.find("\n\n", designEnd), held.find("  At ", designEnd + 1));
        const std::string block = held.substr(designEnd, next - designEnd);
        EXPECT_NE(block.find("held by the trim at every corner"), std::string::npos) << block;
        EXPECT_EQ(block.find("lowest"), std::string::npos) << block;
        // The word would introduce the parts that make up a corner, and a held end must name none.
        EXPECT_EQ(block.find(" with "), std::string::npos) << block;

        // The request keeps its series and worst case; only the calibration changes. 1013 hPa is
        // about 29.9 inHg, between the ends at 28 and 31, so the trim brings neither of them to
        // its exact value.
        request.calibration.testPressure = ReadTyped("1013hPa", "test pressure");
        const DesignRecord calibrated = Designed(edition, InitialEntryTexts(), request);
        const std::string both = ToleranceText(*calibrated.tolerance, calibrated.state);
        EXPECT_EQ(both.find("held by the trim"), std::string::npos) << both;
        // The searches for the two ends start here because their names may also occur earlier in
        // the text.
        const std::size_t worst = both.find("Worst case");
        ASSERT_NE(worst, std::string::npos);
        // If the heading is missing, the inner find gives npos and the outer one then finds
        // nothing, so that fails the check too.
        EXPECT_NE(both.find("lowest", both.find("At HiBaro", worst)), std::string::npos) << both;
        EXPECT_NE(both.find("lowest", both.find("At LoBaro", worst)), std::string::npos) << both;
    }
}

TEST(ProgressLine, ShowsOnATerminalAfterASecondAndIsWipedAtTheEnd) {
    using Clock = ProgressLine::Clock;
    // Times are passed in and not read from a clock, so the test steps through seconds without
    // waiting.
    const Clock::time_point start{};
    std::ostringstream terminal;
    {
        ProgressLine line(terminal, true, start);
        line.Show(1, 10, 100, start + std::chrono::milliseconds(900));
        EXPECT_EQ(terminal.str(), "");
        line.Show(1, 50, 100, start + std::chrono::milliseconds(1100));
        // The carriage return goes back to the start of the line and the escape sequence erases
        // what follows the text, so a shorter line leaves no tail of a longer one.
        EXPECT_EQ(terminal.str(), "\rvelmarq-design: Monte Carlo: 50 of 100 boards (50 %)\x1b[K");
        line.Show(2, 20, 100, start + std::chrono::milliseconds(1300));
        EXPECT_NE(terminal.str().find("20 of 100 boards (20 %), again for the percentiles (run 2)"),
                  std::string::npos);
    }
    // The destructor does the wiping, so the line lives in an inner scope and the stream outlives
    // it.
    EXPECT_TRUE(terminal.str().ends_with("\r\x1b[K"));

    std::ostringstream redirected;
    {
        ProgressLine line(redirected, false, start);
        line.Show(1, 50, 100, start + std::chrono::seconds(5));
        line.ShowDesigns(50, 100, start + std::chrono::seconds(5));
    }
    // Output that is not a terminal stays empty even after five seconds, and the destructor adds
    // no control codes to it either.
    EXPECT_EQ(redirected.str(), "");
}

TEST(ProgressLine, CountsASweepsDesignsOrASiteListsSitesTenTimesASecondAtMost) {
    using Clock = ProgressLine::Clock;
    using std::chrono::milliseconds;
    const Clock::time_point start{};
    std::ostringstream terminal;
    ProgressLine line(terminal, true, start);
    line.ShowDesigns(640, 1000000, start + milliseconds(999));
    EXPECT_EQ(terminal.str(), "");
    // Drawing starts at exactly one second; 999 ms was still too early.
    line.ShowDesigns(250000, 1000000, start + milliseconds(1000));
    EXPECT_EQ(terminal.str(), "\rvelmarq-design: 250000 of 1000000 designs (25 %)\x1b[K");
    line.ShowDesigns(260000, 1000000, start + milliseconds(1099));  // too soon: not drawn
    EXPECT_EQ(terminal.str().find("260000"), std::string::npos);
    // The gap of 100 ms runs from the last drawing, at 1000 ms. The skipped call at 1099 ms must
    // not restart it, or this one would be dropped as well.
    line.ShowDesigns(270000, 1000000, start + milliseconds(1100));
    EXPECT_TRUE(terminal.str().ends_with("270000 of 1000000 designs (27 %)\x1b[K"));
    line.Finish();
    EXPECT_TRUE(terminal.str().ends_with("\r\x1b[K"));
    // Finish clears the line but leaves the object usable. Without a total there is no percentage
    // to give, and the count is of sites, not designs.
    line.ShowDesigns(4096, std::nullopt, start + milliseconds(1300));  // drawn again after
    EXPECT_TRUE(terminal.str().ends_with("\rvelmarq-design: 4096 sites designed\x1b[K"));
}

}  // namespace
}  // namespace velmarq::designer
