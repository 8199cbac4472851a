/*
 * Turns the text of the --tolerance, --tempco and --drift options into settings, and builds the
 * list of parts whose deviations the analysis varies. A parser matches the typed name against the
 * accepted names, checks the number and returns it in the user's unit; the division into fractions
 * or volts waits until a setting is applied to a part. ToleratedParts builds the list with its
 * defaults and tolerances, and SetServiceCoefficients then fills in the movement per kelvin and
 * per year on that same list. Whether a part deviates in volts or by a share of its value decides
 * the units and scales throughout.
 */
#include "designer/tolerance/tolerances.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/design_state.h"
#include "core/shown_text.h"
#include "designer/text/number_text.h"
#include "designer/text/typed_text.h"

namespace velmarq::designer {

namespace {

// `text` as a number, blanks around it, followed by nothing or by `unit` in any case; nothing
// when it is not one: the value of a --tolerance or a --tempco.
std::optional<double> NumberInUnit(std::string_view text, std::string_view unit) {
    // from_chars does not skip leading blanks, so they are trimmed here. It also ignores the
    // locale: in "0,5" it stops at the comma, and the rest is then refused as a unit.
    const std::string_view value = TrimmedBlanks(text);
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc{}) return std::nullopt;
    const std::string_view rest =
        TrimmedBlanks(value.substr(static_cast<std::size_t>(end - value.data())));
    // "5", "5%" and "5 %" all pass for the unit "%", while "5 mV" is refused.
    if (!rest.empty() && !SameName(rest, unit)) return std::nullopt;
    return number;
}

constexpr std::string_view kSpanName = "sensor-span";
constexpr std::string_view kOffsetName = "sensor-offset";
// Names a single fitted R3 and, in a setting, stands for all the parts of R3 together.
constexpr std::string_view kR3Name = "R3";
// Inclusive, unlike the percentage below: 1000 mV is still taken.
constexpr double kMostOffsetMillivolts = 1000;
constexpr double kMostPercent = 100;  // exclusive: a part 100 % low is no part
// The span's datum in volts, by the sensor's own transfer (core/design_state.h).
const double kDatumVolts = SensorVoltsAtKilopascal(kSensorSpanDatumKilopascal);

// "R3" for one part, "R3a" ... "R3c" for each of several.
std::string R3PartName(std::size_t index, std::size_t parts) {
    // A lone part has no letter, so the same index 0 is "R3" of one part and "R3a" of two. The
    // count passed in must therefore be the one the name is meant for.
    if (parts == 1) return std::string(kR3Name);
    return std::string(kR3Name) + static_cast<char>('a' + index);
}

// The board's resistors come first, then R3 and the sensor, then the board's other sources (the
// reference, the sensor's supply, the amplifiers), so that a board's first parts keep their places.
bool IsResistor(PartRole role) { return QuantityOf(role) == PartQuantity::Kilohm; }

// Whether the part of this name deviates by volts: the sensor's offset and the amplifiers'.
bool InVoltsByName(std::string_view name) {
    // The sensor's offset belongs to the sensor and has no PartRole, so it is tested apart. A name
    // that matches no role, such as R3 or sensor-span, falls through to a share of its value. The
    // comparison is exact, so the name must already have its listed spelling.
    if (name == kOffsetName) return true;
    for (const PartRole role : kPartRoles) {
        if (name == PartName(role)) return QuantityOf(role) == PartQuantity::OffsetVolts;
    }
    return false;
}

// `option`'s `text` refused: what is wrong, the text shown escaped.
ToleranceError Refusal(std::string_view option, std::string_view text, std::string_view what) {
    // The result reads: --tolerance "chain=x": followed by what is wrong. ShownText escapes what
    // the user typed before it reaches the terminal.
    std::string message(option);
    message += " \"";
    message += ShownText(text);
    message += "\": ";
    message += what;
    return ToleranceError(message);
}

// Every name --tolerance takes, as listed.
std::vector<std::string> AcceptedNames() {
    // Follows the order of the list from ToleratedParts: resistors, R3, the sensor, then the other
    // sources that act on the output. A role left out here cannot be named in any of the three
    // options.
    std::vector<std::string> names;
    for (const PartRole role : kPartRoles) {
        if (IsResistor(role)) names.emplace_back(PartName(role));
    }
    names.emplace_back(kR3Name);
    constexpr auto kMostParts = static_cast<std::size_t>(kMostR3Parts);
    // The lettered names are listed up to the most parts R3 can have, whatever is fitted;
    // CheckR3PartNamed later refuses a letter that the fitted R3 lacks.
    for (std::size_t i = 0; i < kMostParts; ++i) names.push_back(R3PartName(i, kMostParts));
    names.emplace_back(kSpanName);
    names.emplace_back(kOffsetName);
    for (const PartRole role : kPartRoles) {
        if (ActsOnOutput(role) && !IsResistor(role)) names.emplace_back(PartName(role));
    }
    return names;
}

}  // namespace

// The unit and scale methods below all rest on this answer, and it must agree with InVoltsByName,
// which gives it for a name before there is a part. If they differed, a number checked as mV would
// be applied as a percentage.
bool ToleratedPart::InVolts() const {
    if (kind == ToleranceKind::SensorOffset) return true;
    return kind == ToleranceKind::BoardPart && QuantityOf(role) == PartQuantity::OffsetVolts;
}

// Matches the scale in which ToleratedParts stores the nominal value, so a change to one needs the
// other. Neither switch has a default, which lets a compiler that warns of unhandled enumerators
// point out a new one; "?" is left for a value outside the enumeration.
std::string_view ToleratedPart::Unit() const {
    switch (kind) {
        case ToleranceKind::BoardPart:
            switch (QuantityOf(role)) {
                case PartQuantity::Kilohm:
                    return "ohm";
                case PartQuantity::Volts:
                    return "V";
                case PartQuantity::OffsetVolts:
                    return "mV";
            }
            return "?";
        case ToleranceKind::R3Part:
            return "ohm";
        case ToleranceKind::SensorSpan:
            return "mV/kPa";
        case ToleranceKind::SensorOffset:
            return "mV";
    }
    return "?";
}

std::string_view ToleratedPart::ToleranceUnit() const { return InVolts() ? "mV" : "%"; }

// Without a given value the stored limit is scaled: 0.015 becomes 1.5 (%) and 0.070 V becomes 70
// (mV).
double ToleratedPart::ToleranceInUnits() const {
    if (toleranceGiven) return *toleranceGiven;
    return InVolts() ? tolerance * 1000 : tolerance * 100;
}

// The inverse of the scaling in ToleranceInUnits: 1 % is a deviation of 0.01, and 1 mV is 0.001 V.
double ToleratedPart::OneUnit() const { return InVolts() ? 0.001 : 0.01; }

std::string_view ToleratedPart::TempcoUnit() const { return InVolts() ? "mV/K" : "ppm/K"; }

// A fraction of 50e-6 per kelvin is shown as 50 ppm/K, and 0.0001 V per kelvin as 0.1 mV/K. A
// coefficient given by the user is returned as given, free of the rounding of this product.
double ToleratedPart::TempcoInUnits() const {
    if (tempcoGiven) return *tempcoGiven;
    return InVolts() ? tempco * 1000 : tempco * 1e6;
}

std::string_view ToleratedPart::DriftUnit() const { return InVolts() ? "mV/yr" : "ppm/yr"; }

double ToleratedPart::DriftInUnits() const {
    if (driftGiven) return *driftGiven;
    return InVolts() ? driftPerYear * 1000 : driftPerYear * 1e6;
}

// `r3` must be the combination the part list was built from, since both the count of parts and the
// part's index refer to it.
std::string ToleratedPart::Description(const R3Combination& r3) const {
    switch (kind) {
        case ToleranceKind::BoardPart:
            return std::string(PartDescription(role));
        case ToleranceKind::R3Part:
            if (r3.partsOhms.size() == 1) return "R3 as fitted";
            // The index counts from 0 and the text from 1, so R3a is "part 1".
            return "R3, part " + std::to_string(r3Index + 1) + " of " + CombinationText(r3);
        case ToleranceKind::SensorSpan:
            return "sensor span above its output at " + Shortest(kSensorSpanDatumKilopascal) +
                   " kPa";
        case ToleranceKind::SensorOffset:
            return "sensor offset, at every pressure";
    }
    return "?";
}

std::string ToleranceNames() {
    const std::vector<std::string> names = AcceptedNames();
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined by " and ", those between by a comma, and the first has nothing
        // before it.
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    return list;
}

// Checks the equals sign, then the name, then the number, and throws at the first that fails. The
// name has to come before the number because it decides the unit and the range.
ToleranceSetting ParseToleranceSetting(std::string_view text) {
    const auto problem = [&](std::string_view what) { return Refusal("--tolerance", text, what); };
    // The first equals sign divides the text. A second one lands in the value, so "R3=5=6" is
    // refused for its number.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        throw problem("give NAME=VALUE, such as chain=5 or sensor-offset=20mV");
    }
    const std::string_view typedName = TrimmedBlanks(text.substr(0, equals));
    std::string parts = "; the parts are ";
    parts += ToleranceNames();
    // The supply is answered before the general lookup, because AcceptedNames leaves out a source
    // that does not act on the output and the user would otherwise read that there is no such
    // part.
    if (SameName(typedName, PartName(PartRole::Supply)) && !ActsOnOutput(PartRole::Supply)) {
        throw problem(
            "the supply cancels out of the program's model (it scales R3 and the stage-2 offset "
            "alike), so its tolerance changes nothing; the board's own supplies are reference and "
            "sensor-supply" +
            parts);
    }
    std::optional<std::string> name;
    for (const std::string& accepted : AcceptedNames()) {
        // Keeps the listed spelling, not the typed one: "r3A" becomes "R3a". Later steps compare
        // names exactly and depend on this.
        if (SameName(typedName, accepted)) name = accepted;
    }
    if (!name) {
        std::string what = "there is no part \"";
        what += ShownText(typedName);
        what += '"';
        what += parts;
        throw problem(what);
    }
    // The unit follows from the name, so "chain=5mV" and "sensor-offset=20%" are both refused.
    const bool offset = InVoltsByName(*name);
    const std::string_view unit = offset ? "mV" : "%";
    const std::optional<double> given = NumberInUnit(text.substr(equals + 1), unit);
    // A value that could not be read becomes -1 and so fails the range check below, which gives
    // one message for both cases.
    const double number = given.value_or(-1);
    // from_chars also reads "nan" and "inf". NaN fails the first comparison and infinity the upper
    // limit, so neither gets through. For the chain 99.9 passes and 100 does not.
    const bool inRange =
        number >= 0 && (offset ? number <= kMostOffsetMillivolts : number < kMostPercent);
    if (!inRange) {
        std::string what = "give ";
        what += *name;
        what += offset ? "'s tolerance in mV, from 0 to 1000"
                       : "'s tolerance in %, from 0 to below 100";
        what += " (0 holds it exact), such as ";
        what += *name;
        what += offset ? "=20mV" : "=0.5%";
        throw problem(what);
    }
    // The value stays in % or mV here; ToleratedParts converts it and keeps the number as given
    // for display.
    return {*name, number};
}

// A name that is not one of the lettered ones, such as "chain" or plain "R3", matches nothing in
// the loop and passes without a word. The setting must come from one of the parsers, because the
// comparison is exact.
void CheckR3PartNamed(const ToleranceSetting& setting, std::size_t mostParts,
                      std::string_view option) {
    for (std::size_t i = 0; i < kMostR3Parts; ++i) {
        if (setting.name != R3PartName(i, kMostR3Parts)) continue;
        // With at most two parts R3b (index 1) passes and R3c (index 2) is refused. With at most
        // one part even R3a is refused, as that part is named R3.
        if (mostParts > 1 && i < mostParts) return;
        // For two parts the message reads: --tolerance R3c: R3 is fitted with at most 2 parts
        // here, R3a and R3b, so there is no R3c, and then what to give in its place.
        std::string what = std::string(option) + " " + setting.name + ": R3 is fitted ";
        if (mostParts <= 1) {
            what += "as one part here, named R3";
        } else {
            what += "with at most " + std::to_string(mostParts) + " parts here, ";
            for (std::size_t part = 0; part < mostParts; ++part) {
                if (part > 0) what += part + 1 == mostParts ? " and " : ", ";
                what += R3PartName(part, mostParts);
            }
        }
        what += ", so there is no " + setting.name +
                "; give R3=VALUE for every part of it, or fit R3 of more parts (--r3, "
                "--r3-parts)";
        throw ToleranceError(what);
    }
}

namespace {

// What a --tempco or a --drift is per: a kelvin (also written C or degree C, the same step) or a
// year; and the ways of writing it after the unit of the part's value.
struct CoefficientPer {
    std::string_view unit;             // "K", "yr": as the coefficient's unit is shown
    std::vector<std::string_view> as;  // "/K", "/C", ...; "" alone (the unit of the value only)
    std::string_view otherOption;      // the option for the other kind: "--drift", "--tempco"
    std::vector<std::string_view> other;
};

// "/°C": per degree Celsius, the same step as a kelvin.
constexpr std::string_view kPerDegreeCelsius = "/\xC2\xB0\x43";

// `as` and `other` of one table mirror those of the next, so a new way of writing a unit belongs
// in both tables: as accepted in one, and as a pointer to the right option in the other.
const CoefficientPer kPerKelvin = {
    "K", {"/K", "/C", kPerDegreeCelsius, "/degC", ""}, "--drift", {"/yr", "/year", "/a"}};
const CoefficientPer kPerYear = {
    "yr", {"/yr", "/year", "/a", ""}, "--tempco", {"/K", "/C", kPerDegreeCelsius, "/degC"}};

// The value's unit and its size in the coefficient's own (ppm, or mV for an offset): "uV" is a
// thousandth of a mV.
struct ValueUnit {
    // The name is matched as the beginning of the typed unit. With inOwn of 0.001, 500 uV becomes
    // 0.5 mV.
    std::string_view name;
    double inOwn;
    bool volts;
};
// No name here begins another, so the first that matches the start of a unit is the only one that
// can.
constexpr ValueUnit kValueUnits[] = {
    {"ppm", 1, false}, {"mV", 1, true}, {"uV", 0.001, true}, {"\xC2\xB5V", 0.001, true}};

// The size of one unit of `unit` in the coefficient's own, when `unit` is one of the ways of
// writing a value unit per `per` of a part in volts (`volts`) or not; else what is wrong with it.
struct UnitReading {
    // Either inOwn holds a scale and the problem is empty, or inOwn is empty and the problem says
    // why.
    std::optional<double> inOwn;
    std::string problem;
};

// Splits the unit into a value unit at its start and a "per" part after it. For the sensor's
// offset and --tempco, "uV/C" matches uV, leaves "/C", which is accepted, and returns 0.001.
UnitReading ReadCoefficientUnit(std::string_view unit, bool volts, const CoefficientPer& per,
                                std::string_view name, std::string_view option) {
    const std::string own = std::string(volts ? "mV/" : "ppm/") + std::string(per.unit);
    // A number alone is taken to be in the part's own unit, so its scale is 1.
    if (unit.empty()) return {1.0, {}};
    for (const ValueUnit& value : kValueUnits) {
        if (unit.size() < value.name.size() ||
            !SameName(unit.substr(0, value.name.size()), value.name)) {
            continue;
        }
        const std::string_view rest = TrimmedBlanks(unit.substr(value.name.size()));
        // The other option's units are looked at first, so "ppm/yr" under --tempco points the user
        // to --drift and is not just called unknown.
        for (const std::string_view other : per.other) {
            if (SameName(rest, other)) {
                // substr(1) drops the slash, so "/yr" is shown as "yr".
                return {std::nullopt, std::string(option) + " gives a part's move per " +
                                          std::string(per.unit) + "; one per " +
                                          std::string(other.substr(1)) + " is for " +
                                          std::string(per.otherOption)};
            }
        }
        bool known = false;
        for (const std::string_view as : per.as) known = known || SameName(rest, as);
        // No other value unit can match the same start, so the search ends here and the general
        // message below is given.
        if (!known) break;
        // The unit is well formed but of the wrong kind, such as "mV/K" for the chain or "ppm/K"
        // for an offset.
        if (value.volts != volts) {
            return {std::nullopt, std::string(name) +
                                      (volts ? " is an offset, in volts: its coefficient is in "
                                             : " moves by a share of its value: its "
                                               "coefficient is in ") +
                                      own + ", not " + std::string(unit)};
        }
        return {value.inOwn, {}};
    }
    std::string what = "\"";
    what += ShownText(unit);
    what += "\" is not a unit of " + std::string(name) + "'s coefficient: give it in " + own +
            ", or the number alone";
    return {std::nullopt, what};
}

// Reads NAME=VALUE for `option` (--tempco, --drift): a part's name as --tolerance takes it and a
// number from 0 to `mostRelative` (ppm) or `mostMillivolts` (mV) per `per`, its unit optional
// (uV for a thousandth of a mV, C for K).
ToleranceSetting ParseCoefficient(std::string_view option, std::string_view text,
                                  const CoefficientPer& per, double mostRelative,
                                  double mostMillivolts, std::string_view example) {
    // Shared by --tempco and --drift, so a refusal names the option it was called for.
    const auto problem = [&](std::string_view what) { return Refusal(option, text, what); };
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        throw problem("give NAME=VALUE, such as " + std::string(example));
    }
    const std::string_view typedName = TrimmedBlanks(text.substr(0, equals));
    std::optional<std::string> name;
    for (const std::string& accepted : AcceptedNames()) {
        if (SameName(typedName, accepted)) name = accepted;
    }
    if (!name) {
        throw problem("there is no part \"" + ShownText(typedName) + "\"; the parts are " +
                      ToleranceNames());
    }
    // The kind of part picks both the unit and the upper limit, so the name has to be settled by
    // now.
    const bool volts = InVoltsByName(*name);
    const std::string own = std::string(volts ? "mV/" : "ppm/") + std::string(per.unit);
    const double most = volts ? mostMillivolts : mostRelative;
    const std::string range = "from 0 to " + Shortest(most) + " " + own + " (0 holds it still)";
    const std::string_view value = TrimmedBlanks(text.substr(equals + 1));
    double number = 0;
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // NaN must be stopped here: it is neither below 0 nor above the limit, so it would pass both
    // range checks further down.
    if (error != std::errc{} || !std::isfinite(number)) {
        throw problem("give " + *name + "'s coefficient as a number " + range);
    }
    const std::string_view unit =
        TrimmedBlanks(value.substr(static_cast<std::size_t>(stop - value.data())));
    // Catches a decimal comma: "chain=0,5" is read as 0 with the rest ",5", and the message
    // suggests 0.5. It applies when digits alone follow the comma; "0,5ppm/K" goes on to be
    // refused for its unit.
    if (unit.starts_with(',') && unit.size() > 1 &&
        unit.find_first_not_of("0123456789", 1) == std::string_view::npos) {
        throw problem("the decimal separator is a point: write " +
                      std::string(value.substr(0, value.size() - unit.size())) + "." +
                      std::string(unit.substr(1)));
    }
    const UnitReading reading = ReadCoefficientUnit(unit, volts, per, *name, option);
    if (!reading.inOwn) throw problem(reading.problem);
    // Converted before the range checks, so the limit holds in the part's own unit: 5000 uV/K is 5
    // mV/K and passes a limit of 10, while 20000 uV/K does not.
    number *= *reading.inOwn;
    if (number < 0) {
        throw problem("a coefficient is a limit either way: give " + *name + "'s without a sign, " +
                      range);
    }
    if (number > most) throw problem("give " + *name + "'s coefficient " + range);
    return {*name, number};
}

// Writes one of two pairs of fields, the coefficient per kelvin or per year, with the number kept
// for display. The parts are matched by the same rule as in SettingActsOn, so a change there
// belongs here too.
void Apply(std::vector<ToleratedPart>& parts, const ToleranceSetting& setting, bool tempco) {
    for (ToleratedPart& part : parts) {
        const bool allOfR3 = setting.name == kR3Name && part.kind == ToleranceKind::R3Part;
        if (part.name != setting.name && !allOfR3) continue;
        // Settings are in mV or ppm and parts in volts or fractions: 0.1 mV/K is stored as 0.0001
        // and 100 ppm/K as 0.0001 as well.
        const double value = part.InVolts() ? setting.value / 1000 : setting.value / 1e6;
        if (tempco) {
            part.tempco = value;
            part.tempcoGiven = setting.value;
        } else {
            part.driftPerYear = value;
            part.driftGiven = setting.value;
        }
    }
}

}  // namespace

ToleranceSetting ParseTempcoSetting(std::string_view text) {
    // The upper limits are 10000 ppm/K, which is 1 % per kelvin, and 10 mV/K for an offset.
    return ParseCoefficient("--tempco", text, kPerKelvin, 10000, 10,
                            "chain=100 or sensor-offset=0.1mV/K");
}

ToleranceSetting ParseDriftSetting(std::string_view text) {
    return ParseCoefficient("--drift", text, kPerYear, 10000, 10,
                            "reference=25 or sensor-offset=0.5mV/yr");
}

// Starts from the defaults on each call, so coefficients from an earlier call do not linger.
// Tolerances are left as they are.
void SetServiceCoefficients(std::vector<ToleratedPart>& parts, SensorSupplyWiring wiring,
                            std::span<const ToleranceSetting> tempcos,
                            std::span<const ToleranceSetting> drifts) {
    for (ToleratedPart& part : parts) {
        switch (part.kind) {
            case ToleranceKind::BoardPart:
                part.tempco = DefaultTempco(part.role, wiring);
                part.driftPerYear = DefaultDriftPerYear(part.role, wiring);
                break;
            case ToleranceKind::R3Part:
                part.tempco = kMetalFilmTempco;
                // R3 and the sensor's span do not drift with the years by default; a --drift that
                // names them still sets a value.
                part.driftPerYear = 0;
                break;
            case ToleranceKind::SensorSpan:
                part.tempco = kSensorSpanTempco;
                part.driftPerYear = 0;
                break;
            case ToleranceKind::SensorOffset:
                part.tempco = kSensorOffsetTempcoVolts;
                part.driftPerYear = kSensorOffsetDriftVoltsPerYear;
                break;
        }
        // Without this reset TempcoInUnits and DriftInUnits would go on showing an earlier given
        // number in place of the default just set.
        part.tempcoGiven.reset();
        part.driftGiven.reset();
    }
    // The two lists write separate fields, so their order does not matter; within one list a later
    // setting replaces an earlier one.
    for (const ToleranceSetting& setting : tempcos) Apply(parts, setting, true);
    for (const ToleranceSetting& setting : drifts) Apply(parts, setting, false);
}

// Fills the list in its fixed order with default tolerances and applies the settings last, over
// the complete list. The position of a part matters to callers that hold one deviation per part in
// the same order.
std::vector<ToleratedPart> ToleratedParts(const BoardDescription& board, const R3Combination& r3,
                                          double r3Tolerance, SensorSupplyWiring wiring,
                                          std::span<const ToleranceSetting> settings) {
    std::vector<ToleratedPart> parts;
    const auto addBoardPart = [&](const BoardPart& part) {
        ToleratedPart tolerated;
        tolerated.name = std::string(PartName(part.role));
        tolerated.kind = ToleranceKind::BoardPart;
        tolerated.role = part.role;
        // Kilohm as ohm, volts as they are, an offset's volts as mV.
        tolerated.nominal =
            QuantityOf(part.role) == PartQuantity::Volts ? part.nominal : part.nominal * 1000;
        // A role without a default tolerance is held exact, until a setting names it.
        tolerated.tolerance = DefaultTolerance(part.role, wiring).value_or(0);
        parts.push_back(std::move(tolerated));
    };
    for (const BoardPart& part : board.parts) {
        if (IsResistor(part.role)) addBoardPart(part);
    }
    const std::size_t r3Parts = r3.partsOhms.size();
    for (std::size_t i = 0; i < r3Parts; ++i) {
        ToleratedPart tolerated;
        // The count decides the name, so a setting for "R3a" finds no part when R3 is a single
        // resistor.
        tolerated.name = R3PartName(i, r3Parts);
        tolerated.kind = ToleranceKind::R3Part;
        tolerated.r3Index = i;
        tolerated.nominal = r3.partsOhms[i];
        tolerated.tolerance = r3Tolerance;
        parts.push_back(std::move(tolerated));
    }
    ToleratedPart span;
    span.name = std::string(kSpanName);
    span.kind = ToleranceKind::SensorSpan;
    // Volts per kPa become mV per kPa, the unit that Unit() gives for the span.
    span.nominal = SensorVoltsPerKilopascal() * 1000;
    span.tolerance = kSensorSpanTolerance;
    parts.push_back(std::move(span));
    ToleratedPart offset;
    offset.name = std::string(kOffsetName);
    offset.kind = ToleranceKind::SensorOffset;
    // An offset has a nominal value of 0, of which a percentage would be nothing; hence its
    // tolerance in volts.
    offset.nominal = 0;
    offset.tolerance = kSensorOffsetToleranceVolts;
    parts.push_back(std::move(offset));
    // A second pass over the same board parts, now for the sources; the resistors were added by
    // the first pass.
    for (const BoardPart& part : board.parts) {
        if (ActsOnOutput(part.role) && !IsResistor(part.role)) addBoardPart(part);
    }

    // Going through the settings in the outer loop makes the later one win: "R3=1" then "R3a=0.1"
    // leaves R3a at 0.1 % and the others at 1 %, while the reverse order leaves them all at 1 %.
    for (const ToleranceSetting& setting : settings) {
        for (ToleratedPart& part : parts) {
            if (!SettingActsOn(setting, part)) continue;
            // 20 mV is stored as 0.02 V and 5 % as 0.05.
            part.tolerance = part.InVolts() ? setting.value / 1000 : setting.value / 100;
            part.toleranceGiven = setting.value;
        }
    }
    return parts;
}

// The names are compared exactly, which works because the parsers return the listed spelling.
bool SettingActsOn(const ToleranceSetting& setting, const ToleratedPart& part) {
    return part.name == setting.name ||
           (setting.name == kR3Name && part.kind == ToleranceKind::R3Part);
}

// With R3a at 0.1 % and R3b at 1 % the result is 0.01. A list without a part of R3 gives 0.
double ReplacementTolerance(std::span<const ToleratedPart> parts) {
    double most = 0;
    for (const ToleratedPart& part : parts) {
        if (part.kind == ToleranceKind::R3Part) most = std::max(most, part.tolerance);
    }
    return most;
}

double DrawnSensorVolts(double vin, double span, double offsetVolts) {
    // Adds the deviation to `vin` rather than rebuilding the volts from the datum, which could
    // round. With the datum at 0.2 V, 2.2 V at a span of 0.01 and an offset of 0.02 V gives 2.2 +
    // (2.0 x 0.01 + 0.02) = 2.24 V.
    return vin + ((vin - kDatumVolts) * span + offsetVolts);
}

}  // namespace velmarq::designer
