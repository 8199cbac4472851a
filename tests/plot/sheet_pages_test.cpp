// A design's pages: what its first page has no room for flows onto pages of its own, a long table
// split with its header again, every row once, every page numbered, nothing off the paper or over
// anything else. Read back from the PDF with poppler's pdftotext, as a viewer reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/sheet_painter.h"
#include "plot/sheet_writer.h"
#include "tests/common/command_output.h"
#include "tests/plot/example_figures.h"

namespace velmarq::plot {
namespace {

// A first page full of text, a table of `rows` rows to follow, the histogram after it and a
// section on a page of its own.
SheetPage LongDesign(std::size_t rows, bool figureOnFirst) {
    SheetPage page;
    page.title = "Harbour Office – a long board";
    page.subtitle = "Made up to fill pages.";
    page.board = "Harbour Office";
    page.footer = "Harbour Office · the footer";
    SheetSection filler{"Notes"};
    const std::size_t lines = figureOnFirst ? 5 : 50;
    for (std::size_t i = 0; i < lines; ++i) {
        filler.lines.push_back("Note line " + std::to_string(i + 1) + " of the first page.");
    }
    page.across.push_back(filler);
    page.figure = testing::ErrorFigure();
    SheetSection table{"Select on test"};
    table.table.columns = {"Row", "Value"};
    for (std::size_t r = 0; r < rows; ++r) {
        table.table.rows.push_back({"row-" + std::to_string(r + 1) + "-cell", std::to_string(r)});
    }
    table.notes.emplace_back("The note under the last row.");
    page.further.push_back({table});
    page.further.push_back({SheetSection{"The boards' error"}, testing::HistogramFigure()});
    page.further.push_back({SheetSection{"Last", {"On a page of its own."}}, std::nullopt, true});
    return page;
}

// Every page's text, as pdftotext reads it, split at its form feeds, every run of blanks one
// space, so that a sentence wrapped is found whole.
std::vector<std::string> PageTexts(const std::string& pdf) {
    static int written = 0;
    const std::string file = ::testing::TempDir() + "velmarq-sheet-pages-" +
                             std::to_string(::getpid()) + "-" + std::to_string(++written) + ".pdf";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return {};
    std::fwrite(pdf.data(), 1, pdf.size(), out);
    std::fclose(out);
    const std::string text = velmarq::testing::CommandOutput("pdftotext -layout '" + file + "' -");
    std::remove(file.c_str());
    std::vector<std::string> pages(1);
    for (const char c : text) {
        if (c == '\f') {
            pages.emplace_back();
        } else if (c != ' ' && c != '\n') {
            pages.back() += c;
        } else if (!pages.back().empty() && pages.back().back() != ' ') {
            pages.back() += ' ';
        }
    }
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

struct Case {
    const char* name;
    std::size_t rows;
    bool figureOnFirst;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DesignPages : public ::testing::TestWithParam<Case> {};

TEST_P(DesignPages, HoldEveryRowOnceAndEveryFigureNumberedForTheBoard) {
    const Case& c = GetParam();
    const SheetPage page = LongDesign(c.rows, c.figureOnFirst);
    SheetDocument document("pages");
    document.AddPage(page);
    const std::size_t pages = document.pages();
    const std::vector<std::string> texts = PageTexts(document.Finish());
    ASSERT_EQ(texts.size(), pages);
    ASSERT_GE(pages, 3U);
    std::string all;
    for (std::size_t p = 0; p < pages; ++p) {
        const std::string& text = texts[p];
        all += text;
        const std::string number = "Page " + std::to_string(p + 1) + " of " +
                                   std::to_string(pages) + " for Harbour Office.";
        EXPECT_EQ(Count(text, number), 1U) << "page " << p + 1 << "\n" << text;
        EXPECT_EQ(Count(text, "Harbour Office · the footer"), 1U) << "page " << p + 1;
        if (p > 0) {
            EXPECT_EQ(Count(text, "Harbour Office – a long board (continued)"), 1U);
        }
        // a table's every piece under its header
        if (Count(text, "row-") > 0) {
            EXPECT_EQ(Count(text, "Row"), 1U) << text;
        }
    }
    for (std::size_t r = 0; r < c.rows; ++r) {
        EXPECT_EQ(Count(all, "row-" + std::to_string(r + 1) + "-cell"), 1U) << "row " << r + 1;
    }
    EXPECT_EQ(Count(all, "The note under the last row."), 1U);
    EXPECT_EQ(Count(all, "(The plots do not fit"), 0U);
    // the section asked on a page of its own is alone on the last
    EXPECT_EQ(Count(texts.back(), "On a page of its own."), 1U) << texts.back();
    EXPECT_EQ(Count(texts.back(), "row-"), 0U);
    EXPECT_EQ(Count(texts.back(), "The boards' error"), 0U);
}

// The same pages painted onto images: every text and figure inside the margins and clear of
// the others, above the footer; the figures at the heights they can be read at.
TEST_P(DesignPages, KeepEveryTextAndFigureOnThePaperAndClear) {
    const Case& c = GetParam();
    const SheetPage page = LongDesign(c.rows, c.figureOnFirst);
    std::vector<QImage> images(1, QImage(1191, 1684, QImage::Format_RGB32));
    QPainter painter(&images.back());
    const std::vector<SheetPageLayout> layouts = PaintSheetPages(painter, page, 1191, 1684, 2, [&] {
        painter.end();
        images.emplace_back(1191, 1684, QImage::Format_RGB32);
        painter.begin(&images.back());
    });
    painter.end();
    ASSERT_EQ(layouts.size(), images.size());
    const auto inside = [](const PixelRect& a, const PixelRect& b) {
        return a.left >= b.left - 0.5 && a.top >= b.top - 0.5 && a.right() <= b.right() + 0.5 &&
               a.bottom() <= b.bottom() + 0.5;
    };
    const auto overlap = [](const PixelRect& a, const PixelRect& b) {
        return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
    };
    const PixelRect margins{60, 50, 1191 - 120, 1684 - 90};
    std::size_t figures = 0;
    for (std::size_t p = 0; p < layouts.size(); ++p) {
        const SheetPageLayout& layout = layouts[p];
        std::vector<PixelRect> all = layout.blocks;
        all.insert(all.end(), layout.figures.begin(), layout.figures.end());
        for (std::size_t a = 0; a < all.size(); ++a) {
            EXPECT_TRUE(inside(all[a], margins)) << "page " << p + 1 << " rect " << a;
            if (!inside(all[a], layout.footer)) {
                EXPECT_LE(all[a].bottom(), layout.footer.top + 0.5) << "page " << p + 1;
            }
            for (std::size_t b = a + 1; b < all.size(); ++b) {
                EXPECT_FALSE(overlap(all[a], all[b])) << "page " << p + 1 << ": " << a << ", " << b;
            }
        }
        for (const PixelRect& figure : layout.figures) {
            EXPECT_GT(figure.height, 1684 / 8.0 * 2) << "page " << p + 1;  // two panels each
        }
        figures += layout.figures.size();
    }
    EXPECT_EQ(figures, 2U);
    EXPECT_EQ(layouts[0].figures.size(), c.figureOnFirst ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Cases, DesignPages,
                         ::testing::Values(Case{"ShortTableFigureOnFirst", 12, true},
                                           Case{"TableOfThreePagesFigureMoved", 150, false},
                                           Case{"TableJustOverAPage", 60, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velmarq::plot
