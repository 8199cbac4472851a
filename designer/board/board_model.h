#pragma once

#include <optional>

#include "core/board.h"
#include "core/circuit_model.h"
#include "core/design_state.h"
#include "core/edition.h"

namespace velmarq::designer {

// The conditioner as built, run forwards: the output volts for a sensor voltage, a wiper fraction
// and an R3 as fitted. It is the design pass solved the other way round, with what the edition's
// model says of its board (core/board.h): the stage constants of its parts, stage 2 sized by R3,
// stage 1's offset the wiper's volts times Gain1 - 1 of the board's own parts with the sign of
// the design's Offset1, each amplifier's input offset, and the trim that the shown R3 carries.
// These are the figures of the program's model, not of a simulated or measured board. What the
// candidates of a standard series make of it is standard_value_report.h's business; this class
// holds no edition's numbers.
class BoardModel {
  public:
    // The board that `design` (a record after a Calculate) describes, with its parts at their
    // nominal values, in the model of `edition` or `model`.
    BoardModel(const DesignState& design, Edition edition);
    BoardModel(const DesignState& design, const CircuitModel& model);
    // The same board with its parts at `parts` (kilohm, as BoardDescription's), for a board whose
    // parts are off their nominal values.
    BoardModel(const DesignState& design, const CircuitModel& model, const PartValues& parts);
    // The same with a sensor off its nominal transfer as well, whose output at the design point
    // is `designSensorVolts`: the wiper is then trimmed on that sensor's output, as a technician
    // trims a board at the design point's pressure. The other sensor volts are OutputVolts'.
    BoardModel(const DesignState& design, const CircuitModel& model, const PartValues& parts,
               double designSensorVolts);

    const BoardDescription& Description() const { return description_; }

    double Gain1(double wiper) const;
    double Offset1(double wiper) const;  // signed as the design's
    double OutputVolts(double sensorVolts, double wiper, double r3ShownOhms) const;
    // The two stages at `sensorVolts` with R3 as shown, for a run at many wipers: OutputVolts'.
    TwoStagesAtR3 StagesAt(double sensorVolts, double r3ShownOhms) const;
    // The resistance from the wiper to ground as the results text shows it, trim included.
    double R4WiperOhms(double wiper) const;

    // The wiper fraction on the chain (0 to 1) at which the output is exact at the edition's
    // design point with R3 as built; the one nearest the design's own wiper when there are
    // several. Nothing when no position on the chain trims it.
    std::optional<double> TrimWiper(double r3ShownOhms) const;
    // The same at any point: the wiper at which the output is `outputVolts` at the sensor
    // voltage `sensorVolts`, as a technician trims it at a test pressure.
    std::optional<double> TrimWiperAt(double sensorVolts, double outputVolts,
                                      double r3ShownOhms) const;
    // Where the model would put the wiper when no position on the chain trims it: a fraction
    // beyond the chain's ends; nothing when the model has no such fraction either.
    std::optional<double> WiperBeyondChain(double r3ShownOhms) const;

    double LoVin() const { return loVin_; }
    double HiVin() const { return hiVin_; }
    double LoVolts() const { return loVolts_; }
    double HiVolts() const { return hiVolts_; }

  private:
    std::optional<double> RootNearDesign(double from, double to, int intervals,
                                         double r3ShownOhms) const;

    const CircuitModel& model_;
    BoardDescription description_;
    StageConstants stages_{};
    double offsetSign_ = 1;
    double loVin_ = 0, hiVin_ = 0, loVolts_ = 0, hiVolts_ = 0;
    double designWiper_ = 0;
    double designSensorVolts_ = 0;
};

}  // namespace velmarq::designer
