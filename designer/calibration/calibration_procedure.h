#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/circuit_model.h"
#include "core/design_state.h"
#include "designer/board/board_model.h"
#include "designer/calibration/calibration.h"
#include "designer/tolerance/bench.h"
#include "designer/tolerance/board_calibration.h"
#include "designer/tolerance/drawn_board_trim.h"

namespace velmarq::designer {

// The calibration a technician follows, as calibration_text.cpp prints its steps, run on one
// board whose parts, sensor and bench are drawn (the Monte Carlo's boards, the worst case's
// corners), in the program's model:
//   test-pressure:  the test pressure applied, off by the bench's pressure error; the trimmer
//                   turned until the meter, off by its own error, reads the designed line's volts
//                   at the test pressure; the wiper left within half a trim step of there.
//   select-on-test: then the second pressure applied and the output read, both off by the
//                   bench's errors; the error read picks the table's row, whose R3 is fitted (each
//                   part drawn within its tolerance) and the board trimmed again as before, or,
//                   in a row of the R3 fitted, the board left as it is; a reading outside every
//                   row fails the board.
// The errors left are those of the board in service at LoBaro and HiBaro exactly. Without a
// calibration asked for, the tolerance analysis trims each board at the design point instead.
// A board after the first trim and the reading at the second pressure: as it is then, the R3
// fitted kept, and as its row of the table leaves it. Both carry the row read.
struct KeptOrMended {
    DrawnBoardTrim kept, mended;
};

class CalibrationProcedure final : public BoardCalibration {
  public:
    // Where the draws of the replacement R3's parts begin among ProcedureDraws.
    static constexpr std::size_t kFirstReplacementDraw = 5;

    // The procedure `calibration` prints for `design` (a record after a Calculate): at its test
    // pressure (the design point's reading when none was given), with its select-on-test table
    // when it has one; a replacement R3's parts drawn within `replacementTolerance` (a fraction).
    CalibrationProcedure(const DesignState& design, const CircuitModel& model,
                         const Calibration& calibration, const Bench& bench,
                         double replacementTolerance);

    Procedure procedure() const override { return procedure_; }
    const Bench& bench() const override { return bench_; }
    std::size_t Rows() const override { return rows_.size(); }
    DrawnBoardTrim Calibrate(const DrawnBoard& board, const ProcedureDraws& draws) const override;
    DrawnBoardTrim TrimOnly(const DrawnBoard& board) const override;
    // The error `board` reads at the second pressure after the first trim, on an ideal bench, in
    // mV; nothing when it cannot be trimmed or the procedure reads no second pressure.
    std::optional<double> ReadAtSecond(const DrawnBoard& board) const;
    // How far the bench alone may move a reading at the second pressure, in mV: the meter's
    // error, the pressure's through the line's slope, and half a trim step through the trim.
    double BenchReadingMargin() const;
    // How far the bench alone may move an error left after the table's R3 is fitted, in mV.
    double BenchLeftMargin() const;
    // `board` calibrated as Calibrate does, and beside it as it would be left had its row kept the
    // R3 fitted.
    KeptOrMended CalibrateBoth(const DrawnBoard& board, const ProcedureDraws& draws) const;
    // `board` calibrated as if its reading had found `row` of the table (Rows()), with the
    // bench's errors and the replacement's parts off by `draws` times their bounds.
    DrawnBoardTrim CalibrateInRow(const DrawnBoard& board, std::size_t row,
                                  const ProcedureDraws& draws) const;
    const std::vector<SelectOnTestRow>& TableRows() const { return rows_; }
    double FittedOhms() const { return fittedOhms_; }
    double ReplacementTolerance() const { return replacementTolerance_; }

  private:
    // The wiper of `board` with `r3Ohms` trimmed at the test pressure, the bench off by the unit
    // draws pressure, meter, wiper from `draws`.
    std::optional<double> TrimAtTest(const BoardModel& model, const DrawnBoard& board,
                                     double r3Ohms, const double* draws) const;
    // The row of the table in which `board`, trimmed once to `wiper`, reads; nothing outside it.
    std::optional<std::size_t> RowRead(const BoardModel& model, const DrawnBoard& board,
                                       double wiper, const ProcedureDraws& draws) const;
    // The board trimmed once to `wiper` and read in the table's row `row`: kept, or its R3 fitted
    // and trimmed again.
    DrawnBoardTrim Mend(const BoardModel& model, const DrawnBoard& board, double wiper,
                        std::size_t row, const ProcedureDraws& draws) const;
    DrawnBoardTrim Left(const BoardModel& model, const DrawnBoard& board, double wiper,
                        double r3Ohms) const;
    // The nominal sensor's volts at `readingInHg` applied off by a unit draw of the bench's
    // pressure error.
    double NominalSensorVolts(double readingInHg, double pressureDraw) const;

    Procedure procedure_;
    Bench bench_;
    DesignState design_;
    const CircuitModel& model_;
    double testInHg_ = 0, testSensorVolts_ = 0, testSetVolts_ = 0;
    double secondInHg_ = 0, secondSetVolts_ = 0;
    double fittedOhms_ = 0;
    double lineMillivoltsPerHectopascal_ = 0;
    double millivoltsPerOhm_ = 0;
    double replacementTolerance_ = 0;
    std::vector<SelectOnTestRow> rows_;
};

// Visits the board at every corner of the tolerances of `boards` (each varied part at either
// limit); none when more parts vary than the worst case enumerates (kMostCornerParts).
void ForEachCorner(const DrawnBoardTrimmer& boards,
                   const std::function<void(const DrawnBoard& corner)>& visit);

// The errors read at the second pressure at every corner of the tolerances of `boards`, as
// `procedure` trims and reads them, widened by the bench's own margin: what a select-on-test
// table must span for every in-tolerance board to find its row. Nothing when no corner is read.
std::optional<ReadingsToSpan> CornerReadings(const DrawnBoardTrimmer& boards,
                                             const CalibrationProcedure& procedure);

}  // namespace velmarq::designer
