#include "plot/sheet_painter.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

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
    void SetLayout(SheetPageLayout* layout) { layout_ = layout; }

    // The height of `section` at `width`, nothing drawn.
    double MeasureSection(const SheetSection& section, double left, double width) {
        const bool drawing = draw_;
        draw_ = false;
        const double height = Section(section, left, 0, width);
        draw_ = drawing;
        return height;
    }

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

// What one further page holds, in order: sections (a long table's rows cut to what the page has
// room for) and figures at the heights given them.
struct Block {
    std::optional<SheetSection> section;
    const Figure* figure = nullptr;
    double height = 0;  // the figure's, in device units
};

// The pages of a design as they fall: the first page's figure, when it has room for it, and the
// blocks of each further page.
struct Plan {
    std::string firstSubtitle;
    bool figureOnFirst = false;
    double firstFigureTop = 0, firstFigureRoom = 0;
    std::vector<std::vector<Block>> further;
    std::size_t Pages() const { return 1 + further.size(); }
};

std::string PageOf(const SheetPage& page, std::size_t index, std::size_t pages) {
    return "Page " + std::to_string(index) + " of " + std::to_string(pages) + " for " +
           (page.board.empty() ? std::string("this design") : page.board) + ".";
}

std::string WithSentence(const std::string& text, const std::string& sentence) {
    return text.empty() ? sentence : text + " " + sentence;
}

SheetPage ContinuedHead(const SheetPage& page, std::size_t index, std::size_t pages) {
    SheetPage head;
    head.title = page.title + " (continued)";
    head.subtitle = PageOf(page, index, pages);
    return head;
}

bool Empty(const SheetSection& section) {
    return section.heading.empty() && section.lines.empty() && section.table.columns.empty() &&
           section.table.rows.empty() && section.notes.empty();
}

// The first of a section's rows, from `from`, that `count` rows of it stand for; the notes only
// with the last of its rows, the heading and lines only with the first.
SheetSection Piece(const SheetSection& section, std::size_t from, std::size_t count) {
    SheetSection piece = section;
    const auto& rows = section.table.rows;
    piece.table.rows.assign(rows.begin() + static_cast<std::ptrdiff_t>(from),
                            rows.begin() + static_cast<std::ptrdiff_t>(from + count));
    if (from > 0) {
        piece.heading += " (continued)";
        piece.lines.clear();
    }
    if (from + count < rows.size()) piece.notes.clear();
    return piece;
}

// The figure of a page of its own takes its picture's height at the page's width, or, where a
// page has less room left but enough to read it in, that room.
struct FigureHeights {
    double preferred, least;
};

FigureHeights HeightsOf(const PagePainter& pen, const Figure& figure, double across) {
    const PictureSize size = DefaultSize(figure);
    const double preferred = across * size.height / size.width;
    const double least =
        pen.Pt(figure.panels.size() == 1 ? kLeastOnePanelFigureHeight : kLeastFigureHeight);
    // Never shrunk below three fifths of its own height on a page that already holds something.
    return {preferred, std::max(least, 0.6 * preferred)};
}

class Flow {
  public:
    Flow(PagePainter& pen, double left, double across, double top, double bottom)
        : pen_(pen), left_(left), across_(across), top_(top), bottom_(bottom), y_(top) {
        pages_.emplace_back();
    }

    void Add(const SheetItem& item) {
        Add(item.section, item.figure ? &*item.figure : nullptr, item.newPage);
    }

    // A section and the figure under it, kept together: a section that would leave the figure
    // too little room goes on the next page with it.
    void Add(const SheetSection& section, const Figure* figure, bool newPage = false) {
        if (newPage && !pages_.back().empty()) Break();
        if (!Empty(section)) {
            if (figure && !pages_.back().empty() &&
                y_ + Gap() + Height(section) + pen_.Pt(kFigureGap) +
                        HeightsOf(pen_, *figure, across_).least >
                    bottom_) {
                Break();
            }
            AddSection(section);
        }
        if (figure) AddFigure(*figure);
    }

    std::vector<std::vector<Block>> Pages() {
        if (pages_.back().empty()) pages_.pop_back();
        return std::move(pages_);
    }

    void AddFigure(const Figure& figure) {
        const FigureHeights heights = HeightsOf(pen_, figure, across_);
        double room = bottom_ - y_ - (pages_.back().empty() ? 0 : pen_.Pt(kFigureGap));
        if (room < heights.least && !pages_.back().empty()) {
            Break();
            room = bottom_ - y_;
        }
        const double height = std::min(room, heights.preferred);
        y_ += (pages_.back().empty() ? 0 : pen_.Pt(kFigureGap)) + height;
        pages_.back().push_back({std::nullopt, &figure, height});
    }

  private:
    double Gap() const { return pages_.back().empty() ? 0 : pen_.Pt(kSectionGap); }

    double Height(const SheetSection& section) {
        return pen_.MeasureSection(section, left_, across_);
    }

    void Break() {
        pages_.emplace_back();
        y_ = top_;
    }

    void Place(SheetSection section, double height) {
        y_ += Gap() + height;
        pages_.back().push_back({std::move(section), nullptr, 0});
    }

    void AddSection(const SheetSection& section) {
        const std::size_t rows = section.table.rows.size();
        for (std::size_t from = 0;;) {
            const SheetSection rest = Piece(section, from, rows - from);
            const double height = Height(rest);
            if (y_ + Gap() + height <= bottom_) {
                Place(rest, height);
                return;
            }
            // As many rows as the room left holds; none on a page that holds something already
            // sends the section on to the next page, and a fresh page takes one row at least.
            std::size_t fit = 0;
            double fitHeight = 0;
            for (std::size_t count = 1; from + count < rows; ++count) {
                const double h = Height(Piece(section, from, count));
                if (y_ + Gap() + h > bottom_) break;
                fit = count;
                fitHeight = h;
            }
            if (fit == 0 && !pages_.back().empty()) {
                Break();
                continue;
            }
            if (fit == 0) {  // too tall for a page of its own: drawn as it is, cut by the page
                fit = std::min<std::size_t>(rows - from, 1);
                if (fit == 0) {
                    Place(rest, height);
                    return;
                }
                fitHeight = Height(Piece(section, from, fit));
            }
            Place(Piece(section, from, fit), fitHeight);
            from += fit;
            if (from >= rows) return;
            Break();
        }
    }

    PagePainter& pen_;
    double left_, across_, top_, bottom_, y_;
    std::vector<std::vector<Block>> pages_;
};

// Lays out `figure` in its own units and draws it scaled onto its room on the page.
PixelRect DrawFigure(QPainter& painter, const Figure& source, double left, double top,
                     double across, double height) {
    const double scale = across / kFigureUnitsAcross;
    Figure figure = source;
    figure.title.clear();
    const FigureLayout figureLayout =
        LayOut(figure, {static_cast<int>(kFigureUnitsAcross), static_cast<int>(height / scale)});
    painter.save();
    painter.translate(left, top);
    painter.scale(scale, scale);
    PaintFigure(painter, figure, figureLayout);
    painter.restore();
    return PixelRect{left, top, across, figureLayout.height * scale};
}

struct Geometry {
    double width, height, left, across, columnWidth;
};

// The first page's sections from the top, measured or drawn; returns where they end and where
// the footer begins.
std::pair<double, double> FirstPage(PagePainter& pen, const SheetPage& page, const Geometry& g) {
    double y = pen.Head(page, g.left, pen.Pt(kMarginTop), g.across);
    const double leftBottom = pen.Sections(page.left, g.left, y, g.columnWidth);
    const double rightBottom =
        pen.Sections(page.right, g.left + g.columnWidth + pen.Pt(kColumnGap), y, g.columnWidth);
    if (!page.left.empty() || !page.right.empty()) {
        y = std::max(leftBottom, rightBottom) + pen.Pt(kSectionGap);
    }
    const double sectionsBottom = pen.Sections(page.across, g.left, y, g.across);
    return {sectionsBottom, pen.Footer(page.footer, g.left, g.across, g.height)};
}

Plan PlanPages(PagePainter& pen, const SheetPage& page, const Geometry& g, std::size_t pages) {
    Plan plan;
    plan.firstSubtitle =
        pages > 1 ? WithSentence(page.subtitle, PageOf(page, 1, pages)) : page.subtitle;
    SheetPage first = page;
    first.subtitle = plan.firstSubtitle;
    pen.SetDrawing(false);
    const auto [sectionsBottom, footerTop] = FirstPage(pen, first, g);
    plan.firstFigureTop = sectionsBottom + pen.Pt(kFigureGap);
    plan.firstFigureRoom = footerTop - pen.Pt(kFigureGap) - plan.firstFigureTop;
    bool figureMoves = false;
    if (page.figure) {
        const double least = pen.Pt(page.figure->panels.size() == 1 ? kLeastOnePanelFigureHeight
                                                                    : kLeastFigureHeight);
        plan.figureOnFirst = plan.firstFigureRoom >= least;
        figureMoves = !plan.figureOnFirst;
    }
    if (!figureMoves && page.further.empty()) return plan;
    const double top = pen.Head(ContinuedHead(page, 2, std::max<std::size_t>(pages, 2)), g.left,
                                pen.Pt(kMarginTop), g.across);
    // The blocks point at the page's own figures, which outlive the plan. The figure that did
    // not fit comes after the sections that follow without a figure (the tables the steps point
    // to), before the first that has one, headed by its own title, which a page's figure does
    // not draw.
    Flow flow(pen, g.left, g.across, top, footerTop - pen.Pt(kSectionGap));
    bool moved = !figureMoves;
    for (const SheetItem& item : page.further) {
        if (!moved && item.figure) {
            flow.Add(SheetSection{page.figure->title}, &*page.figure);
            moved = true;
        }
        flow.Add(item);
    }
    if (!moved) flow.Add(SheetSection{page.figure->title}, &*page.figure);
    plan.further = flow.Pages();
    return plan;
}

}  // namespace

std::vector<SheetPageLayout> PaintSheetPages(QPainter& painter, const SheetPage& page, double width,
                                             double height, double unitsPerPoint,
                                             const std::function<void()>& nextPage) {
    std::vector<SheetPageLayout> layouts(1);
    PagePainter pen(painter, unitsPerPoint, nullptr);
    const double left = pen.Pt(kMarginSide);
    const double across = width - 2 * left;
    const Geometry g{width, height, left, across, (across - pen.Pt(kColumnGap)) / 2};

    // The count of pages goes into their subtitles, which may take another line and move what
    // follows: planned again until it holds.
    Plan plan = PlanPages(pen, page, g, 1);
    for (int round = 0; round < 4; ++round) {
        Plan again = PlanPages(pen, page, g, plan.Pages());
        const bool same = again.Pages() == plan.Pages();
        plan = std::move(again);
        if (same) break;
    }
    const std::size_t pages = plan.Pages();

    SheetPage first = page;
    first.subtitle = plan.firstSubtitle;
    layouts[0].page = {0, 0, width, height};
    pen.SetLayout(&layouts[0]);
    pen.SetDrawing(true);
    painter.fillRect(QRectF(0, 0, width, height), Qt::white);
    FirstPage(pen, first, g);
    if (plan.figureOnFirst) {
        layouts[0].figures.push_back(DrawFigure(painter, *page.figure, left, plan.firstFigureTop,
                                                across, plan.firstFigureRoom));
    }
    for (std::size_t p = 0; p < plan.further.size(); ++p) {
        nextPage();
        SheetPageLayout& layout = layouts.emplace_back();
        layout.page = {0, 0, width, height};
        pen.SetLayout(&layout);
        painter.fillRect(QRectF(0, 0, width, height), Qt::white);
        double y = pen.Head(ContinuedHead(page, p + 2, pages), left, pen.Pt(kMarginTop), across);
        bool any = false;
        for (const Block& block : plan.further[p]) {
            if (block.section) {
                y = pen.Sections({*block.section}, left, y + (any ? pen.Pt(kSectionGap) : 0),
                                 across);
            } else {
                if (any) y += pen.Pt(kFigureGap);
                layout.figures.push_back(
                    DrawFigure(painter, *block.figure, left, y, across, block.height));
                y += block.height;
            }
            any = true;
        }
        pen.Footer(page.footer, left, across, height);
    }
    return layouts;
}

}  // namespace velmarq::plot
