/*
 * Turns the five entries into the starting record of a design run. Both Initialize overloads store
 * the same five numbers, one by converting texts and the other by copying, then share
 * InitializeRead. That derives the sensor voltages, gain and design point in dependency order: the
 * pressure ratio feeds both sensor voltages, which feed the rest. IsInitialized and PassCount are
 * left to the caller.
 */
#include "core/design_state.h"

#include "core/checked.h"
#include "core/component_values.h"
#include "core/entry_conversion.h"
#include "core/sensor.h"

namespace velmarq {

namespace {

// The entry converted as ParseEntry converts it; a fault is raised (fault_trap.h).
double ReadEntry(std::string_view text, std::string_view label) {
    const ConvertedEntry converted = ConvertEntry(text);
    if (converted.fault) [[unlikely]] {
        // Under a sprung trap this call returns and the remaining steps still run, so the caller
        // must test the trap before using the record.
        RaiseEntryFault(*converted.fault, label, text);
    }
    return converted.value;
}

// The rest of Initialize once the five entries are stored as numbers.
void InitializeRead(DesignState& s, Edition edition);

void SetComponentValues(DesignState& s, const ComponentValues& values) {
    s.SupplyVolts = values.SupplyVolts;
    s.ChainA = values.ChainA;
    s.Stage1Feedback = values.Stage1Feedback;
    s.Stage1Base = values.Stage1Base;
    s.ChainB = values.ChainB;
    s.ChainC = values.ChainC;
    s.Stage2LegB = values.Stage2LegB;
    s.Stage2LegA = values.Stage2LegA;
}

}  // namespace

double ElevationNumber(const DesignState& state) { return state.SiteInputs[0]; }
double LoBaroNumber(const DesignState& state) { return state.SiteInputs[1]; }
double HiBaroNumber(const DesignState& state) { return state.SiteInputs[2]; }
double LoVoltNumber(const DesignState& state) { return state.LoVolts; }
double HiVoltNumber(const DesignState& state) { return state.HiVolts; }

void Initialize(DesignState& s, const EntryTexts& entries, Edition edition) {
    // Each entry is stored as it is read, so that a fault leaves those before it stored.
    s.SiteInputs[0] = ReadEntry(entries.Elevation, kElevationLabel);
    s.SiteInputs[1] = ReadEntry(entries.LoBaro, kLoBaroLabel);
    s.SiteInputs[2] = ReadEntry(entries.HiBaro, kHiBaroLabel);
    s.LoVolts = ReadEntry(entries.LoVolt, kLoVoltLabel);
    s.HiVolts = ReadEntry(entries.HiVolt, kHiVoltLabel);
    InitializeRead(s, edition);
}

void Initialize(DesignState& s, const EntryNumbers& entries, Edition edition) {
    s.SiteInputs[0] = entries.Elevation;
    s.SiteInputs[1] = entries.LoBaro;
    s.SiteInputs[2] = entries.HiBaro;
    s.LoVolts = entries.LoVolt;
    s.HiVolts = entries.HiVolt;
    InitializeRead(s, edition);
}

namespace {

void InitializeRead(DesignState& s, Edition edition) {
    // Starting guess for the iteration, which replaces it with NextWiper after each unsettled
    // pass.
    s.Wiper = 0.34;

    // At 1000 ft the ratio is exp(5.256 ln 0.99312676), about 0.9644; from about 145,492 ft up the
    // logarithm's argument is no longer positive and Ln faults.
    const Checked elev = s.SiteInputs[0];
    const Checked loBaro = s.SiteInputs[1];
    const Checked hiBaro = s.SiteInputs[2];
    // (1 - 6.87324e-6 x Elev)^5.256, always through the logarithm and the exponential.
    s.PressureRatio =
        Compute("PressureRatio", [&] { return Exp(Ln(1 - elev * 6.87324e-6) * 5.256); });
    s.LoVin = Compute("LoVin", [&] { return SensorVolts<Checked>(loBaro, s.PressureRatio); });
    s.HiVin = Compute("HiVin", [&] { return SensorVolts<Checked>(hiBaro, s.PressureRatio); });
    // Equal sensor voltages fault here as a division by zero; 4 V of output over 2 V of sensor
    // span gives 2.
    s.OverallGain = Compute("OverallGain", [&] {
        const Checked outputSpan = Checked(s.HiVolts) - s.LoVolts;
        const Checked sensorSpan = Checked(s.HiVin) - s.LoVin;
        return outputSpan / sensorSpan;
    });
    // A fraction of 1 puts the design point at the high end, up to the rounding of the subtraction
    // and addition below.
    s.DesignFraction = 1.0;
    s.DesignVin = Compute(
        "DesignVin", [&] { return s.LoVin + s.DesignFraction * (Checked(s.HiVin) - s.LoVin); });
    s.DesignVout = Compute("DesignVout", [&] {
        return s.LoVolts + s.DesignFraction * (Checked(s.HiVolts) - s.LoVolts);
    });
    // A null table leaves the component fields as they were.
    if (const ComponentValues* values = ComponentValuesOf(edition)) SetComponentValues(s, *values);
}

}  // namespace

}  // namespace velmarq
