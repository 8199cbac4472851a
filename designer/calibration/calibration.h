#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/circuit_model.h"
#include "core/design_state.h"
#include "core/entry_texts.h"
#include "designer/calibration/calibration_request.h"
#include "designer/entries/error_units.h"
#include "designer/parts/fitted_r3.h"
#include "designer/parts/r3_combination.h"
#include "designer/parts/standard_value_report.h"
#include "designer/parts/standard_values.h"

namespace velmarq::designer {

// The board calibrated as a technician calibrates it, within the program's model
// (board_model.h): the R3 fitted, a known pressure applied (or today's reading of a nearby
// station taken, sea-level corrected), and the trimmer turned until the output reads what the
// designed line — LoVolt at LoBaro to HiVolt at HiBaro — gives at that pressure. What remains
// then at both ends is the error of the R3 fitted; a second reading at the other end of the span
// tells which R3 to fit instead when the board is off in span.

// The trim at one test pressure.
struct TestPressureTrim {
    double readingInHg = 0;       // sea-level corrected
    double sensorVolts = 0;       // the nominal sensor's output there
    double setOutputVolts = 0;    // on the designed line: what to trim the output to
    std::optional<double> wiper;  // the trimmed fraction; nothing when no position on the chain
    // With `wiper`: the resistance from the wiper to ground as the results text shows it, and the
    // trim's sensitivity, the output's change per ohm of that resistance and what it moves the
    // reading by (both signed: a rising output per ohm is positive).
    double r4WiperOhms = 0;
    double millivoltsPerOhm = 0;
    double hectopascalsPerOhm = 0;
    // The errors left at LoBaro and HiBaro, and the larger of the two.
    ErrorFigures lo, hi;
    const ErrorFigures& Largest() const;
};

// How a select-on-test row's band of errors left was found (remaining_bands.h).
enum class RemainingBasis {
    SpanOnly,   // the sensor off in span alone, every other part exact: no boards were drawn
    Boards,     // the boards drawn that reached the row, with a margin for their sampling
    WorstCase,  // too few boards reached the row to estimate it: the row's worst case instead
};

// "span-only", "boards", "worst-case": as the JSON names it.
std::string_view RemainingBasisName(RemainingBasis basis);

// One row of the select-on-test table: for an error measured at the second reading within
// [from, to], fit `r3` instead and trim again at the test pressure; the error then left at both
// ends, LoBaro and HiBaro, is within [remainingLow, remainingHigh] for 99.73 % of the boards
// that reach the row (as `remainingBasis` says; remaining_bands.h).
struct SelectOnTestRow {
    double measuredFromMillivolts = 0, measuredToMillivolts = 0;
    R3Combination r3;
    double remainingLowMillivolts = 0, remainingHighMillivolts = 0;
    bool keep = false;  // the row's R3 is the one fitted: the board stays as it is
    RemainingBasis remainingBasis = RemainingBasis::SpanOnly;
    std::uint64_t remainingBoards = 0;  // of the boards drawn for the bands, those read here
};

struct SelectOnTest {
    double secondReadingInHg = 0;           // the end of the span farther from the test pressure
    double secondAbsoluteHectopascals = 0;  // the pressure at the sensor's port there
    double setOutputVolts = 0;              // what a board that is right reads there
    // Where the rows' R3s come from: values of `series`, or of the stock, up to `parts` joined.
    Series series = Series::E96;
    int parts = 1;
    bool fromStock = false;
    std::vector<SelectOnTestRow> rows;  // by the measured error, rising
    // The span errors of the sensor the rows read the error as, either way (a fraction).
    double spanCovered = 0.05;
    // The boards drawn for the rows' bands, and how their parts were drawn.
    std::uint64_t bandBoards = 0;
    bool bandNormal = false;  // normal with the tolerance at 3 sigma; else flat
};

// The output to set for a reading of a station nearby in place of the test pressure.
struct StationReading {
    double readingInHg = 0;  // sea-level corrected
    double setOutputVolts = 0;
};

struct Calibration {
    FittedR3 fitted;
    bool atDesignPoint = true;  // no test pressure was given
    // The test pressure as typed: --test-pressure's, else the entry of the design point's end.
    // Its unit is the one the calibration shows pressures in.
    TypedReading testPressureTyped;
    TestPressureTrim test;
    // The test pressure as the sensor's port sees it, absolute: the sea-level corrected reading
    // times the site's pressure ratio.
    double testAbsoluteHectopascals = 0;
    // The designed line's slope: the output's millivolts per hPa of sea-level corrected reading.
    double lineMillivoltsPerHectopascal = 0;
    // The limit the last step passes a board by, at both pressures: --limit's, when given.
    // The output to set for a few station readings either side of the test pressure.
    std::vector<StationReading> stationReadings;
    std::optional<double> passLimitMillivolts;
    std::string passLimitText;  // as typed: "0.5 hPa"
    // The test pressure within the span that leaves the smallest largest error for this R3.
    std::optional<TestPressureTrim> best;
    std::optional<SelectOnTest> selectOnTest;
};

// The span errors of the sensor that the select-on-test table covers, either way: well beyond a
// typical sensor's 1.5 %, so that the fixed parts' share, which acts alike, fits in as well.
inline constexpr double kSelectOnTestSpanError = 0.05;

// The calibration that `request` asks for, of the board that `design` (a record after
// a Calculate from the entries `typed`) describes in `model`, fitted with `fitted`. The
// select-on-test table's R3s are values of the series (E96 when none is given), one part each, or
// with --r3-parts the search's best of up to that many parts of the series or the stock.
// The errors read at the second pressure that a select-on-test table must span, in mV.
struct ReadingsToSpan {
    double lowMillivolts = 0;
    double highMillivolts = 0;
};

// With `mustSpan` (the readings of the board at every corner of its tolerances), the table's span
// errors are widened beyond kSelectOnTestSpanError until its rows hold them, as far as a board can
// be trimmed.
Calibration Calibrate(const DesignState& design, const EntryTexts& typed, const CircuitModel& model,
                      const FittedR3& fitted, const StandardValueRequest& standard,
                      const CalibrationRequest& request,
                      const std::optional<ReadingsToSpan>& mustSpan = std::nullopt);

class BoardModel;

// The nominal board fitted with an R3 of `r3Ohms` (as fitted, as shown) trimmed at the sea-level
// corrected reading `readingInHg`, as step 3 of the calibration trims it, and the errors it
// leaves at both ends; `board` is the design's (a record after a Calculate).
TestPressureTrim NominalTrimAt(const DesignState& design, const BoardModel& board,
                               double readingInHg, double r3Ohms);

// The pressure at the sensor's port, absolute, in hPa, of the sea-level corrected reading
// `readingInHg`: as the sensor reads it, the reading times the pressure ratio.
double AbsoluteHectopascals(const DesignState& design, double readingInHg);

// The output on the designed line at the sea-level corrected reading `readingInHg`.
double DesignedLineVolts(const DesignState& design, double readingInHg);

}  // namespace velmarq::designer
