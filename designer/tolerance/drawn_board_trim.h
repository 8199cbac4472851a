#pragma once

#include <span>
#include <vector>

#include "core/board.h"
#include "core/circuit_model.h"
#include "core/design_state.h"
#include "designer/board/board_model.h"
#include "designer/parts/r3_combination.h"
#include "designer/tolerance/tolerances.h"

namespace velmarq::designer {

// What is left of a board trimmed as a technician trims it: its parts and its sensor at their
// drawn values, the wiper re-trimmed so that the output is exact at the edition's design point
// (the pressure of that end applied to the drawn sensor), and the output errors at both ends.
// These are the figures of the program's model (board_model.h), not of a measured board.
struct DrawnBoardTrim {
    bool trimmable = false;  // a wiper position on the chain trims it; without one all else is 0
    double wiper = 0;        // the re-trimmed fraction of the chain
    // The output less the output wanted, at LoBaro and at HiBaro, in millivolts.
    double loMillivolts = 0;
    double hiMillivolts = 0;
    // Calibrated on test (board_calibration.h): read outside every row of the select-on-test
    // table, and failed, its errors 0; else the row it was read in, or -1 for none.
    bool outsideTable = false;
    int row = -1;
    // The R3 the board is left with: the one drawn, or the select-on-test table's in its place.
    double r3Ohms = 0;
};

// A board with its parts drawn, before any trim: the values the model reads (kilohm, volt), R3
// as the drawn parts join, the sensor's span and offset (tolerances.h's DrawnSensorVolts), and
// the share of its nominal supply that the sensor is supplied with.
struct DrawnBoard {
    PartValues parts;
    double r3Ohms = 0;
    double span = 0;
    double offsetVolts = 0;
    double sensorSupplyShare = 1;

    // The drawn sensor's volts for the nominal sensor's `vin`: drawn off in span and offset, on
    // its drawn supply. The nominal board gives `vin` to the bit.
    double SensorVolts(double vin) const {
        return DrawnSensorVolts(vin, span, offsetVolts) * sensorSupplyShare;
    }
};

// The boards of one design whose parts are drawn off their nominal values.
class DrawnBoardTrimmer {
  public:
    // For a designed record (after a Calculate) of `model`, with R3 fitted as `r3` and the parts
    // varied as `parts` (ToleratedParts for the same board and R3), the sensor supplied as
    // `wiring` says.
    DrawnBoardTrimmer(const DesignState& design, const CircuitModel& model, R3Combination r3,
                      std::vector<ToleratedPart> parts, SensorSupplyWiring wiring);

    const std::vector<ToleratedPart>& Parts() const { return parts_; }
    const R3Combination& R3() const { return r3_; }
    SensorSupplyWiring Wiring() const { return wiring_; }

    // The board with Parts()[i] off by deviations[i], one for each part: a fraction of its value
    // for a resistor, a supply and the span, volts for an offset (as ToleratedPart::tolerance).
    // A board whose deviations are all 0 is the nominal board, to the bit.
    DrawnBoardTrim Trim(std::span<const double> deviations) const;
    DrawnBoardTrim Nominal() const;
    // The same board read with the wiper left at `wiper`, where an earlier trim put it: the
    // errors of a board whose parts have moved since (in service), or of one never re-trimmed.
    DrawnBoardTrim ReadAt(std::span<const double> deviations, double wiper) const;
    DrawnBoardTrim ReadAt(const DrawnBoard& board, double wiper) const;
    // The same board untrimmed, for a trim elsewhere than at the design point.
    DrawnBoard Draw(std::span<const double> deviations) const;

    const DesignState& Design() const { return design_; }
    const CircuitModel& Model() const { return model_; }
    // The nominal sensor's volts at the design point, which the drawn sensor's are formed from.
    double DesignSensorVolts() const { return designSensorVolts_; }

  private:
    BoardModel BoardOf(const DrawnBoard& drawn) const;
    DrawnBoardTrim Errors(const DrawnBoard& drawn, const BoardModel& board, double wiper) const;

    DesignState design_;
    const CircuitModel& model_;
    R3Combination r3_;
    std::vector<ToleratedPart> parts_;
    std::vector<char> inVolts_;  // each part's InVolts(), asked once rather than every draw
    SensorSupplyWiring wiring_;
    PartValues nominalParts_;
    double designSensorVolts_ = 0;
    DesignEnd designEnd_ = DesignEnd::High;
};

}  // namespace velmarq::designer
