#include "plot/sheet_painter.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "plot/plot_painter.h"
#include "plot/plot_style.h"

namespace velmarq::plot {

namespace {

// The page's look, in points. Body text at 9 points and tables at 8.5 read on a printed A4
// page held at arm's length on a bench; nothing is smaller than the footer's 7.5.
constexpr double kMarginSide = 40;
constexpr double kMarginTop = 34;
constexpr double kMarginBottom = 28;
constexpr double kColumnGap = 22;
constexpr double kSectionGap = 10;
constexpr double kHeadingGap = 3;   // between a heading's rule and what follows
constexpr double kLineGap = 1.5;    // between lines of a section
constexpr double kCellPadding = 3;  // left and right of a cell's text
constexpr double kRowPadding = 1.6;
constexpr double kStepIndent = 14;  // a numbered step's text, right of its number
constexpr double kFigureGap = 8;
// A figure with less room than this is not drawn: its ticks and legend would not be readable.
// A figure of one panel gives that panel the room that two share.
constexpr double kLeastFigureHeight = 170;
constexpr double kLeastOnePanelFigureHeight = 125;
// The figure's own units across the page: its 12-pixel ticks come out at about 8.5 points.
constexpr double kFigureUnitsAcross = 730;

constexpr double kTitlePoints = 15;
constexpr double kSubtitlePoints = 9;
constexpr double kHeadingPoints = 10.5;
constexpr double kBodyPoints = 9;
constexpr double kTablePoints = 8.5;
constexpr double kFooterPoints = 7.5;

const QColor kInk = QColor(0x20, 0x20, 0x20);
const QColor kQuiet = QColor(0x55, 0x55, 0x55);
const QColor kRule = QColor(0x99, 0x99, 0x99);
const QColor kFaintRule = QColor(0xd4, 0xd4, 0xd4);

QString Text(const std::string& text) { return QString::fromStdString(text); }

PixelRect Pixels(const QRectF& rect) {
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

// Draws a page, or with `draw` false only measures it, so that the figure can be given the room
// the texts leave.
class PagePainter {
  public:
    PagePainter(QPainter& painter, double unitsPerPoint, SheetPageLayout* layout)
        : painter_(painter), unit_(unitsPerPoint), layout_(layout) {}

    double Pt(double points) const { return points * unit_; }

    QFont Font(double points, bool bold = false) const {
        return style::Font(std::max(1, static_cast<int>(std::lround(points * unit_))), bold);
    }

    QFontMetricsF Metrics(const QFont& font) const {
        return QFontMetricsF(font, painter_.device());
    }

    // Wraps `text` into `width` from (left, top); returns its height.
    double Paragraph(const std::string& text, const QFont& font, const QColor& colour, double left,
                     double top, double width, Qt::Alignment align = Qt::AlignLeft) {
        if (text.empty()) return 0;
        const int flags = static_cast<int>(align | Qt::AlignTop) | Qt::TextWordWrap;
        const QRectF room(left, top, width, 1e9);
        const QRectF used = Metrics(font).boundingRect(room, flags, Text(text));
        const QRectF box(left, top, width, used.height());
        if (draw_) {
            painter_.setFont(font);
            painter_.setPen(colour);
            painter_.drawText(box, flags, Text(text));
            if (layout_) layout_->blocks.push_back(Pixels(used));
        }
        return used.height();
    }

    void Rule(double left, double right, double y, const QColor& colour, double points) {
        if (!draw_) return;
        painter_.setPen(QPen(colour, Pt(points)));
        painter_.drawLine(QPointF(left, y), QPointF(right, y));
    }

    // The title, the subtitle and a rule under them; returns the bottom.
    double Head(const SheetPage& page, double left, double top, double width) {
        double y = top;
        y += Paragraph(page.title, Font(kTitlePoints, true), kInk, left, y, width);
        if (!page.subtitle.empty()) {
            y += Pt(2);
            y += Paragraph(page.subtitle, Font(kSubtitlePoints), kQuiet, left, y, width);
        }
        y += Pt(4);
        Rule(left, left + width, y, kRule, 0.8);
        return y + Pt(kSectionGap);
    }

    double Sections(const std::vector<SheetSection>& sections, double left, double top,
                    double width) {
        double y = top;
        for (const SheetSection& section : sections) {
            y = Section(section, left, y, width) + Pt(kSectionGap);
        }
        return sections.empty() ? top : y - Pt(kSectionGap);
    }

    double Footer(const std::string& footer, double left, double width, double pageHeight) {
        if (footer.empty()) return pageHeight - Pt(kMarginBottom);
        const QFont font = Font(kFooterPoints);
        const double height = Metrics(font).height();
        const double top = pageHeight - Pt(kMarginBottom) - height;
        Rule(left, left + width, top - Pt(3), kFaintRule, 0.5);
        // One line, whatever it holds: a long name is cut short rather than pushed off the page.
        const QString line = Metrics(font).elidedText(Text(footer), Qt::ElideMiddle, width);
        Paragraph(line.toStdString(), font, kQuiet, left, top, width);
        if (draw_ && layout_) layout_->footer = {left, top - Pt(3), width, height + Pt(3)};
        return top - Pt(3);
    }

    void SetDrawing(bool draw) { draw_ = draw; }

  private:
    double Section(const SheetSection& section, double left, double top, double width) {
        double y = top;
        if (!section.heading.empty()) {
            y += Paragraph(section.heading, Font(kHeadingPoints, true), kInk, left, y, width);
            y += Pt(1.5);
            Rule(left, left + width, y, kFaintRule, 0.6);
            y += Pt(kHeadingGap);
        }
        const QFont body = Font(kBodyPoints);
        for (std::size_t i = 0; i < section.lines.size(); ++i) {
            if (section.numbered) {
                const std::string number = std::to_string(i + 1) + ".";
                Paragraph(number, Font(kBodyPoints, true), kInk, left, y, Pt(kStepIndent));
                y += Paragraph(section.lines[i], body, kInk, left + Pt(kStepIndent), y,
                               width - Pt(kStepIndent));
            } else {
                y += Paragraph(section.lines[i], body, kInk, left, y, width);
            }
            y += Pt(kLineGap);
        }
        if (!section.table.columns.empty() || !section.table.rows.empty()) {
            if (!section.lines.empty()) y += Pt(2);
            y = Table(section.table, left, y, width);
        }
        if (!section.notes.empty()) y += Pt(2);
        for (const std::string& note : section.notes) {
            y += Paragraph(note, Font(kTablePoints), kQuiet, left, y, width) + Pt(kLineGap);
        }
        return y;
    }

    // Each column as wide as its widest text; when they do not fit, each gives up room in
    // proportion to what it has beyond its longest word, and its cells wrap.
    std::vector<double> ColumnWidths(const SheetTable& table, double width) const {
        std::size_t count = table.columns.size();
        for (const auto& row : table.rows) count = std::max(count, row.size());
        std::vector<double> natural(count, 0), least(count, 0);
        const auto measure = [&](const std::string& text, const QFontMetricsF& metrics,
                                 std::size_t c) {
            const QString cell = Text(text);
            natural[c] = std::max(natural[c], metrics.horizontalAdvance(cell));
            for (const QString& word : cell.split(QLatin1Char(' '))) {
                least[c] = std::max(least[c], metrics.horizontalAdvance(word));
            }
        };
        const QFontMetricsF head = Metrics(Font(kTablePoints, true));
        const QFontMetricsF cell = Metrics(Font(kTablePoints));
        for (std::size_t c = 0; c < table.columns.size(); ++c) measure(table.columns[c], head, c);
        for (const auto& row : table.rows) {
            for (std::size_t c = 0; c < row.size(); ++c) measure(row[c], cell, c);
        }
        const double padding = 2 * Pt(kCellPadding) + 1;
        for (std::size_t c = 0; c < count; ++c) {
            natural[c] += padding;
            least[c] += padding;
        }
        const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
        if (total <= width) return natural;
        const double leastTotal = std::accumulate(least.begin(), least.end(), 0.0);
        if (leastTotal >= width) return least;
        const double scale = (width - leastTotal) / (total - leastTotal);
        for (std::size_t c = 0; c < count; ++c)
            natural[c] = least[c] + (natural[c] - least[c]) * scale;
        return natural;
    }

    double Row(const std::vector<std::string>& cells, const std::vector<double>& widths,
               const std::vector<Align>& align, const QFont& font, double left, double top) {
        double height = Metrics(font).height();
        const bool drawing = draw_;
        draw_ = false;  // measure the row first, so that every cell of it starts at its top
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            height = std::max(
                height, Paragraph(cells[c], font, kInk, 0, 0, widths[c] - 2 * Pt(kCellPadding)));
        }
        draw_ = drawing;
        double x = left;
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            const Qt::Alignment a =
                c < align.size() && align[c] == Align::Right ? Qt::AlignRight : Qt::AlignLeft;
            Paragraph(cells[c], font, kInk, x + Pt(kCellPadding), top + Pt(kRowPadding),
                      widths[c] - 2 * Pt(kCellPadding), a);
            x += widths[c];
        }
        return height + 2 * Pt(kRowPadding);
    }

    double Table(const SheetTable& table, double left, double top, double width) {
        const std::vector<double> widths = ColumnWidths(table, width);
        const double right = left + std::accumulate(widths.begin(), widths.end(), 0.0);
        double y = top;
        if (!table.columns.empty()) {
            y += Row(table.columns, widths, table.align, Font(kTablePoints, true), left, y);
            Rule(left, right, y, kRule, 0.7);
        }
        for (const auto& row : table.rows) {
            y += Row(row, widths, table.align, Font(kTablePoints), left, y);
            Rule(left, right, y, kFaintRule, 0.4);
        }
        return y;
    }

    QPainter& painter_;
    double unit_;
    SheetPageLayout* layout_;
    bool draw_ = false;
};

}  // namespace

SheetPageLayout PaintSheetPage(QPainter& painter, const SheetPage& page, double width,
                               double height, double unitsPerPoint) {
    SheetPageLayout layout;
    layout.page = {0, 0, width, height};
    PagePainter pen(painter, unitsPerPoint, &layout);
    const double left = pen.Pt(kMarginSide);
    const double across = width - 2 * left;
    const double columnWidth = (across - pen.Pt(kColumnGap)) / 2;

    // Measured first, then drawn at the same places.
    double sectionsBottom = 0;
    double footerTop = 0;
    for (const bool draw : {false, true}) {
        pen.SetDrawing(draw);
        if (draw) {
            painter.fillRect(QRectF(0, 0, width, height), Qt::white);
        }
        double y = pen.Head(page, left, pen.Pt(kMarginTop), across);
        const double leftBottom = pen.Sections(page.left, left, y, columnWidth);
        const double rightBottom =
            pen.Sections(page.right, left + columnWidth + pen.Pt(kColumnGap), y, columnWidth);
        if (!page.left.empty() || !page.right.empty()) {
            y = std::max(leftBottom, rightBottom) + pen.Pt(kSectionGap);
        }
        sectionsBottom = pen.Sections(page.across, left, y, across);
        footerTop = pen.Footer(page.footer, left, across, height);
    }
    if (!page.figure) return layout;

    const double top = sectionsBottom + pen.Pt(kFigureGap);
    const double room = footerTop - pen.Pt(kFigureGap) - top;
    const double least =
        page.figure->panels.size() == 1 ? kLeastOnePanelFigureHeight : kLeastFigureHeight;
    if (room < pen.Pt(least)) {
        // Said where there is a line's room for it, above the footer.
        const QFont font = pen.Font(kBodyPoints);
        if (top + pen.Metrics(font).height() <= footerTop - pen.Pt(kFigureGap)) {
            pen.Paragraph("(The plots do not fit on this page.)", font, kQuiet, left, top, across);
        }
        return layout;
    }
    // The figure laid out in its own units, then scaled onto its room on the page.
    const double scale = across / kFigureUnitsAcross;
    Figure figure = *page.figure;
    figure.title.clear();
    const FigureLayout figureLayout =
        LayOut(figure, {static_cast<int>(kFigureUnitsAcross), static_cast<int>(room / scale)});
    painter.save();
    painter.translate(left, top);
    painter.scale(scale, scale);
    PaintFigure(painter, figure, figureLayout);
    painter.restore();
    layout.figure = PixelRect{left, top, across, figureLayout.height * scale};
    return layout;
}

}  // namespace velmarq::plot
