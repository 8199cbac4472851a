/*
 * Reads the bench's three error bounds from option texts and describes a bench in words. The three
 * Parse functions share ReadBound and differ only in the BoundOption they pass, which holds the
 * accepted units, the upper limit and the wording of the error. BenchItems and BenchText go the
 * other way, from a Bench to a list or a sentence.
 */
#include "designer/tolerance/bench.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/shown_text.h"
#include "designer/text/number_text.h"
#include "designer/text/typed_text.h"

namespace velmarq::designer {

namespace {

struct BoundOption {
    std::string_view option;
    // The unit named in the error message, and the one the returned number is in.
    std::string_view unit;
    std::array<std::string_view, 3> units;  // matched in any case; empty ones match nothing
    double most;
    std::string_view example;
};

// A bound beyond these is a slip of the keyboard rather than a bench.
constexpr BoundOption kMeter = {"--meter-error", "mV", {"mV", "", ""}, 1000, "0.5mV"};
constexpr BoundOption kTrimStep = {"--trim-step", "Ohm", {"Ohm", "Ohms", "R"}, 10000, "1Ohm"};
// No conversion is needed for "mbar", as 1 mbar is 1 hPa.
constexpr BoundOption kPressure = {"--pressure-error", "hPa", {"hPa", "mbar", ""}, 100, "0.1hPa"};

double ReadBound(const BoundOption& o, std::string_view text) {
    const std::string_view trimmed = TrimmedBlanks(text);
    double number = 0;
    const auto [end, error] =
        std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
    // What follows the number must be a unit or nothing: "1 Ohm" gives 1 and leaves "Ohm".
    const std::string_view rest =
        TrimmedBlanks(trimmed.substr(static_cast<std::size_t>(end - trimmed.data())));
    bool unitOk = rest.empty();
    for (const std::string_view unit : o.units) {
        unitOk = unitOk || (!unit.empty() && SameName(rest, unit));
    }
    // The error check matters for a number such as 1e999, which from_chars rejects while leaving
    // `number` at 0, a valid bound. The negated comparisons also turn away NaN, which fails both.
    if (error != std::errc{} || !unitOk || !(number >= 0) || !(number <= o.most)) {
        std::string message(o.option);
        message += " \"";
        message += ShownText(text);
        message += "\": give the bound in ";
        message += o.unit;
        message += ", from 0 (ideal) to " + Shortest(o.most) + ", such as ";
        message += o.example;
        throw BenchError(message);
    }
    return number;
}

}  // namespace

double ParseMeterError(std::string_view text) { return ReadBound(kMeter, text); }
double ParseTrimStep(std::string_view text) { return ReadBound(kTrimStep, text); }
double ParsePressureError(std::string_view text) { return ReadBound(kPressure, text); }

// The trim step is listed whole, not as the half step that BenchText gives.
std::array<BenchItem, 3> BenchItems(const Bench& bench) {
    return {{
        {"meter-error", "mV", bench.meterErrorMillivolts,
         "the bench's meter, on the output, at every reading"},
        {"trim-step", "Ohm", bench.trimStepOhms,
         "the trimmer's step, the wiper left within half of it"},
        {"pressure-error", "hPa", bench.pressureErrorHectopascals,
         "the pressure applied, or the station's reading"},
    }};
}

std::string BenchText(const Bench& bench, std::string_view plusMinus) {
    const auto bound = [&](double value, std::string_view unit) {
        if (value == 0) return std::string("exact");
        return "within " + std::string(plusMinus) + Shortest(value) + ' ' + std::string(unit);
    };
    // The wiper lies within half a step: a step of 1 gives "within +-0.5 Ohms (steps of 1 Ohms)",
    // and a step of 0 just "exact".
    std::string wiper = bound(bench.trimStepOhms / 2, "Ohms");
    if (bench.trimStepOhms != 0) wiper += " (steps of " + Shortest(bench.trimStepOhms) + " Ohms)";
    return "meter " + bound(bench.meterErrorMillivolts, "mV") + ", wiper " + wiper + ", pressure " +
           bound(bench.pressureErrorHectopascals, "hPa");
}

}  // namespace velmarq::designer
