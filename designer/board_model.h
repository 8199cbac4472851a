#pragma once

#include <optional>

#include "core/design_state.h"
#include "core/edition.h"

namespace velmarq::designer {

// The conditioner as built, run forwards: the output volts for a sensor voltage, a wiper fraction
// and an R3 as fitted. It is the design pass solved the other way round, with the edition's own
// stage-1 gain, and stage 2 sized by R3:
//   Gain1(x) = 1 + F / (B + (x (1 - x)) S)          as the pass computes it
//   |Offset1|(x) = 15 x / (0.27 + x (1 - x))        the wiper quadratic solved for |Offset1|,
//                                                   with the sign of the design's Offset1
//   R3 (kilohm) = (R3 as shown + 53) / 1000         the shown value carries the -53 ohm trim
//   Gain2 = 1 + R3 / P,  Offset2 = 10 R3 / L        P and L as the pass sizes R3 and Offset2
//   output = Gain2 (Gain1 Vin - Offset1) - Offset2
// These are the figures of the program's model, not of a simulated or measured board. What the
// candidates of a standard series make of it is standard_value_report.h's business.
class BoardModel {
  public:
    // The board that `design` (a record after a Calculate) describes, in `edition`.
    BoardModel(const DesignState& design, Edition edition);

    double Gain1(double wiper) const;
    double Offset1(double wiper) const;  // signed as the design's
    double OutputVolts(double sensorVolts, double wiper, double r3ShownOhms) const;
    // The resistance from the wiper to ground as the results text shows it, -77 ohm trim included.
    double R4WiperOhms(double wiper) const;

    // The wiper fraction on the chain (0 to 1) at which the output is exact at the edition's
    // design point (edition 20 the high end, edition 30 the low end) with R3 as built; the one
    // nearest the design's own wiper when there are several. Nothing when no position on the
    // chain trims it.
    std::optional<double> TrimWiper(double r3ShownOhms) const;
    // Where the model would put the wiper when no position on the chain trims it: a fraction
    // beyond the chain's ends; nothing when the model has no such fraction either.
    std::optional<double> WiperBeyondChain(double r3ShownOhms) const;

    double LoVin() const { return loVin_; }
    double HiVin() const { return hiVin_; }
    double LoVolts() const { return loVolts_; }
    double HiVolts() const { return hiVolts_; }

  private:
    double DesignPointMiss(double wiper, double r3ShownOhms) const;
    std::optional<double> RootNearDesign(double from, double to, int intervals,
                                         double r3ShownOhms) const;

    Edition edition_;
    double feedback_ = 0, base_ = 0, chain_ = 0;  // stage 1, kilohm: F, B and the chain sum S
    double parallel_ = 0, leg_ = 0;               // stage 2, kilohm: P and L
    double offsetSign_ = 1;
    double designVin_ = 0, designVout_ = 0;
    double loVin_ = 0, hiVin_ = 0, loVolts_ = 0, hiVolts_ = 0;
    double designWiper_ = 0;
};

}  // namespace velmarq::designer
