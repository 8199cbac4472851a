#include "designer/entries/reading_units.h"

#include "core/entry_conversion.h"
#include "designer/entries/entry_units.h"
#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

// A reading's entry, LoBaro's, whose conversion the readings share.
const EntryField& ReadingField() { return kEntryFields[1]; }

// The places a reading is shown to: a hundredth of an hPa is about 0.0003 inHg.
int PlacesOf(std::string_view unit) {
    if (unit == "inHg") return 3;
    if (unit == "kPa") return 3;
    return 2;
}

}  // namespace

TypedReading ReadTyped(std::string_view typed, const char* label) {
    const EntryField& readingEntry = ReadingField();
    const EntryField field{readingEntry.text, label, readingEntry.unit, readingEntry.number};
    const UnitSplit split = SplitUnit(typed, field);
    TypedReading reading;
    reading.unit = split.unit.empty() ? std::string_view(field.unit) : split.unit;
    reading.unitTyped = !split.unit.empty();
    reading.value = ParseEntry(split.number, label);
    reading.inHg = ParseEntry(EntryTextFor(typed, field), label);
    return reading;
}

double ReadingIn(double inHg, std::string_view unit) {
    return inHg * UnitsPerWindowUnit(ReadingField().unit, unit).value_or(1);
}

std::string ReadingText(double inHg, std::string_view unit) {
    const std::string_view other = unit == "inHg" ? "hPa" : "inHg";
    // A reading far beyond any barometer's is echoed in its shortest form, not in 300 digits.
    return Readable(ReadingIn(inHg, unit), PlacesOf(unit)) + ' ' + std::string(unit) + " (" +
           Readable(ReadingIn(inHg, other), PlacesOf(other)) + ' ' + std::string(other) + ')';
}

std::string_view ReadingUnitOf(const EntryTexts& typed) {
    const std::string_view lo = TypedUnit(typed.LoBaro, kInchesOfMercury);
    const std::string_view hi = TypedUnit(typed.HiBaro, kInchesOfMercury);
    return lo == hi ? lo : kInchesOfMercury;
}

}  // namespace velmarq::designer
