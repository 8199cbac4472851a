/*
 * Turns a design record's tolerance report into two figures: the error band against temperature
 * and the error budget as bars. ServiceBandFigure checks that the band and its conditions exist,
 * then titles the figure through ServiceBandNote and draws each end of the span from BandOutline.
 * ErrorBudgetFigure draws the pairs that BudgetBars selects and merges. Both take their millivolt
 * to hectopascal conversion from an ErrorScale built on the record's state, and both return
 * nothing when there is nothing to draw.
 */
#include "designer/sheet/service_figures.h"

#include <cmath>
#include <cstddef>

#include "core/entry_texts.h"
#include "designer/entries/entry_units.h"
#include "designer/sheet/figures.h"
#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

std::string Celsius(double celsius) { return Rounded(celsius) + " °C"; }

// The band's outline: along its lowest edge from the low end of the range to the high end, back
// along its highest edge, closed; the points where no board was calibrated left out.
plot::Curve BandOutline(std::string label, const ServiceBand& band, bool loBaro) {
    plot::Curve outline{std::move(label), {}, {}, plot::LineStyle::Solid};
    for (const ServiceBandPoint& point : band.points) {
        const std::optional<BandRange>& range = loBaro ? point.lo : point.hi;
        if (!range) continue;
        outline.x.push_back(point.celsius);
        outline.y.push_back(range->low);
    }
    // The test runs before the decrement, so the body sees size - 1 down to 0 and the unsigned
    // index is never used after wrapping.
    for (std::size_t i = band.points.size(); i-- > 0;) {
        const ServiceBandPoint& point = band.points[i];
        const std::optional<BandRange>& range = loBaro ? point.lo : point.hi;
        if (!range) continue;
        outline.x.push_back(point.celsius);
        outline.y.push_back(range->high);
    }
    // front() on an empty vector is undefined. An end without any range therefore leaves the
    // outline empty, which ServiceBandFigure takes as the sign to skip its panel.
    if (!outline.x.empty()) {
        outline.x.push_back(outline.x.front());
        outline.y.push_back(outline.y.front());
    }
    return outline;
}

}  // namespace

// Dereferences the record's tolerance, its inService and its serviceBand unchecked, so a caller
// must know that all three are set; ServiceBandFigure tests them before it calls this.
std::string ServiceBandNote(const DesignRecord& record) {
    const ToleranceReport& report = *record.tolerance;
    const ServiceConditions& at = *report.inService;
    std::string note;
    if (report.serviceBand->ofBoards && report.serviceMonteCarlo) {
        note =
            "0.135 to 99.865 % of " + std::to_string(report.serviceMonteCarlo->boards) + " boards";
    } else {
        note = "the worst case of every corner";
    }
    note += " calibrated at " + Celsius(at.calibrationCelsius);
    if (at.years > 0) note += ", after " + Rounded(at.years) + (at.years == 1 ? " year" : " years");
    return note +
           "; the parts move linearly with temperature, so the range's ends bound each board's "
           "error";
}

std::optional<plot::Figure> ServiceBandFigure(const DesignRecord& record, Edition edition) {
    // The order matters: each test guards the dereference in the next, and the code below relies
    // on all of them.
    if (record.Faulted() || !record.tolerance || !record.tolerance->serviceBand ||
        !record.tolerance->inService) {
        return std::nullopt;
    }
    const ToleranceReport& report = *record.tolerance;
    const ServiceBand& band = *report.serviceBand;
    if (band.points.size() < 2) return std::nullopt;  // one temperature: nothing to draw against
    const ServiceConditions& at = *report.inService;
    const ErrorScale scale(record.state);
    const std::string bandLabel =
        band.ofBoards ? "0.135 to 99.865 % of boards" : "Worst case, lowest to highest";
    plot::Figure figure;
    figure.title = EditionTitle(edition) + ": error in service against temperature, " +
                   ServiceBandNote(record);
    figure.xLabel = "Temperature in service (°C)";
    for (const bool loBaro : {true, false}) {
        plot::Panel panel{
            "Error at " + std::string(loBaro ? kLoBaroLabel : kHiBaroLabel) + " (mV)", {}, {}};
        panel.right = HectopascalAxis(scale.MillivoltsPerHectopascal());
        plot::Curve outline = BandOutline(bandLabel, band, loBaro);
        if (outline.x.empty()) continue;  // no board calibrated: nothing to draw of this end
        panel.curves.push_back(std::move(outline));
        if (report.limitMillivolts && report.monteCarloAsked && report.monteCarloAsked->limit) {
            const double limit = *report.limitMillivolts;
            // Five points for four corners: the box starts at the low temperature and lower limit,
            // and the repeated first corner closes it.
            panel.curves.push_back(
                {"Limit ±" + report.monteCarloAsked->limit->Text() + " (±" + Fixed(limit, 1) +
                     " mV)",
                 {at.loCelsius, at.hiCelsius, at.hiCelsius, at.loCelsius, at.loCelsius},
                 {-limit, -limit, limit, limit, -limit},
                 plot::LineStyle::Dashed});
        }
        if (at.calibrationCelsius >= at.loCelsius && at.calibrationCelsius <= at.hiCelsius) {
            for (const ServiceBandPoint& point : band.points) {
                const std::optional<BandRange>& range = loBaro ? point.lo : point.hi;
                // The comparison is exact, so the marker appears only if the band has a point at
                // precisely the calibration temperature. It sits midway between that point's
                // lowest and highest error: -2 and +4 mV put it at +1 mV.
                if (point.celsius != at.calibrationCelsius || !range) continue;
                panel.markers.push_back({"Calibrated at " + Celsius(at.calibrationCelsius),
                                         point.celsius, (range->low + range->high) / 2});
            }
        }
        // The second panel's curves are the first's, named once.
        panel.legend = figure.panels.empty();
        // The legend flag has to be set before this push. If the LoBaro panel was skipped, the
        // HiBaro panel is the first here and carries the legend.
        figure.panels.push_back(std::move(panel));
    }
    if (figure.panels.empty()) return std::nullopt;
    return figure;
}

// Works on pointers into budget.rows, which must outlive only this call, since the bars copy what
// they need. The rows' order is kept, not established here: the merged pair holds the smallest
// sources only if the budget comes sorted.
std::vector<BudgetBar> BudgetBars(const ErrorBudget& budget, const ErrorScale& scale) {
    const auto hpa = [&](double mv) { return std::fabs(scale.In(ErrorUnit::Hectopascals, mv)); };
    std::vector<const BudgetRow*> rows;
    for (const BudgetRow& row : budget.rows) {
        if (row.Worst() != 0) rows.push_back(&row);  // held exact and not moving: no bar
    }
    std::vector<BudgetBar> bars;
    // One place is given up for the merged pair only when the sources don't fit: 8 sources get 8
    // pairs, while 9 get 7 of their own and "2 others". The merged pair thus never stands for a
    // single source.
    const std::size_t own = rows.size() > kMostBudgetBars ? kMostBudgetBars - 1 : rows.size();
    for (std::size_t i = 0; i < own; ++i) {
        const BudgetRow& row = *rows[i];
        bars.push_back({row.source, row.Rss(), row.Worst(), hpa(row.Rss()), hpa(row.Worst())});
    }
    if (own < rows.size()) {
        double squares = 0, worst = 0;
        for (std::size_t i = own; i < rows.size(); ++i) {
            // Root-sum-squares combine by their squares, so 3 and 4 mV merge to 5 mV, whereas the
            // worst contributions add up to their plain sum.
            squares += rows[i]->Rss() * rows[i]->Rss();
            worst += rows[i]->Worst();
        }
        const double rss = std::sqrt(squares);
        bars.push_back(
            {std::to_string(rows.size() - own) + " others", rss, worst, hpa(rss), hpa(worst)});
    }
    return bars;
}

std::optional<plot::Figure> ErrorBudgetFigure(const DesignRecord& record, Edition edition) {
    if (record.Faulted() || !record.tolerance || !record.tolerance->budget) return std::nullopt;
    const ErrorBudget& budget = *record.tolerance->budget;
    const ErrorScale scale(record.state);
    const std::vector<BudgetBar> bars = BudgetBars(budget, scale);
    if (bars.empty()) return std::nullopt;
    plot::Figure figure;
    figure.title = EditionTitle(edition) + ": error budget in service at " +
                   Celsius(budget.celsius) + ", " +
                   (budget.atLoBaro ? kLoBaroLabel : kHiBaroLabel) +
                   ", each part alone at its limits, the largest over the whole range first";
    figure.xLabel = "Source";
    plot::Panel panel{"Contribution (mV)", {}, {}};
    if (const auto axis = HectopascalAxis(scale.MillivoltsPerHectopascal())) {
        // The bars are sizes without a sign, so the right axis takes the scale's size too; a
        // negative scale would label upward bars with negative hectopascals.
        panel.right = plot::RightAxis{"Contribution (hPa)", std::fabs(axis->scale)};
    }
    // Each part's tolerance left by the calibration, its temperature coefficient and its drift:
    // the root of their squares, and their sum.
    plot::BarSeries rss{"Root-sum-square", {}, 0};
    plot::BarSeries worst{"Worst (the sum)", {}, 0};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double at = static_cast<double>(i) + 1;
        // Sources sit at 1, 2, 3 and so on. The first pair spans 0.6 to 1.0 and 1.0 to 1.4, and
        // the next starts at 1.6, which leaves a gap of 0.2 between pairs.
        rss.bars.push_back({at - 0.4, at, bars[i].rssMillivolts});
        worst.bars.push_back({at, at + 0.4, bars[i].worstMillivolts});
        figure.xCategories.push_back(bars[i].source);
    }
    panel.bars = {std::move(rss), std::move(worst)};
    figure.panels.push_back(std::move(panel));
    return figure;
}

}  // namespace velmarq::designer
