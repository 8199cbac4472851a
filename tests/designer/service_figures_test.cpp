// The pictures and the sheet's sections of the board in service hold the numbers of the record
// they show: the band's points, the limit, the budget's rows; the conversions to hPa are worked
// out here from the entries.
#include "designer/sheet/service_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "designer/sheet/in_service_sheet.h"
#include "designer/tolerance/tolerance_report.h"
#include "designer/tolerance/yield_interval.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using testing::Designed;

// The conversion the entries are read by (1 inHg = 33.8639 hPa, as the man page states).
constexpr double kHectopascalsPerInchOfMercury = 33.8639;

// --series E96 --temperature 0:40 --years 1, with --boards 2000 --limit 0.5hPa or --worst-case,
// and the band the pictures ask for.
DesignRequest ServiceRequest(bool boards) {
    DesignRequest request{.standard = {Series::E96, {}}};
    if (boards) {
        request.tolerance.monteCarlo = MonteCarloAsked{
            .boards = 2000, .seed = 3, .limit = ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    } else {
        request.tolerance.worstCase = true;
    }
    request.tolerance.inService = ServiceConditions{.loCelsius = 0, .hiCelsius = 40, .years = 1};
    request.tolerance.serviceBand = true;
    return request;
}

// The output's mV for an hPa of reading, from the entries: the span of the output over the span
// of the readings.
double MillivoltsPerHectopascal(const DesignRecord& record) {
    const DesignState& s = record.state;
    return (s.HiVolts - s.LoVolts) * 1000 /
           ((s.SiteInputs[2] - s.SiteInputs[1]) * kHectopascalsPerInchOfMercury);
}

struct BandCase {
    std::string name;
    Edition edition;
    bool boards;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class BandFigure : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandFigure, OutlinesTheBandAtEachEndWithTheLimitAndTheCalibrationMarked) {
    const BandCase& c = GetParam();
    const DesignRecord record = Designed(c.edition, InitialEntryTexts(), ServiceRequest(c.boards));
    ASSERT_TRUE(record.tolerance && record.tolerance->serviceBand);
    const ServiceBand& band = *record.tolerance->serviceBand;
    EXPECT_EQ(band.ofBoards, c.boards);
    ASSERT_EQ(band.points.size(), 9U);
    const std::optional<plot::Figure> figure = ServiceBandFigure(record, c.edition);
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->xLabel, "Temperature in service (°C)");
    EXPECT_NE(figure->title.find("the range's ends bound each board's error"), std::string::npos);
    EXPECT_NE(figure->title.find(c.boards ? "0.135 to 99.865 % of 2000 boards" : "worst case"),
              std::string::npos)
        << figure->title;
    ASSERT_EQ(figure->panels.size(), 2U);
    const double perHpa = MillivoltsPerHectopascal(record);
    for (std::size_t p = 0; p < 2; ++p) {
        const plot::Panel& panel = figure->panels[p];
        const bool lo = p == 0;
        EXPECT_EQ(panel.yLabel, lo ? "Error at LoBaro (mV)" : "Error at HiBaro (mV)");
        ASSERT_TRUE(panel.right);
        EXPECT_NEAR(panel.right->scale * perHpa, 1, 1e-9);
        // Along the lowest edge from 0 to 40 °C, back along the highest, closed.
        const plot::Curve& outline = panel.curves.at(0);
        ASSERT_EQ(outline.x.size(), 2 * band.points.size() + 1);
        for (std::size_t i = 0; i < band.points.size(); ++i) {
            const ServiceBandPoint& point = band.points[i];
            const BandRange& range = lo ? *point.lo : *point.hi;
            const std::size_t back = 2 * band.points.size() - 1 - i;
            EXPECT_EQ(outline.x[i], point.celsius);
            EXPECT_EQ(outline.y[i], range.low);
            EXPECT_EQ(outline.x[back], point.celsius);
            EXPECT_EQ(outline.y[back], range.high);
            EXPECT_LE(range.low, range.high);
        }
        EXPECT_EQ(outline.x.back(), 0);
        EXPECT_EQ(outline.y.back(), outline.y.front());
        // The limit as a box over the range, ±0.5 hPa in mV, only where a limit was asked.
        ASSERT_EQ(panel.curves.size(), c.boards ? 2U : 1U);
        if (c.boards) {
            const plot::Curve& limit = panel.curves[1];
            EXPECT_EQ(limit.style, plot::LineStyle::Dashed);
            EXPECT_EQ(limit.x, (std::vector<double>{0, 40, 40, 0, 0}));
            for (const double y : limit.y) EXPECT_NEAR(std::fabs(y), 0.5 * std::fabs(perHpa), 1e-9);
            EXPECT_LT(limit.y[0], 0);
            EXPECT_GT(limit.y[2], 0);
        }
        ASSERT_EQ(panel.markers.size(), 1U);
        EXPECT_EQ(panel.markers[0].x, 25);
        EXPECT_EQ(panel.markers[0].label, "Calibrated at 25 °C");
    }
    EXPECT_TRUE(figure->panels[0].legend);
    EXPECT_FALSE(figure->panels[1].legend);
}

INSTANTIATE_TEST_SUITE_P(Editions, BandFigure,
                         ::testing::Values(BandCase{"edition20_boards", Edition::E20, true},
                                           BandCase{"edition20_worst_case", Edition::E20, false},
                                           BandCase{"edition30_boards", Edition::E30, true},
                                           BandCase{"edition30_worst_case", Edition::E30, false}),
                         [](const auto& param) { return param.param.name; });

TEST(BandFigure, IsNotDrawnWithoutTheBoardInService) {
    DesignRequest request = ServiceRequest(true);
    request.tolerance.inService.reset();
    const DesignRecord bench = Designed(Edition::E20, InitialEntryTexts(), request);
    EXPECT_FALSE(bench.tolerance->serviceBand);
    EXPECT_FALSE(ServiceBandFigure(bench, Edition::E20));
    // Nor is the band worked out when no picture asks for it.
    request = ServiceRequest(true);
    request.tolerance.serviceBand = false;
    EXPECT_FALSE(Designed(Edition::E20, InitialEntryTexts(), request).tolerance->serviceBand);
}

// A part's root-sum-square and worst from its three contributions, as the table defines them.
BudgetBar BarOf(const BudgetRow& row, double perHpa) {
    const double worst = row.toleranceLeft + row.temperature + row.drift;
    const double rss = std::sqrt(row.toleranceLeft * row.toleranceLeft +
                                 row.temperature * row.temperature + row.drift * row.drift);
    return {row.source, rss, worst, rss / perHpa, worst / perHpa};
}

void ExpectBar(const BudgetBar& bar, const BudgetBar& expected) {
    EXPECT_EQ(bar.source, expected.source);
    EXPECT_NEAR(bar.worstMillivolts, expected.worstMillivolts, 1e-12) << expected.source;
    EXPECT_NEAR(bar.rssMillivolts, expected.rssMillivolts, 1e-12) << expected.source;
    EXPECT_NEAR(bar.worstHectopascals, expected.worstHectopascals, 1e-9) << expected.source;
    EXPECT_NEAR(bar.rssHectopascals, expected.rssHectopascals, 1e-9) << expected.source;
}

// The rows that contribute, in the budget's order, each its own bar up to the most; beyond it the
// last bar stands for the rest, the root of their squares and the sum of their worst.
TEST(BudgetBars, AreTheBudgetsRowsInItsOrderWithTheRestAsOnePair) {
    const DesignRecord record = Designed(Edition::E20, InitialEntryTexts(), ServiceRequest(true));
    ASSERT_TRUE(record.tolerance && record.tolerance->budget);
    const ErrorBudget& budget = *record.tolerance->budget;
    const double perHpa = std::fabs(MillivoltsPerHectopascal(record));
    std::vector<BudgetBar> contributing;
    for (const BudgetRow& row : budget.rows) {
        if (row.toleranceLeft + row.temperature + row.drift != 0) {
            contributing.push_back(BarOf(row, perHpa));
        }
    }
    ASSERT_GT(contributing.size(), kMostBudgetBars);  // this board has the rest as one pair
    for (const std::size_t most :
         {contributing.size(), kMostBudgetBars + 1, kMostBudgetBars, kMostBudgetBars - 1}) {
        ErrorBudget fewer = budget;
        std::size_t kept = 0;
        std::erase_if(fewer.rows, [&](const BudgetRow& row) {
            if (row.toleranceLeft + row.temperature + row.drift == 0) return true;
            return ++kept > most;
        });
        const std::vector<BudgetBar> bars = BudgetBars(fewer, ErrorScale(record.state));
        if (most <= kMostBudgetBars) {
            ASSERT_EQ(bars.size(), most);
            for (std::size_t i = 0; i < most; ++i) ExpectBar(bars[i], contributing[i]);
            continue;
        }
        ASSERT_EQ(bars.size(), kMostBudgetBars);
        for (std::size_t i = 0; i + 1 < kMostBudgetBars; ++i) ExpectBar(bars[i], contributing[i]);
        BudgetBar rest{std::to_string(most - (kMostBudgetBars - 1)) + " others", 0, 0, 0, 0};
        double squares = 0;
        for (std::size_t i = kMostBudgetBars - 1; i < most; ++i) {
            squares += contributing[i].rssMillivolts * contributing[i].rssMillivolts;
            rest.worstMillivolts += contributing[i].worstMillivolts;
        }
        rest.rssMillivolts = std::sqrt(squares);
        rest.rssHectopascals = rest.rssMillivolts / perHpa;
        rest.worstHectopascals = rest.worstMillivolts / perHpa;
        ExpectBar(bars.back(), rest);
    }
    // The largest over the whole range first: the budget names it.
    for (const BudgetRow& row : budget.rows) {
        EXPECT_LE(row.rangeWeight, budget.rows.front().rangeWeight);
    }
    EXPECT_EQ(BudgetBars(budget, ErrorScale(record.state)).front().source,
              budget.rows.front().source);
}

TEST(BudgetFigure, IsAPairOfBarsForEachOfTheBarsNamedUnderThem) {
    const DesignRecord record = Designed(Edition::E30, InitialEntryTexts(), ServiceRequest(true));
    const std::vector<BudgetBar> bars =
        BudgetBars(*record.tolerance->budget, ErrorScale(record.state));
    const std::optional<plot::Figure> figure = ErrorBudgetFigure(record, Edition::E30);
    ASSERT_TRUE(figure);
    ASSERT_EQ(figure->panels.size(), 1U);
    const plot::Panel& panel = figure->panels[0];
    ASSERT_EQ(panel.bars.size(), 2U);
    ASSERT_EQ(figure->xCategories.size(), bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(figure->xCategories[i], bars[i].source);
        const plot::Bar& rss = panel.bars[0].bars.at(i);
        const plot::Bar& worst = panel.bars[1].bars.at(i);
        EXPECT_EQ(rss.value, bars[i].rssMillivolts);
        EXPECT_EQ(worst.value, bars[i].worstMillivolts);
        // Side by side about the category's place, i + 1.
        EXPECT_LT(rss.left, static_cast<double>(i) + 1);
        EXPECT_EQ(rss.right, worst.left);
        EXPECT_GT(worst.right, static_cast<double>(i) + 1);
    }
    ASSERT_TRUE(panel.right);
    EXPECT_NEAR(panel.right->scale * std::fabs(MillivoltsPerHectopascal(record)), 1, 1e-9);
    EXPECT_NE(figure->title.find("largest over the whole range first"), std::string::npos);
}

const plot::SheetSection* Named(const std::vector<plot::SheetSection>& sections,
                                const std::string& start) {
    for (const plot::SheetSection& section : sections) {
        if (section.heading.rfind(start, 0) == 0) return &section;
    }
    return nullptr;
}

TEST(InServiceSections, GiveTheYieldOverTheRangeTheWorstCaseAndTheBudgetLargestFirst) {
    DesignRequest request = ServiceRequest(true);
    request.tolerance.worstCase = true;
    const DesignRecord record = Designed(Edition::E20, InitialEntryTexts(), request);
    const ToleranceReport& report = *record.tolerance;
    const std::vector<plot::SheetSection> sections = InServiceSections(record);
    const plot::SheetSection* service = Named(sections, "In service, 0 °C to 40 °C, after 1 year");
    ASSERT_NE(service, nullptr);
    const std::uint64_t within = *report.serviceMonteCarlo->withinLimit;
    const YieldInterval interval = WilsonInterval95(within, 2000);
    char yield[200];
    std::snprintf(yield, sizeof yield,
                  "In service, 0 °C to 40 °C, after 1 year: %.1f %% (%.1f–%.1f %%) of boards "
                  "within ±0.5 hPa at both ends and every temperature",
                  100.0 * static_cast<double>(within) / 2000, 100 * interval.lo, 100 * interval.hi);
    EXPECT_EQ(service->heading, yield);
    // A row per temperature end of the worst case, then the boards over the whole range.
    ASSERT_EQ(service->table.rows.size(), 3U);
    EXPECT_EQ(service->table.rows[0][0], "Worst case at 0 °C");
    EXPECT_EQ(service->table.rows[1][0], "Worst case at 40 °C");
    const ServiceExtremes& hiAt40 = *report.serviceWorstCase->ends[1].hi;
    char range[80];
    std::snprintf(range, sizeof range, "%+.3f to %+.3f", hiAt40.min.millivolts,
                  hiAt40.max.millivolts);
    EXPECT_EQ(service->table.rows[1][3], range);

    const plot::SheetSection* budget = Named(sections, "Error budget at ");
    ASSERT_NE(budget, nullptr);
    const ErrorBudget& b = *report.budget;
    ASSERT_FALSE(budget->table.rows.empty());
    EXPECT_EQ(budget->table.rows.front()[0], b.rows.front().source);
    EXPECT_EQ(budget->table.rows.back()[0], "Total");
    char total[40];
    std::snprintf(total, sizeof total, "%.3f", b.RssMillivolts());
    EXPECT_EQ(budget->table.rows.back()[2], total);
    ASSERT_FALSE(budget->notes.empty());
    EXPECT_NE(budget->notes.back().find("The largest is " + b.rows.front().source),
              std::string::npos);
    EXPECT_NE(budget->notes.back().find("a better grade of it helps the yield most"),
              std::string::npos);
}

// A range of one temperature (--years alone reads the board at the calibration's) has one end:
// its worst case is one row, as its figures are one.
TEST(InServiceSections, GiveTheWorstCaseOfOneTemperatureOnce) {
    DesignRequest request = ServiceRequest(false);
    request.tolerance.inService = ServiceConditions{.loCelsius = 25, .hiCelsius = 25, .years = 2};
    const DesignRecord record = Designed(Edition::E20, InitialEntryTexts(), request);
    const std::vector<plot::SheetSection> sections = InServiceSections(record);
    const plot::SheetSection* service = Named(sections, "In service");
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(service->table.rows.size(), 1U);
    EXPECT_EQ(service->table.rows[0][0], "Worst case at 25 °C");
}

TEST(InServiceSections, AreNoneOnTheBench) {
    DesignRequest request = ServiceRequest(true);
    request.tolerance.inService.reset();
    EXPECT_TRUE(InServiceSections(Designed(Edition::E20, InitialEntryTexts(), request)).empty());
}

}  // namespace
}  // namespace velmarq::designer
