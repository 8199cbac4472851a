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

// One entry: where EntryTexts keeps its text, and its label.
struct EntryField {
    std::string EntryTexts::*text;
    const char* label;
};

// The five entries in the window's order, Text2 to Text6, for whatever goes through all of them.
inline constexpr EntryField kEntryFields[] = {
    {&EntryTexts::Elevation, kElevationLabel}, {&EntryTexts::LoBaro, kLoBaroLabel},
    {&EntryTexts::HiBaro, kHiBaroLabel},       {&EntryTexts::LoVolt, kLoVoltLabel},
    {&EntryTexts::HiVolt, kHiVoltLabel},
};

}  // namespace velmarq
