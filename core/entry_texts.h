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

}  // namespace velmarq
