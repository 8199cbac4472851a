#pragma once

#include "core/circuit_model.h"

namespace velmarq {

// Edition 30's design pass. Its component values come from the DesignState, where Initialize
// puts the table kEdition30Components (core/component_values.h; change the values there): a
// chain ChainA + ChainB + ChainC, stage 1 with Stage1Feedback over Stage1Base plus the wiper's
// resistance, stage 2 sized by the legs Stage2LegA and Stage2LegB, SupplyVolts.
// It designs at the low end of the span (LoVin, LoVolts).
class Edition30Model final : public CircuitModel {
  public:
    Edition edition() const override { return Edition::E30; }
    void EvaluatePass(DesignState& state) const override;
};

}  // namespace velmarq
