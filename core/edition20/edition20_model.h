#pragma once

#include "core/circuit_model.h"

namespace velmarq {

// Edition 20's design pass. Every circuit constant is built in: a 10 kilohm chain R4 + R9 + R8,
// stage 1 with 15 kilohm feedback over 2.7 kilohm plus the wiper's resistance, stage 2 on legs
// of 2.2 and 2.7 kilohm (their parallel value built in as 1.2122 kilohm), a 5 V supply.
// It designs at the design point (DesignVin, DesignVout), the high end of the span.
class Edition20Model final : public CircuitModel {
  public:
    Edition edition() const override { return Edition::E20; }
    void EvaluatePass(DesignState& state) const override;
    DesignEnd designEnd() const override { return DesignEnd::High; }
    BoardDescription DescribeBoard(const DesignState& design) const override;
    StageConstants Stages(const PartValues& parts) const override;
    double ShownR4WiperOhms(double wiper, double chainKilohm) const override;
};

}  // namespace velmarq
