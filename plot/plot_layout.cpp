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

// The x axis with as many ticks as fit the plot width without their labels touching.
AxisLayout XAxis(const Figure& figure, double plotWidth) {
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

double LegendWidth(const Figure& figure) {
    const QFontMetricsF metrics(LegendFont());
    double widest = 0;
    for (const Panel& panel : figure.panels) {
        for (const Curve& curve : panel.curves)
            widest = std::max(widest, metrics.horizontalAdvance(Text(curve.label)));
    }
    const bool any = std::any_of(figure.panels.begin(), figure.panels.end(),
                                 [](const Panel& panel) { return !panel.curves.empty(); });
    if (!any) return 0;
    const double frame = 2 * kLegendPadding + kSwatchLength + kSwatchGap;
    return std::min(widest, kWidth * kLegendMaxShare - frame) + frame;
}

// The legend beside the panel, from its top: one row per curve, its label wrapped, as many
// rows as the panel's height holds.
void LayOutLegend(const Panel& panel, double left, double width, PanelLayout& chart) {
    if (panel.curves.empty()) return;
    const QFontMetricsF metrics(LegendFont());
    const double textLeft = left + kLegendPadding + kSwatchLength + kSwatchGap;
    const double textWidth = left + width - kLegendPadding - textLeft;
    const double lowest = chart.plot.bottom() - kLegendPadding;
    double top = chart.plot.top + kLegendPadding;
    for (std::size_t i = 0; i < panel.curves.size(); ++i) {
        const double height = metrics
                                  .boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap,
                                                Text(panel.curves[i].label))
                                  .height();
        // The last row may end at the bottom; any other leaves room for the count below it.
        const bool last = i + 1 == panel.curves.size();
        const double room = last ? 0 : kLegendRowGap + metrics.height();
        if (top + height + room > lowest && i > 0) break;
        chart.legendLabels.push_back({textLeft, top, textWidth, height});
        top += height + kLegendRowGap;
    }
    if (chart.legendLabels.size() < panel.curves.size()) top += metrics.height() + kLegendRowGap;
    chart.legend = {left, chart.plot.top, width,
                    top - kLegendRowGap + kLegendPadding - chart.plot.top};
}

}  // namespace

FigureLayout LayOut(const Figure& figure) {
    FigureLayout layout;
    const std::size_t panels = figure.panels.size();
    layout.width = kWidth;
    layout.height = kHeightOnePanel + kHeightPerFurtherPanel * static_cast<int>(panels - 1);

    // From the top: the title, wrapped when long, cut after three lines.
    double top = kPadding;
    if (!figure.title.empty()) {
        const QFontMetricsF metrics(TitleFont());
        const QRectF room(kPadding, kPadding, kWidth - 2 * kPadding, layout.height);
        const double height = std::min(
            metrics.boundingRect(room, Qt::AlignHCenter | Qt::TextWordWrap, Text(figure.title))
                .height(),
            2 * metrics.lineSpacing() + metrics.height());
        layout.title = {kPadding, kPadding, kWidth - 2 * kPadding, height};
        top += height + kTitleGap;
    } else {
        top += QFontMetricsF(TickFont()).height() / 2;  // room for the top tick label
    }

    // From the bottom: the x title, then the x tick labels.
    const double tickHeight = QFontMetricsF(TickFont()).height();
    const double xTitleHeight = figure.xLabel.empty() ? 0 : QFontMetricsF(AxisTitleFont()).height();
    double bottom = layout.height - kPadding - xTitleHeight;
    layout.xTitle = {0, bottom, 0, xTitleHeight};
    bottom -= kAxisTitleGap + tickHeight + kTickTextGap + kTickLength;
    layout.xTickLabelTop = bottom + kTickLength + kTickTextGap;

    // The panels share what is left, one above the other, each with its own y axis.
    const double panelHeight =
        (bottom - top - kPanelGap * static_cast<double>(panels - 1)) / static_cast<double>(panels);
    const int yMaxSteps = std::max(2, static_cast<int>(panelHeight / kMinYTickPitch));
    double widestYTick = 0;
    for (std::size_t i = 0; i < panels; ++i) {
        const Extent extent = YExtent(figure.panels[i]);
        PanelLayout panel;
        panel.y = Axis(ShownRange(extent.lo, extent.hi, kYMargin), yMaxSteps);
        panel.plot.top = top + static_cast<double>(i) * (panelHeight + kPanelGap);
        panel.plot.height = panelHeight;
        widestYTick = std::max(widestYTick, WidestTick(QFontMetricsF(TickFont()), panel.y));
        layout.panels.push_back(panel);
    }

    // Across: the y titles, the y tick labels, the plot areas, the legends.
    const bool anyYTitle = std::any_of(figure.panels.begin(), figure.panels.end(),
                                       [](const Panel& panel) { return !panel.yLabel.empty(); });
    const double yTitleWidth = anyYTitle ? QFontMetricsF(AxisTitleFont()).height() : 0;
    layout.yTitleCentre = kPadding + yTitleWidth / 2;
    const double left =
        kPadding + yTitleWidth + kAxisTitleGap + widestYTick + kTickTextGap + kTickLength;
    const double legendWidth = LegendWidth(figure);
    // Without a legend the last x tick label may stand out right of the plot area by half.
    const double right =
        legendWidth > 0 ? kWidth - kPadding - legendWidth - kLegendGap : kWidth - 3 * kPadding;
    layout.x = XAxis(figure, right - left);
    layout.xTitle.left = left;
    layout.xTitle.width = right - left;

    for (std::size_t i = 0; i < panels; ++i) {
        layout.panels[i].plot.left = left;
        layout.panels[i].plot.width = right - left;
        LayOutLegend(figure.panels[i], right + kLegendGap, legendWidth, layout.panels[i]);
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
