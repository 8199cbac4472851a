/*
 * Turns the command line into the command that the design run takes, and holds the help text that
 * explains it. DescribeOptions binds the typed texts to the fields of Options, the caller parses,
 * and ReportUnknown and ReportEmpty then refuse stray words and empty values. CheckOptions
 * converts the texts to numbers, enumerations and requests, with CheckTolerances, CheckInService,
 * CheckBench and CheckSharing each filling or checking a part of the same DesignCommand. That
 * order matters: the optional values are tested by emptiness, so an empty text must already have
 * been refused, and the later checks read fields that the earlier ones set. A value that cannot be
 * used is reported by a thrown CLI::ValidationError, which the caller turns into a usage error
 * before any design is run.
 */
#include "apps/velmarq-design/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "apps/velmarq-design/edition_guide.h"
#include "core/edition_models.h"
#include "core/entry_conversion.h"
#include "core/fault.h"
#include "core/shown_text.h"
#include "designer/entries/entry_units.h"
#include "designer/entries/ohms_text.h"
#include "designer/entries/reading_units.h"
#include "designer/entries/service_range.h"
#include "designer/entries/site_list.h"
#include "designer/entries/stock_file.h"
#include "designer/entries/sweep.h"
#include "designer/parts/combination_text.h"
#include "designer/parts/r3_search.h"
#include "designer/parts/standard_values.h"
#include "designer/run/ordered_parallel_map.h"
#include "designer/sheet/design_sheet.h"
#include "designer/text/number_text.h"
#include "designer/text/typed_text.h"
#include "designer/tolerance/bench.h"
#include "designer/tolerance/tolerance_request.h"
#include "designer/tolerance/tolerances.h"

namespace velmarq::design_cli {

namespace {

// "20 and 30", or with `last` "or": "20 or 30".
std::string EditionList(const char* last = " and ") {
    std::string list;
    const std::size_t count = std::size(kEditions);
    for (std::size_t i = 0; i < count; ++i) {
        // The separator goes in front of every entry but the first, and the one before the final
        // entry is `last`. With two editions, i = 1 gives i + 1 == count, so the text is "20 and
        // 30"; a third would be set off by a comma as in "a, b and c".
        if (i > 0) list += i + 1 == count ? last : ", ";
        list += std::to_string(EditionNumber(kEditions[i]));
    }
    return list;
}

// "edition 20 the high end, edition 30 the low end", as each edition's model says.
std::string DesignEnds() {
    std::string list;
    for (const Edition edition : kEditions) {
        if (!list.empty()) list += ", ";
        // The end is asked of the model that does the designing, so the help cannot disagree with
        // it when a model's design point moves.
        list += "edition " + std::to_string(EditionNumber(edition)) + " the " +
                std::string(DesignEndName(ModelOf(edition).designEnd())) + " end";
    }
    return list;
}

std::string SeriesList() {
    std::string list;
    for (const designer::Series series : designer::kSeries) {
        // The " or " is tied to E192 itself, not to the position in the list, so the sentence
        // reads right as long as E192 stays the last entry of kSeries. The help of --series and
        // the message that refuses an unknown series both use this text.
        if (!list.empty()) list += series == designer::Series::E192 ? " or " : ", ";
        list += designer::SeriesName(series);
    }
    return list;
}

constexpr const char* kDescription =
    "Designs the signal conditioner of an electronic barometer as the windowed programs\n"
    "Velmarq20 and Velmarq30 do, from the command line: one design, a sweep or a site list.";

// Built whenever DescribeOptions runs, so on every start of the program and not just for --help.
// It is not a cheap constant: EditionGuide runs a design for each edition to name its parts. The
// limits are inserted from the designer's named constants, so changing a constant changes the help
// with it, while figures written out in the prose, such as the default tolerances, must be kept in
// step by hand. The thread count depends on the machine, so the help text may differ between two
// of them.
std::string Footer() {
    return "Editions, the board each designs:\n" + EditionGuide("  ") +
           std::string(
               "\n"
               "Entries:\n"
               "  Each entry defaults to the window's initial text and goes through the same\n"
               "  conversion and the same faults as the window's entries. A unit may follow the\n"
               "  number: elevation in ft (default), m or km, readings in inHg (default), hPa,\n"
               "  mbar or kPa (1 inHg = 33.8639 hPa, 1 ft = 0.3048 m); the outputs echo the\n"
               "  converted value.\n"
               "  An entry FROM:TO:STEP[UNIT] is a range, both ends included, its k-th value\n"
               "  FROM + k*STEP; several ranges give every combination, one row per design, the\n"
               "  elevation varying slowest. One run makes at most " +
               std::to_string(designer::kMostDesigns) +
               " designs.\n"
               "\n"
               "Site lists:\n"
               "  --sites reads CSV with a header row naming the columns site, elevation,\n"
               "  lo_baro, hi_baro, lo_volt and hi_volt once each, and optionally boards (the\n"
               "  boards to build of the site, 1 to 1000000, for --bom); '-' reads standard\n"
               "  input.\n"
               "  A line (or a row over quoted line breaks) holds at most " +
               std::to_string(designer::kMostLineBytes) + " bytes, a field\n  at most " +
               std::to_string(designer::kMostFieldBytes) + ", the header at most " +
               std::to_string(designer::kMostHeaderColumns) +
               " columns; beyond them the list is refused.\n"
               "\n"
               "Threads:\n"
               "  A sweep or a site list is designed on --threads threads at once, by default\n"
               "  on every core (" +
               std::to_string(designer::EveryCore()) +
               " here); its output is the same, byte for byte, on any number.\n"
               "  A run that takes more than a second says how far it has come on the error\n"
               "  stream, when that is a terminal and the output is not.\n"
               "\n"
               "Standard values:\n"
               "  --series gives, for R3, the nearest value of the series and one below and one\n"
               "  above it; --r3 checks a value you have. For each, the wiper is re-trimmed so\n"
               "  that the output is exact at the edition's design point, and the output error\n"
               "  at both ends is shown, also with R3 off by the series' tolerance. These\n"
               "  figures are those of the program's circuit model, not of a measured board.\n"
               "  Design points: " +
               DesignEnds() +
               ".\n"
               "\n"
               "R3 from parts:\n"
               "  --r3-parts N joins up to N values of --series (1 ohm to 10 megohm) or of\n"
               "  --stock: two in series or in parallel; three in series, in parallel, as\n"
               "  a+(b//c) or as (a+b)//c. Every combination is fitted with the wiper re-trimmed,\n"
               "  and the five best of distinct resistance are listed, ranked for real parts:\n"
               "  by the worst error with R3's own parts at their tolerance (the series', 1 %\n"
               "  for a stock), then by the error with them exact (those no wiper trims\n"
               "  last). A part that moves R3 by less than its partners' tolerance is not\n"
               "  offered unless it is in --stock, and the list says which options lie within\n"
               "  the tolerance of the best. With --boards and --limit they are ranked by\n"
               "  their Monte Carlo yield instead, each compared with the first on the same\n"
               "  boards (the exact McNemar test): the list says which of them the boards\n"
               "  do not tell from it, and which of those to fit. Errors in mV, % of the\n"
               "  span and hPa; the figures are those of the program's circuit model.\n"
               "  A stock file has one value a line; '#' starts a comment. It holds\n  at most " +
               std::to_string(designer::kMostStockValues) + " different values and " +
               std::to_string(designer::kMostStockLines) + "\n  lines of at most " +
               std::to_string(designer::kLongestStockLine) +
               " bytes; the first line beyond them is refused. Ohms are\n"
               "  written 3400, 3.4k, 3k4, 4R7 or 1M, from 1e" +
               std::to_string(designer::kLeastOhmsPowerOfTen) + " to 1e" +
               std::to_string(designer::kMostOhmsPowerOfTen) +
               " ohms; --r3 joins at most\n  three parts, in parentheses nested at most " +
               std::to_string(designer::kMostNesting) +
               " deep.\n"
               "\n"
               "Tolerances:\n"
               "  --worst-case and --boards analyse the board fitted with R3 (--r3, else the\n"
               "  best option of --r3-parts, else the nearest of --series, else the design's\n"
               "  own) with every part off its nominal value: each fixed resistor 1 %, the\n"
               "  chain's total 10 %, each part of R3 at its series' tolerance (E96's 1 % when\n"
               "  none is given), sensor-span 1.5 % (the sensor's output above its 0.2 V at\n"
               "  15 kPa, scaled) and sensor-offset 70 mV;\n"
               "  --list-parts shows them, --tolerance NAME=VALUE sets one (0 holds it exact).\n"
               "  Each board's wiper is re-trimmed at the design point on its drawn sensor, or\n"
               "  with --test-pressure or --select-on-test each board is calibrated as the steps\n"
               "  printed say, on a bench whose errors are drawn afresh for every trim and\n"
               "  reading, and the error left at each end is given in mV, % of the span and\n"
               "  hPa; a board no wiper position trims, or read outside every row of the table,\n"
               "  is counted apart. --worst-case gives every corner's\n"
               "  extremes and each part's sensitivity with their root-sum-square; --boards N\n"
               "  draws N boards (--distribution uniform within the tolerance, or normal with\n"
               "  the tolerance at 3 sigma) from --seed, the same figures on any --threads, with\n"
               "  each end's mean, std dev, extremes, 0.135/50/99.865 % points and, with\n"
               "  --limit, the yield within it at both ends. These too are the figures of the\n"
               "  program's circuit model.\n"
               "\n"
               "In service:\n"
               "  --temperature LO:HI (degrees C) and --years N analyse the board after its\n"
               "  calibration at --calibration-temperature (25 C): each board calibrated as the\n"
               "  analyses calibrate it, then read at LO and at HI after N years, every part\n"
               "  moved by its temperature coefficient (--tempco NAME=VALUE, ppm/K, mV/K for an\n"
               "  offset) and its drift (--drift NAME=VALUE, ppm or mV a year); the coefficients\n"
               "  are linear, so the ends of the range bound the error. --sensor-supply says\n"
               "  whether the sensor's 5 V is derived from the 10 V reference (ratiometric, the\n"
               "  default) or is a supply of its own (separate). With --worst-case, each end's\n"
               "  extremes at each temperature; with --boards, the yield at every temperature\n"
               "  with its 95 % interval; always the error budget, each part's share at the\n"
               "  worst point, largest first. --list-parts gives every coefficient. --plot\n"
               "  FILE.png of one design draws FILE-in-service.png beside it, the band of the\n"
               "  error against temperature, and FILE-budget.png, the budget as bars; --sheet\n"
               "  gives them and the figures in service a page of their own.\n"
               "\n"
               "Sheets and parts lists:\n"
               "  --sheet writes a PDF page for each design, a site's page in the list's order\n"
               "  (at most " +
               std::to_string(designer::kMostSheetPages) +
               " pages, refused before any design): the entries as typed and in\n"
               "  ft and inHg and in m and hPa, the results, the parts with R3 as fitted (--r3,\n"
               "  else the best option of --r3-parts, else the nearest of --series, else the\n"
               "  design's own), the trimmer's setting, the errors and the tolerance figures,\n"
               "  the calibration steps and the plots. --bom writes one row per part to order,\n"
               "  so that one order covers every design: the resistors by value (one row for\n"
               "  every designator and role a value serves), the trimmer, then the sensor, the\n"
               "  amplifiers and the reference with what they must meet, and with\n"
               "  --select-on-test the replacement kit: each value the table may call for, its\n"
               "  count per 100 boards on the Monte Carlo's boards (--boards, else 10000 drawn\n"
               "  flat) and the count that suffices for the run's boards with 99 %\n"
               "  probability. Columns Designator, Value (ohms), Quantity (to order, with\n"
               "  --spares PCT added and rounded up per row; a kit row's is its 99 % count,\n"
               "  which is its margin, without spares), Quantity Per Board (the most one board\n"
               "  takes; a row whose boards take different counts says in its Description\n"
               "  how many take each), Boards, Net Quantity (over every board, before spares),\n"
               "  Type, Description, Series, Tolerance (%), Tempco (ppm/K),\n"
               "  Connection, Per 100 Boards, Sites (the first 3, then how many more).\n"
               "  Boards per site: the site list's column boards, else --quantity, else 1\n"
               "  (a --quantity that every site's boards leave unused is warned of, and so\n"
               "  is a design that orders nothing, having faulted or no R3 to fit).\n"
               "  With --bom, --sheet, --worst-case or --boards the chain is sized as parts:\n"
               "  R8 at the ground end, R4 a 25-turn trimmer (1, 2 or 5 times a power of ten),\n"
               "  R9 up to the reference, of E24 or E96, their total the model's, R4 the\n"
               "  smallest that trims every corner and drawn board with 10 % of its travel to\n"
               "  spare at both ends; the sheet, JSON (Trimmer) and CSV (trimmer_...) give it,\n"
               "  its margins and mV and hPa per turn.\n"
               "  What the list keeps does not grow with the designs: one row per distinct\n"
               "  value, whatever the number of sites.\n"
               "  Each file is written as the report is, whole or the old one kept where the\n"
               "  system allows it, and checked before the first design.\n"
               "\n"
               "Calibration:\n"
               "  --test-pressure or --select-on-test gives, for the R3 fitted (--r3, else the\n"
               "  best of --r3-parts, else the nearest of --series, else the design's own), the\n"
               "  steps of the trim at the test pressure (else at the design point): the output\n"
               "  volts to set there on the line LoVolt at LoBaro to HiVolt at HiBaro, mV and hPa\n"
               "  per ohm of the wiper, the errors then left at both ends and the best test\n"
               "  point. --select-on-test adds the table from the error read at the end of the\n"
               "  span farther from the test pressure to the R3 to fit instead, for a board off\n"
               "  in span.\n"
               "\n"
               "Warnings:\n"
               "  A result no board can have (a sensor voltage outside 0 to 5 V, a negative gain\n"
               "  or R3, a wiper off the chain, a stage output outside 0 to 10 V) is shown as\n"
               "  computed, with a warning on standard error that names the likely cause, such\n"
               "  as a reading in hPa typed without its unit. A --tolerance of a part of R3\n"
               "  that the R3 fitted has not (the search's best may have fewer parts) is\n"
               "  warned of too.\n"
               "\n"
               "An option that takes a value refuses an empty one (\"\", as an unset variable\n"
               "gives), rather than run without it.\n"
               "\n"
               "Exit status: 0 when every design succeeded; 1 when a design faulted (a sweep or a\n"
               "site list still writes every row, the faulted ones with their error), or with\n"
               "--strict had a warning; 2 when the command could not be run as asked, or when\n"
               "standard error did not take a message or a warning. The editions are ") +
           EditionList() + ".\n";
}

// `text` as a whole number from `least` to `most`, or nothing.
std::optional<std::uint64_t> WholeNumber(const std::string& text, std::uint64_t least,
                                         std::uint64_t most) {
    // std::from_chars skips no blanks and takes no sign for an unsigned type, so " 5", "+5" and
    // "-5" are refused, as is an empty text.
    std::uint64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, number);
    // `ptr != end` refuses a number followed by anything else: "1e3" stops at the 'e' with 1 read,
    // and would otherwise pass as 1. A number too large for 64 bits comes back as an error code
    // rather than wrapped round, so the comparison with the bounds sees true values only.
    if (error != std::errc{} || ptr != end || number < least || number > most) return std::nullopt;
    return number;
}

// `text` as a number of at most two decimals from 0 to most / 100, in hundredths ("2.5" is 250),
// or nothing.
std::optional<std::uint64_t> HundredthsOf(const std::string& text, std::uint64_t most) {
    // Works on the digits as text, so no binary fraction comes in: "2.5" splits into "2" and "5",
    // the decimals are padded to "50", and the result is 2 * 100 + 50 = 250. Without a point,
    // `substr(0, npos)` is the whole text and the decimals become "00".
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string decimals = point == std::string::npos ? "" : text.substr(point + 1);
    // Both sides of a point must have digits, so ".5" and "2." are refused, and so is a third
    // decimal, which would otherwise have to be rounded: "2.505" gives nothing.
    if (whole.empty() || decimals.size() > 2 || (point != std::string::npos && decimals.empty())) {
        return std::nullopt;
    }
    while (decimals.size() < 2) decimals += '0';
    // Bounding the whole part by most / 100 before it is multiplied keeps the product from
    // overflowing. WholeNumber also refuses signs and letters, which matters for the decimals:
    // "1.-5" has two characters after the point and passes the length test above.
    const auto units = WholeNumber(whole, 0, most / 100);
    const auto hundredths = WholeNumber(decimals, 0, 99);
    // The sum is tested again because the whole part alone can sit exactly on its bound. With
    // `most` 10000, "100.01" passes as 100 and 1, but 10001 is over and is refused.
    if (!units || !hundredths || *units * 100 + *hundredths > most) return std::nullopt;
    return *units * 100 + *hundredths;
}

// Beyond this, threads only wait for each other; a typing slip is refused instead.
constexpr std::uint64_t kMostThreads = 1024;

// Reads the options of the board in service into `request`. CheckTolerances calls it inside its
// own try block, so a ToleranceError raised while a setting is parsed becomes a usage error there.
// `request.inService` stays unset unless --temperature or --years was given.
void CheckInService(const Options& o, designer::ToleranceRequest& request) {
    // Handled before the test for a service range, since the wiring of the sensor's supply also
    // matters to analyses without one. CheckOptions decides later whether anything in the run
    // reads it. When the option is left out, the request keeps the wiring it started with.
    if (!o.sensorSupply.empty()) {
        const std::string_view wiring = designer::TrimmedBlanks(o.sensorSupply);
        if (designer::SameName(wiring, "ratiometric")) {
            request.sensorSupply = SensorSupplyWiring::Ratiometric;
        } else if (designer::SameName(wiring, "separate")) {
            request.sensorSupply = SensorSupplyWiring::Separate;
        } else {
            throw CLI::ValidationError("--sensor-supply \"" + ShownText(o.sensorSupply) +
                                       "\": choose ratiometric (derived from the reference, the "
                                       "default) or separate (a supply of its own)");
        }
    }
    // The settings are parsed before it is known whether a service range was asked for, so a
    // malformed --tempco or --drift is reported ahead of a missing --temperature.
    for (const std::string& setting : o.tempcos) {
        request.tempcos.push_back(designer::ParseTempcoSetting(setting));
    }
    for (const std::string& setting : o.drifts) {
        request.drifts.push_back(designer::ParseDriftSetting(setting));
    }
    const bool asked = !o.temperature.empty() || !o.years.empty();
    if (!asked) {
        // Picks one option to name in the message, the first in this order that was typed: with
        // both --tempco and --drift, the message speaks of --tempco. A null pointer means that
        // nothing about service was asked, and the function then leaves quietly. --sensor-supply
        // is absent from the list because it has a use outside service.
        const char* alone = !o.tempcos.empty()                  ? "--tempco"
                            : !o.drifts.empty()                 ? "--drift"
                            : !o.calibrationTemperature.empty() ? "--calibration-temperature"
                                                                : nullptr;
        if (alone != nullptr) {
            throw CLI::ValidationError(std::string(alone) +
                                       " is for the board in service: give --temperature LO:HI "
                                       "or --years N too");
        }
        return;
    }
    // Gathered in a local and stored at the end, so `request.inService` is set only after all of
    // its texts have been read.
    designer::ServiceConditions at;
    try {
        if (!o.calibrationTemperature.empty()) {
            at.calibrationCelsius = designer::ParseCalibrationCelsius(o.calibrationTemperature);
        }
        // The calibration temperature has to be read first, because it is the default for both
        // ends of the range. With --years 10 and no --temperature, lo and hi both equal the
        // calibration temperature, so the temperature coefficients have no difference to act on
        // and the drift of ten years is what remains.
        at.loCelsius = at.hiCelsius = at.calibrationCelsius;
        if (!o.temperature.empty()) {
            const designer::CelsiusRange range = designer::ParseServiceRange(o.temperature);
            at.loCelsius = range.lo;
            at.hiCelsius = range.hi;
        }
        if (!o.years.empty()) at.years = designer::ParseServiceYears(o.years);
    } catch (const designer::ServiceRangeError& error) {
        // Converted here because the caller's handler is written for ToleranceError. The
        // ValidationError thrown instead passes through that handler unchanged.
        throw CLI::ValidationError(error.what());
    }
    request.inService = at;
}

// --share-values and what it needs: a site list, a limit, values to choose from, at most two
// parts; --min-yield with a Monte Carlo.
void CheckSharing(const Options& o, designer::DesignCommand& command) {
    // This test and the next run even when --share-values is absent: they refuse a --limit or a
    // --min-yield that nothing would read. --limit has two possible readers, the Monte Carlo and
    // the sharing, which is why it is checked here and not by a `needs` on the option.
    if (!o.limit.empty() && o.boards.empty() && !o.shareValues) {
        throw CLI::ValidationError(
            "--limit requires --boards (the yield within it) or --share-values (every site "
            "within it)");
    }
    if (!o.minYield.empty() && !o.shareValues) {
        throw CLI::ValidationError(
            "--min-yield is the yield each site's shared R3 must reach: give --share-values "
            "and --boards N as well");
    }
    // From here on sharing was asked for. Without it `command.share` stays unset.
    if (!o.shareValues) return;
    if (o.sites.empty()) {
        throw CLI::ValidationError(
            "--share-values shares R3 values over a site list: give --sites FILE");
    }
    if (o.limit.empty()) {
        throw CLI::ValidationError(
            "--share-values needs --limit VALUE, the error every site must stay within at both "
            "ends, such as 0.5hPa or 20mV");
    }
    // A stock alone is enough at this point, since CheckOptions has already refused --stock
    // without --r3-parts.
    if (o.series.empty() && o.stock.empty()) {
        throw CLI::ValidationError(
            "--share-values chooses from values you can order: give --series (E12 to E192), or "
            "--stock FILE with --r3-parts N");
    }
    if (!o.r3.empty()) {
        throw CLI::ValidationError(
            "--share-values chooses each site's R3: leave out --r3, or leave out "
            "--share-values to fit one R3 to every site");
    }
    // Reads the converted count, not the typed text, so CheckOptions must have stored --r3-parts
    // before it calls this function. When the option is left out, the count is the request's
    // initial one.
    if (command.request.standard.r3Parts > 2) {
        throw CLI::ValidationError(
            "--share-values joins at most two parts: with three, each site has tens of "
            "thousands of ways to make R3 within the limit; give --r3-parts 1 or 2");
    }
    // Stands after the tests above, so a lone --min-yield is first told about --share-values, and
    // about --boards only once sharing is on.
    if (!o.minYield.empty() && o.boards.empty()) {
        throw CLI::ValidationError(
            "--min-yield is the yield of a Monte Carlo: give --boards N as well (without it "
            "each site's nominal board must meet --limit)");
    }
    designer::ShareRequest share;
    // CheckSharing is called outside the try block of CheckTolerances, so it converts a
    // ToleranceError itself. With --boards the same text was also parsed into the Monte Carlo's
    // limit; the share keeps its own because sharing works without boards too.
    try {
        share.limit = designer::ParseErrorLimit(o.limit);
    } catch (const designer::ToleranceError& error) {
        throw CLI::ValidationError(error.what());
    }
    // The least yield is set only when boards are drawn: the default first, then the typed figure
    // over it. Without --boards it is left as ShareRequest starts it, and each site's nominal
    // board is what must meet the limit.
    if (!o.boards.empty()) {
        share.minYieldPercent = designer::kDefaultMinYieldPercent;
        if (!o.minYield.empty()) {
            // Blanks are trimmed on both sides of the percent sign's removal: "95 %" loses its
            // sign and becomes "95 ", then "95". The view points into `o.minYield`, which outlives
            // it, so nothing is copied.
            std::string_view text = designer::TrimmedBlanks(o.minYield);
            if (!text.empty() && text.back() == '%')
                text = designer::TrimmedBlanks(text.substr(0, text.size() - 1));
            double percent = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), percent);
            // The range tests are written as negations so that a NaN fails them: std::from_chars
            // reads "nan" as a number, and every comparison with it is false. "inf" fails the
            // upper test. Both bounds are excluded, so 0 and 100 are refused, and a text that was
            // just "%" is caught as empty.
            if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
                !(percent > 0) || !(percent < 100)) {
                throw CLI::ValidationError(
                    "--min-yield " + ShownText(o.minYield) +
                    ": give the least yield in % of the boards, above 0 and below 100, such as "
                    "95");
            }
            share.minYieldPercent = percent;
        }
    }
    command.share = share;
}

// Fills the tolerance request, the Monte Carlo, the service conditions and the thread count. It
// reads `command.request.standard` to learn how many parts R3 may have, so CheckOptions calls it
// after --series, --r3 and --r3-parts are stored. A ToleranceError from anywhere in the try block
// leaves as a ValidationError.
void CheckTolerances(const Options& o, designer::DesignCommand& command) {
    designer::ToleranceRequest& request = command.request.tolerance;
    command.listParts = o.listParts;
    try {
        for (const std::string& setting : o.tolerances) {
            request.settings.push_back(designer::ParseToleranceSetting(setting));
        }
        request.worstCase = o.worstCase;
        // A Monte Carlo exists only if --boards was given. The seed, the distribution and the
        // yield limit belong to it and are read inside this block; those left out keep the values
        // MonteCarloAsked starts with.
        if (!o.boards.empty()) {
            const auto boards = WholeNumber(o.boards, 1, designer::kMostBoards);
            if (!boards) {
                throw CLI::ValidationError("--boards " + ShownText(o.boards) +
                                           ": give the number of boards, a whole number from 1 "
                                           "to " +
                                           std::to_string(designer::kMostBoards));
            }
            designer::MonteCarloAsked asked;
            asked.boards = *boards;
            if (!o.seed.empty()) {
                // The upper bound is the largest value of the type, so the refusal of a too large
                // seed comes from std::from_chars: 18446744073709551615 is taken, and
                // 18446744073709551616 is reported as out of range.
                const auto seed = WholeNumber(o.seed, 0, UINT64_MAX);
                if (!seed) {
                    throw CLI::ValidationError("--seed " + ShownText(o.seed) +
                                               ": give the seed as a whole number from 0 to " +
                                               std::to_string(UINT64_MAX));
                }
                asked.seed = *seed;
            }
            if (!o.distribution.empty()) {
                const auto distribution = designer::DistributionFromName(o.distribution);
                if (!distribution) {
                    throw CLI::ValidationError("--distribution " + ShownText(o.distribution) +
                                               ": choose uniform or normal");
                }
                asked.distribution = *distribution;
            }
            // A --limit without --boards is passed over here without a word; CheckSharing takes it
            // up and either uses it or refuses it.
            if (!o.limit.empty()) asked.limit = designer::ParseErrorLimit(o.limit);
            request.monteCarlo = asked;
        }
        // Has to come before the checks of R3's parts below, because it fills the `tempcos` and
        // `drifts` that two of those loops go through.
        CheckInService(o, request);
        // A part of R3 that the R3 fitted cannot have: --r3's own parts, else up to
        // --r3-parts, else the one part of a series' value or of the design's own R3.
        const designer::StandardValueRequest& standard = command.request.standard;
        // An R3 given by --r3 settles the count and --r3-parts is not consulted: 3300+120 has two
        // parts, so a setting for a third is out of range. Otherwise --r3-parts 3 gives 3 and a
        // series alone gives 1. The maximum with 1 also keeps the conversion to an unsigned size
        // from ever seeing a negative number.
        const std::size_t mostParts = standard.givenR3
                                          ? standard.givenR3->partsOhms.size()
                                          : static_cast<std::size_t>(std::max(standard.r3Parts, 1));
        // The count is an upper bound, so these loops catch parts that no fit of this run could
        // have. A search allowed three parts may still settle on two, and that is known only after
        // the design; the help says that such a --tolerance is warned of.
        for (const designer::ToleranceSetting& setting : request.settings) {
            designer::CheckR3PartNamed(setting, mostParts);
        }
        for (const designer::ToleranceSetting& setting : request.tempcos) {
            designer::CheckR3PartNamed(setting, mostParts, "--tempco");
        }
        for (const designer::ToleranceSetting& setting : request.drifts) {
            designer::CheckR3PartNamed(setting, mostParts, "--drift");
        }
    } catch (const designer::ToleranceError& error) {
        // The ValidationErrors thrown inside the block, with their own wording, are not caught
        // here and reach the caller as they are.
        throw CLI::ValidationError(error.what());
    }
    // One --threads for the rows of a sweep or a site list and for the boards of a Monte Carlo.
    request.threads = designer::EveryCore();
    // Every core is the default and a typed count replaces it. The bound of kMostThreads makes the
    // narrowing to unsigned below lossless.
    if (!o.threads.empty()) {
        const auto threads = WholeNumber(o.threads, 1, kMostThreads);
        if (!threads) {
            throw CLI::ValidationError("--threads " + ShownText(o.threads) +
                                       ": give the number of threads, a whole number from 1 to " +
                                       std::to_string(kMostThreads));
        }
        request.threads = static_cast<unsigned>(*threads);
    }
    // The same number goes to two places, the tolerance request for the boards and the command for
    // the rows, so a change to one must be made to the other.
    command.threads = request.threads;
}

// The bench's bounds: each as typed, else the careful bench's. They act on the boards of a
// calibration only; without one the boards are trimmed at the design point on no bench at all.
void CheckBench(const Options& o, designer::CalibrationRequest& calibration) {
    // Pairs each typed text with the option's name, so that one loop can refuse all three with the
    // right name in the message. The pointers refer to `o`, which outlives the table.
    const std::pair<const std::string*, const char*> typed[] = {
        {&o.meterError, "--meter-error"},
        {&o.trimStep, "--trim-step"},
        {&o.pressureError, "--pressure-error"}};
    // Runs before any of the values is parsed: a bench option without a calibration is told what
    // is missing, whether or not its number is good. `Asked()` depends on what CheckOptions has
    // stored in the calibration, so the test pressure and the select-on-test flag must be in place
    // before this call.
    for (const auto& [text, option] : typed) {
        if (!text->empty() && !calibration.Asked()) {
            throw CLI::ValidationError(
                std::string(option) +
                " is the bench of a calibration: give --test-pressure or --select-on-test as "
                "well (without them each board is trimmed at the design point, on no bench)");
        }
    }
    // A text left out leaves its field as the request began, so one bound can be changed without
    // restating the other two.
    try {
        if (!o.meterError.empty()) {
            calibration.bench.meterErrorMillivolts = designer::ParseMeterError(o.meterError);
        }
        if (!o.trimStep.empty())
            calibration.bench.trimStepOhms = designer::ParseTrimStep(o.trimStep);
        if (!o.pressureError.empty()) {
            calibration.bench.pressureErrorHectopascals =
                designer::ParsePressureError(o.pressureError);
        }
    } catch (const designer::BenchError& error) {
        throw CLI::ValidationError(error.what());
    }
}

}  // namespace

// CLI11 keeps references to the fields of `o` and writes to them during the parse, so `o` must
// outlive the parsing of `app`. The defaults quoted in the help are read from `o.typed` now, so
// `o` must still hold its initial texts when this is called. Options that others exclude or need
// are kept in pointers and have to be added before the ones that refer to them.
void DescribeOptions(CLI::App& app, Options& o) {
    app.name(designer::kProgram);
    app.description(kDescription);
    app.footer(Footer());
    // The parser answers --version by throwing CallForVersion. Main catches it and prints the
    // program's name and version itself.
    app.set_version_flag("--version", "", "Print the version and exit");
    // Replaces the parser's built-in help flag, which also answers to -h. With that gone, -h is an
    // unknown word, which ReportUnknown then names.
    app.set_help_flag("--help", "Print this help and exit");
    // Unknown words are kept for ReportUnknown, so that a misspelt option is named before the
    // missing --edition that the misspelling usually is.
    app.allow_extras();

    // Marked as required in its text but not to the parser, which would fail with its own message
    // during the parse. CheckOptions makes the test instead, so that ReportUnknown speaks first
    // and the message can carry the guide to the editions.
    app.add_option("--edition", o.edition,
                   "The circuit model to design with: " + EditionList(" or ") + " (required)")
        ->type_name("N");
    // The pointer is kept for the `excludes` of --sites below, as are those of the four entries
    // that follow.
    auto* elevation =
        app.add_option("--elevation", o.typed.Elevation,
                       "Site elevation, ft, m or km (default " + o.typed.Elevation + ")")
            ->type_name("N[ft|m|km]");
    auto* loBaro = app.add_option("--lo-baro", o.typed.LoBaro,
                                  "Lowest barometric reading shown, sea-level corrected, inHg, "
                                  "hPa, mbar or kPa (default " +
                                      o.typed.LoBaro + ")")
                       ->type_name("N[inHg|hPa|mbar|kPa]");
    auto* hiBaro = app.add_option("--hi-baro", o.typed.HiBaro,
                                  "Highest barometric reading shown, in the same units (default " +
                                      o.typed.HiBaro + ")")
                       ->type_name("N[inHg|hPa|mbar|kPa]");
    auto* loVolt =
        app.add_option("--lo-volt", o.typed.LoVolt,
                       "Output volts wanted at the lowest reading (default " + o.typed.LoVolt + ")")
            ->type_name("V");
    auto* hiVolt = app.add_option("--hi-volt", o.typed.HiVolt,
                                  "Output volts wanted at the highest reading (default " +
                                      o.typed.HiVolt + ")")
                       ->type_name("V");
    app.add_option("--format", o.format,
                   "Output: text (default), json, jsonl (JSON Lines: one design a line) or csv")
        ->type_name("FORMAT");
    app.add_option("--units", o.units,
                   "The entries' numbers and echoes in the outputs: metric (m, hPa) or us (ft, "
                   "inHg); default as the entries are typed, else us")
        ->type_name("metric|us");
    // A site list brings its own entries, so typing any of the five beside it is refused by the
    // parser. CheckOptions still copies `o.typed` into the command with a list, where it then
    // holds the initial texts.
    app.add_option("--sites", o.sites, "Design every site of a CSV site list ('-': standard input)")
        ->type_name("FILE")
        ->excludes(elevation)
        ->excludes(loBaro)
        ->excludes(hiBaro)
        ->excludes(loVolt)
        ->excludes(hiVolt);
    app.add_option("--series", o.series, "Standard values for R3 from " + SeriesList())
        ->type_name("SERIES");
    app.add_option("--r3", o.r3,
                   "Check an R3 you have: ohms (3400, 3k4, 4R7), or parts in series (+) or in "
                   "parallel (//): 3300+120, 3300+(1k//2k2)")
        ->type_name("OHMS");
    app.add_option("--r3-parts", o.r3Parts,
                   "Find the best five R3 of up to N parts (1, 2 or 3) of --series or --stock")
        ->type_name("N");
    app.add_option("--stock", o.stock,
                   "Join only the values in FILE for --r3-parts: one a line, in ohms, '#' for "
                   "comments")
        ->type_name("FILE");
    app.add_flag("--list-parts", o.listParts,
                 "List the parts the tolerance analysis varies, with nominal values and "
                 "tolerances, and exit");
    // A repeatable option would by default take every following word as a further value.
    // `allow_extra_args(false)` limits it to one for each time it is typed: in "--tolerance A=1
    // B=2" the second setting is left over and ReportUnknown refuses it, while "--tolerance A=1
    // --tolerance B=2" collects both.
    app.add_option("--tolerance", o.tolerances,
                   "A part's tolerance: % for a resistor or sensor-span, mV for sensor-offset; 0 "
                   "holds it exact (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    app.add_flag("--worst-case", o.worstCase,
                 "Each end's error at every corner of the tolerances, each part's sensitivity and "
                 "their RSS");
    // Kept so that --seed and --distribution can require it; the parser refuses either of them
    // without --boards.
    auto* boards =
        app.add_option("--boards", o.boards,
                       "A Monte Carlo of N boards, each calibrated as --test-pressure and "
                       "--select-on-test ask, else trimmed at the design point")
            ->type_name("N");
    app.add_option(
           "--seed", o.seed,
           "The Monte Carlo's seed (default " + std::to_string(designer::kDefaultSeed) + ")")
        ->type_name("S")
        ->needs(boards);
    app.add_option("--distribution", o.distribution,
                   "Each part flat within its tolerance (default), or normal, the tolerance 3 "
                   "sigma")
        ->type_name("uniform|normal")
        ->needs(boards);
    // Has no `needs(boards)` like its neighbours, because --share-values gives the limit a meaning
    // without a Monte Carlo. CheckSharing tests for one or the other.
    app.add_option("--limit", o.limit,
                   "The yield: the share of boards within +-VALUE at both ends; with "
                   "--share-values, what every site must meet")
        ->type_name("VALUE[mV|hPa|%]");
    app.add_flag("--share-values", o.shareValues,
                 "For a site list: the fewest R3 values (of --series or --stock, up to "
                 "--r3-parts 2 joined) with which every site stays within --limit, each site "
                 "designed, sheeted and ordered with its share");
    app.add_option("--min-yield", o.minYield,
                   "With --share-values and --boards: each site's shared R3 must reach this "
                   "Monte Carlo yield within --limit, by the low end of its 95 % interval "
                   "(default " +
                       designer::Shortest(designer::kDefaultMinYieldPercent) + ")")
        ->type_name("PCT");
    app.add_option("--temperature", o.temperature,
                   "The board in service from LO to HI degrees C, calibrated at "
                   "--calibration-temperature")
        ->type_name("LO:HI");
    app.add_option("--calibration-temperature", o.calibrationTemperature,
                   "The temperature of the calibration, degrees C (default 25)")
        ->type_name("T");
    app.add_option("--years", o.years, "The board in service N years after its calibration")
        ->type_name("N");
    // One value for each use, as for --tolerance. That a service range must go with it is checked
    // in CheckInService, since either --temperature or --years will do and `needs` would demand a
    // particular one.
    app.add_option("--tempco", o.tempcos,
                   "A part's temperature coefficient: ppm/K, mV/K for an offset (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    app.add_option("--drift", o.drifts,
                   "A part's drift a year: ppm/yr, mV/yr for an offset (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    app.add_option("--sensor-supply", o.sensorSupply,
                   "The sensor's 5 V: ratiometric, derived from the reference (default), or "
                   "separate")
        ->type_name("ratiometric|separate");
    app.add_option("--threads", o.threads,
                   "Threads for the rows of a sweep or a site list and for the Monte Carlo "
                   "(default: every core), the same figures")
        ->type_name("N");
    app.add_option("--test-pressure", o.testPressure,
                   "Calibrate at this sea-level corrected reading, inHg, hPa, mbar or kPa: the "
                   "pressure applied, or today's reading of a station nearby")
        ->type_name("N[inHg|hPa|mbar|kPa]");
    app.add_flag("--select-on-test", o.selectOnTest,
                 "Calibrate, and add the table from the error read at the other end of the span "
                 "to the R3 to fit instead");
    // The defaults shown in the three texts below are taken from the same constant that describes
    // the careful bench, so they follow a change to it.
    const designer::Bench& careful = designer::kCarefulBench;
    app.add_option("--meter-error", o.meterError,
                   "The bench's meter reads the output within +-MV (default " +
                       designer::Shortest(careful.meterErrorMillivolts) +
                       "; 0 ideal), drawn afresh for every reading, for the calibrated boards")
        ->type_name("MV");
    app.add_option("--trim-step", o.trimStep,
                   "The trimmer sets the wiper's resistance in steps of OHMS, left within half a "
                   "step (default " +
                       designer::Shortest(careful.trimStepOhms) + "; 0 ideal)")
        ->type_name("OHMS");
    app.add_option("--pressure-error", o.pressureError,
                   "The pressure applied, or the station's reading, is within +-HPA of the "
                   "sea-level corrected reading (default " +
                       designer::Shortest(careful.pressureErrorHectopascals) + "; 0 ideal)")
        ->type_name("HPA");
    app.add_flag("--strict", o.strict,
                 "Exit with status 1 when a design has a warning (a result no board can have)");
    app.add_option("--plot", o.plot,
                   "Draw the output and its error against the reading of one design, or R3 and "
                   "the R4 wiper against the elevation of a sweep or a site list, into an SVG "
                   "or PNG file")
        ->type_name("FILE");
    app.add_option("--sheet", o.sheet,
                   "Write the design sheet, one page per design or site, into a PDF file")
        ->type_name("FILE");
    // Kept for --spares and --quantity, which alter the order that the parts list makes and are
    // refused by the parser without it.
    auto* bom = app.add_option("--bom", o.bom,
                               "Write the parts list of every design, one row per part to order, "
                               "into a CSV file")
                    ->type_name("FILE");
    app.add_option("--spares", o.spares,
                   "Add PCT % spares to each row of the parts list but the replacement kit's, "
                   "rounded up (default 0)")
        ->type_name("PCT")
        ->needs(bom);
    app.add_option("--quantity", o.quantity,
                   "Boards to build of each design, where the site list has no boards column "
                   "(default 1)")
        ->type_name("N")
        ->needs(bom);
}

// Must run after the parse and before CheckOptions, which takes an empty text for an option left
// out. Without it, --sites "$LIST" with LIST unset would quietly design the default entries
// instead of a list. Options that were not typed have no results and are passed over, so defaults
// are not examined.
void ReportEmpty(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_type_size() == 0) continue;  // a flag, which takes no value
        // A repeatable option has one result for each time it was typed, so an empty value among
        // good ones is found too.
        for (const std::string& value : option->results()) {
            if (!value.empty()) continue;
            const std::string name = option->get_name();
            std::string message = name;
            message += " \"\": the value is empty; give ";
            // The type name set in DescribeOptions serves as the hint, so it should read well in a
            // sentence: --series "": the value is empty; give SERIES, or leave --series out.
            message += option->get_type_name();
            message += ", or leave " + name + " out";
            throw CLI::ValidationError(message);
        }
    }
}

// Relies on `allow_extras` in DescribeOptions, without which the parse itself would fail on such a
// word. The word is quoted as typed, because Main passes the message of a parse error through
// ShownText. The checks under CheckOptions apply ShownText to the typed text themselves, since
// their messages are handed on without it.
void ReportUnknown(const CLI::App& app) {
    const std::vector<std::string> extras = app.remaining();
    if (extras.empty()) return;
    const std::string& first = extras.front();
    // The length test lets a lone "-" count as a stray argument and not as an option. Only the
    // first leftover is named: after a misspelt option, its value is usually the next leftover and
    // would add nothing.
    if (first.size() > 1 && first.front() == '-') {
        throw CLI::ValidationError("unknown option " + first);
    }
    throw CLI::ValidationError("unexpected argument \"" + first +
                               "\"; every value follows its option");
}

// Throws at the first text it cannot use, so the order of the checks decides which of several
// mistakes is reported. It is also an order of dependence: R3's source comes before
// CheckTolerances, the calibration before CheckBench, and the trimmer and the tolerance request
// before the test of --sensor-supply.
CheckedOptions CheckOptions(const Options& o) {
    CheckedOptions checked;
    checked.command.typed = o.typed;
    checked.command.sites = o.sites;
    checked.command.plot = o.plot;
    checked.command.sheet = o.sheet;
    checked.command.bom = o.bom;
    if (o.edition.empty()) {
        throw CLI::ValidationError("--edition is required: it names the board you build.\n" +
                                   EditionGuide("  "));
    }
    int number = 0;
    const char* end = o.edition.data() + o.edition.size();
    const auto [ptr, error] = std::from_chars(o.edition.data(), end, number);
    // The number counts only if it used up the whole text: "20x" reads as 20 but stops before the
    // end, and becomes no edition instead of edition 20. An unknown number and a text that is no
    // number get the same message.
    const std::optional<Edition> edition =
        error == std::errc{} && ptr == end ? EditionFromNumber(number) : std::nullopt;
    if (!edition) {
        throw CLI::ValidationError("--edition " + ShownText(o.edition) +
                                   ": there is no such edition; the "
                                   "editions are " +
                                   EditionList());
    }
    checked.edition = *edition;

    // No test for emptiness guards this one, unlike the optional values below, so the text that
    // Options starts with goes through the lookup too and must be a format's name.
    const auto format = designer::OutputFormatFromName(o.format);
    if (!format) {
        throw CLI::ValidationError("--format " + ShownText(o.format) +
                                   ": not a format; choose text, json, jsonl or csv");
    }
    checked.command.format = *format;
    // Left unset when the option is absent, which lets the outputs follow the units in which the
    // entries were typed.
    if (!o.units.empty()) {
        checked.command.units = designer::UnitSystemFromName(o.units);
        if (!checked.command.units) {
            throw CLI::ValidationError("--units " + ShownText(o.units) +
                                       ": choose metric (m, hPa) or us (ft, inHg)");
        }
    }

    if (!o.series.empty()) {
        checked.command.request.standard.series = designer::SeriesFromName(o.series);
        if (!checked.command.request.standard.series) {
            throw CLI::ValidationError("--series " + ShownText(o.series) +
                                       ": not a series; choose " + SeriesList());
        }
    }
    if (!o.r3.empty()) {
        const designer::CombinationReading reading = designer::ReadCombination(o.r3);
        // A failed reading carries its reason in `problem`, which is placed between the typed text
        // and the general hint. `combination` may be dereferenced only after this test.
        if (!reading.combination) {
            throw CLI::ValidationError("--r3 " + ShownText(o.r3) + ": " + reading.problem +
                                       "; give R3 in ohms (3400, 3k4, 4R7) or as parts joined "
                                       "(3300+120, 3480//200k, 3300+(1k//2k2))");
        }
        checked.command.request.standard.givenR3 = *reading.combination;
    }
    if (!o.r3Parts.empty()) {
        const int most = designer::kMostR3Parts;
        // The text must be a single character, which makes '0' + most a valid upper bound and the
        // subtraction below a full conversion: "3" gives '3' - '0' = 3. "02" and "2 " are refused
        // by their length.
        if (o.r3Parts.size() != 1 || o.r3Parts[0] < '1' || o.r3Parts[0] > '0' + most) {
            throw CLI::ValidationError("--r3-parts " + ShownText(o.r3Parts) +
                                       ": give the most parts to join, 1, 2 or 3");
        }
        // --r3-parts and --stock lean on each other: the count needs values to join, from a series
        // or a stock, and a stock needs the count. A series alone needs neither, as it then gives
        // its nearest values.
        if (o.series.empty() && o.stock.empty()) {
            throw CLI::ValidationError(
                "--r3-parts needs the values to join: --series, or --stock FILE");
        }
        checked.command.request.standard.r3Parts = o.r3Parts[0] - '0';
    }
    if (!o.stock.empty()) {
        if (o.r3Parts.empty()) {
            throw CLI::ValidationError("--stock needs --r3-parts N, the most parts to join");
        }
        // Only the name is passed on; nothing in these checks opens the file, so a stock that
        // cannot be read is not found out here.
        checked.command.stock = o.stock;
    }
    CheckTolerances(o, checked.command);
    if (!o.testPressure.empty()) {
        std::optional<designer::TypedReading> reading;
        try {
            // A text that cannot be read throws DesignFault, which is turned into an empty reading
            // so that it meets the same message as a reading that is not above 0. For example,
            // 1013.2hPa divided by 33.8639 is about 29.92 inHg and passes.
            reading = designer::ReadTyped(o.testPressure, "test pressure");
        } catch (const DesignFault&) {
            reading.reset();
        }
        // Written as a negation so that a NaN is refused along with zero and negative readings.
        if (!reading || !(reading->inHg > 0)) {
            throw CLI::ValidationError("--test-pressure \"" + ShownText(o.testPressure) +
                                       "\": give a sea-level corrected reading above 0, such as "
                                       "29.92, 1013.2hPa, 1013.2mbar or 101.32kPa");
        }
        checked.command.request.calibration.testPressure = reading;
    }
    // Stored before CheckBench is called, which refuses the bench options unless a calibration was
    // asked for.
    checked.command.request.calibration.selectOnTest = o.selectOnTest;
    CheckBench(o, checked.command.request.calibration);
    // The parts list orders the replacements that the select-on-test table calls for.
    checked.command.request.replacementKit = o.selectOnTest && !o.bom.empty();
    // What the bench and the order need of the chain: its parts, sized over the tolerances.
    checked.command.request.sizeTrimmer =
        !o.bom.empty() || !o.sheet.empty() || o.worstCase || !o.boards.empty();
    // How the sensor is supplied sets its supply's tolerance and coefficients: a design alone
    // reads neither, and would pass the option over in silence.
    const bool readsTheBoardsParts = checked.command.request.tolerance.any() || o.listParts ||
                                     o.selectOnTest || checked.command.request.sizeTrimmer;
    // Has to wait for CheckTolerances and for `sizeTrimmer`, since `readsTheBoardsParts` is made
    // from both. With --worst-case, for instance, the option is read and passes; with nothing but
    // an edition and entries it is refused.
    if (!o.sensorSupply.empty() && !readsTheBoardsParts) {
        throw CLI::ValidationError(
            "--sensor-supply sets the tolerance and the coefficients of the sensor's supply, "
            "which only the analyses of the board's parts read: give --worst-case, --boards, "
            "--temperature, --years, --select-on-test, --sheet, --bom or --list-parts too, or "
            "leave it out");
    }
    if (!o.spares.empty()) {
        // A percentage may be typed with its sign: "10%", "10 %".
        std::string percent(o.spares);
        // The blanks are trimmed after the sign is removed: "10 %" becomes "10 " and then "10",
        // which HundredthsOf gives as 1000. It accepts no blanks itself.
        if (percent.ends_with('%')) {
            percent.pop_back();
            percent = std::string(designer::TrimmedBlanks(percent));
        }
        const auto spares = HundredthsOf(percent, designer::kMostSparesHundredthsPercent);
        if (!spares) {
            throw CLI::ValidationError(
                "--spares " + ShownText(o.spares) +
                ": give the spares in percent of each row, from 0 to " +
                std::to_string(designer::kMostSparesHundredthsPercent / 100) +
                " with at most two decimals, such as 10 or 2.5");
        }
        // Held as a whole number of hundredths of a percent, so 2.5 % is exactly 250 and rounding
        // an order up does not start from an inexact fraction.
        checked.command.order.sparesHundredthsPercent = *spares;
    }
    if (!o.quantity.empty()) {
        // The lower bound of 1 refuses an order for no boards. When the option is left out, the
        // order keeps the count it started with.
        const auto quantity = WholeNumber(o.quantity, 1, designer::kMostBoardsPerDesign);
        if (!quantity) {
            throw CLI::ValidationError("--quantity " + ShownText(o.quantity) +
                                       ": give the boards to build of each design, a whole "
                                       "number from 1 to " +
                                       std::to_string(designer::kMostBoardsPerDesign));
        }
        checked.command.order.boardsPerDesign = *quantity;
    }
    // Comes after CheckTolerances, so a malformed --boards has already been refused and the
    // sharing rules need only ask whether the option was typed. They also need the number of parts
    // stored above.
    CheckSharing(o, checked.command);
    checked.command.strict = o.strict;
    return checked;
}

}  // namespace velmarq::design_cli
