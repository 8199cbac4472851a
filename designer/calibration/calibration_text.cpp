/*
 * Writes a finished calibration out as the numbered steps of a bench procedure; the figures come
 * in already computed, and here they are only chosen, rounded and worded. CalibrationText builds
 * one string from front to back, and the Append helpers add their steps to its end, so the order
 * of the calls is the order of the text. Pressures are passed on in inHg and turned into the
 * caller's unit as they are written. The step numbers are literals spread over several functions,
 * so adding or dropping a step means changing them together.
 */
#include "designer/calibration/calibration_text.h"

#include <algorithm>
#include <cmath>

#include "designer/entries/ohms_text.h"
#include "designer/entries/reading_units.h"
#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

// A signed figure, as Signed, or in its shortest form beyond kMostFixedMagnitude.
std::string SignedFigure(double value, int places) {
    // NaN fails this comparison as well, so it takes the shortest form and gets no plus.
    if (std::fabs(value) < kMostFixedMagnitude) return Signed(value, places);
    std::string text = value > 0 ? "+" : "";
    AppendShortest(text, value);
    return text;
}

// R3 as a parts list writes it: one part in ohms, joined parts as engineers write them
// (3.48k//976k) and, with `total`, what they come to.
std::string Ohms(const R3Combination& r3, bool total = true) {
    // A single part is its own total, so nothing follows it even when `total` is set.
    if (r3.partsOhms.size() == 1) return CombinationText(r3) + " Ohms";
    std::string text = CombinationText(r3, OhmsWritten);
    if (total) text += " = " + Rounded(r3.Ohms(), 7);
    return text + " Ohms";
}

// Pads `text` to `width` characters, for the table's columns, and at least two blanks apart.
std::string Column(std::string text, std::size_t width) {
    // The 2 is added to the size rather than taken off the difference, because the sizes are
    // unsigned and a text longer than the column would wrap to a huge count. With width 22, 19
    // characters get 3 blanks, while 20 or 25 get 2, the longer one pushing the rest of its line
    // to the right.
    text.append(text.size() + 2 < width ? width - text.size() : 2, ' ');
    return text;
}

std::string Range(double from, double to) {
    return SignedFigure(from, 1) + " to " + SignedFigure(to, 1);
}

// The designed line's slope, and the volts to set for a station's reading near the test pressure.
void AppendStationReadings(std::string& out, const Calibration& c, std::string_view unit) {
    // The direction is in the word and the figure is a magnitude, so no minus sign appears; a
    // slope of exactly 0 reads as "rises".
    out += "     The line " +
           std::string(c.lineMillivoltsPerHectopascal < 0 ? "falls " : "rises ") +
           Readable(std::fabs(c.lineMillivoltsPerHectopascal), 3) +
           " mV for each hPa of reading; for a station's reading\n     instead of the test "
           "pressure, set the output to:";
    // These two units are coarse: 0.01 inHg is about 0.34 hPa and 0.01 kPa is 0.1 hPa, so they
    // need a third decimal. The match is on the exact spelling; other units get two.
    const int places = unit == "inHg" || unit == "kPa" ? 3 : 2;
    constexpr std::size_t kPerLine = 3;
    for (std::size_t i = 0; i < c.stationReadings.size(); ++i) {
        const StationReading& station = c.stationReadings[i];
        // Entries 0, 3, 6 and so on open a new line, and the ones between follow a comma.
        out += i % kPerLine == 0 ? "\n       " : ",  ";
        out += Fixed(ReadingIn(station.readingInHg, unit), places) + ' ' + std::string(unit) +
               ": " + Readable(station.setOutputVolts, 4) + " V";
    }
    out += ".\n";
}

// The last step: both pressures read again, and the board passed within the limit.
void AppendCheck(std::string& out, const Calibration& c, std::string_view unit) {
    if (!c.test.wiper) return;
    // Steps 1 to 3 come before in either case, and select on test takes 4 and 5, so the check is
    // step 6 with it and step 4 without.
    const int step = c.selectOnTest ? 6 : 4;
    std::string readings =
        ReadingText(c.test.readingInHg, unit) + " (" + Readable(c.test.setOutputVolts, 4) + " V)";
    if (c.selectOnTest) {
        readings += " and " + ReadingText(c.selectOnTest->secondReadingInHg, unit) + " (" +
                    Readable(c.selectOnTest->setOutputVolts, 4) + " V)";
    }
    out += "  " + std::to_string(step) + ". Check: apply " + readings +
           "\n     again from a pressure source and read the output at each; ";
    // Without a limit there is no figure to pass the board by, so the step refers to the option
    // that states one.
    if (c.passLimitMillivolts) {
        out += "pass the board when each\n     reading is within +-" +
               Readable(*c.passLimitMillivolts, 3) + " mV (+-" + c.passLimitText +
               ") of its volts.\n";
    } else {
        out += "pass it within the error\n     the barometer must meet (--limit states it).\n";
    }
}

void AppendSelectOnTest(std::string& out, const Calibration& c, std::string_view unit) {
    // Dereferenced unchecked: the caller must have made sure that the table is there.
    const SelectOnTest& table = *c.selectOnTest;
    // Written once and used twice, so the technician compares with and subtracts the same rounded
    // volts. A reading of 2.513 V where 2.500 V is right is an error of +13 mV, looked up in the
    // table's first column.
    const std::string right = Readable(table.setOutputVolts, 4) + " V";
    out += "  4. Apply " + ReadingText(table.secondReadingInHg, unit) + ", " +
           Fixed(table.secondAbsoluteHectopascals, 2) +
           " hPa absolute at the sensor's port, from a\n     pressure source (a station's "
           "reading serves for one pressure only), and read the output;\n     a board that is "
           "right reads " +
           right + " there, and the error is the reading less " + right + ".\n";
    out +=
        "  5. Find the error in the table, fit the R3 it names instead and trim again as in "
        "step 3.\n" +
        RemainingBandText(table) + "\n     The table's R3s are " + SelectOnTestPartsText(table) +
        ". It reads the error as the\n     sensor's span off, by up to " +
        Readable(table.spanCovered * 100, 1) +
        " % either way; the fixed parts off their values act alike.\n";
    // Step 5's text is already written by now; only the column heads, the rows and the closing
    // advice are left out, and the check step still follows.
    if (table.rows.empty()) {
        out += "     No R3 of the series mends this board: no wiper position trims it.\n";
        return;
    }
    // The heads and the rows are padded with the same widths, which is what lines them up; a cell
    // within two characters of its width or longer shifts the columns after it.
    constexpr std::size_t kErrorWidth = 22;
    constexpr std::size_t kR3Width = 30;
    constexpr std::size_t kLeftWidth = 20;
    // DrawRemainingBands sets the number of boards. At 0 no boards were drawn, so there are no
    // counts to show and the last column needs no padding.
    const bool drawn = table.bandBoards > 0;
    out += "     " + Column("Error read (mV)", kErrorWidth) + Column("Fit R3", kR3Width) +
           (drawn ? Column("Then left (mV)", kLeftWidth) + "Boards" : "Then left (mV)") + '\n';
    for (const SelectOnTestRow& row : table.rows) {
        std::string r3 = Ohms(row.r3, false);
        // The totals are compared exactly, as JoinRowsOfOneR3 does: other parts with the very same
        // total are marked too, and a total off in its last bit is not.
        if (row.r3.Ohms() == c.fitted.r3.Ohms()) r3 += ", as fitted";
        std::string left = RemainingRangeText(row);
        if (drawn) left = Column(left, kLeftWidth) + std::to_string(row.remainingBoards);
        out += "     " +
               Column(Range(row.measuredFromMillivolts, row.measuredToMillivolts), kErrorWidth) +
               Column(r3, kR3Width) + left + '\n';
    }
    out +=
        "     An error outside the table is more than the span errors it covers: check the "
        "board.\n";
}

}  // namespace

namespace {

// Both functions below compare with this, but their "within 0.01 mV" is spelled out, so the texts
// must change along with the value.
constexpr double kLeastMillivolts = 0.01;  // the least error left a figure is given for

std::string Hectopascals(double hectopascals, bool signed_) {
    // Half of the third decimal: anything smaller would round to 0.000, so a bound is given
    // instead, without a sign.
    if (std::fabs(hectopascals) < 0.0005) return "under 0.001 hPa";
    return (signed_ ? SignedFigure(hectopascals, 3) : Readable(std::fabs(hectopascals), 3)) +
           " hPa";
}

}  // namespace

std::string ErrorLeftText(const ErrorFigures& error) {
    // Exactly 0 only at the pressure the board is trimmed at, where the trim sets the output.
    if (error.millivolts == 0) return "nothing (the trim sets it)";
    // Must come after the test for exactly 0, which would pass here too and lose its own wording.
    if (std::fabs(error.millivolts) < kLeastMillivolts) return "within 0.01 mV";
    return SignedFigure(error.millivolts, 2) + " mV (" + Hectopascals(error.hectopascals, true) +
           ")";
}

// Takes a magnitude, so the sign is dropped from both figures; an error of exactly 0 has no
// wording of its own here and reads "within 0.01 mV".
std::string LargestLeftText(const ErrorFigures& error) {
    if (std::fabs(error.millivolts) < kLeastMillivolts) return "within 0.01 mV";
    return "at most " + Readable(std::fabs(error.millivolts), 2) + " mV (" +
           Hectopascals(error.hectopascals, false) + ")";
}

// The percentages are literals that follow from kBandTail and kBandTailConfidence: 0.135 % on
// either side leaves 99.73 %, and 2.5 % of doubt on either side leaves 95 %. The text ends without
// a line break, which the caller adds.
std::string RemainingBandText(const SelectOnTest& table) {
    if (table.bandBoards == 0) {
        return "     The error then left is within the last column for a board off in span "
               "alone;\n     boards off elsewhere too keep more.";
    }
    return "     The error then left at both ends is within the last column for 99.73 % of the\n"
           "     boards that find the row (with 95 % confidence), from " +
           std::to_string(table.bandBoards) + " boards drawn " +
           (table.bandNormal ? "normal" : "flat") +
           "\n     within their tolerances and calibrated so, the bench's errors and the new R3's\n"
           "     tolerance included; a row too few of them find gives its worst case, marked *.";
}

std::string RemainingRangeText(const SelectOnTestRow& row) {
    std::string text = SignedFigure(row.remainingLowMillivolts, 1) + " to " +
                       SignedFigure(row.remainingHighMillivolts, 1);
    // The mark is explained only in the wording RemainingBandText gives when boards were drawn.
    if (row.remainingBasis == RemainingBasis::WorstCase) text += " *";
    return text;
}

std::string SelectOnTestPartsText(const SelectOnTest& table) {
    const std::string from =
        table.fromStock ? std::string("the stock") : std::string(SeriesName(table.series));
    // The short form is for single parts of a series; one part from the stock still reads "the
    // best of up to 1 part of the stock".
    if (table.parts == 1 && !table.fromStock) return "values of " + from;
    return "the best of up to " + std::to_string(table.parts) +
           (table.parts == 1 ? " part" : " parts") + " of " + from;
}

std::string CalibrationText(const Calibration& c, const std::optional<Trimmer>& trimmer) {
    const std::string_view unit = c.testPressureTyped.unit;
    const TestPressureTrim& t = c.test;
    std::string out = "Calibration, by the program's circuit model (R3 = " + Ohms(c.fitted.r3) +
                      ", " + std::string(FittedFromText(c.fitted.from)) + "):\n";
    out += "  1. Fit R3 = " + Ohms(c.fitted.r3) + ".\n";
    out += "  2. Apply " + ReadingText(t.readingInHg, unit) + ", sea-level corrected, " +
           Fixed(c.testAbsoluteHectopascals, 2) + " hPa absolute at the sensor's port";
    // The promise of figures "below" is kept by AppendStationReadings, called further down under
    // the same condition; the two must stay in agreement.
    out += c.atDesignPoint ? ",\n     the edition's design point.\n"
                           : ":\n     a pressure applied, or today's reading of a station nearby "
                             "(then set the output\n     for that reading, below).\n";
    // Without a wiper position there is no trim to describe, so the text ends here, before the
    // sensitivities, the errors left, the table and the check.
    if (!t.wiper) {
        out += "  3. No wiper position on the chain brings the output to " +
               Readable(t.setOutputVolts, 4) + " V there with this R3: fit another R3.\n";
        return out;
    }
    out += "  3. Turn the trimmer until the output reads " + Readable(t.setOutputVolts, 4) +
           " V\n     (R4 wiper to GND is then about " + Readable(t.r4WiperOhms, 0) + " Ohms).\n";
    out += "     The output " + std::string(t.millivoltsPerOhm < 0 ? "falls " : "rises ") +
           Readable(std::fabs(t.millivoltsPerOhm), 3) + " mV (" +
           Readable(std::fabs(t.hectopascalsPerOhm), 4) +
           " hPa of reading) for each ohm\n     that the wiper's resistance to ground grows.\n";
    // A turn's effect needs R4 apart from R9 and R8, so it can be given only when the chain was
    // sized as parts.
    if (trimmer) {
        out += "     One turn of R4, the " + OhmsWritten(trimmer->r4Ohms) + " trimmer (" +
               Readable(kTrimmerTurns, 0) + " turns) between R9 = " + OhmsWritten(trimmer->r9Ohms) +
               " and R8 = " + OhmsWritten(trimmer->r8Ohms) + ", moves the output\n     " +
               Readable(trimmer->millivoltsPerTurn, 3) + " mV (" +
               Readable(trimmer->hectopascalsPerTurn, 3) + " hPa of reading).\n";
    } else {
        // Unsized, the board's description has the chain only as its total.
        out +=
            "     No figure per degree of the trimmer: the board's description gives the chain\n"
            "     R4 + R9 + R8 only as its total, so neither which part is the trimmer nor its\n"
            "     turns are known.\n";
    }
    out += "     Then left: at LoBaro " + ErrorLeftText(t.lo) + ", at HiBaro " +
           ErrorLeftText(t.hi) + ".\n";
    if (c.best) {
        out += "     The best test point for this R3 is " + ReadingText(c.best->readingInHg, unit) +
               ":\n     trimmed there, it leaves " + LargestLeftText(c.best->Largest()) +
               " at either end.\n";
    }
    // The station readings carry on step 3 and have no number of their own, so they must come
    // before the table's steps 4 and 5 and the closing check.
    if (!c.atDesignPoint) AppendStationReadings(out, c, unit);
    if (c.selectOnTest) AppendSelectOnTest(out, c, unit);
    AppendCheck(out, c, unit);
    return out;
}

}  // namespace velmarq::designer
