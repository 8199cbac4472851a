#pragma once

#include "core/circuit_model.h"

namespace velmarq {

// Edition 20's design pass. Every circuit constant is built in: a 10 kilohm chain R4 + R9 + R8,
// stage 1 with 15 kilohm feedback over 2.7 kilohm plus the wiper's resistance, a 5 V supply.
// It designs at the design point (DesignVin, DesignVout), the high end of the span.
class Edition20Model final : public CircuitModel {
  public:
    Edition edition() const override { return Edition::E20; }
    void EvaluatePass(DesignState& state) const override;
};

}  // namespace velmarq
