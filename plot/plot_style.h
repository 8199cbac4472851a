#pragma once

#include <QColor>
#include <QFont>
#include <QPen>
#include <QVector>
#include <array>
#include <cmath>

#include "plot/figure.h"

// The look of every picture: sizes, fonts, colours and pens, shared by the layout (which
// measures the texts) and the drawing. Sizes are in pixels; fonts are sized in pixels too, so
// that PNG and SVG measure alike whatever resolution each device claims.
namespace velmarq::plot::style {

inline constexpr int kWidth = kPictureWidth;
inline constexpr int kHeightOnePanel = 600;
inline constexpr int kHeightPerFurtherPanel = 250;

inline constexpr double kPadding = 14;      // around the whole picture
inline constexpr double kTitleGap = 12;     // below the title
inline constexpr double kPanelGap = 18;     // between stacked panels
inline constexpr double kTickLength = 5;    // outside the plot area
inline constexpr double kTickTextGap = 4;   // between a tick and its label
inline constexpr double kAxisTitleGap = 8;  // between tick labels and the axis title
inline constexpr double kLegendGap = 12;    // between the plot area and its legend
inline constexpr double kLegendPadding = 8;
inline constexpr double kLegendRowGap = 5;
inline constexpr double kSwatchLength = 30;
inline constexpr double kSwatchGap = 6;
inline constexpr double kLegendMaxShare = 0.3;  // of the picture's width, long labels wrapped
inline constexpr double kCategoryLines = 2;     // an x category's name wraps to this many lines
inline constexpr double kMinXTickPitch = 60;    // pixels per x interval at the least
inline constexpr double kMinYTickPitch = 45;    // pixels per y interval at the least
inline constexpr double kLeastYTickPitch = 24;  // ... in a panel too low for three at that
inline constexpr double kXMargin = 0.02;        // of the x span, left and right of the data
inline constexpr double kYMargin = 0.06;        // of the y span, above and below the data
inline constexpr double kLineWidth = 2;
inline constexpr double kMarkerRadius = 5.5;
inline constexpr double kMarkerLabelOffset = 8;
inline constexpr double kSinglePointRadius = 3.5;

// Debian's fonts-dejavu-core, installed with the program; its wide range of characters has
// "Ω" and "→".
inline constexpr const char* kFontFamily = "DejaVu Sans";

// Without ligatures: "fi" stays two letters, so that a PDF's text is found by a search for it.
inline QFont Font(int pixelSize, bool bold = false) {
    QFont font(QString::fromLatin1(kFontFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
inline QFont TitleFont() { return Font(18, true); }
inline QFont AxisTitleFont() { return Font(14); }
inline QFont TickFont() { return Font(12); }
inline QFont LegendFont() { return Font(12); }
inline QFont MarkerFont() { return Font(12, true); }

inline const QColor kBackground = Qt::white;
inline const QColor kText = QColor(0x20, 0x20, 0x20);
inline const QColor kFrame = QColor(0x50, 0x50, 0x50);
inline const QColor kGrid = QColor(0xdd, 0xdd, 0xdd);
inline const QColor kMarker = QColor(0x10, 0x10, 0x10);

// The Okabe-Ito colours that keep apart for colour-blind eyes, less black (the markers') and
// yellow (too pale on white); the k-th curve of a panel takes the k-th, round again after.
inline const std::array<QColor, 6> kCurveColours = {
    QColor(0x00, 0x72, 0xb2), QColor(0xd5, 0x5e, 0x00), QColor(0x00, 0x9e, 0x73),
    QColor(0xcc, 0x79, 0xa7), QColor(0xe6, 0x9f, 0x00), QColor(0x56, 0xb4, 0xe9)};

inline QColor CurveColour(std::size_t index) { return kCurveColours[index % kCurveColours.size()]; }

// A bar's fill: its series' colour, a third of it over white, so that the grid and the curves
// over it still show; its outline is the colour itself, one pixel wide.
inline constexpr double kBarTint = 0.35;
inline constexpr double kBarOutlineWidth = 1;
inline QColor BarFill(std::size_t index) {
    const QColor colour = CurveColour(index);
    const auto mix = [](int channel) {
        return static_cast<int>(std::lround(kBarTint * channel + (1 - kBarTint) * 255));
    };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}
inline constexpr double kBarLabelGap = 2;  // between a bar's end and its label

// A vertical line across a panel (XRule), dashed, in the markers' colour.
inline constexpr double kRuleWidth = 1.5;
inline const QVector<qreal> kRuleDashes = {4, 3};  // in line widths
inline constexpr int kRuleLabelRows = 3;

// The k-th dashed curve of a panel takes the k-th pattern (in line widths), so that dashed
// curves keep apart in grey print as well.
inline QVector<qreal> DashPattern(std::size_t dashedIndex) {
    static const std::array<QVector<qreal>, 5> patterns = {
        QVector<qreal>{5, 3}, QVector<qreal>{1.2, 2.2}, QVector<qreal>{7, 2.5, 1.2, 2.5},
        QVector<qreal>{10, 4}, QVector<qreal>{5, 2.5, 1.2, 2.5, 1.2, 2.5}};
    return patterns[dashedIndex % patterns.size()];
}

// The pen of every curve of a panel, in order; the panel's bar series take the first colours.
inline std::vector<QPen> CurvePens(const Panel& panel) {
    std::vector<QPen> pens;
    std::size_t dashed = 0;
    for (std::size_t i = 0; i < panel.curves.size(); ++i) {
        QPen pen(CurveColour(panel.bars.size() + i), kLineWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::FlatCap);
        if (panel.curves[i].style == LineStyle::Dashed) pen.setDashPattern(DashPattern(dashed++));
        pens.push_back(pen);
    }
    return pens;
}

}  // namespace velmarq::plot::style
