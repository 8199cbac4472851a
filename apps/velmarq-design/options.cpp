#include "apps/velmarq-design/options.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "core/edition_models.h"
#include "core/entry_conversion.h"
#include "core/fault.h"
#include "core/shown_text.h"
#include "designer/design_sheet.h"
#include "designer/entry_units.h"
#include "designer/reading_units.h"
#include "designer/site_list.h"
#include "designer/standard_values.h"
#include "designer/sweep.h"

namespace velmarq::design_cli {

namespace {

// "20 and 30", or with `last` "or": "20 or 30".
std::string EditionList(const char* last = " and ") {
    std::string list;
    const std::size_t count = std::size(kEditions);
    for (std::size_t i = 0; i < count; ++i) {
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
        list += "edition " + std::to_string(EditionNumber(edition)) + " the " +
                std::string(DesignEndName(ModelOf(edition).designEnd())) + " end";
    }
    return list;
}

std::string SeriesList() {
    std::string list;
    for (const designer::Series series : designer::kSeries) {
        if (!list.empty()) list += series == designer::Series::E192 ? " or " : ", ";
        list += designer::SeriesName(series);
    }
    return list;
}

// No resistor in a parts drawer comes near a gigaohm; far beyond it the model's output volts
// leave the range of a double. The limit is a power of ten, so that the message can give it as
// a user types it ("1e9").
constexpr int kMostR3PowerOfTen = 9;
constexpr double kMostR3Ohms = [] {
    double ohms = 1;
    for (int i = 0; i < kMostR3PowerOfTen; ++i) ohms *= 10;  // exact
    return ohms;
}();

constexpr const char* kDescription =
    "Designs the signal conditioner of an electronic barometer as the windowed programs\n"
    "Velmarq20 and Velmarq30 do, from the command line: one design, a sweep or a site list.";

std::string Footer() {
    return std::string(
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
               "  lo_baro, hi_baro, lo_volt and hi_volt once each; '-' reads standard input.\n"
               "  A line (or a row over quoted line breaks) holds at most " +
               std::to_string(designer::kMostLineBytes) + " bytes, a field\n  at most " +
               std::to_string(designer::kMostFieldBytes) + ", the header at most " +
               std::to_string(designer::kMostHeaderColumns) +
               " columns; beyond them the list is refused.\n"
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
               "Sheets and parts lists:\n"
               "  --sheet writes a PDF page for each design, a site's page in the list's order\n"
               "  (at most " +
               std::to_string(designer::kMostSheetPages) +
               " pages, refused before any design): the entries as typed and in\n"
               "  ft and inHg and in m and hPa, the results, the parts with R3 as fitted (--r3,\n"
               "  else the nearest of --series, else the design's own), the trimmer's setting,\n"
               "  the errors, the calibration steps and the plots. --bom writes one row per\n"
               "  distinct part, part,value,series,tolerance,quantity,sites, value in ohms, so\n"
               "  that one order covers every design; fixed parts at 1 %, the chain at 10 %.\n"
               "  Each file is written as the report is, whole or the old one kept where the\n"
               "  system allows it, and checked before the first design.\n"
               "\n"
               "Calibration:\n"
               "  --test-pressure or --select-on-test gives, for the R3 fitted (--r3, else the\n"
               "  nearest of --series, else the design's own), the steps of the trim at the test\n"
               "  pressure (else at the design point): the output volts to set there on the line\n"
               "  LoVolt at LoBaro to HiVolt at HiBaro, mV and hPa per ohm of the wiper, the\n"
               "  errors then left at both ends and the best test point. --select-on-test adds\n"
               "  the table from the error read at the end of the span farther from the test\n"
               "  pressure to the R3 to fit instead, for a board off in span.\n"
               "\n"
               "Warnings:\n"
               "  A result no board can have (a sensor voltage outside 0 to 5 V, a negative gain\n"
               "  or R3, a wiper off the chain, a stage output outside 0 to 10 V) is shown as\n"
               "  computed, with a warning on standard error that names the likely cause, such\n"
               "  as a reading in hPa typed without its unit.\n"
               "\n"
               "Exit status: 0 when every design succeeded; 1 when a design faulted (a sweep or a\n"
               "site list still writes every row, the faulted ones with their error), or with\n"
               "--strict had a warning; 2 when the command could not be run as asked. The\n"
               "editions are ") +
           EditionList() + ".\n";
}

}  // namespace

void DescribeOptions(CLI::App& app, Options& o) {
    app.name(designer::kProgram);
    app.description(kDescription);
    app.footer(Footer());
    app.set_version_flag("--version", "", "Print the version and exit");
    app.set_help_flag("--help", "Print this help and exit");
    // Unknown words are kept for ReportUnknown, so that a misspelt option is named before the
    // missing --edition that the misspelling usually is.
    app.allow_extras();

    app.add_option("--edition", o.edition,
                   "The circuit model to design with: " + EditionList(" or ") + " (required)")
        ->type_name("N");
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
    app.add_option("--format", o.format, "Output: text (default), json or csv")
        ->type_name("FORMAT");
    app.add_option("--sites", o.sites, "Design every site of a CSV site list ('-': standard input)")
        ->type_name("FILE")
        ->excludes(elevation)
        ->excludes(loBaro)
        ->excludes(hiBaro)
        ->excludes(loVolt)
        ->excludes(hiVolt);
    app.add_option("--series", o.series, "Standard values for R3 from " + SeriesList())
        ->type_name("SERIES");
    app.add_option("--r3", o.r3, "Check an R3 you have, in ohms")->type_name("OHMS");
    app.add_option("--test-pressure", o.testPressure,
                   "Calibrate at this sea-level corrected reading, inHg, hPa, mbar or kPa: the "
                   "pressure applied, or today's reading of a station nearby")
        ->type_name("N[inHg|hPa|mbar|kPa]");
    app.add_flag("--select-on-test", o.selectOnTest,
                 "Calibrate, and add the table from the error read at the other end of the span "
                 "to the R3 to fit instead");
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
    app.add_option("--bom", o.bom,
                   "Write the parts list of every design, one row per distinct part, into a CSV "
                   "file")
        ->type_name("FILE");
}

void ReportUnknown(const CLI::App& app) {
    const std::vector<std::string> extras = app.remaining();
    if (extras.empty()) return;
    const std::string& first = extras.front();
    if (first.size() > 1 && first.front() == '-') {
        throw CLI::ValidationError("unknown option " + first);
    }
    throw CLI::ValidationError("unexpected argument \"" + first +
                               "\"; every value follows its option");
}

CheckedOptions CheckOptions(const Options& o) {
    CheckedOptions checked;
    checked.command.typed = o.typed;
    checked.command.sites = o.sites;
    checked.command.plot = o.plot;
    checked.command.sheet = o.sheet;
    checked.command.bom = o.bom;
    if (o.edition.empty()) throw CLI::ValidationError("--edition is required");
    int number = 0;
    const char* end = o.edition.data() + o.edition.size();
    const auto [ptr, error] = std::from_chars(o.edition.data(), end, number);
    const std::optional<Edition> edition =
        error == std::errc{} && ptr == end ? EditionFromNumber(number) : std::nullopt;
    if (!edition) {
        throw CLI::ValidationError("--edition " + ShownText(o.edition) +
                                   ": there is no such edition; the "
                                   "editions are " +
                                   EditionList());
    }
    checked.edition = *edition;

    const auto format = designer::OutputFormatFromName(o.format);
    if (!format) {
        throw CLI::ValidationError("--format " + ShownText(o.format) +
                                   ": not a format; choose text, json or csv");
    }
    checked.command.format = *format;

    if (!o.series.empty()) {
        checked.command.standard.series = designer::SeriesFromName(o.series);
        if (!checked.command.standard.series) {
            throw CLI::ValidationError("--series " + ShownText(o.series) +
                                       ": not a series; choose " + SeriesList());
        }
    }
    if (!o.r3.empty()) {
        double ohms = 0;
        try {
            ohms = ParseEntry(o.r3, "R3");
        } catch (const DesignFault&) {
            ohms = 0;
        }
        if (!(ohms > 0) || !(ohms <= kMostR3Ohms)) {
            throw CLI::ValidationError("--r3 " + ShownText(o.r3) +
                                       ": give R3 as a positive number of ohms up to 1e" +
                                       std::to_string(kMostR3PowerOfTen) + ", such as 3400");
        }
        checked.command.standard.givenR3Ohms = ohms;
    }
    if (!o.testPressure.empty()) {
        std::optional<designer::TypedReading> reading;
        try {
            reading = designer::ReadTyped(o.testPressure, "test pressure");
        } catch (const DesignFault&) {
            reading.reset();
        }
        if (!reading || !(reading->inHg > 0)) {
            throw CLI::ValidationError("--test-pressure \"" + ShownText(o.testPressure) +
                                       "\": give a sea-level corrected reading above 0, such as "
                                       "29.92, 1013.2hPa, 1013.2mbar or 101.32kPa");
        }
        checked.command.standard.calibration.testPressure = reading;
    }
    checked.command.standard.calibration.selectOnTest = o.selectOnTest;
    checked.command.strict = o.strict;
    return checked;
}

}  // namespace velmarq::design_cli
