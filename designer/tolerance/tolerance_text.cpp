/*
 * Turns the figures of a finished tolerance analysis into the plain text a user reads; it computes
 * no analysis of its own. ToleranceText builds one string by passing it through the Append helpers
 * in a fixed order: the board, then whichever of the worst case, sensitivities, Monte Carlo and
 * service sections the report holds. Errors arrive in millivolts and are converted on printing by
 * one ErrorScale made from the design, so the report and the design must belong together. The
 * helpers dereference the optional they print without testing it, and rely on ToleranceText having
 * done so. PartsListText is a separate entry that lists the parts and the bench before any
 * analysis, sharing the padding and R3 helpers.
 */
#include "designer/tolerance/tolerance_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "core/entry_texts.h"
#include "designer/entries/ohms_text.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/yield_interval.h"

namespace velmarq::designer {

namespace {

// The places give each unit a comparable last digit. In SizeText's example 228.259 mV is 3.2608 %
// and 3.313 hPa, so one last place is 0.001 mV, about 0.007 mV as a percentage and about 0.07 mV
// as hPa.
constexpr int kMillivoltPlaces = 3;
constexpr int kPercentPlaces = 4;
constexpr int kHectopascalPlaces = 3;
// A nominal value in the parts table: edition 30's chain as its pass sums it,
// 9399.999999999998 ohm, reads as 9400; the JSON and the CSV give it to the last bit.
constexpr int kNominalDigits = 10;

// The switch has no default, so a compiler that checks enumerators can point at a unit added
// without its places; the return after it only serves a value outside the enumeration.
int PlacesOf(ErrorUnit unit) {
    switch (unit) {
        case ErrorUnit::Millivolts:
            return kMillivoltPlaces;
        case ErrorUnit::PercentOfSpan:
            return kPercentPlaces;
        case ErrorUnit::Hectopascals:
            return kHectopascalPlaces;
    }
    return kMillivoltPlaces;
}

// `text` padded with blanks to `width` on the left (numbers) or the right (names).
std::string Right(const std::string& text, std::size_t width) {
    // A text wider than the column is returned whole, so a long figure pushes the row to the right
    // rather than losing digits. The size test must come first, as width - text.size() is unsigned
    // and would wrap round.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string Left(std::string_view text, std::size_t width) {
    std::string padded(text);
    if (padded.size() < width) padded.append(width - padded.size(), ' ');
    return padded;
}

// What an error beyond the doubles (the root-sum-square of a design near 1e300) is said as, in
// the place of "inf mV".
constexpr const char* kBeyondTheDoubles = "too large for a double";

// "-12.345 mV (-0.1764 % of the span, -0.179 hPa)".
std::string ErrorText(const ErrorScale& scale, double millivolts) {
    const ErrorFigures f = scale.Of(millivolts);
    // The test catches NaN as well as infinity, and one phrase then takes the place of the figures
    // in all three units.
    if (!std::isfinite(f.millivolts)) return kBeyondTheDoubles;
    return Signed(f.millivolts, kMillivoltPlaces) + " mV (" +
           Signed(f.percentOfSpan, kPercentPlaces) + " % of the span, " +
           Signed(f.hectopascals, kHectopascalPlaces) + " hPa)";
}

// A size in each unit: "228.259 mV (3.2608 % of the span, 3.313 hPa)".
std::string SizeText(const ErrorScale& scale, double millivolts) {
    const ErrorFigures f = scale.Of(millivolts);
    if (!std::isfinite(f.millivolts)) return kBeyondTheDoubles;
    // A scale that reverses the order of the errors turns a positive millivolt figure negative in
    // the other unit, hence the fabs there. The millivolts are printed as they come, so callers
    // pass a size that is not below 0, as a root-sum-square is.
    return Fixed(f.millivolts, kMillivoltPlaces) + " mV (" +
           Fixed(std::fabs(f.percentOfSpan), kPercentPlaces) + " % of the span, " +
           Fixed(std::fabs(f.hectopascals), kHectopascalPlaces) + " hPa)";
}

// `items` after `lead`, ", " between them, wrapped before kWidth with the lines after the first
// indented by `indent`.
constexpr std::size_t kWidth = 96;
std::string Wrapped(std::string lead, const std::vector<std::string>& items, std::size_t indent) {
    // Index in `lead` at which the current line begins. It starts at 0, so the lead passed in must
    // be a single line, or the width of the first line would be counted too long.
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma is part of the item, so that it counts towards the width and never starts a
        // line.
        const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
        // The 1 is the blank before the item: on a line of 90 characters an item of 5 with its
        // comma comes to 96 and stays, one of 6 comes to 97 and wraps. The first item always stays
        // beside the lead, and an item too long for any line is put on one uncut.
        if (i > 0 && lead.size() - lineStart + 1 + item.size() > kWidth) {
            lead += '\n';
            lineStart = lead.size();
            lead.append(indent, ' ');
        } else {
            lead += ' ';
        }
        lead += item;
    }
    // With no items this is the lead alone and a line end, which is why callers supply a word such
    // as "none" or skip the call when the list is empty.
    return lead + '\n';
}

std::string ToleranceOf(const ToleratedPart& part) {
    return Shortest(part.ToleranceInUnits()) + ' ' + std::string(part.ToleranceUnit());
}

// "      with stage1-feedback+, stage1-base-, ...": each varied part at its high or low limit.
std::string CornerText(const std::vector<ToleratedPart>& parts, const Corner& corner) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A corner runs parallel to the parts, one sign for each in the same order, so it must be
        // read with the very list it was made from. A 0 means the part is not moved at this
        // corner, and it is left out of the text.
        if (corner[i] != 0) items.push_back(parts[i].name + (corner[i] > 0 ? '+' : '-'));
    }
    if (items.empty()) return "      with every part nominal\n";
    // The 11 is the six blanks, "with" and the blank that Wrapped adds, so later lines start under
    // the first part's name.
    return Wrapped("      with", items, 11);
}

// "LoBaro", or "HiBaro, the design point".
std::string EndLabel(DesignEnd end, DesignEnd design) {
    std::string label = end == DesignEnd::Low ? kLoBaroLabel : kHiBaroLabel;
    if (end == design) label += ", the design point";
    return label;
}

// Used by both the report's heading and the parts list, so that the two name the fitted R3 in the
// same words.
std::string R3Text(const FittedR3& fitted) {
    // Joined parts as a parts list writes them, and what they come to.
    const std::string r3 =
        fitted.r3.partsOhms.size() == 1
            ? CombinationText(fitted.r3)
            : CombinationText(fitted.r3, OhmsWritten) + " = " + Rounded(fitted.r3.Ohms(), 7);
    return "R3 = " + r3 + " Ohms (" + std::string(FittedFromText(fitted.from)) + ")";
}

void AppendBoard(std::string& out, const ToleranceReport& report, const ErrorScale& scale) {
    out += "Tolerances, by the program's circuit model, with " + R3Text(report.fitted) + ":\n";
    std::vector<std::string> varied;
    std::vector<std::string> exact;
    for (const ToleratedPart& part : report.parts) {
        // Only an exact 0 counts as held exact; a tolerance however small is listed as varied.
        if (part.tolerance != 0) {
            varied.push_back(part.name + ' ' + ToleranceOf(part));
        } else {
            exact.push_back(part.name);
        }
    }
    if (varied.empty()) varied.emplace_back("none");
    out += Wrapped("  Varied:", varied, 4);
    if (!exact.empty()) out += Wrapped("  Held exact:", exact, 4);
    // An untrimmable board has no errors to show, so the figures below are not read. ToleranceText
    // drops the sensitivities on the same condition, while the other sections still follow.
    if (!report.nominal.trimmable) {
        out += "  No wiper position on the chain trims the board with every part nominal.\n";
        return;
    }
    out += "  Every part nominal: at " + std::string(kLoBaroLabel) + ' ' +
           ErrorText(scale, report.nominal.loMillivolts) + ",\n    at " + kHiBaroLabel + ' ' +
           ErrorText(scale, report.nominal.hiMillivolts) + '\n';
}

// Needs report.worstCase to be set. The procedure decides the wording throughout: only with a trim
// at the design point is one end held, so only then is an end labelled or treated as the design
// point.
void AppendWorstCase(std::string& out, const ToleranceReport& report, const ErrorScale& scale,
                     DesignEnd design) {
    const WorstCase& worst = *report.worstCase;
    out += "\nWorst case over " + std::to_string(worst.corners) +
           (worst.corners == 1 ? " corner" : " corners") +
           ", each varied part at a limit of its tolerance,\n" +
           (report.procedure == Procedure::DesignPoint
                ? std::string("the wiper re-trimmed at each:\n")
                : "each calibrated as the steps below say (" +
                      std::string(ProcedureName(report.procedure)) +
                      "), on an ideal bench, a new R3 at its values:\n");
    if (worst.outsideTableCorners > 0) {
        out += "  " + std::to_string(worst.outsideTableCorners) +
               " of the corners read outside every row of the table; they are left out of the "
               "extremes.\n";
    }
    if (worst.untrimmableCorners > 0) {
        out += "  No wiper position on the chain trims " +
               std::to_string(worst.untrimmableCorners) + " of the corners; " +
               (worst.lo ? "they are left out of the extremes.\n" : "nothing is left.\n");
    }
    // An empty `lo` stands for both ends: it means that no corner was left to take extremes from.
    // `hi` is dereferenced below on the strength of this test, so the two must be set or left
    // empty together.
    if (!worst.lo) return;
    const auto end = [&](DesignEnd which, const EndExtremes& extremes) {
        out += "  At " +
               (report.procedure == Procedure::DesignPoint
                    ? EndLabel(which, design)
                    : std::string(which == DesignEnd::Low ? kLoBaroLabel : kHiBaroLabel)) +
               ":\n";
        // The end the trim holds: 0 at every corner by construction (drawn_board_trim.h), and no
        // corner makes it; a trim that left its rounding there would say how much.
        if (report.procedure == Procedure::DesignPoint && which == design) {
            // The larger of the two magnitudes: extremes of -0.0002 and +0.0001 mV are reported as
            // within 0.0002 mV.
            const double most =
                std::max(std::fabs(extremes.min.millivolts), std::fabs(extremes.max.millivolts));
            out += "    held by the trim at every corner: " +
                   (most == 0 ? ErrorText(scale, 0)
                              : "within " + Readable(most, 3) + " mV, the rounding of the trim") +
                   '\n';
            return;
        }
        // The lowest and the highest are by millivolts. In a unit that reverses the order, the
        // figures in the brackets of the "lowest" line are the larger ones.
        out += "    lowest  " + ErrorText(scale, extremes.min.millivolts) + '\n';
        out += CornerText(report.parts, extremes.min.corner);
        out += "    highest " + ErrorText(scale, extremes.max.millivolts) + '\n';
        out += CornerText(report.parts, extremes.max.corner);
    };
    end(DesignEnd::Low, *worst.lo);
    end(DesignEnd::High, *worst.hi);
}

// Needs report.sensitivities to be set. The rows are printed in the order they come in, so the
// "largest first" of the heading is a promise that the analysis keeps, not this function.
void AppendSensitivities(std::string& out, const ToleranceReport& report, const ErrorScale& scale) {
    const Sensitivities& s = *report.sensitivities;
    out +=
        std::string(
            "\nSensitivity of the error to one unit of each part (+1 %, or +1 mV of the offset),\n"
            "the wiper re-trimmed") +
        (report.procedure == Procedure::DesignPoint ? "" : " at the test pressure") +
        ", the largest first:\n";
    constexpr std::size_t kName = 19;
    constexpr std::size_t kUnit = 6;
    constexpr std::size_t kNumber = 10;
    const auto endHeads = [&](const char* label) {
        return Left(std::string("At ") + label + ": mV", kNumber + 1) + Right("% span", kNumber) +
               Right("hPa", kNumber);
    };
    out += "  " + Left("Part", kName) + Left("Unit", kUnit) + endHeads(kLoBaroLabel) + "  " +
           endHeads(kHiBaroLabel) + '\n';
    for (const Sensitivity& part : s.parts) {
        out += "  " + Left(part.part, kName) + Left("1 " + part.unit, kUnit);
        // The low end comes first, as in the heading; swapping either would put the figures under
        // the wrong end.
        for (const std::optional<double>& perUnit : {part.loPerUnit, part.hiPerUnit}) {
            if (perUnit) {
                const ErrorFigures f = scale.Of(*perUnit);
                out += Right(Signed(f.millivolts, kMillivoltPlaces), kNumber) + ' ' +
                       Right(Signed(f.percentOfSpan, kPercentPlaces), kNumber) +
                       Right(Signed(f.hectopascals, kHectopascalPlaces), kNumber);
            } else {
                // 31 characters, the same as the figures it replaces (10, a blank, 10 and 10), so
                // the other end's columns stay in place when only one end has no figure.
                out += Right("untrimmable", 3 * kNumber + 1);
            }
            // This gap separates the two ends; the one after the second end is trailing and is
            // taken off again below. That loop stops within the row, at the latest at the part's
            // name.
            out += "  ";
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
    }
    // Both ends or neither: a root-sum-square known at one end alone is not printed.
    if (s.loRssMillivolts && s.hiRssMillivolts) {
        out += "  Root-sum-square at the tolerances: at " + std::string(kLoBaroLabel) + ' ' +
               SizeText(scale, *s.loRssMillivolts) + ",\n    at " + kHiBaroLabel + ' ' +
               SizeText(scale, *s.hiRssMillivolts) + '\n';
    }
}

// Three places show one board in 100000 as 0.001 %; one in a million would read 0.000 %. Callers
// therefore print the count itself beside the share.
std::string Percent(std::uint64_t part, std::uint64_t whole) {
    return Fixed(PercentOf(part, whole), 3) + " %";
}

// How each board was calibrated before its errors were counted, for the Monte Carlo's heading.
std::string ProcedureText(const ToleranceReport& report) {
    // The procedure's name in brackets is built for all cases, but the design-point wording leaves
    // it out.
    const std::string name = " (" + std::string(ProcedureName(report.procedure)) + ")";
    switch (report.procedure) {
        case Procedure::DesignPoint:
            return "each board trimmed at the design point";
        case Procedure::TestPressure:
            return "each board calibrated as the steps below say" + name +
                   ", trimmed at the test pressure";
        case Procedure::SelectOnTest:
            return "each board calibrated as the steps below say" + name +
                   ": trimmed at the test pressure,\nread at the second, the R3 of its row fitted "
                   "(each part drawn within its tolerance), trimmed again";
    }
    return {};
}

// Declared ahead because the Monte Carlo of the calibrated boards and that of the boards in
// service both end with these tables.
void AppendEndTables(std::string& out, const ErrorStatistics& mc, const ErrorScale& scale);

// Reads both monteCarlo and monteCarloAsked, of which ToleranceText tests only the first: whoever
// sets the statistics must also set what was asked, from which the seed, the distribution and the
// limit are taken.
void AppendMonteCarlo(std::string& out, const ToleranceReport& report, const ErrorScale& scale) {
    const ErrorStatistics& mc = *report.monteCarlo;
    const MonteCarloAsked& asked = *report.monteCarloAsked;
    out += "\nMonte Carlo of " + std::to_string(mc.boards) +
           (mc.boards == 1 ? " board" : " boards") + " (seed " + std::to_string(asked.seed) +
           "), each part drawn " +
           (asked.distribution == Distribution::Uniform ? "flat within its tolerance"
                                                        : "normal with its tolerance at 3 sigma") +
           ",\n" + ProcedureText(report) + ":\n";
    // A trim at the design point uses no bench here, so its instruments are named only for the
    // other procedures.
    if (report.procedure != Procedure::DesignPoint) {
        // Its instruments one by one, as BenchText joins them.
        std::vector<std::string> instruments;
        const std::string bench = BenchText(report.bench);
        // Splits at ", " so that Wrapped can break the line between instruments and never inside
        // one. Where no separator is left, find gives npos and min turns it into the end of the
        // text. "a, b" gives "a" with start at 3, then "b" with start at 6, which is past the size
        // of 4 and ends the loop.
        for (std::size_t start = 0; start <= bench.size();) {
            const std::size_t comma = std::min(bench.find(", ", start), bench.size());
            instruments.push_back(bench.substr(start, comma - start));
            start = comma + 2;
        }
        out += Wrapped("  Bench, drawn afresh for every trim and reading:", instruments, 4);
    }
    out += "  Untrimmable, no wiper position on the chain trims them: " +
           std::to_string(mc.untrimmable) + " (" + Percent(mc.untrimmable, mc.boards) + ")\n";
    // Only this procedure picks an R3 from a row of the table, so only here can a board fail by
    // reading outside it.
    if (report.procedure == Procedure::SelectOnTest) {
        out += "  Read outside every row of the table, failed: " + std::to_string(mc.outsideTable) +
               " (" + Percent(mc.outsideTable, mc.boards) + ")\n";
    }
    // The line needs the count, the limit as the user wrote it and the same limit in this design's
    // millivolts, as it prints all three.
    if (mc.withinLimit && asked.limit && report.limitMillivolts) {
        // The whole is mc.boards, as for the untrimmable count above, not just the boards that
        // could be trimmed. The interval's ends are fractions, hence the factor of 100 when they
        // are printed.
        const YieldInterval interval = WilsonInterval95(*mc.withinLimit, mc.boards);
        out += "  Yield within +-" + asked.limit->Text() + " (+-" +
               Readable(*report.limitMillivolts, kMillivoltPlaces) +
               " mV) at both ends: " + std::to_string(*mc.withinLimit) + " (" +
               Percent(*mc.withinLimit, mc.boards) + "; 95 % interval " +
               Fixed(100 * interval.lo, 3) + " to " + Fixed(100 * interval.hi, 3) + " %)\n";
    }
    AppendEndTables(out, mc, scale);
}

std::string Celsius(double celsius) { return Shortest(celsius) + " C"; }

// What the calibration removes of a part's tolerance: a share of its error before, or none where
// the trim leaves more at the budget's end than the uncalibrated board had (the trim at one end
// moves a part's error to the other); "-" for a part held exact.
std::string RemovedText(const BudgetRow& row) {
    // Empty when there is no share to give, which prints as "-".
    const std::optional<double> removed = row.RemovedByCalibration();
    if (!removed) return "-";
    const std::string before = Fixed(row.toleranceBefore, 3) + " mV";
    // Tested before the share is printed, since 3 mV left of 2 mV would make it negative; that row
    // reads "none, 2.000 mV before". A share of 0.9 reads "90.0 % of 2.000 mV".
    if (row.toleranceLeft > row.toleranceBefore) return "none, " + before + " before";
    return Fixed(100 * *removed, 1) + " % of " + before;
}

// The error budget as a table: each part's worst and root-sum-square in mV and hPa, what the
// calibration removes of its tolerance's error and what each source leaves, largest first.
void AppendBudget(std::string& out, const ErrorBudget& budget, const ErrorScale& scale) {
    constexpr std::size_t kName = 19;
    constexpr std::size_t kNumber = 10;
    // Budget figures are sizes, so the sign that a reversing scale gives them is dropped.
    const auto hpa = [&](double mv) { return std::fabs(scale.In(ErrorUnit::Hectopascals, mv)); };
    out += "  Error budget at " + Celsius(budget.celsius) + ", at " +
           (budget.atLoBaro ? kLoBaroLabel : kHiBaroLabel) +
           ", where its root-sum-square is largest (each part at its limits):\n";
    out += "  " + Left("Source", kName) + Right("worst mV", kNumber) + Right("RSS mV", kNumber) +
           Right("worst hPa", kNumber) + Right("RSS hPa", kNumber) + Right("tol. mV", kNumber) +
           Right("temp. mV", kNumber) + Right("drift mV", kNumber) + "  calibration removes\n";
    for (const BudgetRow& row : budget.rows) {
        // Only a source with no error either before or after the calibration is left out. One
        // whose error the calibration removes entirely has a worst of 0 but stays, as its last
        // column is what the reader wants to see.
        if (row.Worst() == 0 && row.toleranceBefore == 0) continue;
        out += "  " + Left(row.source, kName) + Right(Fixed(row.Worst(), 3), kNumber) +
               Right(Fixed(row.Rss(), 3), kNumber) + Right(Fixed(hpa(row.Worst()), 3), kNumber) +
               Right(Fixed(hpa(row.Rss()), 3), kNumber) +
               Right(Fixed(row.toleranceLeft, 3), kNumber) +
               Right(Fixed(row.temperature, 3), kNumber) + Right(Fixed(row.drift, 3), kNumber) +
               "  " + RemovedText(row) + '\n';
    }
    // Totals come from the budget, not from adding the printed rows: sizes of 3 and 4 mV add to 7
    // in the worst case but to 5 as a root-sum-square. The columns by cause have no total and are
    // left blank.
    out += "  " + Left("Total", kName) + Right(Fixed(budget.WorstMillivolts(), 3), kNumber) +
           Right(Fixed(budget.RssMillivolts(), 3), kNumber) +
           Right(Fixed(hpa(budget.WorstMillivolts()), 3), kNumber) +
           Right(Fixed(hpa(budget.RssMillivolts()), 3), kNumber) + '\n';
    // Without a share there is no largest source to name. When there is one, rows must not be
    // empty and its first row must be that source, as rows.front() is printed as such. The share
    // is of squares: 4 mV beside 3 mV is 16 of 25, or 64.0 %.
    if (const std::optional<double> share = budget.LargestShare()) {
        out +=
            "  The rows come largest first over both ends of the range and of the span; the\n"
            "  largest is " +
            budget.rows.front().source + ", " + Fixed(100 * *share, 1) +
            " % of the squares: a better grade of it helps the yield most.\n";
    }
}

// Needs report.inService to be set. Its three parts, the worst case, the Monte Carlo and the
// budget, are each optional, so the heading may stand alone.
void AppendInService(std::string& out, const ToleranceReport& report, const ErrorScale& scale) {
    const ServiceConditions& at = *report.inService;
    // One temperature (--temperature T, or --years alone at the calibration's) is no range.
    out += at.loCelsius == at.hiCelsius
               ? "\nIn service at " + Celsius(at.loCelsius)
               : "\nIn service from " + Celsius(at.loCelsius) + " to " + Celsius(at.hiCelsius);
    out += ", calibrated at " + Celsius(at.calibrationCelsius) +
           (at.years > 0 ? ", after " + Shortest(at.years) + (at.years == 1 ? " year" : " years")
                         : std::string()) +
           ", the sensor's supply " +
           (report.sensorSupply == SensorSupplyWiring::Ratiometric
                ? "derived from the reference (ratiometric)"
                : "a regulator of its own (separate)") +
           ":\n  each board calibrated as above, then every part moved by its temperature\n"
           "  coefficient over the difference and by its drift over the years; the coefficients\n"
           "  are linear, so the ends of the range bound the error, and the figures are at them.\n";
    if (report.serviceWorstCase) {
        const ServiceWorstCase& worst = *report.serviceWorstCase;
        out += "  Worst case over " + std::to_string(worst.corners) +
               " corners, each calibrated, then each coefficient and drift at the limit\n"
               "  that moves the error most:\n";
        if (worst.untrimmableCorners > 0) {
            out += "    " + std::to_string(worst.untrimmableCorners) +
                   " corners that no wiper trims or that read outside the table are left out.\n";
        }
        for (const ServiceEnd& end : worst.ends) {
            // A temperature with no extremes is skipped, not reported. As in AppendWorstCase, `hi`
            // is read on the strength of `lo`.
            if (!end.lo) continue;
            // One temperature is both ends of its range: said once.
            if (&end != &worst.ends.front() && end.celsius == worst.ends.front().celsius) break;
            out += "    At " + Celsius(end.celsius) + ":\n";
            for (const bool low : {true, false}) {
                const ServiceExtremes& x = low ? *end.lo : *end.hi;
                out += "      " + std::string(low ? kLoBaroLabel : kHiBaroLabel) + " from " +
                       ErrorText(scale, x.min.millivolts) + "\n        to " +
                       ErrorText(scale, x.max.millivolts) + '\n';
            }
        }
    }
    if (report.serviceMonteCarlo) {
        const ErrorStatistics& mc = *report.serviceMonteCarlo;
        out += "  Monte Carlo of the same " + std::to_string(mc.boards) +
               " boards, each coefficient and drift drawn as the parts are,\n"
               "  each end's error the larger of the two temperatures':\n";
        // monteCarloAsked is tested here, unlike in AppendMonteCarlo, because this section is
        // entered for the service conditions and not for a Monte Carlo.
        if (mc.withinLimit && report.monteCarloAsked && report.monteCarloAsked->limit &&
            report.limitMillivolts) {
            const YieldInterval interval = WilsonInterval95(*mc.withinLimit, mc.boards);
            out += "  Yield in service within +-" + report.monteCarloAsked->limit->Text() +
                   " at both ends and every temperature:\n    " + std::to_string(*mc.withinLimit) +
                   " (" + Percent(*mc.withinLimit, mc.boards) + "; 95 % interval " +
                   Fixed(100 * interval.lo, 3) + " to " + Fixed(100 * interval.hi, 3) + " %)\n";
        }
        AppendEndTables(out, mc, scale);
    }
    if (report.budget) AppendBudget(out, *report.budget, scale);
}

void AppendEndTables(std::string& out, const ErrorStatistics& mc, const ErrorScale& scale) {
    // No board left to take statistics from, so no tables and no heading for them. `hi` is
    // dereferenced below without a test and must be set whenever `lo` is.
    if (!mc.lo) return;
    constexpr std::size_t kNumber = 11;
    constexpr std::size_t kUnitWidth = 16;
    const auto end = [&](const char* label, const EndStatistics& millivolts) {
        out += "  " + Left(label, kUnitWidth);
        // The heads and the figures below are matched by order alone: mean, standard deviation,
        // minimum, the three percentiles, maximum. Changing one list means changing the other.
        for (const char* head : {"mean", "std dev", "min", "0.135 %", "50 %", "99.865 %", "max"}) {
            out += Right(head, kNumber);
        }
        out += '\n';
        for (const ErrorUnit unit : kErrorUnits) {
            // InUnit also swaps what a reversing unit turns round, so "min" is the lowest in each
            // row: at -0.1 hPa per mV, errors from -20 to 10 mV become -1 to 2 hPa and not 2 to
            // -1.
            const EndStatistics e = InUnit(millivolts, scale, unit);
            const int places = PlacesOf(unit);
            // Indented by two more than the end's label and two narrower: 4 + 14 is the heading's
            // 2 + 16, so the figures stand under their heads.
            out += "    " + Left(unit == ErrorUnit::PercentOfSpan ? "% span" : ErrorUnitText(unit),
                                 kUnitWidth - 2);
            for (const double figure : {e.mean}) out += Right(Signed(figure, places), kNumber);
            // A standard deviation is a size, so it is printed without the sign that the errors
            // carry.
            out += Right(Fixed(e.stdDev, places), kNumber);
            for (const double figure :
                 {e.min, e.percentiles[0], e.percentiles[1], e.percentiles[2], e.max}) {
                out += Right(Signed(figure, places), kNumber);
            }
            out += '\n';
        }
    };
    out += "  The error at each end:\n";
    end(kLoBaroLabel, *mc.lo);
    end(kHiBaroLabel, *mc.hi);
}

}  // namespace

// The order matters to the wording: the service section says "calibrated as above" and "the same
// boards", and so has to follow the sections that describe them.
std::string ToleranceText(const ToleranceReport& report, const DesignState& design) {
    const ErrorScale scale(design);
    std::string out;
    AppendBoard(out, report, scale);
    if (report.worstCase) AppendWorstCase(out, report, scale, report.designEnd);
    // The sensitivities are changes from the nominal board, so they are left out when that board
    // cannot be trimmed, even if the report holds them.
    if (report.sensitivities && report.nominal.trimmable) AppendSensitivities(out, report, scale);
    if (report.monteCarlo) AppendMonteCarlo(out, report, scale);
    // The service worst case, Monte Carlo and budget are printed only from here, so without the
    // conditions they do not show even when set.
    if (report.inService) AppendInService(out, report, scale);
    return out;
}

// Takes the board as it would be varied, settings applied, so the table shows the tolerances in
// force, while the paragraphs after it describe the defaults.
std::string PartsListText(const TolerancedBoard& board, const BoardDescription& description,
                          const Bench& bench, Edition edition) {
    std::string out = "The parts of edition " + std::to_string(EditionNumber(edition)) +
                      "'s board that the tolerance analysis varies,\nwith " + R3Text(board.fitted) +
                      ":\n";
    constexpr std::size_t kName = 17;
    constexpr std::size_t kNumber = 12;
    out += "  " + Left("Part", kName) + Right("Nominal", kNumber) + "  " + Left("Unit", 8) +
           Right("Tolerance", 10) + Right("Tempco", 12) + Right("Drift", 12) + "  What it is\n";
    for (const ToleratedPart& part : board.parts) {
        out += "  " + Left(part.name, kName) +
               Right(Rounded(part.nominal, kNominalDigits), kNumber) + "  " + Left(part.Unit(), 8) +
               Right(ToleranceOf(part), 10) +
               Right(Shortest(part.TempcoInUnits()) + ' ' + std::string(part.TempcoUnit()), 12) +
               Right(Shortest(part.DriftInUnits()) + ' ' + std::string(part.DriftUnit()), 12) +
               "  " + part.Description(board.fitted.r3) + '\n';
    }
    for (const BoardPart& part : description.parts) {
        // The table above has the parts that move the output; this loop picks out the rest of the
        // board's description, to say why they are missing from it.
        if (ActsOnOutput(part.role)) continue;
        // The unit follows from the role: volts for the supply, kilohms for anything else. A new
        // role that does not act on the output and is not a resistance would need its own unit
        // here.
        out += "Not varied: the model's " + std::string(PartDescription(part.role)) + " (" +
               Shortest(part.nominal) + (part.role == PartRole::Supply ? " V" : " kOhm") +
               "), which changes no output of the model:\n  it scales R3 and the stage-2 offset "
               "alike, and cancels out (the board's own are reference and sensor-supply).\n";
    }
    // These figures are written out by hand, not read from the parts, so a change to a default
    // tolerance, temperature coefficient or drift has to be made in this text too.
    out +=
        "The tolerances are a careful grade's: 1 % metal film, a trimmer's 10 %, a band-gap\n"
        "reference 0.1 %, the sensor's supply 0.1 % derived from the reference (a matched\n"
        "divider's ratio) or 1 % as a regulator of its own, a precision amplifier's offset\n"
        "0.5 mV. Each board's calibration removes them only as far as its procedure does: a\n"
        "trim at one pressure leaves some of the reference's and the supply's at the other end.\n"
        "Change a tolerance with --tolerance NAME=VALUE (% for the parts, mV for an offset;\n"
        "0 holds it exact). In service (--temperature, --years) each part moves by its Tempco\n"
        "and Drift, changed with --tempco and --drift NAME=VALUE: 1 % metal film 50 ppm/K, a\n"
        "cermet trimmer 100 ppm/K, a band-gap reference 20 ppm/K and 50 ppm a year, the\n"
        "sensor's supply 10 ppm/K derived from the reference (a matched divider's tracking) or\n"
        "100 ppm/K and 100 ppm a year as a regulator of its own (--sensor-supply separate),\n"
        "a precision amplifier's offset 5 uV/K, the sensor's offset 0.1 mV/K and 0.5 mV a year\n"
        "and its span 100 ppm/K (temperature's and age's share of its 1.5 % error band).\n";
    out +=
        "The bench a calibration (--test-pressure, --select-on-test) trims and reads each board\n"
        "on, each bound drawn as the parts are, afresh for every trim and reading:\n";
    // The bench items reuse the column widths of the parts table: their nominal is 0, an
    // instrument without error, and "-" fills the temperature and drift columns, which they do not
    // have.
    for (const BenchItem& item : BenchItems(bench)) {
        out += "  " + Left(item.name, kName) + Right("0", kNumber) + "  " + Left(item.unit, 8) +
               Right(Shortest(item.bound) + ' ' + std::string(item.unit), 10) + Right("-", 12) +
               Right("-", 12) + "  " + std::string(item.description) + '\n';
    }
    // Names the first three items by index, so the bench must list at least three; a fourth would
    // appear in the rows above but not in this sentence.
    out += "Change one with --" + std::string(BenchItems(bench)[0].name) + ", --" +
           std::string(BenchItems(bench)[1].name) + " or --" +
           std::string(BenchItems(bench)[2].name) + " (0 makes it ideal).\n";
    return out;
}

}  // namespace velmarq::designer
