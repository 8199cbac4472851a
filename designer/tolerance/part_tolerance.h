#pragma once

#include <optional>

#include "core/board.h"

namespace velmarq::designer {

// The tolerance each part of an edition's board is taken to have when nothing else is said of
// it, as a fraction (volts for an amplifier's offset): its initial error, which each board's
// calibration then removes as far as its procedure does, and no further. The grades are those a
// careful design would assume:
// - fixed resistors 1 %, the potentiometer chain's total 10 %, as trimmers are sold;
// - the reference, a band-gap 10 V reference of a mid grade (the grade of its 20 ppm/K below):
//   0.1 %, 10 mV. A trim at one pressure does not remove it: both stages' offsets are drawn from
//   it, and the trim that puts them right at one end moves stage 1's gain;
// - the sensor's supply derived from the reference (ratiometric) by a divider of a matched
//   resistor network: the network's ratio tolerance, 0.1 %, on top of the reference's own error;
//   a regulator of its own (separate): 1 %, a common low-dropout regulator's initial accuracy;
// - each amplifier's input offset: 0.5 mV, a precision operational amplifier's most at 25 degrees
//   C, to go with its 5 uV/K below (a general-purpose one's is several mV).
// The model's supply has none: it cancels out of the model's output, and it is no part to order.
inline constexpr double kFixedResistorTolerance = 0.01;
inline constexpr double kChainTolerance = 0.10;
inline constexpr double kReferenceTolerance = 0.001;
inline constexpr double kDerivedSupplyTolerance = 0.001;
inline constexpr double kRegulatorTolerance = 0.01;
inline constexpr double kAmplifierOffsetToleranceVolts = 0.5e-3;

// How each part of the board moves in service, per kelvin and per year, as a limit like the
// tolerance (a fraction of its value, volts for an offset), for the parts a careful design would
// use when nothing else is said:
// - fixed resistors, 1 % metal film: 50 ppm/K, the grade's usual temperature coefficient;
// - the chain, a cermet trimmer with its fixed ends: 100 ppm/K, a cermet trimmer's;
// - the reference, a band-gap 10 V reference: 20 ppm/K, a mid grade's, and 50 ppm a year of
//   long-term drift;
// - the sensor's supply derived from the reference (ratiometric) by a divider of a matched
//   resistor network: its ratio's tracking, 10 ppm/K; a regulator of its own (separate):
//   100 ppm/K and 100 ppm a year, a common low-dropout regulator's;
// - each amplifier's input offset, a precision operational amplifier's: 5 uV/K.
// The model's supply cancels out and has none.
inline constexpr double kMetalFilmTempco = 50e-6;
inline constexpr double kCermetTrimmerTempco = 100e-6;
inline constexpr double kReferenceTempco = 20e-6;
inline constexpr double kReferenceDriftPerYear = 50e-6;
inline constexpr double kDerivedSupplyTempco = 10e-6;
inline constexpr double kRegulatorTempco = 100e-6;
inline constexpr double kRegulatorDriftPerYear = 100e-6;
inline constexpr double kAmplifierOffsetTempcoVolts = 5e-6;

inline double DefaultTempco(PartRole role, SensorSupplyWiring wiring) {
    switch (role) {
        case PartRole::Stage1Feedback:
        case PartRole::Stage1Base:
        case PartRole::Stage2LegA:
        case PartRole::Stage2LegB:
            return kMetalFilmTempco;
        case PartRole::Chain:
            return kCermetTrimmerTempco;
        case PartRole::Supply:
            return 0;
        case PartRole::Reference:
            return kReferenceTempco;
        case PartRole::SensorSupply:
            return wiring == SensorSupplyWiring::Ratiometric ? kDerivedSupplyTempco
                                                             : kRegulatorTempco;
        case PartRole::Stage1AmpOffset:
        case PartRole::Stage2AmpOffset:
            return kAmplifierOffsetTempcoVolts;
    }
    return 0;
}

inline double DefaultDriftPerYear(PartRole role, SensorSupplyWiring wiring) {
    if (role == PartRole::Reference) return kReferenceDriftPerYear;
    if (role == PartRole::SensorSupply && wiring == SensorSupplyWiring::Separate) {
        return kRegulatorDriftPerYear;
    }
    return 0;
}

inline std::optional<double> DefaultTolerance(PartRole role, SensorSupplyWiring wiring) {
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
            return kReferenceTolerance;
        case PartRole::SensorSupply:
            return wiring == SensorSupplyWiring::Ratiometric ? kDerivedSupplyTolerance
                                                             : kRegulatorTolerance;
        case PartRole::Stage1AmpOffset:
        case PartRole::Stage2AmpOffset:
            return kAmplifierOffsetToleranceVolts;
    }
    return std::nullopt;
}

}  // namespace velmarq::designer
