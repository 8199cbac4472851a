/*
 * Renders one sharing result three ways: a section of text, a JSON object, and the shared columns
 * of a CSV row. The text and JSON functions return a whole string, while the CSV one appends one
 * row's fields to the caller's text. They read the same sites, where `assigned` decides whether a
 * site appears with its shared R3 or as left out. Nothing is kept between calls, so their order is
 * free. The text writes resistances through OhmsWritten; the JSON and CSV use CombinationText's
 * default form and plain numbers.
 */
#include "designer/outputs/shared_values_output.h"

#include <algorithm>
#include <cmath>

#include "core/shown_text.h"
#include "designer/entries/ohms_text.h"
#include "designer/outputs/csv_field.h"
#include "designer/outputs/json_text.h"
#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

std::string R3Text(const SharedWay& way) { return CombinationText(way.r3, OhmsWritten); }

// A text as long as `width` or longer comes back uncut and with no space after it, so a column
// needs a width above its longest expected text: an R3 of 16 bytes would touch the column after
// it.
std::string Padded(std::string text, std::size_t width) {
    // The names may hold characters of several bytes: the column is of bytes, near enough.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Says how far the count of values is proven. Iterative deepening is worded as the fewest
// outright, with no search to cite when `nodes` is 0; a greedy result first gives the reason the
// exact search did not decide it, then what the lower bound allows.
std::string ProofText(const SharedValues& shared) {
    const std::size_t count = shared.values.size();
    if (shared.method == SharingMethod::IterativeDeepening) {
        std::string text = shared.nodes == 0
                               ? std::string("the fewest, as no fewer values can serve these sites")
                               : "the fewest, proven by iterative deepening over " +
                                     std::to_string(shared.nodes) +
                                     (shared.nodes == 1 ? " set of values" : " sets of values");
        // The count and the error are proven separately: the number of values can be certain while
        // another set of the same size might leave less error.
        if (!shared.leastErrorProven) {
            text +=
                "; of the sets of as many values, the least error is the best found, not "
                "proven";
        }
        return text;
    }
    // Too many sites for the exact search is tested first; otherwise the cause given is the limit
    // on the sets of values it may try.
    std::string text = shared.Shared() > kMostExactBoards
                           ? "a greedy choice: the exact search takes lists of up to " +
                                 std::to_string(kMostExactBoards) + " sites; "
                           : "a greedy choice: the exact search did not finish within its " +
                                 std::to_string(kMostSharingNodes) + " sets of values; ";
    if (shared.exact) return text + "no fewer values can serve these sites, so it is the fewest";
    // With 7 values chosen and a lower bound of 5, this says at most 2 more than the fewest. The
    // subtraction is unsigned, so the bound must not exceed the count.
    return text + "no fewer than " + std::to_string(shared.lowerBound) +
           (shared.lowerBound == 1 ? " value" : " values") +
           " can serve these sites, so it takes at most " +
           std::to_string(count - shared.lowerBound) + " more than the fewest";
}

}  // namespace

std::string SharedValuesText(const SharedValues& shared) {
    std::string out;
    const auto line = [&](const std::string& text) { out += text + "\r\n"; };
    line("Shared R3 values: the fewest part values for R3 with which every site stays within +-" +
         shared.limitText + " at both ends, its nominal board trimmed as it is calibrated" +
         (shared.minYieldPercent ? ", and the low end of the 95 % interval of its Monte Carlo "
                                   "yield within it at least " +
                                       Fixed(*shared.minYieldPercent, 1) + " %"
                                 : std::string()) +
         ", by the program's circuit model:");
    std::string values;
    for (const double ohms : shared.values) {
        if (!values.empty()) values += ", ";
        values += OhmsWritten(ohms);
    }
    line("  " + std::to_string(shared.values.size()) +
         (shared.values.size() == 1 ? " value" : " values") + " for " +
         std::to_string(shared.Shared()) + " of " + std::to_string(shared.sites.size()) +
         " sites: " + (values.empty() ? std::string("none") : values + " Ohms"));
    line("  (" + ProofText(shared) + ")");
    if (shared.Shared() > 0) {
        line(
            "  Each site's R3 of them, the error its nominal board leaves at the worse end, and "
            "its own best R3 and error:");
        // The widths must match those of the rows below: with the indent they put the last heading
        // after 2 + 26 + 16 + 10 + 9 + 16 + 10 = 89 bytes. The optional yield has no heading, so
        // its text in the row names itself.
        line("  " + Padded("Site", 26) + Padded("R3", 16) + Padded("mV", 10) + Padded("hPa", 9) +
             Padded("own best", 16) + Padded("mV", 10) + "given up mV");
    }
    for (const SharedSite& site : shared.sites) {
        if (!site.assigned) continue;
        std::string row = "  " + Padded(ShownText(site.site, 24), 26) +
                          Padded(R3Text(*site.assigned), 16) +
                          Padded(Fixed(site.assigned->WorstMillivolts(), 3), 10);
        row += Padded(Fixed(site.Hectopascals(site.assigned->WorstMillivolts()), 3), 9);
        // A site without a best R3 of its own gets blanks of the full width, which keeps the last
        // figure under its heading.
        row += Padded(site.ownBest ? R3Text(*site.ownBest) : "", 16) +
               Padded(site.ownBest ? Fixed(site.ownBest->WorstMillivolts(), 3) : "", 10) +
               Fixed(site.GivenUpMillivolts(), 3);
        // One test guards both figures, so the yield and its low end must be set together.
        if (site.yieldLowPercent) {
            row += "   yield " + Fixed(*site.yieldPercent, 2) + " % (95 % from " +
                   Fixed(*site.yieldLowPercent, 2) + " %)";
        }
        line(row);
    }
    // A second pass, so that the sites left out follow the table instead of breaking up its rows.
    // The reason must carry no full stop of its own, since the ending added here depends on
    // whether the site faulted.
    for (const SharedSite& site : shared.sites) {
        if (site.assigned) continue;
        line("  Left out: " + ShownText(site.site, kShowAll) + " (line " +
             std::to_string(site.line) + "): " + site.leftOut +
             (site.faulted ? "." : "; it keeps its own R3 below."));
    }
    line("");
    return out;
}

// Builds the object by a run of calls in which a key comes just before its value and what was
// opened last is closed first. The sites are walked twice, so that one lands in either Assignment
// or LeftOut. Optional figures that are missing leave out their keys instead of writing null, so a
// reader must test for the key.
std::string SharedValuesJson(const SharedValues& shared, int indent) {
    using Layout = JsonText::Layout;
    JsonText json(indent);
    json.BeginObject();
    json.Key("Values");
    json.BeginArray(Layout::Numbers);
    for (const double ohms : shared.values) json.Number(ohms);
    json.EndArray();
    json.Key("Assignment");
    json.BeginArray(Layout::Lines);
    // Each site's object opens with its name and its line of the list.
    const auto beginSite = [&](const SharedSite& site) {
        json.BeginObject();
        json.Key("Site");
        json.String(site.site);
        json.Key("Line");
        json.Integer(site.line);
    };
    for (const SharedSite& site : shared.sites) {
        if (!site.assigned) continue;
        beginSite(site);
        json.Key("R3");
        json.String(CombinationText(site.assigned->r3));
        // The parts as numbers and the connection by name spare a reader from parsing the R3
        // string.
        json.Key("Parts");
        json.BeginArray(Layout::Numbers);
        for (const double ohms : site.assigned->r3.partsOhms) json.Number(ohms);
        json.EndArray();
        json.Key("Connection");
        json.String(ConnectionName(site.assigned->r3.connection));
        json.Key("LoErrorMillivolts");
        json.Number(site.assigned->loErrorMillivolts);
        json.Key("HiErrorMillivolts");
        json.Number(site.assigned->hiErrorMillivolts);
        if (site.ownBest) {
            json.Key("OwnBestR3");
            json.String(CombinationText(site.ownBest->r3));
            json.Key("OwnBestMillivolts");
            json.Number(site.ownBest->WorstMillivolts());
        }
        json.Key("WorstHectopascals");
        json.Number(site.Hectopascals(site.assigned->WorstMillivolts()));
        json.Key("GivenUpMillivolts");
        json.Number(site.GivenUpMillivolts());
        if (site.yieldPercent) {
            json.Key("YieldPercent");
            json.Number(*site.yieldPercent);
            json.Key("YieldLowPercent");
            json.Number(*site.yieldLowPercent);
        }
        json.EndObject();
    }
    json.EndArray();
    json.Key("LeftOut");
    json.BeginArray(Layout::Lines);
    for (const SharedSite& site : shared.sites) {
        if (site.assigned) continue;
        beginSite(site);
        json.Key("Reason");
        json.String(site.leftOut);
        json.EndObject();
    }
    json.EndArray();
    json.Key("Exact");
    json.Bool(shared.exact);
    json.Key("LowerBound");
    json.Integer(shared.lowerBound);
    json.Key("Method");
    json.String(shared.method == SharingMethod::IterativeDeepening ? "iterative-deepening"
                                                                   : "greedy");
    json.Key("LeastErrorProven");
    json.Bool(shared.leastErrorProven);
    json.Key("Limit");
    json.String(shared.limitText);
    if (shared.minYieldPercent) {
        json.Key("MinYieldPercent");
        json.Number(*shared.minYieldPercent);
    }
    json.EndObject();
    // A string of its own, as `json` ends with this function.
    return std::string(json.Text());
}

// Appends 15 fields in the order of kSharedCsvColumns. A branch without data must append as many
// commas as its other branch has fields, or the later columns shift: 5 for the shared R3, 2 for
// the own best, 1 for what was given up and 2 for the yield.
void AppendSharedCsvFields(std::string& out, const SharedValues& shared, const SharedSite* site) {
    const auto number = [&](double value) {
        // Infinity and NaN leave the field empty but keep its comma, so the columns stay in place.
        if (std::isfinite(value)) AppendShortest(out, value);
        out += ',';
    };
    const auto text = [&](std::string_view value, CsvText kind) {
        AppendCsvField(out, value, kind);
        out += ',';
    };
    // Null both for a row without a site and for a site left out, so one test below covers the
    // two.
    const SharedWay* way = site != nullptr && site->assigned ? &*site->assigned : nullptr;
    if (way != nullptr) {
        text(CombinationText(way->r3), CsvText::Message);
        out += std::to_string(way->r3.partsOhms.size()) + ',';
        text(ConnectionName(way->r3.connection), CsvText::Message);
        number(way->loErrorMillivolts);
        number(way->hiErrorMillivolts);
    } else {
        out += ",,,,,";
    }
    if (site != nullptr && site->ownBest) {
        text(CombinationText(site->ownBest->r3), CsvText::Message);
        number(site->ownBest->WorstMillivolts());
    } else {
        out += ",,";
    }
    if (way != nullptr) {
        number(site->GivenUpMillivolts());
    } else {
        out += ',';
    }
    if (site != nullptr && site->yieldPercent) {
        number(*site->yieldPercent);
        number(*site->yieldLowPercent);
    } else {
        out += ",,";
    }
    text(site != nullptr ? std::string_view(site->leftOut) : std::string_view(), CsvText::Message);
    std::string values;
    // Joined by semicolons within one field, as in 4700;5100, since the comma separates the
    // fields.
    for (const double ohms : shared.values) {
        if (!values.empty()) values += ';';
        AppendShortest(values, ohms);
    }
    text(values, CsvText::Message);
    out += std::to_string(shared.values.size()) + ',';
    out += shared.exact ? "true," : "false,";
    out += std::to_string(shared.lowerBound) + ',';
}

}  // namespace velmarq::designer
