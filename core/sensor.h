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

// The foot of the sensor's span: its output at 15 kPa, 0.2 V. A sensor off in span by a factor
// 1 + s gives its output above this foot scaled by 1 + s.
inline constexpr double kSensorSpanFootKilopascal = 15;
inline constexpr double kSensorSpanFootVolts =
    (kSensorVoltsPerKilopascal * kSensorSpanFootKilopascal - kSensorOffset) * kSensorSupplyVolts;

// What a sensor whose span is off by `spanError` (0.015 for +1.5 %) gives where the nominal one
// gives `nominalVolts`.
inline double SpanScaledSensorVolts(double nominalVolts, double spanError) {
    return kSensorSpanFootVolts + (nominalVolts - kSensorSpanFootVolts) * (1 + spanError);
}

}  // namespace velmarq
