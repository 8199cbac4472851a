/*
 * Turns a design record's in-service figures into the sheet's text and tables. InServiceSections
 * guards the way in: it returns nothing for a record without the needed figures, and otherwise
 * builds the service section and, when the report holds a budget, the budget section after it.
 * InServiceItems calls it and pairs each section with its figure by position, so that order
 * matters. Both builders only read the record, and convert millivolts through an ErrorScale made
 * from the record's state. They dereference what the guard has tested, so a new caller has to make
 * the same tests first.
 */
#include "designer/sheet/in_service_sheet.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/entry_texts.h"
#include "designer/entries/error_units.h"
#include "designer/sheet/service_figures.h"
#include "designer/sheet/sheet_text.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/tolerance_report.h"

namespace velmarq::designer {

namespace {

using plot::Align;
using plot::SheetSection;

std::string Celsius(double celsius) { return Rounded(celsius) + " °C"; }

// The singular is for exactly 1: 1 gives "1 year", 2 gives "2 years".
std::string YearsText(double years) { return Rounded(years) + (years == 1 ? " year" : " years"); }

std::string EndLabel(bool low) { return low ? kLoBaroLabel : kHiBaroLabel; }

// Needs report.inService to be set, which InServiceSections tests before the call. The worst case,
// the Monte Carlo and the band are each optional, and each adds its own rows or sentences when
// present.
SheetSection ServiceSection(const DesignRecord& record, const ToleranceReport& report) {
    const ServiceConditions& at = *report.inService;
    const ErrorScale scale(record.state);
    SheetSection section{"In service, " + Celsius(at.loCelsius) + " to " + Celsius(at.hiCelsius) +
                         (at.years > 0 ? ", after " + YearsText(at.years) : std::string())};
    // Null when no Monte Carlo in service was run or it holds no figures for the low end; the
    // heading, the boards' row and the note all test this one pointer. It points into the report
    // and owns nothing.
    const ErrorStatistics* boards = report.serviceMonteCarlo && report.serviceMonteCarlo->lo
                                        ? &*report.serviceMonteCarlo
                                        : nullptr;
    // A yield has a meaning only against a limit, so the heading names it only when one was asked
    // for and the boards were counted against it; the limit is quoted from the request.
    if (boards && boards->withinLimit && report.monteCarloAsked && report.monteCarloAsked->limit) {
        section.heading +=
            ": " +
            YieldText(*boards->withinLimit, boards->boards, report.monteCarloAsked->limit->Text()) +
            " at both ends and every temperature";
    }
    section.lines.push_back(
        "Each board calibrated at " + Celsius(at.calibrationCelsius) +
        " as the first page says, then read with every part moved by its temperature "
        "coefficient over the difference and by its drift over the years (velmarq-design "
        "--list-parts gives them); the sensor's supply " +
        (report.sensorSupply == SensorSupplyWiring::Ratiometric ? "derived from the reference."
                                                                : "a regulator of its own."));
    std::vector<std::string>& columns = section.table.columns;
    // Each row below fills these five columns with its label, then one AppendRanges call for the
    // low end and one for the high end. Changing the order here means changing it in both kinds of
    // row.
    columns = {"At", EndLabel(true) + " mV", "hPa", EndLabel(false) + " mV", "hPa"};
    section.table.align = {Align::Left, Align::Right, Align::Right, Align::Right, Align::Right};
    if (report.serviceWorstCase) {
        const std::vector<ServiceEnd>& ends = report.serviceWorstCase->ends;
        for (const ServiceEnd& end : ends) {
            // A temperature is listed only when both ends of the span were worked out, since a row
            // needs both to fill its columns.
            if (!end.lo || !end.hi) continue;
            // One temperature is both ends of its range: one row.
            if (&end != &ends.front() && end.celsius == ends.front().celsius) break;
            std::vector<std::string> row{"Worst case at " + Celsius(end.celsius)};
            AppendRanges(row, scale, end.lo->min.millivolts, end.lo->max.millivolts);
            AppendRanges(row, scale, end.hi->min.millivolts, end.hi->max.millivolts);
            section.table.rows.push_back(std::move(row));
        }
    }
    if (boards) {
        // The label is fixed text, so the first and last percentiles must be the 0.135 % and
        // 99.865 % points: three standard deviations either side of the mean in a normal
        // distribution.
        std::vector<std::string> row{"Boards, 0.135 to 99.865 %"};
        AppendRanges(row, scale, boards->lo->percentiles.front(), boards->lo->percentiles.back());
        AppendRanges(row, scale, boards->hi->percentiles.front(), boards->hi->percentiles.back());
        section.table.rows.push_back(std::move(row));
    }
    // Without rows the column heads and alignments go too, so that no table of heads alone reaches
    // the sheet.
    if (section.table.rows.empty()) section.table = {};
    std::string note;
    if (report.serviceWorstCase) {
        note = "Worst case: " + std::to_string(report.serviceWorstCase->corners) +
               " corners, each calibrated, then each coefficient and drift at the limit that moves "
               "the error most. ";
    }
    if (boards) {
        note += "Boards: the same " + std::to_string(boards->boards) +
                " as the first page's, each coefficient and drift drawn as the parts are, each "
                "end's error the larger of the two temperatures'. ";
    }
    if (report.serviceBand) note += "The picture: " + ServiceBandNote(record) + ".";
    // The sentences above end in a space so that they can be joined in any combination; the last
    // one's is taken off here. The loop stops because a note that isn't empty holds more than
    // spaces.
    if (!note.empty()) {
        while (note.back() == ' ') note.pop_back();
        section.notes.push_back(note);
    }
    return section;
}

SheetSection BudgetSection(const DesignRecord& record, const ErrorBudget& budget) {
    const ErrorScale scale(record.state);
    SheetSection section{"Error budget at " + Celsius(budget.celsius) + ", " +
                         EndLabel(budget.atLoBaro) + ", where its root-sum-square is largest"};
    section.table.columns = {"Source",    "Worst mV", "RSS mV",
                             "Worst hPa", "RSS hPa",  "Calibration removes"};
    section.table.align = {Align::Left,  Align::Right, Align::Right,
                           Align::Right, Align::Right, Align::Right};
    // The sign is dropped because the column shows the size of an error, even where the conversion
    // from millivolts gives a negative figure.
    const auto hpa = [&](double mv) {
        return Fixed(std::fabs(scale.In(ErrorUnit::Hectopascals, mv)), kSheetHectopascalPlaces);
    };
    for (const BudgetRow& row : budget.rows) {
        // Only a source with nothing to show before or after calibration is left out. One with a
        // tolerance of 2 mV that the calibration removes entirely has a worst of 0 but stays
        // listed, as its last column tells something.
        if (row.Worst() == 0 && row.toleranceBefore == 0) continue;
        // A fraction, printed as a percentage: 0.875 reads "87.5 %" of the tolerance before
        // calibration. Without a value the cell shows kSheetNone.
        const std::optional<double> removed = row.RemovedByCalibration();
        section.table.rows.push_back(
            {row.source, Fixed(row.Worst(), kSheetMillivoltPlaces),
             Fixed(row.Rss(), kSheetMillivoltPlaces), hpa(row.Worst()), hpa(row.Rss()),
             removed ? Fixed(100 * *removed, 1) + " % of " +
                           Fixed(row.toleranceBefore, kSheetMillivoltPlaces) + " mV"
                     : std::string(kSheetNone)});
    }
    // The totals come from the budget itself, not from the rounded cells above. The last cell is
    // empty because percentages of different tolerances don't add up.
    section.table.rows.push_back({"Total", Fixed(budget.WorstMillivolts(), kSheetMillivoltPlaces),
                                  Fixed(budget.RssMillivolts(), kSheetMillivoltPlaces),
                                  hpa(budget.WorstMillivolts()), hpa(budget.RssMillivolts()), ""});
    section.notes.emplace_back(
        "Each part alone at its limits: its tolerance as the calibration leaves it, its "
        "coefficient over the difference in temperature, its drift over the years; worst is "
        "their sum, RSS the root of their squares.");
    // The sentence names the first row, so the budget must arrive sorted with its largest source
    // first; nothing here sorts it. No share, no sentence.
    if (const std::optional<double> share = budget.LargestShare()) {
        section.notes.push_back(
            "The rows come largest first over both ends of the range and of "
            "the span. The largest is " +
            budget.rows.front().source + ", " + Fixed(100 * *share, 1) +
            " % of the squares: a better grade of it helps the yield most.");
    }
    return section;
}

}  // namespace

std::vector<SheetSection> InServiceSections(const DesignRecord& record) {
    if (record.Faulted() || !record.tolerance || !record.tolerance->inService) return {};
    const ToleranceReport& report = *record.tolerance;
    std::vector<SheetSection> sections{ServiceSection(record, report)};
    if (report.budget) sections.push_back(BudgetSection(record, *report.budget));
    return sections;
}

std::vector<plot::SheetItem> InServiceItems(const DesignRecord& record, Edition edition) {
    std::vector<SheetSection> sections = InServiceSections(record);
    std::vector<plot::SheetItem> items;
    if (sections.empty()) return items;
    // The figure is built from the record, not from the section, so moving the section out first
    // does no harm. A second section exists only when the report has a budget, which makes the
    // size the test for the budget's figure.
    items.push_back({std::move(sections.front()), ServiceBandFigure(record, edition), true});
    if (sections.size() > 1) {
        items.push_back({std::move(sections[1]), ErrorBudgetFigure(record, edition), false});
    }
    return items;
}

}  // namespace velmarq::designer
