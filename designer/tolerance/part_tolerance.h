#pragma once

#include <optional>

#include "core/board.h"

namespace velmarq::designer {

// The tolerance each fixed part of an edition's board is taken to have when nothing else is said
// of it, as a fraction: 1 % for a fixed resistor, 10 % for the potentiometer chain's total, as
// trimmers are sold. The model's supply has none: it cancels out of the model's output, and it is
// no part to order. The reference, the sensor's supply and the amplifiers' input offsets are held
// at their nominal values unless a tolerance is given for them (a fraction of the reference or
// the supply, volts of an offset).
inline constexpr double kFixedResistorTolerance = 0.01;
inline constexpr double kChainTolerance = 0.10;

inline std::optional<double> DefaultTolerance(PartRole role) {
    switch (role) {
        case PartRole::Stage1Feedback:
        case PartRole::Stage1Base:
        case PartRole::Stage2LegA:
        case PartRole::Stage2LegB:
            return kFixedResistorTolerance;
        case PartRole::Chain:
            return kChainTolerance;
        case PartRole::Supply:
            return std::nullopt;
        case PartRole::Reference:
        case PartRole::SensorSupply:
        case PartRole::Stage1AmpOffset:
        case PartRole::Stage2AmpOffset:
            return 0.0;
    }
    return std::nullopt;
}

}  // namespace velmarq::designer
