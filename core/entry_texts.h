#pragma once

#include <string>

namespace velmarq {

// The texts of the five entries of the main window, as typed, in the window's order.
struct EntryTexts {
    std::string Elevation;  // Text2, feet
    std::string LoBaro;     // Text3, inches of mercury
    std::string HiBaro;     // Text4, inches of mercury
    std::string LoVolt;     // Text5, output volts wanted at LoBaro
    std::string HiVolt;     // Text6, output volts wanted at HiBaro
};

// The entries a new main window shows.
inline EntryTexts InitialEntryTexts() { return {"0", "28", "31", "1.25", "8.25"}; }

// Labels of the entries, as the window shows them and as faults name them.
inline constexpr const char* kElevationLabel = "Elevation";
inline constexpr const char* kLoBaroLabel = "LoBaro";
inline constexpr const char* kHiBaroLabel = "HiBaro";
inline constexpr const char* kLoVoltLabel = "LoVolt";
inline constexpr const char* kHiVoltLabel = "HiVolt";

struct DesignState;  // core/design_state.h

// Where the design record keeps the number that Initialize read from each entry
// (core/design_state.cpp), for whatever shows the entries as numbers.
double ElevationNumber(const DesignState& state);
double LoBaroNumber(const DesignState& state);
double HiBaroNumber(const DesignState& state);
double LoVoltNumber(const DesignState& state);
double HiVoltNumber(const DesignState& state);

// One entry: where EntryTexts keeps its text, its label, the unit the design reads it in, and
// where the design record keeps it as a number.
struct EntryField {
    std::string EntryTexts::*text;
    const char* label;
    const char* unit;  // "ft", "inHg" or "V"
    double (*number)(const DesignState& state);
};

// The five entries in the window's order, Text2 to Text6, for whatever goes through all of them:
// the one list of the entries.
inline constexpr EntryField kEntryFields[] = {
    {&EntryTexts::Elevation, kElevationLabel, "ft", ElevationNumber},
    {&EntryTexts::LoBaro, kLoBaroLabel, "inHg", LoBaroNumber},
    {&EntryTexts::HiBaro, kHiBaroLabel, "inHg", HiBaroNumber},
    {&EntryTexts::LoVolt, kLoVoltLabel, "V", LoVoltNumber},
    {&EntryTexts::HiVolt, kHiVoltLabel, "V", HiVoltNumber},
};

}  // namespace velmarq
