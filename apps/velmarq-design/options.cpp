#include "apps/velmarq-design/options.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "core/edition_models.h"
#include "core/entry_conversion.h"
#include "core/fault.h"
#include "core/shown_text.h"
#include "designer/entry_units.h"
#include "designer/ordered_parallel_map.h"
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

// Far more threads than any machine has cores is a number typed wrong.
constexpr unsigned kMostThreads = 1024;

constexpr const char* kDescription =
    "Designs the signal conditioner of an electronic barometer as the windowed programs\n"
    "Velmarq20 and Velmarq30 do, from the command line: one design, a sweep or a site list.";

std::string Footer() {
    return std::string(
               "Entries:\n"
               "  Each entry defaults to the window's initial text and goes through the same\n"
               "  conversion and the same faults as the window's entries. A unit may follow the\n"
               "  number: elevation in ft (default) or m, readings in inHg (default) or hPa\n"
               "  (1 inHg = 33.8639 hPa, 1 ft = 0.3048 m); the outputs echo the converted value.\n"
               "  An entry FROM:TO:STEP[UNIT] is a range, both ends included, its k-th value\n"
               "  FROM + k*STEP; several ranges give every combination, one row per design, the\n"
               "  elevation varying slowest. One run makes at most " +
               std::to_string(designer::kMostDesigns) +
               " designs.\n"
               "\n"
               "Site lists:\n"
               "  --sites reads CSV with a header row naming the columns site, elevation,\n"
               "  lo_baro, hi_baro, lo_volt and hi_volt; '-' reads standard input.\n"
               "\n"
               "Threads:\n"
               "  A sweep or a site list is designed on --threads threads at once, by default\n"
               "  on every core (" +
               std::to_string(designer::EveryCore()) +
               " here); its output is the same, byte for byte, on any number.\n"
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
               "Exit status: 0 when every design succeeded; 1 when a design faulted (a sweep or a\n"
               "site list still writes every row, the faulted ones with their error); 2 when the\n"
               "command could not be run as asked. The editions are ") +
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
    auto* elevation = app.add_option("--elevation", o.typed.Elevation,
                                     "Site elevation, ft or m (default " + o.typed.Elevation + ")")
                          ->type_name("N[ft|m]");
    auto* loBaro = app.add_option("--lo-baro", o.typed.LoBaro,
                                  "Lowest barometric reading shown, sea-level corrected, inHg or "
                                  "hPa (default " +
                                      o.typed.LoBaro + ")")
                       ->type_name("N[inHg|hPa]");
    auto* hiBaro = app.add_option("--hi-baro", o.typed.HiBaro,
                                  "Highest barometric reading shown, inHg or hPa (default " +
                                      o.typed.HiBaro + ")")
                       ->type_name("N[inHg|hPa]");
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
    app.add_option("--plot", o.plot,
                   "Draw the transfer curves of one design, or R3 and the R4 wiper against the "
                   "elevation of a sweep, into an SVG or PNG file")
        ->type_name("FILE");
    app.add_option("--threads", o.threads,
                   "Design a sweep or a site list on N threads at once (default: every core)")
        ->type_name("N");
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
    checked.command.threads = designer::EveryCore();
    if (o.threads) {
        unsigned threads = 0;
        const char* last = o.threads->data() + o.threads->size();
        const auto [at, failure] = std::from_chars(o.threads->data(), last, threads);
        if (failure != std::errc{} || at != last || threads < 1 || threads > kMostThreads) {
            throw CLI::ValidationError("--threads " + ShownText(*o.threads) +
                                       ": give the number of threads as a whole number from 1 "
                                       "to " +
                                       std::to_string(kMostThreads));
        }
        checked.command.threads = threads;
    }
    return checked;
}

}  // namespace velmarq::design_cli
