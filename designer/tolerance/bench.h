#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmarq::designer {

// The bench a board is calibrated on, as part of the board: each bound is drawn like a part's
// tolerance (flat within it, or normal with it at 3 sigma) afresh for every trim and every
// reading. 0 makes that instrument ideal.
struct Bench {
    // The meter reads the output plus an error within this bound.
    double meterErrorMillivolts = 0;
    // The wiper is left within half this step of where the output says it should be.
    double trimStepOhms = 0;
    // The pressure applied, or the station's reading, is off by up to this, in hPa of the
    // sea-level corrected reading.
    double pressureErrorHectopascals = 0;

    bool Ideal() const {
        return meterErrorMillivolts == 0 && trimStepOhms == 0 && pressureErrorHectopascals == 0;
    }
};

// A careful bench: a 5½-digit meter on its 10 V range (about ±0.5 mV at 8 V), a multi-turn
// trimmer that a steady hand sets to about an ohm of the wiper's resistance, and a pressure
// reference good to 0.1 hPa.
inline constexpr Bench kCarefulBench = {
    .meterErrorMillivolts = 0.5,
    .trimStepOhms = 1,
    .pressureErrorHectopascals = 0.1,
};

// A bench bound that cannot be taken: what is wrong and what is accepted, for the user.
class BenchError : public std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// --meter-error "0.5", "0.5mV"; --trim-step "1", "1 Ohm"; --pressure-error "0.1", "0.1hPa":
// a number from 0 (ideal) up, its unit optional. Throws BenchError.
double ParseMeterError(std::string_view text);
double ParseTrimStep(std::string_view text);
double ParsePressureError(std::string_view text);

// Each bound of a bench as --list-parts lists it beside the parts: its option's name, its unit,
// the bound, and what it is.
struct BenchItem {
    std::string_view name;  // "meter-error", "trim-step", "pressure-error"
    std::string_view unit;  // "mV", "Ohm", "hPa"
    double bound = 0;
    std::string_view description;
};
std::array<BenchItem, 3> BenchItems(const Bench& bench);

// "meter within +-0.5 mV, wiper within +-0.5 Ohms (steps of 1 Ohms), pressure within +-0.1 hPa",
// an ideal instrument "exact"; `plusMinus` as the output writes it ("+-" in text, "±" on a page).
std::string BenchText(const Bench& bench, std::string_view plusMinus = "+-");

}  // namespace velmarq::designer
