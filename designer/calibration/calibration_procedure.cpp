/*
 * Runs a drawn board through the calibration steps and works out the errors left at both ends of
 * the span. A trim at the test pressure comes first; with a select-on-test table, the error then
 * read at the second pressure picks a row, and the board is kept or given that row's R3 and
 * trimmed again. Each run builds a BoardModel from the board's own parts and passes R3 and the
 * wiper along as arguments, so the methods change no member. The bench's errors and the
 * replacement parts come in as unit draws scaled by their bounds, and all-zero draws stand for an
 * ideal bench. The corner functions use such ideal runs to find the range of readings a table must
 * hold.
 */
#include "designer/calibration/calibration_procedure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>

#include "core/sensor.h"
#include "designer/entries/entry_units.h"
#include "designer/parts/r3_search.h"
#include "designer/tolerance/tolerances.h"
#include "designer/tolerance/worst_case.h"

namespace velmarq::designer {

namespace {

// Where each of a procedure's draws stands among ProcedureDraws (board_calibration.h).
constexpr std::size_t kFirstTrim = 0;  // pressure, meter, wiper
constexpr std::size_t kReading = 3;    // pressure, meter
constexpr std::size_t kReplacement = CalibrationProcedure::kFirstReplacementDraw;
constexpr std::size_t kSecondTrim = 8;  // pressure, meter, wiper
// The replacement's draws take slots 5 to 7 and the second trim starts at 8, so raising
// kMostR3Parts without moving kSecondTrim would make two steps share draws. The assertion stops
// the build instead.
static_assert(kReplacement + static_cast<std::size_t>(kMostR3Parts) == kSecondTrim);
static_assert(kSecondTrim + 3 == kProcedureDraws);

}  // namespace

// The design, the bench and the table's rows are copied, but `model` is held by reference and must
// outlive this object.
CalibrationProcedure::CalibrationProcedure(const DesignState& design, const CircuitModel& model,
                                           const Calibration& calibration, const Bench& bench,
                                           double replacementTolerance)
    : procedure_(calibration.selectOnTest ? Procedure::SelectOnTest : Procedure::TestPressure),
      bench_(bench),
      design_(design),
      model_(model),
      testInHg_(calibration.test.readingInHg),
      testSensorVolts_(calibration.test.sensorVolts),
      testSetVolts_(calibration.test.setOutputVolts),
      fittedOhms_(calibration.fitted.r3.Ohms()),
      lineMillivoltsPerHectopascal_(calibration.lineMillivoltsPerHectopascal),
      millivoltsPerOhm_(calibration.test.millivoltsPerOhm),
      replacementTolerance_(replacementTolerance) {
    // Without a table `rows_` stays empty, so Rows() is 0, and the second pressure's members keep
    // their zeros; the methods that read them are reached only under SelectOnTest or with a row
    // index.
    if (calibration.selectOnTest) {
        secondInHg_ = calibration.selectOnTest->secondReadingInHg;
        secondSetVolts_ = calibration.selectOnTest->setOutputVolts;
        rows_ = calibration.selectOnTest->rows;
    }
}

double CalibrationProcedure::NominalSensorVolts(double readingInHg, double pressureDraw) const {
    // The pressure at the port is the one wanted off by the bench's error, in hPa of the
    // sea-level corrected reading. On an ideal bench it is the reading itself, and the sensor's
    // volts those the calibration computed, to the bit.
    if (pressureDraw == 0 || bench_.pressureErrorHectopascals == 0) {
        return readingInHg == testInHg_ ? testSensorVolts_
                                        : SensorVolts(readingInHg, design_.PressureRatio);
    }
    // A draw of -0.5 with a bench error of 1 hPa lowers the reading by 0.5 / 33.86, about 0.015
    // inHg.
    const double applied = readingInHg + (pressureDraw * bench_.pressureErrorHectopascals) /
                                             kHectopascalPerInchOfMercury;
    return SensorVolts(applied, design_.PressureRatio);
}

// `draws` points at three consecutive values: pressure, meter, wiper. A meter that reads high
// makes the technician stop low, hence the minus sign: with 2.500 V to set, an error of 2 mV and a
// draw of 1, the true output is 2.498 V.
std::optional<double> CalibrationProcedure::TrimAtTest(const BoardModel& model,
                                                       const DrawnBoard& board, double r3Ohms,
                                                       const double* draws) const {
    // The trimmer turned until the meter, off by its error, reads the line's volts; the wiper
    // then left within half a step of there.
    const double outputVolts = testSetVolts_ - (draws[1] * bench_.meterErrorMillivolts) / 1000;
    const std::optional<double> wiper = model.TrimWiperAt(
        board.SensorVolts(NominalSensorVolts(testInHg_, draws[0])), outputVolts, r3Ohms);
    // With no wiper error the model's result goes back untouched, neither rounded by the
    // conversion below nor clamped.
    if (!wiper || draws[2] == 0 || bench_.trimStepOhms == 0) return wiper;
    // The wiper is a fraction, the step is in ohms, so the resistance between the two ends of
    // travel converts one to the other. Over 1000 ohms, a 10 ohm step and a draw of 1 shift the
    // wiper by 5 / 1000 = 0.005. The clamp keeps it on the track when the trim lands near an end.
    const double ohmsPerFraction = model.R4WiperOhms(1) - model.R4WiperOhms(0);
    return std::clamp(*wiper + (draws[2] * (bench_.trimStepOhms / 2)) / ohmsPerFraction, 0.0, 1.0);
}

// Measures the board in service, so no bench error enters here, only what the trim has already put
// into `wiper`. `row` is not set; callers that know the row add it.
DrawnBoardTrim CalibrationProcedure::Left(const BoardModel& model, const DrawnBoard& board,
                                          double wiper, double r3Ohms) const {
    const auto error = [&](double vin, double wanted) {
        // Positive when the output is above the designed line.
        return (model.OutputVolts(board.SensorVolts(vin), wiper, r3Ohms) - wanted) * 1000;
    };
    return {
        .trimmable = true,
        .wiper = wiper,
        .loMillivolts = error(design_.LoVin, design_.LoVolts),
        .hiMillivolts = error(design_.HiVin, design_.HiVolts),
        .r3Ohms = r3Ohms,
    };
}

DrawnBoardTrim CalibrationProcedure::TrimOnly(const DrawnBoard& board) const {
    const BoardModel model(design_, model_, board.parts);
    const ProcedureDraws ideal{};
    // R3 is the board's drawn value, not the nominal `fittedOhms_`.
    const std::optional<double> wiper = TrimAtTest(model, board, board.r3Ohms, &ideal[kFirstTrim]);
    if (!wiper) return {};
    return Left(model, board, *wiper, board.r3Ohms);
}

std::optional<double> CalibrationProcedure::ReadAtSecond(const DrawnBoard& board) const {
    if (procedure_ != Procedure::SelectOnTest) return std::nullopt;
    const BoardModel model(design_, model_, board.parts);
    const ProcedureDraws ideal{};
    const std::optional<double> wiper = TrimAtTest(model, board, board.r3Ohms, &ideal[kFirstTrim]);
    if (!wiper) return std::nullopt;
    const double volts = model.OutputVolts(
        DrawnSensorVolts(NominalSensorVolts(secondInHg_, 0), board.span, board.offsetVolts), *wiper,
        board.r3Ohms);
    // An output of 3.012 V where 3.000 V is wanted reads as +12 mV, the same sign convention as
    // the table's row limits.
    return (volts - secondSetVolts_) * 1000;
}

// The slope and the trim's sensitivity are signed, so their magnitudes are taken to keep the terms
// from cancelling. With a 1 mV meter, 50 mV per hPa at 0.2 hPa, and 0.4 mV per ohm at a 10 ohm
// step, the sum is 1 + 10 + 2 = 13 mV and the margin 26 mV.
double CalibrationProcedure::BenchReadingMargin() const {
    // Twice each: the trim's own error and the reading's, which add at the second pressure.
    return 2 * (bench_.meterErrorMillivolts +
                std::fabs(lineMillivoltsPerHectopascal_) * bench_.pressureErrorHectopascals +
                std::fabs(millivoltsPerOhm_) * bench_.trimStepOhms / 2);
}

double CalibrationProcedure::BenchLeftMargin() const {
    // The first trim's error and the reading's move the error read, and so what the row's R3
    // is fitted against; the second trim's adds to what is left. Each trim's error is the
    // meter's, the pressure's through the line's slope and half a step through the trim; it moves
    // the output alike at both ends.
    const double pressure =
        std::fabs(lineMillivoltsPerHectopascal_) * bench_.pressureErrorHectopascals;
    const double trim = bench_.meterErrorMillivolts + pressure +
                        std::fabs(millivoltsPerOhm_) * bench_.trimStepOhms / 2;
    // Three meter and pressure errors but only two half steps, since reading the output does not
    // turn the trimmer. With 1 mV, 10 mV and 2 mV for the three terms, this gives 2 * 13 + 1 + 10
    // = 37 mV.
    return 2 * trim + bench_.meterErrorMillivolts + pressure;
}

void ForEachCorner(const DrawnBoardTrimmer& boards,
                   const std::function<void(const DrawnBoard& corner)>& visit) {
    const std::vector<ToleratedPart>& parts = boards.Parts();
    std::vector<std::size_t> varied;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A part without tolerance has the same value at both limits; leaving it out avoids
        // doubling the corners for nothing.
        if (parts[i].tolerance != 0) varied.push_back(i);
    }
    // Checked before the first visit, so a caller gets the full set of corners or none, and the
    // shift below stays bounded.
    if (varied.size() > kMostCornerParts) return;
    std::vector<double> deviations(parts.size(), 0.0);
    // Bit j of the mask picks the limit of the j-th varied part: with two varied parts, mask 1
    // puts the first at its upper limit and the second at its lower. With none varied, the single
    // mask 0 visits the board without deviations once.
    for (std::size_t mask = 0; mask < (std::size_t{1} << varied.size()); ++mask) {
        for (std::size_t j = 0; j < varied.size(); ++j) {
            const std::size_t i = varied[j];
            deviations[i] = ((mask >> j) & 1U) != 0 ? parts[i].tolerance : -parts[i].tolerance;
        }
        visit(boards.Draw(deviations));
    }
}

std::optional<ReadingsToSpan> CornerReadings(const DrawnBoardTrimmer& boards,
                                             const CalibrationProcedure& procedure) {
    std::optional<ReadingsToSpan> span;
    ForEachCorner(boards, [&](const DrawnBoard& corner) {
        const std::optional<double> read = procedure.ReadAtSecond(corner);
        // A corner that cannot be trimmed has no reading and does not widen the range.
        if (!read) return;
        // Seeded from the first reading rather than from zero, so a range lying wholly on one side
        // of zero stays there.
        if (!span) span = ReadingsToSpan{*read, *read};
        span->lowMillivolts = std::min(span->lowMillivolts, *read);
        span->highMillivolts = std::max(span->highMillivolts, *read);
    });
    if (span) {
        // Added once, after the extremes are known, because the corners are read on an ideal
        // bench. Readings from -30 to 42 mV with a margin of 26 mV give -56 to 68 mV.
        const double margin = procedure.BenchReadingMargin();
        span->lowMillivolts -= margin;
        span->highMillivolts += margin;
    }
    return span;
}

std::optional<std::size_t> CalibrationProcedure::RowRead(const BoardModel& model,
                                                         const DrawnBoard& board, double wiper,
                                                         const ProcedureDraws& draws) const {
    const double secondVolts = board.SensorVolts(NominalSensorVolts(secondInHg_, draws[kReading]));
    // The meter's error is added here, where the meter reports a fixed output; in TrimAtTest it is
    // subtracted, because there the output is turned to suit the meter.
    const double read = model.OutputVolts(secondVolts, wiper, board.r3Ohms) +
                        (draws[kReading + 1] * bench_.meterErrorMillivolts) / 1000;
    const double readMillivolts = (read - secondSetVolts_) * 1000;
    // Both limits are inclusive and the first match wins, so a reading exactly on a limit shared
    // by two rows goes to the earlier one.
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const SelectOnTestRow& r) {
        return readMillivolts >= r.measuredFromMillivolts &&
               readMillivolts <= r.measuredToMillivolts;
    });
    if (row == rows_.end()) return std::nullopt;
    return static_cast<std::size_t>(row - rows_.begin());
}

DrawnBoardTrim CalibrationProcedure::Calibrate(const DrawnBoard& board,
                                               const ProcedureDraws& draws) const {
    // The board run forwards with its drawn parts; its own design point is not used.
    const BoardModel model(design_, model_, board.parts);
    const std::optional<double> wiper = TrimAtTest(model, board, board.r3Ohms, &draws[kFirstTrim]);
    if (!wiper) return {};
    if (procedure_ == Procedure::TestPressure) return Left(model, board, *wiper, board.r3Ohms);
    const std::optional<std::size_t> row = RowRead(model, board, *wiper, draws);
    // The first trim worked, so the board is marked trimmable, but with no row there is no R3 to
    // choose and no errors are computed.
    if (!row) return {.trimmable = true, .outsideTable = true};
    return Mend(model, board, *wiper, *row, draws);
}

// Both outcomes start from the same first trim, reading and draws, so they differ only by what the
// row does to the board.
KeptOrMended CalibrationProcedure::CalibrateBoth(const DrawnBoard& board,
                                                 const ProcedureDraws& draws) const {
    const BoardModel model(design_, model_, board.parts);
    const std::optional<double> wiper = TrimAtTest(model, board, board.r3Ohms, &draws[kFirstTrim]);
    if (!wiper) return {};
    if (procedure_ == Procedure::TestPressure) {
        const DrawnBoardTrim left = Left(model, board, *wiper, board.r3Ohms);
        return {left, left};
    }
    const std::optional<std::size_t> row = RowRead(model, board, *wiper, draws);
    if (!row) {
        const DrawnBoardTrim outside{.trimmable = true, .outsideTable = true};
        return {outside, outside};
    }
    KeptOrMended both{Left(model, board, *wiper, board.r3Ohms),
                      Mend(model, board, *wiper, *row, draws)};
    // Mend records the row in its own result; Left does not, so the kept board gets it here.
    both.kept.row = static_cast<int>(*row);
    return both;
}

// RowRead is skipped, so the two reading draws have no effect. `row` must be below Rows(): for a
// board that trims, a larger index makes the lookup in Mend throw.
DrawnBoardTrim CalibrationProcedure::CalibrateInRow(const DrawnBoard& board, std::size_t row,
                                                    const ProcedureDraws& draws) const {
    const BoardModel model(design_, model_, board.parts);
    const std::optional<double> wiper = TrimAtTest(model, board, board.r3Ohms, &draws[kFirstTrim]);
    if (!wiper) return {};
    return Mend(model, board, *wiper, row, draws);
}

DrawnBoardTrim CalibrationProcedure::Mend(const BoardModel& model, const DrawnBoard& board,
                                          double wiper, std::size_t rowIndex,
                                          const ProcedureDraws& draws) const {
    const SelectOnTestRow& row = rows_.at(rowIndex);
    const int index = static_cast<int>(rowIndex);
    // In a row of the R3 fitted the board stays as it is: there is nothing to do again.
    if (row.r3.Ohms() == fittedOhms_) {
        // The nominal values only identify the row; the board still carries its drawn R3 and its
        // first wiper setting.
        DrawnBoardTrim kept = Left(model, board, wiper, board.r3Ohms);
        kept.row = index;
        return kept;
    }
    std::array<double, kMostR3Parts> parts{};
    const std::size_t count = row.r3.partsOhms.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A 1000 ohm part with a tolerance of 0.01 and a draw of 0.5 becomes 1005 ohms. The
        // checked access throws if a row ever holds more than kMostR3Parts parts.
        parts.at(i) =
            row.r3.partsOhms[i] * (1 + draws.at(kReplacement + i) * replacementTolerance_);
    }
    // The span stops at `count`, which keeps the array's unused zeros from being joined as parts
    // of zero ohms.
    const double r3Ohms = JoinedOhms(row.r3.connection, std::span(parts.data(), count));
    // The second trim has its own draws, so its bench errors can differ from the first trim's.
    const std::optional<double> again = TrimAtTest(model, board, r3Ohms, &draws[kSecondTrim]);
    // The row is kept even though the new R3 cannot be trimmed, so the failure can still be
    // counted against it.
    if (!again) return {.row = index};
    DrawnBoardTrim mended = Left(model, board, *again, r3Ohms);
    mended.row = index;
    return mended;
}

}  // namespace velmarq::designer
