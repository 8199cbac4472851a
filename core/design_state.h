#pragma once

#include <cstdint>

#include "core/edition.h"
#include "core/entry_texts.h"
#include "core/sensor.h"  // the sensor that Initialize reads the readings through

namespace velmarq {

// Every value of the design calculation that the main window keeps between events: the five
// entries as numbers, the sensor-side values derived from them, the iteration state, the values
// of the latest design pass and, in edition 30, the component values of the circuit.
// A new record is all zeros and stale. The circuit models and the results text read and write
// it by these names; the iteration (design_iteration.h) drives it.
struct DesignState {
    double PressureRatio = 0;   // site pressure over sea-level pressure
    double SiteInputs[3] = {};  // [0] Elev (ft), [1] LoBaro, [2] HiBaro (inHg, sea-level corrected)
    double Wiper = 0;           // wiper fraction of the chain that the current pass uses
    double R3Factor = 0;        // R3 in kilohm per volt of supply
    double NextWiper = 0;       // wiper fraction that the current pass produces
    std::int16_t Stage1Feedback = 0;  // kilohm, edition 30
    double Stage1Base = 0;            // kilohm, edition 30
    double ChainB = 0;                // kilohm, edition 30
    double ChainC = 0;                // kilohm, edition 30
    double Stage2LegB = 0;            // kilohm, edition 30
    double Stage2LegA = 0;            // kilohm, edition 30
    std::int16_t ChainA = 0;          // kilohm, edition 30
    double SupplyVolts = 0;           // volt, edition 30
    double LoVolts = 0;               // output volts wanted at LoBaro
    double HiVolts = 0;               // output volts wanted at HiBaro
    double DesignVout = 0;            // output volts at the design point
    double V3 = 0;                    // volts at pin 3, the input of stage 2
    double LoVin = 0;                 // sensor volts at LoBaro
    double HiVin = 0;                 // sensor volts at HiBaro
    double DesignVin = 0;             // sensor volts at the design point
    double OverallGain = 0;           // output span over sensor span
    double Gain1 = 0;                 // gain of stage 1
    double Gain2 = 0;                 // gain of stage 2
    double Offset2 = 0;               // offset of stage 2, volts
    double Offset1 = 0;               // offset of stage 1, volts
    std::int16_t QuadA = 0;           // coefficient a of the wiper quadratic (-1)
    double QuadB = 0;                 // coefficient b of the wiper quadratic
    double QuadC = 0;                 // coefficient c of the wiper quadratic (0.27)
    double DesignFraction = 0;        // design point within the span, from its low end
    bool IsInitialized = false;       // true while the record holds Initialize's results
    std::int16_t PassCount = 0;       // number of the current pass
    double R3Ohms = 0;                // R3 as shown, trim included
    double R4WiperOhms = 0;           // R4 wiper to ground as shown, trim included
};

// Fills the sensor-side part of the record from the five entry texts: the entries as numbers,
// PressureRatio, LoVin, HiVin, OverallGain, the design point, Wiper (0.34) and, in edition 30
// only, the component values. Touches neither IsInitialized nor PassCount nor what a pass writes.
// Raises (fault_trap.h) a DesignFault at the failing step; the steps before it have stored their
// results.
void Initialize(DesignState& state, const EntryTexts& entries, Edition edition);

// The five entries as numbers, in the window's order: what Initialize reads from their texts.
struct EntryNumbers {
    double Elevation = 0, LoBaro = 0, HiBaro = 0, LoVolt = 0, HiVolt = 0;
};
// The same Initialize from entries that are numbers already (a run of many designs made from
// numbers): the same record, bit for bit, as from texts that convert to these numbers, without
// the conversion.
void Initialize(DesignState& state, const EntryNumbers& entries, Edition edition);

// Marks the record stale, so that the next Calculate starts again from the entries.
// Changes nothing else.
inline void Invalidate(DesignState& state) { state.IsInitialized = false; }

}  // namespace velmarq
