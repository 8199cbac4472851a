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
enum class PartRole {
    Stage1Feedback,  // the feedback resistance of stage 1
    Stage1Base,      // the fixed ground-leg resistance of stage 1, in series with the wiper's share
    Chain,           // the potentiometer chain's total
    Stage2LegA,      // the two input legs of stage 2: with Gain2 their parallel value sizes R3,
    Stage2LegB,      // and leg B alone divides the stage-2 offset
    Supply,          // the supply; it scales R3Factor and cancels out of R3 and Offset2
};
inline constexpr std::size_t kPartRoleCount = 6;
inline constexpr PartRole kPartRoles[kPartRoleCount] = {
    PartRole::Stage1Feedback, PartRole::Stage1Base, PartRole::Chain,
    PartRole::Stage2LegA,     PartRole::Stage2LegB, PartRole::Supply,
};

// "stage1-feedback", the name by which a user or a script picks the part.
std::string_view PartName(PartRole role);
// "stage-1 feedback resistor", for sentences.
std::string_view PartDescription(PartRole role);
// Whether the part's value changes the output of a board trimmed at the design point. The supply
// cancels out of the model's R3 and Offset2, so a supply off its nominal value changes nothing.
bool ActsOnOutput(PartRole role);

// A value for each part, by role: kilohm, the supply in volt.
class PartValues {
  public:
    double& operator[](PartRole role) { return values_[static_cast<std::size_t>(role)]; }
    double operator[](PartRole role) const { return values_[static_cast<std::size_t>(role)]; }

  private:
    std::array<double, kPartRoleCount> values_{};
};

struct BoardPart {
    PartRole role;
    double nominal;  // kilohm; volt for the supply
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
    std::vector<BoardPart> parts;  // in the order of kPartRoles
    DesignPoint designPoint;
    ShownTrims trims;

    PartValues Nominal() const;
};

// The constants of the two stages run forwards, kilohm: stage 1's gain
// 1 + feedback / (base + (x (1 - x)) chain) at the wiper fraction x, and stage 2's gain
// 1 + R3 / legsParallel and offset kStage2OffsetVolts R3 / legB.
struct StageConstants {
    double feedback, base, chain;
    double legsParallel, legB;
};

// The stage-2 offset per kilohm of R3 over leg B: the 10 in Offset2 = (Supply x 10) R3Factor / B,
// where Supply x R3Factor is R3 in kilohm.
inline constexpr double kStage2OffsetVolts = 10;

// The wiper quadratic -x^2 + (1 - kWiperQuadScale / |Offset1|) x + kWiperQuadC = 0 that every
// pass solves for the next wiper fraction, and solved the other way round, |Offset1| at x:
// kWiperQuadScale x / (kWiperQuadC + x (1 - x)).
inline constexpr double kWiperQuadScale = 15;
inline constexpr double kWiperQuadC = 0.27;

// Gain1 at the wiper fraction `wiper`, grouped as both editions' passes group it.
double Stage1Gain(const StageConstants& stages, double wiper);
// |Offset1| at the wiper fraction `wiper`, the wiper quadratic solved for it.
double Stage1OffsetMagnitude(double wiper);
// The output volts of the two stages for a sensor voltage, a wiper fraction and R3 in kilohm
// (its model value, no trim): Gain2 (Gain1 Vin - Offset1) - Offset2, Offset1 of sign
// `offset1Sign` (that of the design's Offset1).
double TwoStageOutputVolts(const StageConstants& stages, double sensorVolts, double wiper,
                           double r3Kilohm, double offset1Sign);

}  // namespace velmarq
