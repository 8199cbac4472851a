#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/edition.h"
#include "designer/entries/error_units.h"
#include "designer/record/design_record.h"
#include "designer/tolerance/in_service.h"
#include "plot/figure.h"

// The pictures of the board in service (designer/tolerance/in_service.h): the band of its error
// against temperature, and the error budget as bars.
namespace velmarq::designer {

// The band against the temperature in service, one panel for each end of the span (LoBaro, then
// HiBaro), the error in mV with its hPa of reading on the right: the band's outline (the boards'
// 0.135 % to 99.865 % points, or the worst case's lowest and highest), the limit of the yield
// as a dashed box over the range when there is one, and the calibration temperature marked
// where it lies in the range. Nothing when `record` holds no band (ServiceBand) or a band of one
// temperature.
std::optional<plot::Figure> ServiceBandFigure(const DesignRecord& record, Edition edition);

// What the picture's title says beside the edition: what the band is of and why the points
// across the range are enough; the sheet, which draws no figure's title, prints it as a note.
std::string ServiceBandNote(const DesignRecord& record);

// One bar pair of the budget: a source's root-sum-square and worst contribution, mV and hPa of
// reading, in the budget's order (the largest first); a source that contributes nothing has
// none. Beyond kMostBudgetBars sources, the last pair stands for the rest ("6 others"): the
// root of their squares, and the sum of their worst.
inline constexpr std::size_t kMostBudgetBars = 8;
struct BudgetBar {
    std::string source;
    double rssMillivolts = 0, worstMillivolts = 0;
    double rssHectopascals = 0, worstHectopascals = 0;  // sizes
};
std::vector<BudgetBar> BudgetBars(const ErrorBudget& budget, const ErrorScale& scale);

// The budget as bars, a pair for each of BudgetBars, the parts named under them, mV with hPa on
// the right. Nothing when `record` holds no budget or no source contributes.
std::optional<plot::Figure> ErrorBudgetFigure(const DesignRecord& record, Edition edition);

}  // namespace velmarq::designer
