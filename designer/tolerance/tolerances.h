#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "designer/parts/r3_combination.h"
#include "designer/tolerance/part_tolerance.h"

namespace velmarq::designer {

// The parts that the tolerance analysis varies, each with its nominal value and its tolerance:
// the fixed resistors and the potentiometer chain's total of the edition's board (as its model
// describes them, core/board.h), each part of R3 as fitted, and the sensor's span and offset.
// A part whose value changes no output of the model's board (the supply, which cancels out of
// R3 and Offset2) is left out: varying it would change nothing.

// The board's own parts take their default tolerances (part_tolerance.h).
inline constexpr double kSensorSpanTolerance = 0.015;  // 1.5 %, a typical sensor's
// 70 mV, a typical datasheet's spread of the sensor's offset.
inline constexpr double kSensorOffsetToleranceVolts = 0.070;
// The sensor's span is its output above its output at this pressure, the bottom of its range:
// 5 x (0.009 x 15 - 0.095) = 0.2 V.
inline constexpr double kSensorSpanDatumKilopascal = 15;

enum class ToleranceKind {
    BoardPart,     // a part of the edition's board, by its role: a resistor, the reference, the
                   // sensor's supply or an amplifier's input offset
    R3Part,        // one part of R3 as fitted
    SensorSpan,    // the sensor's output above its datum, scaled by 1 + deviation
    SensorOffset,  // volts added to the sensor's output at every pressure
};

struct ToleratedPart {
    std::string
        name;  // "stage1-feedback", "reference", "R3", "R3a", "sensor-span", "sensor-offset"
    ToleranceKind kind = ToleranceKind::BoardPart;
    PartRole role = PartRole::Chain;  // of a board part
    std::size_t r3Index = 0;          // of a part of R3: into R3Combination::partsOhms
    double nominal = 0;               // in Unit(): ohm, V, mV/kPa (the span's slope), mV
    // The limit of the part's deviation: a fraction of its value for a resistor, a supply and the
    // span, volts for an offset (InVolts). 0 holds the part exact.
    double tolerance = 0;
    // The tolerance in ToleranceUnit() as --tolerance gave it, shown as given: 7 % is the
    // fraction 0.07, which times 100 is 7.000000000000001.
    std::optional<double> toleranceGiven;
    // In service (in_service.h): how far the part may move from its value at the calibration per
    // kelvin and per year, limits like the tolerance (a fraction of its value, volts for an
    // offset), and the coefficient as --tempco or --drift gave it.
    double tempco = 0;
    double driftPerYear = 0;
    std::optional<double> tempcoGiven, driftGiven;

    // Whether the part deviates by volts added (the sensor's offset, an amplifier's input
    // offset) rather than by a share of its value.
    bool InVolts() const;
    std::string_view Unit() const;           // "ohm", "V", "mV/kPa", "mV"
    std::string_view ToleranceUnit() const;  // "%", or "mV" for an offset: as --tolerance takes it
    double ToleranceInUnits() const;         // 1.5 for 1.5 %, 70 for 70 mV
    // One unit of ToleranceUnit() (1 % or 1 mV) as a deviation of the part.
    double OneUnit() const;
    std::string_view TempcoUnit() const;  // "ppm/K", or "mV/K" for an offset
    double TempcoInUnits() const;         // 50 for 50 ppm/K
    std::string_view DriftUnit() const;   // "ppm/yr", or "mV/yr" for an offset
    double DriftInUnits() const;
    // What the part is, for a table: "stage-1 feedback resistor", "R3, part 1 of 3300+120".
    std::string Description(const R3Combination& r3) const;
};

// A --tolerance NAME=VALUE as given: VALUE in percent, or for an offset in millivolts.
struct ToleranceSetting {
    std::string name;
    double value = 0;
};

// Whether `setting` sets the tolerance of `part`: by its name, or "R3" for every part of R3.
bool SettingActsOn(const ToleranceSetting& setting, const ToleratedPart& part);

// A --tolerance that cannot be taken: what is wrong and what is accepted, for the user.
class ToleranceError : public std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Reads "NAME=VALUE" ("chain=5", "R3=0.5%", "sensor-offset=20mV"): the name of a part that the
// analysis varies and a number of at least 0 (below 100 for a percentage, at most 1000 mV), its
// unit optional. Names are matched in any case and kept as listed. Throws ToleranceError.
ToleranceSetting ParseToleranceSetting(std::string_view text);

// Throws ToleranceError for a setting of `option` (--tolerance, --tempco, --drift) that names a
// part of R3 (R3a, R3b, R3c) that an R3 of at most `mostParts` parts does not have (one part is
// named R3 alone), which would change nothing.
void CheckR3PartNamed(const ToleranceSetting& setting, std::size_t mostParts,
                      std::string_view option = "--tolerance");

// The names that --tolerance takes: "stage1-feedback, ..., R3, R3a, R3b, R3c, sensor-span,
// sensor-offset, reference, sensor-supply, stage1-amp-offset and stage2-amp-offset".
std::string ToleranceNames();

// The parts varied on `board` with R3 fitted as `r3`, every part of R3 at `r3Tolerance` (a
// fraction), the board's own at their defaults (part_tolerance.h) for the sensor's supply
// `wiring`, then `settings` applied in order, a later one over an earlier: "R3" sets every part
// of R3, "R3a" to "R3c" the first to the third where R3 has that many. Order: the board's
// resistors in the order of its description, R3's, the span, the offset, then the board's other
// parts that act (the reference, the sensor's supply, the amplifiers' offsets).
std::vector<ToleratedPart> ToleratedParts(const BoardDescription& board, const R3Combination& r3,
                                          double r3Tolerance, SensorSupplyWiring wiring,
                                          std::span<const ToleranceSetting> settings);

// The tolerance of each part of an R3 fitted in place of the one on `parts` (ToleratedParts):
// the largest of its parts', as --tolerance left them.
double ReplacementTolerance(std::span<const ToleratedPart> parts);

// The sensor's own movement in service: its offset 0.1 mV/K and 0.5 mV a year, its span
// 100 ppm/K: the part of a temperature-compensated sensor's error band (about 1.5 % of its
// 4.5 V span over 0 to 85 degrees C) that temperature and age take, spread evenly.
inline constexpr double kSensorOffsetTempcoVolts = 0.1e-3;
inline constexpr double kSensorOffsetDriftVoltsPerYear = 0.5e-3;
inline constexpr double kSensorSpanTempco = 100e-6;

// A --tempco or --drift NAME=VALUE as given, VALUE in ppm/K (ppm a year) for a resistor, a supply,
// the reference and the span, mV/K (mV a year) for an offset. Throws ToleranceError.
ToleranceSetting ParseTempcoSetting(std::string_view text);
ToleranceSetting ParseDriftSetting(std::string_view text);

// Each part's coefficients at their defaults for the sensor's supply `wiring`, then `tempcos`
// and `drifts` applied in order, a later over an earlier ("R3" sets every part of R3).
void SetServiceCoefficients(std::vector<ToleratedPart>& parts, SensorSupplyWiring wiring,
                            std::span<const ToleranceSetting> tempcos,
                            std::span<const ToleranceSetting> drifts);

// The sensor volts of a sensor drawn off its nominal transfer, for the nominal volts `vin` that
// the design computed: its output above the datum scaled by 1 + `span`, plus `offsetVolts`,
// written so that a sensor drawn at (0, 0) gives `vin` to the bit.
double DrawnSensorVolts(double vin, double span, double offsetVolts);

}  // namespace velmarq::designer
