#include "plot/plot_painter.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "plot/figure_data.h"
#include "plot/plot_style.h"
#include "plot/rects_by_place.h"

namespace velmarq::plot {

namespace {

using namespace style;

QString Text(const std::string& text) { return QString::fromStdString(text); }

QRectF Rect(const PixelRect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }

// A label on a white, nearly opaque backdrop, so that it reads over the grid and the curves.
void PaintLabel(QPainter& painter, const QRectF& box, const QString& label) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 225));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(kText);
    painter.drawText(box, Qt::AlignCenter, label);
}

// `y` counts in the unit of the panel's left axis, so a value of the right axis has to be
// converted before it comes here.
QPointF At(const FigureLayout& layout, std::size_t panel, double x, double y) {
    const PixelPoint pixel = PixelOf(layout, panel, x, y);
    return {pixel.x, pixel.y};
}

void PaintTitle(QPainter& painter, const Figure& figure, const FigureLayout& layout) {
    if (figure.title.empty()) return;
    painter.save();
    // A title taller than its box is cut off instead of running into the panels. The restore below
    // lifts the clip, without which nothing outside the title would show afterwards.
    painter.setClipRect(Rect(layout.title));
    painter.setFont(TitleFont());
    painter.setPen(kText);
    painter.drawText(Rect(layout.title), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     Text(figure.title));
    painter.restore();
}

// The grid and the ticks of one panel, with the y tick labels; the x tick labels
// only under the bottom panel.
void PaintAxes(QPainter& painter, const Figure& figure, const FigureLayout& layout,
               std::size_t index) {
    const PanelLayout& panel = layout.panels[index];
    const QRectF plot = Rect(panel.plot);
    const bool bottomPanel = index + 1 == layout.panels.size();
    painter.setFont(TickFont());
    const QFontMetricsF metrics(TickFont());

    for (double tick : layout.x.ticks) {
        const double x = At(layout, index, tick, panel.y.range.min).x();
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(QPen(kFrame, 1));
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kTickLength));
        if (!bottomPanel) continue;
        painter.setPen(kText);
        if (!figure.xCategories.empty()) {
            // The category's name within its own share of the width, wrapped, cut below.
            const std::size_t i = static_cast<std::size_t>(std::lround(tick)) - 1;
            const double pitch = At(layout, index, tick + 1, 0).x() - x;
            painter.drawText(QRectF(x - pitch / 2 + 1, layout.xTickLabelTop, pitch - 2,
                                    metrics.height() * kCategoryLines),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             Text(figure.xCategories.at(i)));
            continue;
        }
        const QString label = Text(TickLabel(tick, layout.x.step));
        const double width = metrics.horizontalAdvance(label);
        painter.drawText(
            QRectF(x - width / 2 - 2, layout.xTickLabelTop, width + 4, metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, label);
    }
    for (double tick : panel.y.ticks) {
        const double y = At(layout, index, layout.x.range.min, tick).y();
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(QPen(kFrame, 1));
        painter.drawLine(QPointF(plot.left() - kTickLength, y), QPointF(plot.left(), y));
        const double labelRight = plot.left() - kTickLength - kTickTextGap;
        painter.setPen(kText);
        painter.drawText(QRectF(0, y - metrics.height() / 2, labelRight, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, Text(TickLabel(tick, panel.y.step)));
    }
    if (!panel.right) return;
    // The right axis has ticks and labels of its own, and no grid: the left one's is enough.
    const double scale = figure.panels[index].right->scale;
    for (double tick : panel.right->ticks) {
        const double y = At(layout, index, layout.x.range.min, tick / scale).y();
        painter.setPen(QPen(kFrame, 1));
        painter.drawLine(QPointF(plot.right(), y), QPointF(plot.right() + kTickLength, y));
        const double labelLeft = plot.right() + kTickLength + kTickTextGap;
        painter.setPen(kText);
        painter.drawText(
            QRectF(labelLeft, y - metrics.height() / 2, layout.width - labelLeft, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, Text(TickLabel(tick, panel.right->step)));
    }
}

// Over the ends of the curves, so that the frame stays a clean line.
void PaintFrame(QPainter& painter, const FigureLayout& layout, std::size_t index) {
    painter.setPen(QPen(kFrame, 1));
    // Without this the rectangle would be filled with the brush still set, such as the one left by
    // the legend of the panel above, and would hide the curves.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(Rect(layout.panels[index].plot));
}

void PaintAxisTitles(QPainter& painter, const Figure& figure, const FigureLayout& layout) {
    painter.setFont(AxisTitleFont());
    painter.setPen(kText);
    const QFontMetricsF metrics(AxisTitleFont());
    if (!figure.xLabel.empty()) {
        const QRectF room = Rect(layout.xTitle);
        painter.drawText(room, Qt::AlignHCenter | Qt::AlignTop,
                         metrics.elidedText(Text(figure.xLabel), Qt::ElideRight, room.width()));
    }
    for (std::size_t i = 0; i < layout.panels.size(); ++i) {
        const std::string& label = figure.panels[i].yLabel;
        if (label.empty()) continue;
        const PixelRect& plot = layout.panels[i].plot;
        painter.save();
        // Move first, then turn: the origin becomes the middle of the title and the text runs from
        // the bottom up. The width of `room` is therefore the plot's height, so for a plot 400
        // high it reaches from -200 to 200, and a longer title is elided to that.
        painter.translate(layout.yTitleCentre, plot.top + plot.height / 2);
        painter.rotate(-90);
        const QRectF room(-plot.height / 2, -metrics.height() / 2, plot.height, metrics.height());
        painter.drawText(room, Qt::AlignCenter,
                         metrics.elidedText(Text(label), Qt::ElideRight, room.width()));
        painter.restore();
    }
    for (std::size_t i = 0; i < layout.panels.size(); ++i) {
        const std::optional<RightAxis>& right = figure.panels[i].right;
        if (!right || right->label.empty()) continue;
        const PixelRect& plot = layout.panels[i].plot;
        painter.save();
        // Read from the top down, as a title on the right of a chart is.
        painter.translate(layout.rightTitleCentre, plot.top + plot.height / 2);
        painter.rotate(90);
        const QRectF room(-plot.height / 2, -metrics.height() / 2, plot.height, metrics.height());
        painter.drawText(room, Qt::AlignCenter,
                         metrics.elidedText(Text(right->label), Qt::ElideRight, room.width()));
        painter.restore();
    }
}

// The points of a curve as drawn: a staircase goes across to the next x, then up or down.
QPolygonF Outline(const FigureLayout& layout, std::size_t panel, const Curve& curve) {
    QPolygonF outline;
    for (std::size_t i = 0; i < curve.x.size(); ++i) {
        // The corner takes the new x with the old y, so (0, 1), (2, 3) becomes (0, 1), (2, 1), (2,
        // 3). The first point has no corner, which keeps the outline of a lone point at one entry,
        // as PaintCurves expects when it chooses a dot.
        if (curve.style == LineStyle::Steps && i > 0)
            outline << At(layout, panel, curve.x[i], curve.y[i - 1]);
        outline << At(layout, panel, curve.x[i], curve.y[i]);
    }
    return outline;
}

void PaintCurves(QPainter& painter, const Figure& figure, const FigureLayout& layout,
                 std::size_t index) {
    const Panel& panel = figure.panels[index];
    const std::vector<QPen> pens = CurvePens(panel);
    painter.save();
    // Keeps lines that leave the axis ranges out of the margins and neighbouring panels. The clip
    // ends with this function, so markers near the edge are drawn whole.
    painter.setClipRect(Rect(layout.panels[index].plot));
    for (std::size_t i = 0; i < panel.curves.size(); ++i) {
        const QPolygonF outline = Outline(layout, index, panel.curves[i]);
        if (outline.size() == 1) {  // a lone point has no line to show it: a dot instead
            painter.setPen(Qt::NoPen);
            painter.setBrush(pens[i].color());
            painter.drawEllipse(outline.front(), kSinglePointRadius, kSinglePointRadius);
            continue;
        }
        painter.setPen(pens[i]);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(outline);
    }
    painter.restore();
}

// Each bar as a tinted rectangle outlined in its series' colour, clipped to the plot area, its
// label over its end (under it for a bar below the base) where the label fits the bar's width
// and the plot area.
void PaintBars(QPainter& painter, const Figure& figure, const FigureLayout& layout,
               std::size_t index) {
    const Panel& panel = figure.panels[index];
    if (panel.bars.empty()) return;
    const QRectF plot = Rect(layout.panels[index].plot);
    painter.save();
    painter.setClipRect(plot);
    for (std::size_t s = 0; s < panel.bars.size(); ++s) {
        const BarSeries& series = panel.bars[s];
        QPen outline(CurveColour(s), kBarOutlineWidth);
        outline.setJoinStyle(Qt::MiterJoin);
        painter.setPen(outline);
        painter.setBrush(BarFill(s));
        for (const Bar& bar : series.bars) {
            painter.drawRect(QRectF(At(layout, index, bar.left, series.base),
                                    At(layout, index, bar.right, bar.value))
                                 .normalized());
        }
    }
    painter.setFont(TickFont());
    painter.setPen(kText);
    const QFontMetricsF metrics(TickFont());
    for (const BarSeries& series : panel.bars) {
        for (const Bar& bar : series.bars) {
            if (bar.label.empty()) continue;
            const QString label = Text(bar.label);
            const QPointF from = At(layout, index, bar.left, bar.value);
            const QPointF to = At(layout, index, bar.right, bar.value);
            const double width = metrics.horizontalAdvance(label);
            if (width > to.x() - from.x()) continue;
            const bool below = bar.value < series.base;
            const double top =
                below ? from.y() + kBarLabelGap : from.y() - kBarLabelGap - metrics.height();
            const QRectF box((from.x() + to.x() - width) / 2, top, width, metrics.height());
            if (!plot.contains(box)) continue;
            painter.drawText(box, Qt::AlignCenter, label);
        }
    }
    painter.restore();
}

// Each vertical line dashed across the plot area, its label at the top beside it on a white ground
// (right of it, else left; a row lower, down to the third, where those are taken), where the label
// stays inside the plot area and clear of the labels placed before it.
// Returns where the labels went, for the markers' labels to keep clear of.
RectsByPlace PaintRules(QPainter& painter, const Figure& figure, const FigureLayout& layout,
                        std::size_t index) {
    const Panel& panel = figure.panels[index];
    RectsByPlace placed;
    if (panel.rules.empty()) return placed;
    const QRectF plot = Rect(layout.panels[index].plot);
    painter.save();
    painter.setClipRect(plot);
    QPen pen(kMarker, kRuleWidth);
    pen.setDashPattern(kRuleDashes);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (const XRule& rule : panel.rules) {
        const double x = At(layout, index, rule.x, layout.panels[index].y.range.min).x();
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    painter.setFont(MarkerFont());
    const QFontMetricsF metrics(MarkerFont());
    for (const XRule& rule : panel.rules) {
        if (rule.label.empty()) continue;
        const double x = At(layout, index, rule.x, layout.panels[index].y.range.min).x();
        const QString label = Text(rule.label);
        const QSizeF size(metrics.horizontalAdvance(label) + 6, metrics.height() + 2);
        // Down a row where the labels of lines close by take the top.
        std::optional<QRectF> box;
        for (int row = 0; row < kRuleLabelRows && !box; ++row) {
            for (const double left : {x + 3, x - 3 - size.width()}) {
                const QRectF candidate(QPointF(left, plot.top() + 3 + row * (size.height() + 2)),
                                       size);
                if (plot.contains(candidate) && !placed.AnyIntersects(candidate)) {
                    box = candidate;
                    break;
                }
            }
        }
        if (!box) continue;
        placed.Add(*box);
        PaintLabel(painter, *box, label);
    }
    painter.restore();
    return placed;
}

// Each marker as a dark dot ringed in white, its label beside it on a white ground: up and to
// the right, else at the first other corner (or level with it, right or left) where it stays
// inside the plot area and clear of the other dots, of the lines' labels and of the labels placed
// before it; a label with
// no such place is left out, so that none hides another. Of the markers in one square of the
// dot's size, only the first is drawn, with its label: a thousand markers in a few pixels cost the
// picture one dot, and their rings do not pile up over each other's dots.
void PaintMarkers(QPainter& painter, const Figure& figure, const FigureLayout& layout,
                  std::size_t index, RectsByPlace placed) {
    const QRectF plot = Rect(layout.panels[index].plot);
    const QFontMetricsF metrics(MarkerFont());
    painter.setFont(MarkerFont());
    std::vector<const Marker*> markers;
    std::unordered_set<std::uint64_t> squares;
    for (const Marker& marker : figure.panels[index].markers) {
        const QPointF at = At(layout, index, marker.x, marker.y);
        const auto square = [](double pixel) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(
                std::floor(std::clamp(pixel, -1e6, 1e6) / (2 * kMarkerRadius)))));
        };
        if (!squares.insert(square(at.x()) << 32 | square(at.y())).second) continue;
        markers.push_back(&marker);
    }
    for (const Marker* marker : markers) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(kMarker);
        painter.drawEllipse(At(layout, index, marker->x, marker->y), kMarkerRadius, kMarkerRadius);
    }
    std::vector<QRectF> dotRects;
    dotRects.reserve(markers.size());
    for (const Marker* marker : markers) {
        const QPointF at = At(layout, index, marker->x, marker->y);
        dotRects.emplace_back(at - QPointF(kMarkerRadius, kMarkerRadius),
                              QSizeF(2 * kMarkerRadius, 2 * kMarkerRadius));
    }
    const RectsByPlace dots(std::move(dotRects));
    for (const Marker* marker : markers) {
        if (marker->label.empty()) continue;
        const QPointF at = At(layout, index, marker->x, marker->y);
        const QString label = Text(marker->label);
        const QSizeF size(metrics.horizontalAdvance(label) + 6, metrics.height() + 2);
        const double rightX = at.x() + kMarkerLabelOffset;
        const double leftX = at.x() - kMarkerLabelOffset - size.width();
        const double upY = at.y() - kMarkerLabelOffset - size.height();
        const double downY = at.y() + kMarkerLabelOffset;
        std::optional<QRectF> box;
        const double besideY = at.y() - size.height() / 2;
        for (const QPointF corner :
             {QPointF(rightX, upY), QPointF(leftX, upY), QPointF(rightX, downY),
              QPointF(leftX, downY), QPointF(rightX, besideY), QPointF(leftX, besideY)}) {
            const QRectF candidate(corner, size);
            const bool clear = plot.contains(candidate) && !placed.AnyIntersects(candidate) &&
                               !dots.AnyIntersects(candidate);
            if (clear) {
                box = candidate;
                break;
            }
        }
        if (!box) continue;
        placed.Add(*box);
        PaintLabel(painter, *box, label);
    }
}

// A short piece of the curve's line; a staircase shows one step, a lone point its dot.
void PaintSwatch(QPainter& painter, const QPen& pen, const Curve& curve, QPointF from) {
    const QPointF to = from + QPointF(kSwatchLength, 0);
    // The same case in which PaintCurves draws a dot, so that legend and plot agree.
    if (curve.x.size() == 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(pen.color());
        painter.drawEllipse((from + to) / 2, kSinglePointRadius, kSinglePointRadius);
        return;
    }
    painter.setPen(pen);
    if (curve.style != LineStyle::Steps) {
        painter.drawLine(from, to);
        return;
    }
    // `from` is at mid height and the step goes 4 pixels either side of it, halfway along: from
    // (10, 50) the line runs through (10, 54), (25, 54), (25, 46) and (40, 46).
    const double rise = 4;
    const double half = kSwatchLength / 2;
    painter.drawPolyline(QPolygonF{from + QPointF(0, rise), from + QPointF(half, rise),
                                   from + QPointF(half, -rise), to + QPointF(0, -rise)});
}

// A bar series' swatch: a short bar of its fill and outline.
void PaintBarSwatch(QPainter& painter, std::size_t series, QPointF from) {
    painter.setPen(QPen(CurveColour(series), kBarOutlineWidth));
    painter.setBrush(BarFill(series));
    painter.drawRect(QRectF(from - QPointF(0, 5), QSizeF(kSwatchLength, 10)));
}

void PaintLegend(QPainter& painter, const Figure& figure, const FigureLayout& layout,
                 std::size_t index) {
    const PanelLayout& chart = layout.panels[index];
    const Panel& panel = figure.panels[index];
    const std::vector<std::string> labels = LegendLabels(panel);
    if (labels.empty() || !panel.legend) return;
    painter.setPen(QPen(kGrid.darker(115), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(Rect(chart.legend));

    painter.setFont(LegendFont());
    const QFontMetricsF metrics(LegendFont());
    const std::vector<QPen> pens = CurvePens(panel);
    const std::size_t named = chart.legendLabels.size();
    const std::size_t bars = panel.bars.size();
    for (std::size_t i = 0; i < named; ++i) {
        const PixelRect& label = chart.legendLabels[i];
        const QPointF swatch(chart.legend.left + kLegendPadding, label.top + metrics.height() / 2);
        if (i < bars) {
            PaintBarSwatch(painter, i, swatch);
        } else {
            PaintSwatch(painter, pens[i - bars], panel.curves[i - bars], swatch);
        }
        painter.setPen(kText);
        painter.drawText(Rect(label), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         Text(labels[i]));
    }
    if (named < labels.size()) {
        const double top = named == 0 ? chart.legend.top + kLegendPadding
                                      : chart.legendLabels.back().bottom() + kLegendRowGap;
        painter.setPen(kText);
        painter.drawText(QRectF(chart.legend.left + kLegendPadding, top,
                                chart.legend.width - 2 * kLegendPadding, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("… and %1 more").arg(labels.size() - named));
    }
}

}  // namespace

void PaintFigure(QPainter& painter, const Figure& figure, const FigureLayout& layout) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(0, 0, layout.width, layout.height), kBackground);
    PaintTitle(painter, figure, layout);
    PaintAxisTitles(painter, figure, layout);
    for (std::size_t i = 0; i < layout.panels.size(); ++i) {
        PaintAxes(painter, figure, layout, i);
        PaintBars(painter, figure, layout, i);
        RectsByPlace ruleLabels = PaintRules(painter, figure, layout, i);
        PaintCurves(painter, figure, layout, i);
        PaintFrame(painter, layout, i);
        PaintMarkers(painter, figure, layout, i, std::move(ruleLabels));
        PaintLegend(painter, figure, layout, i);
    }
}

}  // namespace velmarq::plot
