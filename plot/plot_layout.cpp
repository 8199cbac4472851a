#include "plot/plot_layout.h"

#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>

#include "plot/figure_data.h"
#include "plot/plot_style.h"

namespace velmarq::plot {

namespace {

using namespace style;

QString Text(const std::string& text) { return QString::fromStdString(text); }

double WidestTick(const QFontMetricsF& metrics, const AxisLayout& axis) {
    double widest = 0;
    for (double tick : axis.ticks)
        widest = std::max(widest, metrics.horizontalAdvance(Text(TickLabel(tick, axis.step))));
    return widest;
}

AxisLayout Axis(AxisRange range, int maxSteps) {
    AxisLayout axis;
    axis.range = range;
    axis.step = NiceStep(range.max - range.min, maxSteps);
    axis.ticks = TicksIn(range, axis.step);
    return axis;
}

// A y axis with ticks `maxSteps` apart at most; in a low panel, where that leaves fewer than
// three ticks, with more, up to `mostSteps`, so that the axis can still be read.
AxisLayout YAxis(AxisRange range, int maxSteps, int mostSteps) {
    AxisLayout axis = Axis(range, maxSteps);
    for (int steps = maxSteps + 1; axis.ticks.size() < 3 && steps <= mostSteps; ++steps) {
        axis = Axis(range, steps);
    }
    return axis;
}

// The x axis with as many ticks as fit the plot width without their labels touching; for
// categories, one tick at each, half a step of room either side.
AxisLayout XAxis(const Figure& figure, double plotWidth) {
    if (!figure.xCategories.empty()) {
        AxisLayout axis;
        axis.range = {0.5, static_cast<double>(figure.xCategories.size()) + 0.5};
        for (std::size_t i = 1; i <= figure.xCategories.size(); ++i) {
            axis.ticks.push_back(static_cast<double>(i));
        }
        return axis;
    }
    const Extent extent = XExtent(figure);
    const AxisRange range = ShownRange(extent.lo, extent.hi, kXMargin);
    const QFontMetricsF metrics(TickFont());
    int maxSteps = std::max(2, static_cast<int>(plotWidth / kMinXTickPitch));
    for (;; --maxSteps) {
        AxisLayout axis = Axis(range, maxSteps);
        const double pitch = axis.step / (range.max - range.min) * plotWidth;
        if (maxSteps <= 1 || WidestTick(metrics, axis) + 2 * kTickLength < pitch) return axis;
    }
}

double LegendWidth(const Figure& figure, double pictureWidth) {
    const QFontMetricsF metrics(LegendFont());
    double widest = 0;
    bool any = false;
    for (const Panel& panel : figure.panels) {
        if (!panel.legend) continue;
        for (const std::string& label : LegendLabels(panel)) {
            any = true;
            widest = std::max(widest, metrics.horizontalAdvance(Text(label)));
        }
    }
    if (!any) return 0;
    const double frame = 2 * kLegendPadding + kSwatchLength + kSwatchGap;
    return std::min(widest, pictureWidth * kLegendMaxShare - frame) + frame;
}

// The right axis of a panel: the left axis's range in the right unit, with ticks of its own.
AxisLayout RightAxisOf(const AxisLayout& left, const RightAxis& right, int maxSteps) {
    const double a = left.range.min * right.scale;
    const double b = left.range.max * right.scale;
    return Axis({std::min(a, b), std::max(a, b)}, maxSteps);
}

// The legend beside the panel, from its top: one row per curve, its label wrapped, as many
// rows as there is room for down to `bottom` (the panel's own bottom, or that of the panels
// below it that draw no legend of their own).
void LayOutLegend(const Panel& panel, double left, double width, double bottom,
                  PanelLayout& chart) {
    const std::vector<std::string> labels = LegendLabels(panel);
    if (labels.empty() || !panel.legend) return;
    const QFontMetricsF metrics(LegendFont());
    const double textLeft = left + kLegendPadding + kSwatchLength + kSwatchGap;
    const double textWidth = left + width - kLegendPadding - textLeft;
    const double lowest = bottom - kLegendPadding;
    double top = chart.plot.top + kLegendPadding;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const double height =
            metrics.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, Text(labels[i]))
                .height();
        // The last row may end at the bottom; any other leaves room for the count below it.
        const bool last = i + 1 == labels.size();
        const double room = last ? 0 : kLegendRowGap + metrics.height();
        if (top + height + room > lowest && i > 0) break;
        chart.legendLabels.push_back({textLeft, top, textWidth, height});
        top += height + kLegendRowGap;
    }
    if (chart.legendLabels.size() < labels.size()) top += metrics.height() + kLegendRowGap;
    chart.legend = {left, chart.plot.top, width,
                    top - kLegendRowGap + kLegendPadding - chart.plot.top};
}

// The range a panel shows: its values with a margin on each side, but none beyond the base that
// all its bars stand on when every value lies on one side of it, so that bars rise from the axis.
AxisRange PanelRange(const Panel& panel) {
    const Extent extent = YExtent(panel);
    AxisRange range = ShownRange(extent.lo, extent.hi, kYMargin);
    if (panel.bars.empty()) return range;
    const double base = panel.bars.front().base;
    for (const BarSeries& series : panel.bars) {
        if (series.base != base) return range;
    }
    if (extent.lo == base && extent.hi > base) range.min = base;
    if (extent.hi == base && extent.lo < base) range.max = base;
    return range;
}

}  // namespace

PictureSize DefaultSize(const Figure& figure) {
    const int further = figure.panels.empty() ? 0 : static_cast<int>(figure.panels.size() - 1);
    return {kWidth, kHeightOnePanel + kHeightPerFurtherPanel * further};
}

FigureLayout LayOut(const Figure& figure) { return LayOut(figure, DefaultSize(figure)); }

FigureLayout LayOut(const Figure& figure, PictureSize size) {
    FigureLayout layout;
    const std::size_t panels = figure.panels.size();
    layout.width = size.width;
    layout.height = size.height;
    const double width = size.width;

    // From the top: the title, wrapped when long, cut after three lines.
    double top = kPadding;
    if (!figure.title.empty()) {
        const QFontMetricsF metrics(TitleFont());
        const QRectF room(kPadding, kPadding, width - 2 * kPadding, layout.height);
        const double height = std::min(
            metrics.boundingRect(room, Qt::AlignHCenter | Qt::TextWordWrap, Text(figure.title))
                .height(),
            2 * metrics.lineSpacing() + metrics.height());
        layout.title = {kPadding, kPadding, width - 2 * kPadding, height};
        top += height + kTitleGap;
    } else {
        top += QFontMetricsF(TickFont()).height() / 2;  // room for the top tick label
    }

    // From the bottom: the x title, then the x tick labels (categories' names on two lines).
    const double tickHeight =
        QFontMetricsF(TickFont()).height() * (figure.xCategories.empty() ? 1 : kCategoryLines);
    const double xTitleHeight = figure.xLabel.empty() ? 0 : QFontMetricsF(AxisTitleFont()).height();
    double bottom = layout.height - kPadding - xTitleHeight;
    layout.xTitle = {0, bottom, 0, xTitleHeight};
    bottom -= kAxisTitleGap + tickHeight + kTickTextGap + kTickLength;
    layout.xTickLabelTop = bottom + kTickLength + kTickTextGap;

    // The panels share what is left, one above the other, each with its own y axis.
    const double panelHeight =
        (bottom - top - kPanelGap * static_cast<double>(panels - 1)) / static_cast<double>(panels);
    const int yMaxSteps = std::max(2, static_cast<int>(panelHeight / kMinYTickPitch));
    const int yMostSteps = std::max(yMaxSteps, static_cast<int>(panelHeight / kLeastYTickPitch));
    const QFontMetricsF tickMetrics(TickFont());
    double widestYTick = 0;
    double widestRightTick = 0;
    for (std::size_t i = 0; i < panels; ++i) {
        const Panel& source = figure.panels[i];
        PanelLayout panel;
        panel.y = YAxis(PanelRange(source), yMaxSteps, yMostSteps);
        if (source.right) {
            panel.right = RightAxisOf(panel.y, *source.right, yMaxSteps);
            widestRightTick = std::max(widestRightTick, WidestTick(tickMetrics, *panel.right));
        }
        panel.plot.top = top + static_cast<double>(i) * (panelHeight + kPanelGap);
        panel.plot.height = panelHeight;
        widestYTick = std::max(widestYTick, WidestTick(tickMetrics, panel.y));
        layout.panels.push_back(panel);
    }

    // Across: the y titles, the y tick labels, the plot areas, the right axes, the legends.
    const bool anyYTitle = std::any_of(figure.panels.begin(), figure.panels.end(),
                                       [](const Panel& panel) { return !panel.yLabel.empty(); });
    const bool anyRight = std::any_of(figure.panels.begin(), figure.panels.end(),
                                      [](const Panel& panel) { return panel.right.has_value(); });
    const double titleHeight = QFontMetricsF(AxisTitleFont()).height();
    const double yTitleWidth = anyYTitle ? titleHeight : 0;
    layout.yTitleCentre = kPadding + yTitleWidth / 2;
    const double left =
        kPadding + yTitleWidth + kAxisTitleGap + widestYTick + kTickTextGap + kTickLength;
    const double legendWidth = LegendWidth(figure, width);
    // Without a legend the last x tick label may stand out right of the plot area by half.
    double right =
        legendWidth > 0 ? width - kPadding - legendWidth - kLegendGap : width - 3 * kPadding;
    if (anyRight) {
        layout.rightTitleCentre = right - titleHeight / 2;
        right -= titleHeight + kAxisTitleGap + widestRightTick + kTickTextGap + kTickLength;
    }
    layout.x = XAxis(figure, right - left);
    // The x title is centred under the plot areas; one wider than they are (a narrow page's
    // figure beside its legend) takes the room of the whole width below the legends rather
    // than lose its end, its unit, to an ellipsis.
    layout.xTitle.left = left;
    layout.xTitle.width = right - left;
    if (!figure.xLabel.empty()) {
        const double wanted = std::min(
            std::ceil(QFontMetricsF(AxisTitleFont()).horizontalAdvance(Text(figure.xLabel))) + 1,
            width - 2 * kPadding);
        if (wanted > layout.xTitle.width) {
            layout.xTitle.left =
                std::clamp((left + right - wanted) / 2, kPadding, width - kPadding - wanted);
            layout.xTitle.width = wanted;
        }
    }

    const double legendLeft = legendWidth > 0 ? width - kPadding - legendWidth : width;
    for (std::size_t i = 0; i < panels; ++i) {
        layout.panels[i].plot.left = left;
        layout.panels[i].plot.width = right - left;
        std::size_t last = i;
        while (last + 1 < panels && !figure.panels[last + 1].legend) ++last;
        LayOutLegend(figure.panels[i], legendLeft, legendWidth, layout.panels[last].plot.bottom(),
                     layout.panels[i]);
    }
    return layout;
}

PixelPoint PixelOf(const FigureLayout& layout, std::size_t panel, double x, double y) {
    const PanelLayout& chart = layout.panels.at(panel);
    const AxisRange& xr = layout.x.range;
    const AxisRange& yr = chart.y.range;
    return {chart.plot.left + (x - xr.min) / (xr.max - xr.min) * chart.plot.width,
            chart.plot.bottom() - (y - yr.min) / (yr.max - yr.min) * chart.plot.height};
}

}  // namespace velmarq::plot
