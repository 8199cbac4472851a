/*
 * Turns the values of a finished design into warnings about what the board or its sensor cannot
 * give, and tallies those warnings over many designs. WarningsFor runs its checks from cause to
 * effect, the sensor first and the stage outputs last, and tells later checks whether an earlier
 * one warned so that their texts can point back to it. The checks write straight into the slots of
 * DesignWarnings, which are reused from one design to the next. The test pressure, a given R3 and
 * an unused tolerance have functions of their own, whose results the caller adds after
 * WarningsFor, since that empties the list first. WarningTally then keeps, for each kind, the
 * first text and the number of designs that had it.
 */
#include "designer/record/design_warnings.h"

#include <cmath>

#include "core/entry_conversion.h"
#include "core/fault.h"
#include "core/sensor.h"
#include "designer/entries/entry_units.h"
#include "designer/entries/ohms_text.h"
#include "designer/entries/sweep.h"
#include "designer/text/number_text.h"
#include "designer/text/typed_text.h"

namespace velmarq::designer {

namespace {

// The units a reading typed in the wrong one most likely meant, in the order they are offered.
constexpr std::string_view kLikelyReadingUnits[] = {"hPa", "inHg", "kPa"};

// Both limits count as possible. A NaN fails both comparisons and so is warned of.
bool SensorCanGive(double volts) { return volts >= 0 && volts <= kSensorSupplyVolts; }

std::string Volts(double volts) { return Readable(volts, 3) + " V"; }

// A gain to four significant digits: "15.31", "0.0005305".
std::string Gain(double gain) { return Rounded(gain, 4); }

// The same number in another unit, when that gives the sensor a voltage it can give.
std::optional<std::string> LikelyReading(std::string_view number, std::string_view typedUnit,
                                         const EntryField& field, double pressureRatio) {
    for (const std::string_view unit : kLikelyReadingUnits) {
        // The unit already typed gave the voltage being warned of, so offering it again would not
        // help.
        if (unit == typedUnit) continue;
        const std::string retyped = std::string(number) + std::string(unit);
        try {
            // Goes through the same conversion and parsing as a typed entry, so a suggestion is
            // one that the entry itself would accept.
            const double inHg = ParseEntry(EntryTextFor(retyped, field), field.label);
            // The first unit that fits wins, so a number that makes sense in several units is
            // offered in the earliest of the list.
            if (SensorCanGive(SensorVolts(inHg, pressureRatio))) return retyped;
        } catch (const DesignFault&) {
            // Out of range in this unit as well: not what was meant.
        }
    }
    return std::nullopt;
}

// The warning for a reading named `name`, typed as `number` with `unit` (empty when none was
// typed), that gives the sensor `volts`.
DesignWarning ReadingWarning(std::string_view name, std::string_view number, std::string_view unit,
                             double volts, double pressureRatio) {
    // Used for the conversion and the default unit only; the text names the reading by `name`,
    // which may be the test pressure.
    const EntryField& field = kEntryFields[1];  // a reading's conversion
    std::string text = std::string(name) + ' ' + std::string(number);
    // A typed unit follows its number directly, as in "1013hPa"; without one the text says which
    // unit was assumed.
    text += unit.empty() ? " read as " + std::string(field.unit) : std::string(unit);
    text += " gives a sensor voltage of " + Volts(volts) + ", outside the sensor's 0 to " +
            Shortest(kSensorSupplyVolts) + " V";
    // With no unit typed, the field's own unit is passed as the typed one, so that it is skipped
    // among the suggestions.
    if (const auto likely = LikelyReading(
            number, unit.empty() ? std::string_view(field.unit) : unit, field, pressureRatio)) {
        text += "; did you mean " + *likely + '?';
    } else {
        text += "; check the reading and the elevation";
    }
    return {WarningKind::SensorVoltage, std::move(text)};
}

void SensorWarnings(const EntryTexts& typed, const DesignState& d, DesignWarnings& out) {
    const double sensorVolts[2] = {d.LoVin, d.HiVin};
    for (int end = 0; end < 2; ++end) {
        if (SensorCanGive(sensorVolts[end])) continue;
        // Entries 1 and 2 are the low and high readings, in the same order as `sensorVolts`; the
        // two must stay in step.
        const EntryField& field = kEntryFields[1 + end];
        // Split from the typed text, not the converted one, so the warning quotes what the user
        // wrote.
        const UnitSplit split = SplitUnit(typed.*field.text, field);
        out.push_back(ReadingWarning(field.label, TrimmedBlanks(split.number), split.unit,
                                     sensorVolts[end], d.PressureRatio));
    }
}

// What a warning that follows from another adds about its cause.
std::string_view FromTheSensor(bool sensorWarned) {
    // Empty when the sensor was not warned of, so callers can append it without a test.
    return sensorWarned ? "; it follows from the sensor voltage above" : "";
}

// The warnings below are written piece by piece into the list's own texts (DesignWarnings).

void GainWarnings(const DesignState& d, bool sensorWarned, DesignWarnings& out) {
    if (d.OverallGain < 0) {
        std::string& text = out.Add(WarningKind::NegativeGain);
        text += "the overall gain comes out at ";
        text += Gain(d.OverallGain);
        text += ", and no stage can have a negative gain";
        // Causes are tried in turn: swapped output voltages first, then swapped readings. The
        // readings are blamed only when the sensor was not warned of, since a reading it cannot
        // give is then the likelier cause.
        if (d.HiVolts < d.LoVolts) {
            text += "; HiVolt ";
            text += Volts(d.HiVolts);
            text += " is below LoVolt ";
            text += Volts(d.LoVolts);
            text += ": did you swap them?";
        } else if (d.SiteInputs[2] < d.SiteInputs[1] && !sensorWarned) {
            text += "; HiBaro is below LoBaro: did you swap them?";
        } else {
            text += FromTheSensor(sensorWarned);
        }
        // One warning is enough for a negative overall gain; going on to the stages would report
        // the same trouble again.
        return;
    }
    for (const auto& [name, gain] : {std::pair{"1st", d.Gain1}, std::pair{"2nd", d.Gain2}}) {
        if (gain >= 0) continue;
        std::string& text = out.Add(WarningKind::NegativeGain);
        text += "the gain of the ";
        text += name;
        text += " stage comes out at ";
        text += Gain(gain);
        text += ", and no stage can have a negative gain";
        text += FromTheSensor(sensorWarned);
    }
}

void R3Warning(const DesignState& d, bool sensorWarned, bool gainWarned, DesignWarnings& out) {
    // Zero is warned of as well as negative values.
    if (d.R3Ohms > 0) return;
    std::string& text = out.Add(WarningKind::NegativeR3);
    text += "R3 comes out at ";
    text += Readable(d.R3Ohms, 0);
    text += " Ohms, no resistor";
    // An earlier gain warning takes precedence over the explanation by output span, which would
    // distract from the cause.
    if (gainWarned) {
        text += "; it follows from the gain above";
    } else if (d.Gain2 < 1) {
        // Stage 2 at a gain of 1 needs R3 = 0: the output span is then stage 1's alone.
        text += ": stage 2 would need a gain of ";
        text += Gain(d.Gain2);
        text += ", below 1; the output span LoVolt to HiVolt is too small for the sensor's span";
        // Stage 1's gain is the design's only while the wiper is on the chain.
        if (!sensorWarned && d.NextWiper >= 0 && d.NextWiper <= 1) {
            text += " (it needs about ";
            // The span stage 1 gives by itself, the least that stage 2 can pass on at a gain of 1.
            // A gain of 10 over sensor voltages 0.2 V apart needs about 2 V. The absolute value
            // keeps it positive when the high reading gives the lower voltage.
            text += Volts(d.Gain1 * std::fabs(d.HiVin - d.LoVin));
            text += " or more)";
        }
        text += FromTheSensor(sensorWarned);
    } else {
        text += FromTheSensor(sensorWarned);
    }
}

void WiperWarning(const DesignState& d, bool sensorWarned, DesignWarnings& out) {
    // The wiper is a fraction of the chain, both ends allowed: 1.2 is beyond the top, -0.1 beyond
    // the foot.
    if (d.NextWiper >= 0 && d.NextWiper <= 1) return;
    std::string& text = out.Add(WarningKind::WiperOffChain);
    text += "the R4 wiper would sit at ";
    text += Readable(d.NextWiper, 4);
    text += " of the chain, beyond its ";
    text += d.NextWiper > 1 ? "top" : "foot";
    text += ": the stage-1 offset the design needs (";
    text += Volts(d.Offset1);
    text += ") is more than the chain can give";
    text += sensorWarned ? FromTheSensor(true) : "; check LoVolt and HiVolt";
}

void StageOutputWarnings(const DesignState& d, bool sensorWarned, DesignWarnings& out) {
    const auto reachable = [](double volts) {
        return volts >= kStageOutputLowVolts && volts <= kStageOutputHighVolts;
    };
    // Made once: a sweep's row that warns of nothing allocates nothing for it.
    static const std::string range = "outside the " + Shortest(kStageOutputLowVolts) + " to " +
                                     Shortest(kStageOutputHighVolts) + " V the board can reach";
    const char* const ends[2] = {kLoBaroLabel, kHiBaroLabel};
    const double sensorVolts[2] = {d.LoVin, d.HiVin};
    for (int end = 0; end < 2; ++end) {
        // Stage 1 amplifies the sensor voltage, then takes off the offset: a gain of 10 on 0.3 V
        // with an offset of 1 V gives 2 V.
        const double stage1 = d.Gain1 * sensorVolts[end] - d.Offset1;
        if (reachable(stage1)) continue;
        std::string& text = out.Add(WarningKind::StageOutput);
        text += "stage 1 would give ";
        text += Volts(stage1);
        text += " at ";
        text += ends[end];
        text += ", ";
        text += range;
        text += FromTheSensor(sensorWarned);
    }
    const char* const outputs[2] = {kLoVoltLabel, kHiVoltLabel};
    const double wanted[2] = {d.LoVolts, d.HiVolts};
    // These are the output voltages the design asks for, not results of the sensor, so the text
    // never points back to a sensor warning.
    for (int end = 0; end < 2; ++end) {
        if (reachable(wanted[end])) continue;
        std::string& text = out.Add(WarningKind::StageOutput);
        text += outputs[end];
        text += ' ';
        text += Volts(wanted[end]);
        text += " asks stage 2 for an output ";
        text += range;
    }
}

}  // namespace

std::string_view WarningKindName(WarningKind kind) {
    switch (kind) {
        case WarningKind::SensorVoltage:
            return "sensor voltage";
        case WarningKind::NegativeGain:
            return "negative gain";
        case WarningKind::NegativeR3:
            return "negative R3";
        case WarningKind::WiperOffChain:
            return "wiper off the chain";
        case WarningKind::StageOutput:
            return "stage output";
        case WarningKind::UnusedTolerance:
            return "unused tolerance";
    }
    // Reached only by a value that is none of the enumerators. With no default case, compilers can
    // point out a kind left without a name.
    return "?";
}

// `size_` counts the warnings in use, while `all_` may hold more slots from earlier use. A
// leftover slot is cleared and handed out again, which lets its string keep its room. Finish
// writing the returned text before adding another warning, as growth of the list may move it.
std::string& DesignWarnings::Add(WarningKind kind) {
    if (size_ == all_.size()) all_.push_back({kind, {}});
    DesignWarning& warning = all_[size_++];
    warning.kind = kind;
    warning.text.clear();
    return warning.text;
}

void DesignWarnings::push_back(DesignWarning warning) {
    if (size_ == all_.size()) {
        all_.push_back(std::move(warning));
    } else {
        // Overwrites a leftover slot; appending to `all_` here would put the warning beyond the
        // ones that `size_` counts.
        all_[size_] = std::move(warning);
    }
    ++size_;
}

DesignWarnings WarningsFor(const EntryTexts& typed, const DesignState& design) {
    DesignWarnings warnings;
    WarningsFor(typed, design, warnings);
    return warnings;
}

void WarningsFor(const EntryTexts& typed, const DesignState& design, DesignWarnings& warnings) {
    warnings.clear();
    SensorWarnings(typed, design, warnings);
    // The list was emptied above, so anything in it now came from the sensor check.
    const bool sensorWarned = !warnings.empty();
    // Sensor warnings may already be in the list, so gain warnings are detected by growth: from 2
    // to 3 means one was added, while staying at 2 means none.
    const std::size_t beforeGain = warnings.size();
    GainWarnings(design, sensorWarned, warnings);
    const bool gainWarned = warnings.size() > beforeGain;
    R3Warning(design, sensorWarned, gainWarned, warnings);
    WiperWarning(design, sensorWarned, warnings);
    StageOutputWarnings(design, sensorWarned, warnings);
}

std::optional<DesignWarning> TestPressureWarning(const TypedReading& reading,
                                                 const DesignState& design) {
    const double volts = SensorVolts(reading.inHg, design.PressureRatio);
    if (SensorCanGive(volts)) return std::nullopt;
    // The text quotes the value and unit as given, although the voltage is worked out from the
    // reading in inHg. An empty unit makes the text name the assumed one.
    return ReadingWarning("the test pressure", Shortest(reading.value),
                          reading.unitTyped ? reading.unit : std::string_view(), volts,
                          design.PressureRatio);
}

void GivenR3Warning(const R3Combination& r3, bool trimmed, double loVolts, double hiVolts,
                    DesignWarnings& warnings) {
    // Without a trim there are no output voltages to judge.
    if (!trimmed) return;
    const char* const ends[2] = {kLoBaroLabel, kHiBaroLabel};
    const double volts[2] = {loVolts, hiVolts};
    for (int end = 0; end < 2; ++end) {
        if (volts[end] >= kStageOutputLowVolts) continue;
        std::string& text = warnings.Add(WarningKind::StageOutput);
        text += "R3 = ";
        text += CombinationText(r3, OhmsWritten);
        text += " Ohms, as given, would give ";
        text += Volts(volts[end]);
        text += " at ";
        text += ends[end];
        text += ", below the board's ground, which no stage can give; check the value of R3";
        // One warning per given R3 is enough, even when both ends are too low; the low reading's
        // end is the one named.
        return;
    }
}

// `setting` is expected as name and value together, and `parts` is the number of resistors in the
// fitted R3, which shows why the named part does not exist.
DesignWarning UnusedToleranceWarning(std::string_view setting, std::string_view fittedR3,
                                     std::size_t parts) {
    return DesignWarning{
        WarningKind::UnusedTolerance,
        "--tolerance " + std::string(setting) + " names a part of R3 that the R3 " + "fitted, " +
            std::string(fittedR3) + ", has not (" + std::to_string(parts) +
            (parts == 1 ? " part" : " parts") + "); it is not used for this design"};
}

void WarningTally::Add(std::span<const DesignWarning> warnings) {
    if (warnings.empty()) return;
    ++designsWarned_;
    // Marks the kinds already met in this design, so two sensor warnings of one design raise that
    // kind's count by 1, not 2.
    std::array<bool, kWarningKindCount> counted{};
    for (const DesignWarning& warning : warnings) {
        const auto kind = static_cast<std::size_t>(warning.kind);
        Seen& seen = kinds_.at(kind);
        // Must come before the count is raised: a count of zero is what marks the kind as new.
        if (seen.designs == 0) seen.first = warning.text;
        if (!counted.at(kind)) ++seen.designs;
        counted.at(kind) = true;
    }
}

// `later` must cover designs that come after the ones tallied here, or the text kept would not be
// that of the first design warned.
void WarningTally::Merge(const WarningTally& later) {
    designsWarned_ += later.designsWarned_;
    for (std::size_t kind = 0; kind < kinds_.size(); ++kind) {
        const Seen& theirs = later.kinds_.at(kind);
        Seen& ours = kinds_.at(kind);
        // Tested before the counts are added. With 0 designs here and 3 there, the other's text is
        // taken; with 2 here, the text stays and the count becomes 5.
        if (ours.designs == 0 && theirs.designs > 0) ours.first = theirs.first;
        ours.designs += theirs.designs;
    }
}

// Gives one line per kind met, in the order of the kinds rather than of the designs. `designs` is
// the total run, including those without warnings, so a line may end in "(in 3 of 40 designs)";
// for a single design the count is left out.
std::vector<std::string> WarningTally::Lines(std::uint64_t designs) const {
    std::vector<std::string> lines;
    for (const Seen& seen : kinds_) {
        if (seen.designs == 0) continue;
        std::string line = seen.first;
        if (designs > 1) {
            line += " (in " + std::to_string(seen.designs) + " of " + std::to_string(designs) +
                    " designs)";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace velmarq::designer
