#pragma once

namespace velmarq {

// The pressure sensor, as the design reads it: a sea-level corrected reading in inHg times the
// pressure ratio is the pressure at the site, times kKilopascalPerInchOfMercury in kilopascal,
// and the sensor gives kSensorSupplyVolts x (kSensorVoltsPerKilopascal x kPa - kSensorOffset)
// volts. One formula for Initialize (in Checked arithmetic) and for whatever runs the board at
// another reading (in plain doubles): the grouping is the same, so the figures are bit for bit.
inline constexpr double kSensorVoltsPerKilopascal = 0.009;
inline constexpr double kKilopascalPerInchOfMercury = 3.3863;
inline constexpr double kSensorOffset = 0.095;
inline constexpr double kSensorSupplyVolts = 5;

template <class Number>
Number SensorVolts(Number reading, Number pressureRatio) {
    return ((((reading * kSensorVoltsPerKilopascal) * pressureRatio) *
             kKilopascalPerInchOfMercury) -
            kSensorOffset) *
           kSensorSupplyVolts;
}

// The sensor's output volts at `kilopascal`, 5 x (0.009 x kPa - 0.095): the transfer that
// SensorVolts applies to the site's pressure.
inline double SensorVoltsAtKilopascal(double kilopascal) {
    return (kilopascal * kSensorVoltsPerKilopascal - kSensorOffset) * kSensorSupplyVolts;
}
// Its slope, 5 x 0.009 volts per kilopascal.
inline double SensorVoltsPerKilopascal() { return kSensorVoltsPerKilopascal * kSensorSupplyVolts; }

// The sensor's output on a supply of `supplyVolts`, for its output `volts` on the supply
// `nominalSupplyVolts`: ratiometric, the whole output scales with the supply, so that the
// nominal supply gives `volts` to the bit.
inline double SensorVoltsOnSupply(double volts, double supplyVolts, double nominalSupplyVolts) {
    return volts * (supplyVolts / nominalSupplyVolts);
}

}  // namespace velmarq
