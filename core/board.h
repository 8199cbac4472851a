#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace velmarq {

// The board as built, as each edition's circuit model describes it beside its design pass: the
// parts the model reads, with their nominal values and what each does, where the edition
// designs, and the trims of the two resistances it shows. Run forwards (CircuitModel::Stages and
// the two-stage relation below), it gives the output volts of a board with any values of its
// parts, which is what fitting a standard R3 and the tolerance analysis need. These are the
// figures of the program's model, not of a simulated circuit.

// What a part does in the model. The chain is the potentiometer chain R4 + R9 + R8 as one total,
// since the model reads only its sum; R3 is not among them: it is what the designer fits.
// The board: the chain and stage 2's leg B hang on the reference; the wiper, through the
// chain's share and the base resistor, is stage 1's ground leg, so that stage 1 subtracts the
// wiper's volts times (Gain1 - 1); stage 2's leg B subtracts the reference times R3 / B; the
// sensor's output is ratiometric to its own supply. The first six are the parts the design
// pass reads; the last four are the sources the pass takes at their nominal values.
enum class PartRole {
    Stage1Feedback,  // the feedback resistance of stage 1
    Stage1Base,      // the fixed ground-leg resistance of stage 1, in series with the wiper's share
    Chain,           // the potentiometer chain's total
    Stage2LegA,      // the two input legs of stage 2: with Gain2 their parallel value sizes R3,
    Stage2LegB,      // and leg B alone divides the stage-2 offset
    Supply,          // the model's supply; it scales R3Factor and cancels out of R3 and Offset2
    Reference,       // the reference that feeds the chain and leg B
    SensorSupply,    // the sensor's supply, to which its output is ratiometric
    Stage1AmpOffset,  // stage 1's amplifier: its input offset, added to its non-inverting input
    Stage2AmpOffset,  // stage 2's amplifier, the same
};
inline constexpr std::size_t kPartRoleCount = 10;
inline constexpr PartRole kPartRoles[kPartRoleCount] = {
    PartRole::Stage1Feedback,  PartRole::Stage1Base,   PartRole::Chain,
    PartRole::Stage2LegA,      PartRole::Stage2LegB,   PartRole::Supply,
    PartRole::Reference,       PartRole::SensorSupply, PartRole::Stage1AmpOffset,
    PartRole::Stage2AmpOffset,
};

// What a part's value is: a resistance in kilohm, a voltage, or an amplifier's input offset
// in volt, which is 0 on the nominal board and deviates by volts added rather than by a share of
// its value.
enum class PartQuantity { Kilohm, Volts, OffsetVolts };
PartQuantity QuantityOf(PartRole role);

// "stage1-feedback", the name by which a user or a script picks the part.
std::string_view PartName(PartRole role);
// "stage-1 feedback resistor", for sentences.
std::string_view PartDescription(PartRole role);
// Whether the part's value changes the output of a board trimmed at the design point. The supply
// cancels out of the model's R3 and Offset2, so a supply off its nominal value changes nothing.
bool ActsOnOutput(PartRole role);

// A value for each part, by role: kilohm, or volt (QuantityOf).
class PartValues {
  public:
    double& operator[](PartRole role) { return values_[static_cast<std::size_t>(role)]; }
    double operator[](PartRole role) const { return values_[static_cast<std::size_t>(role)]; }

  private:
    std::array<double, kPartRoleCount> values_{};
};

struct BoardPart {
    PartRole role;
    double nominal;  // kilohm, or volt (QuantityOf)
};

// The end of the span at which an edition designs its stages.
enum class DesignEnd { Low, High };
std::string_view DesignEndName(DesignEnd end);  // "low", "high"

// The point at which the stages are designed: a sensor voltage and the output wanted at it.
struct DesignPoint {
    DesignEnd end;
    double sensorVolts;
    double outputVolts;
};

// The fixed trims of the two shown resistances, in ohm: each is shown as its model value less
// the trim (R3 as R3 - 53 ohm). They fit the shown values to measured boards and never enter
// the design.
struct ShownTrims {
    double r3Ohms;
    double r4WiperOhms;
};

struct BoardDescription {
    // Every role, in the order of kPartRoles: a board described for each design of a long run
    // costs no allocation.
    std::array<BoardPart, kPartRoleCount> parts;
    DesignPoint designPoint;
    ShownTrims trims;

    PartValues Nominal() const;
};

// The constants of the two stages run forwards, kilohm and volt: stage 1's gain
// 1 + feedback / (base + (x (1 - x)) chain) at the wiper fraction x and its offset, the wiper's
// volts reference x times (Gain1 - 1); stage 2's gain 1 + R3 / legsParallel and offset
// reference R3 / legB; each amplifier's input offset.
struct StageConstants {
    double feedback, base, chain;
    double legsParallel, legB;
    double reference;
    double stage1InputOffset, stage2InputOffset;
};

// The reference that feeds the chain and stage 2's leg B, volt; in the pass, the stage-2 offset
// per kilohm of R3 over leg B: the 10 in Offset2 = (Supply x 10) R3Factor / B, where
// Supply x R3Factor is R3 in kilohm.
inline constexpr double kReferenceVolts = 10;
inline constexpr double kStage2OffsetVolts = kReferenceVolts;

// The wiper quadratic -x^2 + (1 - kWiperQuadScale / |Offset1|) x + kWiperQuadC = 0 that every
// pass solves for the next wiper fraction, and solved the other way round, |Offset1| at x:
// kWiperQuadScale x / (kWiperQuadC + x (1 - x)). It is stage 1's offset
// reference x (Gain1 - 1) = (reference feedback / chain) x / (base / chain + x (1 - x)) of a
// board of 15 kilohm over 2.7 kilohm, a 10 kilohm chain and the 10 V reference, whatever chain
// the edition's gain uses.
inline constexpr double kWiperQuadScale = 15;
inline constexpr double kWiperQuadC = 0.27;

// Gain1 at the wiper fraction `wiper`, grouped as both editions' passes group it.
double Stage1Gain(const StageConstants& stages, double wiper);
// Gain1 of the board `stages` where the wiper's x (1 - x) is `wiperProduct`, grouped so.
inline double Stage1GainAt(const StageConstants& stages, double wiperProduct) {
    return 1 + stages.feedback / (stages.base + wiperProduct * stages.chain);
}
// Stage 1's offset magnitude at the wiper fraction `wiper` whose x (1 - x) is `wiperProduct`, of
// a board whose reference feedback / chain is `scale` and base / chain is `c`.
inline double Stage1OffsetAt(double scale, double c, double wiper, double wiperProduct) {
    return (scale * wiper) / (c + wiperProduct);
}
// |Offset1| at the wiper fraction `wiper`, the pass's wiper quadratic solved for it.
double Stage1OffsetMagnitude(double wiper);
// Stage 1's offset on the board `stages` at the wiper fraction `wiper`: the wiper's volts times
// Gain1 - 1, grouped as the wiper quadratic is, (reference feedback / chain) x /
// (base / chain + x (1 - x)), so that the board the quadratic's constants describe gives
// Stage1OffsetMagnitude to the bit.
double Stage1OffsetVolts(const StageConstants& stages, double wiper);
// The output volts of the two stages for a sensor voltage, a wiper fraction and R3 in kilohm
// (its model value, no trim): Gain2 (Gain1 (Vin + Vos1) - Offset1 + Vos2) - Offset2, with
// Offset1 = Stage1OffsetVolts of sign `offset1Sign` (that of the design's Offset1),
// Offset2 = reference R3 / legB and each amplifier's input offset Vos.
double TwoStageOutputVolts(const StageConstants& stages, double sensorVolts, double wiper,
                           double r3Kilohm, double offset1Sign);

// The same two stages at one sensor voltage and one R3, what does not depend on the wiper worked
// out once: a trim runs one board at many wipers. Every figure is grouped and rounded as
// TwoStageOutputVolts writes it, so that OutputVolts(wiper) is TwoStageOutputVolts to the bit.
struct TwoStagesAtR3 {
    // The board `board` at the sensor voltage `vin` with R3 of `r3` kilohm (its model value) and
    // Offset1 of sign `sign`.
    TwoStagesAtR3(const StageConstants& board, double vin, double r3, double sign);

    double OutputVolts(double wiper) const {
        const double product = wiper * (1 - wiper);
        const double offset1 = offset1Sign * Stage1OffsetAt(offsetScale, offsetC, wiper, product);
        const double stage1 = Stage1GainAt(stages, product) * stage1Input - offset1;
        return gain2 * (stage1 + stages.stage2InputOffset) - offset2;
    }

    StageConstants stages;
    double sensorVolts, offset1Sign;
    double gain2;        // 1 + R3 / legsParallel
    double offset2;      // reference R3 / legB
    double stage1Input;  // sensor volts + stage 1's input offset
    double offsetScale;  // reference feedback / chain
    double offsetC;      // base / chain
};

// How the sensor's supply is made: derived from the reference (ratiometric: it follows the
// reference, times its own deviation) or a supply of its own (separate).
enum class SensorSupplyWiring { Ratiometric, Separate };
std::string_view SensorSupplyWiringName(SensorSupplyWiring wiring);  // "ratiometric", "separate"

// The volts the sensor is supplied with on a board whose parts are `parts`, of which `nominal`
// are the nominal values: the sensor supply's own value, and when it is derived from the
// reference, times the reference's share of its nominal value. The nominal board gives the
// nominal supply to the bit.
double SensorSupplyVolts(const PartValues& parts, const PartValues& nominal,
                         SensorSupplyWiring wiring);

}  // namespace velmarq
