#pragma once

#include <string>
#include <string_view>

#include "core/entry_texts.h"

namespace velmarq::designer {

// A barometric reading typed with its unit, as the readings take them (entry_units.h): inHg when
// none is typed, hPa, mbar or kPa; and a reading shown back in the unit it was typed in.
struct TypedReading {
    double inHg = 0;         // as the design reads it
    double value = 0;        // the number as typed, in `unit`
    std::string_view unit;   // the unit table's own name (entry_units.h): "hPa" for "1013HPA"
    bool unitTyped = false;  // false: none was typed, and `unit` is inHg
};

// `typed` read as the entry labelled `label` would read it. Throws DesignFault (ConversionFailure,
// Overflow) naming `label` and the text, as the entries do.
TypedReading ReadTyped(std::string_view typed, const char* label);

// `inHg` in `unit`, one of the readings' units.
double ReadingIn(double inHg, std::string_view unit);

// `inHg` shown in `unit` and beside it in the other system's unit, to the places a barometer
// shows: "29.500 inHg (998.99 hPa)", "1013.2 hPa (29.920 inHg)".
std::string ReadingText(double inHg, std::string_view unit);

// The unit in which the readings of `typed` are shown: the one both were typed in, else the
// window's (inHg).
std::string_view ReadingUnitOf(const EntryTexts& typed);

}  // namespace velmarq::designer
