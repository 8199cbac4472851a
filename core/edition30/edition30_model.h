#pragma once

#include "core/circuit_model.h"
#include "core/component_values.h"

namespace velmarq {

// Edition 30's circuit: a 9.4 kilohm chain of 2 + 5.6 + 1.8, stage 1 with 15 kilohm over
// 2.7 kilohm plus the wiper's share, stage 2 on legs of 1.5 and 1.2 kilohm, 5 V. Initialize
// copies these values into the DesignState fields of the same names; the pass reads them there.
inline constexpr ComponentValues kEdition30Components = {
    .SupplyVolts = 5.0,
    .ChainA = 2,
    .Stage1Feedback = 15,
    .Stage1Base = 2.7,
    .ChainB = 5.6,
    .ChainC = 1.8,
    .Stage2LegB = 1.5,
    .Stage2LegA = 1.2,
};

// Edition 30's design pass. Its component values come from the DesignState: a chain
// ChainA + ChainB + ChainC, stage 1 with Stage1Feedback over Stage1Base plus the wiper's
// resistance, stage 2 sized by the legs Stage2LegA and Stage2LegB, SupplyVolts.
// It designs at the low end of the span (LoVin, LoVolts).
class Edition30Model final : public CircuitModel {
  public:
    Edition edition() const override { return Edition::E30; }
    void EvaluatePass(DesignState& state) const override;
    DesignEnd designEnd() const override { return DesignEnd::Low; }
    BoardDescription DescribeBoard(const DesignState& design) const override;
    StageConstants Stages(const PartValues& parts) const override;
    double ShownR4WiperOhms(double wiper, double chainKilohm) const override;
};

}  // namespace velmarq
