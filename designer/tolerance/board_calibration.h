#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "designer/tolerance/bench.h"
#include "designer/tolerance/drawn_board_trim.h"

namespace velmarq::designer {

// How a drawn board is calibrated before its errors are counted, for the worst case and the
// Monte Carlo: the procedure a technician follows (the calibration room's, calibration_procedure.h,
// implements it over the board), or, without one, the wiper trimmed at the design point.
enum class Procedure {
    DesignPoint,   // the wiper trimmed at the edition's design point, on an ideal bench
    TestPressure,  // trimmed on the bench at the test pressure
    SelectOnTest,  // then read at the second pressure, R3 fitted by the table, trimmed again
};

// "design-point", "test-pressure", "select-on-test": as the JSON and the CSV name it.
std::string_view ProcedureName(Procedure procedure);

// The draws a procedure takes beside the parts', each of unit bound: flat in [-1, 1], or normal
// with 1 at 3 sigma. In this order: the first trim's pressure, meter and wiper; the second
// reading's pressure and meter; each part of the replacement R3; the second trim's pressure,
// meter and wiper. All 0: the ideal bench, and the replacement's parts at their values.
inline constexpr std::size_t kProcedureDraws = 11;
using ProcedureDraws = std::array<double, kProcedureDraws>;

class BoardCalibration {
  public:
    BoardCalibration() = default;
    BoardCalibration(const BoardCalibration&) = default;
    BoardCalibration& operator=(const BoardCalibration&) = default;
    BoardCalibration(BoardCalibration&&) = default;
    BoardCalibration& operator=(BoardCalibration&&) = default;
    virtual ~BoardCalibration() = default;

    virtual Procedure procedure() const = 0;
    virtual const Bench& bench() const = 0;
    // The rows of the select-on-test table that DrawnBoardTrim::row indexes; 0 without one.
    virtual std::size_t Rows() const = 0;
    // `board` calibrated, with the bench's errors and the replacement's parts off by `draws`
    // times their bounds.
    virtual DrawnBoardTrim Calibrate(const DrawnBoard& board,
                                     const ProcedureDraws& draws) const = 0;
    // `board` after the procedure's first trim alone, on an ideal bench.
    virtual DrawnBoardTrim TrimOnly(const DrawnBoard& board) const = 0;
};

}  // namespace velmarq::designer
