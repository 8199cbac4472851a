// The design sheet as a PDF: drawn by Qt's PDF writer from the designer's pages, then read back
// with poppler's pdfinfo and pdftotext, as a technician's viewer would read it. The sheets stay
// in sheet-pictures/ of the build folder for a look.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/edition_models.h"
#include "core/results_text.h"
#include "designer/calibration/calibration.h"
#include "designer/entries/ohms_text.h"
#include "designer/entries/reading_units.h"
#include "designer/parts/r3_combination.h"
#include "designer/parts/standard_values.h"
#include "designer/sheet/design_sheet.h"
#include "designer/tolerance/tolerance_report.h"
#include "designer/tolerance/yield_interval.h"
#include "plot/sheet_painter.h"
#include "plot/sheet_writer.h"
#include "tests/common/command_output.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

namespace fs = std::filesystem;
using velmarq::testing::Entries;

// The text of `file` as pdftotext reads it (of pages `page` to `last` alone when given, `page`
// alone without `last`), every run of white space made one space, so that a sentence wrapped
// across lines is found whole.
std::string PdfText(const fs::path& file, int page = 0, int last = 0) {
    std::string range;
    if (page > 0) {
        range = "-f " + std::to_string(page) + " -l " + std::to_string(std::max(page, last)) + " ";
    }
    const std::string raw =
        velmarq::testing::CommandOutput("pdftotext " + range + "'" + file.string() + "' -");
    std::string text;
    for (const char c : raw) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
        if (!space) {
            text += c;
        } else if (!text.empty() && text.back() != ' ') {
            text += ' ';
        }
    }
    return text;
}

// The value pdfinfo gives for `field` ("Pages"), without the padding.
std::string PdfInfo(const fs::path& file, const std::string& field) {
    const std::string info =
        "\n" + velmarq::testing::CommandOutput("pdfinfo '" + file.string() + "'");
    const std::size_t at = info.find("\n" + field + ":");
    if (at == std::string::npos) return {};
    const std::size_t start = info.find_first_not_of(' ', at + field.size() + 2);
    return info.substr(start, info.find('\n', start) - start);
}

struct Site {
    const char* name;
    EntryTexts typed;
};

// A small site list as velmarq-design would design it: three sites and one that faults.
std::vector<DesignRecord> SiteRecords(Edition edition, const DesignRequest& request) {
    const std::vector<Site> sites = {
        {"Harbour Office", Entries("4 m", "950 hPa", "1050 hPa")},
        {"Alpine Pass, north", Entries("1655 m", "950 hPa", "1050 hPa")},
        {"Valley Airfield", Entries("2300", "28.5", "31")},
        {"Broken Entry", Entries("12x")},
    };
    std::vector<DesignRecord> records;
    std::uint64_t line = 2;
    for (const Site& site : sites) {
        DesignRecord record;
        record.line = line++;
        record.site = site.name;
        record.typed = site.typed;
        RunDesign(record, ModelOf(edition), request, false);  // as for CSV: no results text
        records.push_back(record);
    }
    return records;
}

fs::path SheetFolder() {
    fs::path folder = VELMARQ_SHEET_PICTURES;
    fs::create_directories(folder);
    return folder;
}

// A sheet written, and the pages each design took: the first and the last, from 1.
struct WrittenPages {
    fs::path file;
    std::vector<std::pair<int, int>> pages;
    std::string Text(std::size_t design) const {
        return PdfText(file, pages.at(design).first, pages.at(design).second);
    }
};

// The sheet of `records` written into the build's sheet folder as NAME-editionN.pdf, for a look.
WrittenPages WrittenSheet(Edition edition, const DesignRequest& request,
                          const std::vector<DesignRecord>& records, const std::string& name) {
    plot::SheetDocument document(DesignSheetTitle(ModelOf(edition), "sites.csv"));
    WrittenPages written;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int first = static_cast<int>(document.pages()) + 1;
        document.AddPage(DesignSheetPage(
            records[i], {ModelOf(edition), request.standard, "sites.csv", i + 1, records.size()}));
        written.pages.emplace_back(first, static_cast<int>(document.pages()));
    }
    written.file =
        SheetFolder() / (name + "-edition" + std::to_string(EditionNumber(edition)) + ".pdf");
    std::ofstream(written.file, std::ios::binary) << document.Finish();
    return written;
}

class SheetOf : public ::testing::TestWithParam<Edition> {};

TEST_P(SheetOf, ASiteListGivesOnePagePerSiteWhoseTextHoldsItsNamePartsAndSetOutput) {
    const Edition edition = GetParam();
    const DesignRequest request{.standard = {Series::E96, {}}};
    const std::vector<DesignRecord> records = SiteRecords(edition, request);
    plot::SheetDocument document(DesignSheetTitle(ModelOf(edition), "sites.csv"));
    for (std::size_t i = 0; i < records.size(); ++i) {
        document.AddPage(DesignSheetPage(
            records[i], {ModelOf(edition), request.standard, "sites.csv", i + 1, records.size()}));
    }
    EXPECT_EQ(document.pages(), records.size());
    const std::string bytes = document.Finish();
    const fs::path file =
        SheetFolder() / ("sites-edition" + std::to_string(EditionNumber(edition)) + ".pdf");
    std::ofstream(file, std::ios::binary) << bytes;

    EXPECT_EQ(PdfInfo(file, "Pages"), "4");
    EXPECT_EQ(PdfInfo(file, "Page size"), "595 x 842 pts (A4)");
    EXPECT_EQ(PdfInfo(file, "Title"), "Velmarq edition " + std::to_string(EditionNumber(edition)) +
                                          " design sheet: sites.csv");

    const bool designsLow = ModelOf(edition).designEnd() == DesignEnd::Low;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string text = PdfText(file, static_cast<int>(i + 1));
        EXPECT_NE(text.find(records[i].site), std::string::npos) << text;
        if (records[i].Faulted()) {
            EXPECT_NE(text.find(records[i].fault->what()), std::string::npos) << text;
            continue;
        }
        // the R3 fitted: the nearest E96 value, worked out here from the design's own R3
        const double r3 = Ohms(Series::E96, *NearestByRatio(Series::E96, records[i].state.R3Ohms));
        char kilohms[32];
        std::snprintf(kilohms, sizeof kilohms, "%g kΩ", r3 / 1000);
        EXPECT_NE(text.find(kilohms), std::string::npos) << kilohms << "\n" << text;
        for (const char* part : {"stage1-feedback", "stage1-base", "stage2-leg-a", "stage2-leg-b",
                                 "chain (trimmer)"}) {
            EXPECT_NE(text.find(part), std::string::npos) << part;
        }
        // the output set at the design point
        char set[64];
        std::snprintf(set, sizeof set, "until the output reads %.4f V",
                      designsLow ? records[i].state.LoVolts : records[i].state.HiVolts);
        EXPECT_NE(text.find(set), std::string::npos) << set << "\n" << text;
        // the ten result lines, each as its name and its figure
        EXPECT_NE(text.find("Gain, 1st stage"), std::string::npos) << text;
        EXPECT_NE(text.find(FormatMasked(records[i].state.R3Ohms, kOhmsMask) + " Ohms"),
                  std::string::npos)
            << text;
    }
}

bool Inside(const plot::PixelRect& inner, const plot::PixelRect& outer) {
    constexpr double kSlack = 0.5;
    return inner.left >= outer.left - kSlack && inner.top >= outer.top - kSlack &&
           inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

bool Overlap(const plot::PixelRect& a, const plot::PixelRect& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

// What a page carries beyond its design: the tolerance analysis, a calibration at a test
// pressure with its select-on-test table, or both.
struct Asked {
    bool tolerances = false;
    bool calibration = false;
};

DesignRequest LayoutRequest(Asked asked) {
    DesignRequest request{.standard = {Series::E24, SinglePart(3300)}};
    if (asked.tolerances) {
        request.tolerance.worstCase = true;
        request.tolerance.monteCarlo =
            MonteCarloAsked{.boards = 500, .limit = ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    }
    if (asked.calibration) {
        request.calibration.testPressure = ReadTyped("1013 hPa", "test pressure");
        request.calibration.selectOnTest = true;
        request.standard.r3Parts =
            2;  // a select-on-test table in steps of 20 mV: across, in two halves
    }
    return request;
}

// The pages of one design painted on A4 at two device units to the point, a fresh image each.
std::vector<plot::SheetPageLayout> PaintedPages(const plot::SheetPage& page) {
    std::vector<QImage> images(1, QImage(1191, 1684, QImage::Format_RGB32));
    QPainter painter(&images.back());
    std::vector<plot::SheetPageLayout> layouts =
        plot::PaintSheetPages(painter, page, 1191, 1684, 2, [&] {
            painter.end();
            images.emplace_back(1191, 1684, QImage::Format_RGB32);
            painter.begin(&images.back());
        });
    painter.end();
    EXPECT_EQ(layouts.size(), images.size());
    return layouts;
}

// The figures of a design's pages in the order they are drawn: the page's own, then its items'.
std::vector<const plot::Figure*> FiguresOf(const plot::SheetPage& page) {
    std::vector<const plot::Figure*> figures;
    if (page.figure) figures.push_back(&*page.figure);
    for (const plot::SheetItem& item : page.further) {
        if (item.figure) figures.push_back(&*item.figure);
    }
    return figures;
}

// Every text and every figure of the pages inside the margins and clear of each other, each
// figure above the footer and with room to be read: an eighth of the page at the least for each
// of its panels. Returns how many figures the pages drew.
std::size_t ExpectOnThePaperAndClear(const std::vector<plot::SheetPageLayout>& layouts,
                                     const std::vector<const plot::Figure*>& drawn) {
    const plot::PixelRect inMargins{60, 50, 1191 - 120, 1684 - 90};
    std::size_t figures = 0;
    for (std::size_t p = 0; p < layouts.size(); ++p) {
        const plot::SheetPageLayout& layout = layouts[p];
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_FALSE(layout.blocks.empty());
        for (std::size_t a = 0; a < layout.blocks.size(); ++a) {
            const plot::PixelRect& block = layout.blocks[a];
            EXPECT_TRUE(Inside(block, inMargins))
                << "block " << a << " at " << block.left << ", " << block.top << " size "
                << block.width << " x " << block.height;
            for (std::size_t b = a + 1; b < layout.blocks.size(); ++b) {
                EXPECT_FALSE(Overlap(block, layout.blocks[b])) << "blocks " << a << ", " << b;
            }
            for (const plot::PixelRect& figure : layout.figures) {
                EXPECT_FALSE(Overlap(block, figure)) << "block " << a;
            }
        }
        for (std::size_t f = 0; f < layout.figures.size(); ++f) {
            const plot::PixelRect& figure = layout.figures[f];
            EXPECT_TRUE(Inside(figure, inMargins));
            EXPECT_LE(figure.bottom(), layout.footer.top);
            for (std::size_t g = f + 1; g < layout.figures.size(); ++g) {
                EXPECT_FALSE(Overlap(figure, layout.figures[g])) << "figures " << f << ", " << g;
            }
            if (figures < drawn.size()) {
                EXPECT_GT(figure.height,
                          1684 / 8.0 * static_cast<double>(drawn[figures]->panels.size()))
                    << "figure " << figures + 1;
            }
            ++figures;
        }
        EXPECT_GT(layout.footer.height, 0);
    }
    return figures;
}

class SheetLayoutOf : public ::testing::TestWithParam<std::tuple<Edition, bool, bool>> {};

TEST_P(SheetLayoutOf, EveryTextAndThePlotsStayOnThePageAndClearOfEachOther) {
    const auto [edition, tolerances, calibration] = GetParam();
    const DesignRequest request = LayoutRequest({tolerances, calibration});
    std::vector<DesignRecord> records = SiteRecords(edition, request);
    // a name far longer than a title line, with a character that must not pass raw
    records[0].site = std::string(150, 'W') + "\x1b[31m";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const plot::SheetPage page = DesignSheetPage(
            records[i], {ModelOf(edition), request.standard, "sites.csv", i + 1, records.size()});
        SCOPED_TRACE("design " + std::to_string(i + 1));
        const std::vector<plot::SheetPageLayout> layouts = PaintedPages(page);
        // Without a calibration the design's page is the one page it always was.
        if (!calibration) {
            EXPECT_EQ(layouts.size(), 1U) << "design " << i + 1;
        }
        const std::size_t figures = ExpectOnThePaperAndClear(layouts, FiguresOf(page));
        // The plots of the design are on its pages, each once: the transfer, and with a
        // calibration and the boards the histogram of their error.
        const std::size_t wanted =
            records[i].Faulted() ? 0 : 1 + (tolerances && calibration ? 1 : 0);
        EXPECT_EQ(figures, wanted) << "design " << i + 1;
        if (!records[i].Faulted()) {
            EXPECT_EQ(page.figure->panels.size(), tolerances || calibration ? 1U : 2U);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, SheetLayoutOf,
                         ::testing::Combine(::testing::ValuesIn(kEditions), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const auto& named) {
                             return "edition" +
                                    std::to_string(EditionNumber(std::get<0>(named.param))) +
                                    (std::get<1>(named.param) ? "_WithTolerances" : "") +
                                    (std::get<2>(named.param) ? "_WithCalibration" : "");
                         });

// The figures of the tolerance analysis as the technician's viewer reads them: the yield and
// each end's worst case, as the record's own report has them.
TEST_P(SheetOf, HoldsTheYieldAndTheWorstCaseOfTheRecordsToleranceReport) {
    const Edition edition = GetParam();
    const DesignRequest request = LayoutRequest({.tolerances = true});
    const std::vector<DesignRecord> records = SiteRecords(edition, request);
    const WrittenPages sheet = WrittenSheet(edition, request, records, "tolerances");
    EXPECT_EQ(PdfInfo(sheet.file, "Pages"), std::to_string(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string text = PdfText(sheet.file, static_cast<int>(i + 1));
        if (records[i].Faulted()) {
            EXPECT_EQ(text.find("Tolerances"), std::string::npos) << text;
            continue;
        }
        ASSERT_TRUE(records[i].tolerance && records[i].tolerance->monteCarlo &&
                    records[i].tolerance->worstCase);
        const ToleranceReport& report = *records[i].tolerance;
        char yield[96];
        const YieldInterval interval = WilsonInterval95(*report.monteCarlo->withinLimit, 500);
        std::snprintf(yield, sizeof yield, "%.1f %% (%.1f–%.1f %%) of boards within ±0.5 hPa",
                      100.0 * static_cast<double>(*report.monteCarlo->withinLimit) / 500,
                      100 * interval.lo, 100 * interval.hi);
        EXPECT_NE(text.find(yield), std::string::npos) << yield << "\n" << text;
        // each end's lowest and highest over the corners, in mV and in hPa of a rising output
        const double perHectopascal = ErrorScale(records[i].state).MillivoltsPerHectopascal();
        ASSERT_GT(perHectopascal, 0);
        for (const EndExtremes* end : {&*report.worstCase->lo, &*report.worstCase->hi}) {
            for (const double per : {1.0, perHectopascal}) {
                // mV at three places, hPa at two
                const int places = per == 1.0 ? 3 : 2;
                char range[96];
                std::snprintf(range, sizeof range, "%+.*f to %+.*f", places,
                              end->min.millivolts / per, places, end->max.millivolts / per);
                // the design point's, zero by the trim, is written without a sign
                const std::string zero = per == 1.0 ? "0.000 to 0.000" : "0.00 to 0.00";
                const std::string shown =
                    std::string(range).find_first_not_of("+-0. to") == std::string::npos ? zero
                                                                                         : range;
                EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
            }
        }
    }
}

// The calibration at a test pressure as the technician's viewer reads it: the output to set, the
// trim's sensitivity, what it leaves at both ends, the better test point, and each row of the
// select-on-test table, as the record's own calibration has them.
TEST_P(SheetOf, HoldsTheCalibrationAtATestPressureAndItsSelectOnTestTable) {
    const Edition edition = GetParam();
    // one part a row (a short table, beside the parts) and up to two (a long one, on a page of
    // its own)
    for (const int parts : {1, 2}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        DesignRequest request{.standard = {Series::E96, {}}};
        request.standard.r3Parts = parts;
        request.calibration.testPressure = ReadTyped("1013 hPa", "test pressure");
        request.calibration.selectOnTest = true;
        const std::vector<DesignRecord> records = SiteRecords(edition, request);
        const WrittenPages sheet = WrittenSheet(edition, request, records,
                                                "calibration-" + std::to_string(parts) + "-parts");
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].Faulted()) continue;
            const std::string text = sheet.Text(i);
            ASSERT_TRUE(records[i].calibration && records[i].calibration->selectOnTest);
            const Calibration& c = *records[i].calibration;
            ASSERT_TRUE(c.test.wiper && c.best);
            char figure[512];
            // The pressure at the port beside the sea-level corrected reading, the station readings
            // on the line's slope, and the last step's pass limit.
            std::snprintf(
                figure, sizeof figure,
                "Apply 1013 hPa (29.9139 inHg), sea-level corrected, %.2f hPa absolute at "
                "the port (or a station's reading: see below), and turn the trimmer until "
                "the output reads %.4f V.",
                // the port's pressure in the sensor's own kPa per inHg, 3.3863
                1013 / 33.8639 * 33.863 * records[i].state.PressureRatio, c.test.setOutputVolts);
            EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
            std::snprintf(
                figure, sizeof figure,
                "For a station's reading, on the line's %.3f mV per hPa, set 1009 hPa %.4f V",
                c.lineMillivoltsPerHectopascal, c.stationReadings.front().setOutputVolts);
            EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
            std::snprintf(
                figure, sizeof figure,
                "Check: apply the pressures again and read %.4f V and %.4f V; pass the board",
                c.test.setOutputVolts, c.selectOnTest->setOutputVolts);
            EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
            std::snprintf(figure, sizeof figure, "%.3f mV (%.4f hPa) for each ohm",
                          std::fabs(c.test.millivoltsPerOhm), std::fabs(c.test.hectopascalsPerOhm));
            EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
            // a figure that rounds to zero is said to be below the last place
            char hectopascals[32];
            std::snprintf(hectopascals, sizeof hectopascals, "%+.3f", c.test.lo.hectopascals);
            const std::string hPa = std::string(hectopascals).substr(1) == "0.000"
                                        ? std::string("under 0.001")
                                        : std::string(hectopascals);
            std::snprintf(figure, sizeof figure, "Then left: %+.2f mV (%s hPa) at LoBaro",
                          c.test.lo.millivolts, hPa.c_str());
            EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
            std::snprintf(figure, sizeof figure, ": at most %.2f mV",
                          std::fabs(c.best->Largest().millivolts));
            EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
            // Every row of the table, as the text output gives it.
            for (const SelectOnTestRow& row : c.selectOnTest->rows) {
                if (row.r3.partsOhms.size() > 1) {
                    std::snprintf(figure, sizeof figure, "%+.1f to %+.1f %s",
                                  row.measuredFromMillivolts, row.measuredToMillivolts,
                                  CombinationText(row.r3, OhmsWritten).c_str());
                } else {
                    std::snprintf(figure, sizeof figure, "%+.1f to %+.1f %g kΩ",
                                  row.measuredFromMillivolts, row.measuredToMillivolts,
                                  row.r3.Ohms() / 1000);
                }
                EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
            }
            // The plot's lines at the pressures applied, named as the steps name them.
            EXPECT_NE(text.find("Test 1013 hPa"), std::string::npos) << text;
            const std::size_t step = text.find("4. Apply ");
            ASSERT_NE(step, std::string::npos) << text;
            const std::size_t from = step + std::string("4. Apply ").size();
            const std::string second = "Second " + text.substr(from, text.find(" (", from) - from);
            EXPECT_NE(text.find(second), std::string::npos) << second << "\n" << text;
            // A design of more pages says so on each, for its site.
            const int pages = sheet.pages[i].second - sheet.pages[i].first + 1;
            if (parts == 2) {
                EXPECT_GT(pages, 1);
            }
            if (pages > 1) {
                for (int p = 1; p <= pages; ++p) {
                    const std::string page = PdfText(sheet.file, sheet.pages[i].first + p - 1);
                    const std::string number = "Page " + std::to_string(p) + " of " +
                                               std::to_string(pages) + " for " + records[i].site +
                                               ".";
                    EXPECT_NE(page.find(number), std::string::npos) << number << "\n" << page;
                    if (p > 1) {
                        EXPECT_EQ(
                            page.rfind(records[i].site + " – Velmarq edition " +
                                           std::to_string(EditionNumber(edition)) + " (continued)",
                                       0),
                            0U)
                            << page;
                    }
                }
            }
            EXPECT_EQ(text.find("do not fit"), std::string::npos) << text;
        }
    }
}

// The program itself, on a site list file: one page per site, each holding its site's name, its
// R3 and the output to set; and one parts list whose counts add up to the sites designed.
TEST(SheetCli, TurnsASiteListIntoASheetAndAPartsList) {
    const fs::path folder =
        fs::temp_directory_path() / ("velmarq-sheet-cli-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path sites = folder / "sites.csv";
    std::ofstream(sites) << "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n"
                            "Harbour Office,4 m,950 hPa,1050 hPa,1.25,8.25\n"
                            "\"Pass Road, km 12\",1380 m,950 hPa,1050 hPa,1.25,8.25\n"
                            "Alpine Hut,1655 m,950 hPa,1050 hPa,1.25,8.25\n";
    const fs::path sheet = folder / "sites.pdf";
    const fs::path bom = folder / "parts.csv";
    const std::string command = std::string("'") + VELMARQ_DESIGN_PROGRAM +
                                "' --edition 30 --series E96 --format csv --sites '" +
                                sites.string() + "' --sheet '" + sheet.string() + "' --bom '" +
                                bom.string() + "' > /dev/null; echo $?";
    EXPECT_EQ(velmarq::testing::CommandOutput(command), "0\n");
    EXPECT_EQ(PdfInfo(sheet, "Pages"), "3");
    const char* names[] = {"Harbour Office", "Pass Road, km 12", "Alpine Hut"};
    const char* elevations[] = {"4 m", "1380 m", "1655 m"};
    std::ifstream in(bom, std::ios::binary);
    const std::string parts{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto rows = testing::CsvRows(parts);
    std::uint64_t r3Count = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string text = PdfText(sheet, i + 1);
        EXPECT_EQ(text.rfind(std::string(names[i]) + " – Velmarq edition 30", 0), 0U) << text;
        const DesignRecord record =
            testing::Designed(Edition::E30, Entries(elevations[i], "950 hPa", "1050 hPa"),
                              StandardValueRequest{Series::E96, {}});
        const double r3 = Ohms(Series::E96, *NearestByRatio(Series::E96, record.state.R3Ohms));
        char kilohms[32];
        std::snprintf(kilohms, sizeof kilohms, "Fit R3 = %g kΩ", r3 / 1000);
        EXPECT_NE(text.find(kilohms), std::string::npos) << kilohms << "\n" << text;
        EXPECT_NE(text.find("until the output reads 1.2500 V"), std::string::npos) << text;
        // the chain as parts, its total the model's 9.4 kilohm
        EXPECT_NE(text.find("R4 + R9 + R8 = 9.4 kΩ, the chain's total as the model"),
                  std::string::npos)
            << text;
        for (const auto& row : rows) {
            // R3 alone, or beside a part of the same value ("R3, R8")
            const bool ofR3 = row.at(0) == "R3" || row.at(0).starts_with("R3, ");
            if (ofR3 && row.at(13).find(names[i]) != std::string::npos) {
                EXPECT_DOUBLE_EQ(std::stod(row.at(1)), r3) << names[i];
                ++r3Count;
            }
        }
    }
    EXPECT_EQ(r3Count, 3U) << parts;
    for (const auto& row : rows) {
        // R3 and the chain's parts (the trimmer R4 and the fixed R8 and R9, sized for each
        // site's wipers) are each site's own; the rest every site's
        const std::string& designator = row.at(0);
        const bool ofASite = designator.find("R3") != std::string::npos ||
                             designator.find("R4") != std::string::npos ||
                             designator.find("R8") != std::string::npos ||
                             designator.find("R9") != std::string::npos;
        if (!ofASite && designator != "Designator") {
            EXPECT_EQ(row.at(4), "3") << parts;  // the boards
        }
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Editions, SheetOf, ::testing::ValuesIn(kEditions),
                         [](const auto& edition) {
                             return "edition" + std::to_string(EditionNumber(edition.param));
                         });

// --- The board in service ---------------------------------------------------------------------

// The sites over 0 to 40 °C a year after the calibration, with the boards and a limit or with the
// worst case alone, each with or without a calibration at a test pressure.
struct ServiceSheetCase {
    std::string name;
    Edition edition;
    bool boards;
    bool calibration;
};
void PrintTo(const ServiceSheetCase& c, std::ostream* os) { *os << c.name; }

DesignRequest ServiceSheetRequest(const ServiceSheetCase& c) {
    DesignRequest request = LayoutRequest({true, c.calibration});
    if (!c.boards) request.tolerance.monteCarlo.reset();
    request.tolerance.inService = ServiceConditions{.loCelsius = 0, .hiCelsius = 40, .years = 1};
    request.tolerance.serviceBand = true;  // as --sheet asks
    return request;
}

class ServiceSheetOf : public ::testing::TestWithParam<ServiceSheetCase> {};

// The in-service items on pages of their own after the design's: every text and every plot on
// the paper and clear of each other, each plot with room to be read, the band and the bars each
// once.
TEST_P(ServiceSheetOf, PagesStayOnThePaperAndClearWithTheBandAndTheBars) {
    const ServiceSheetCase& c = GetParam();
    const DesignRequest request = ServiceSheetRequest(c);
    const std::vector<DesignRecord> records = SiteRecords(c.edition, request);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const plot::SheetPage page = DesignSheetPage(
            records[i], {ModelOf(c.edition), request.standard, "sites.csv", i + 1, records.size()});
        SCOPED_TRACE("design " + std::to_string(i + 1));
        const std::vector<plot::SheetPageLayout> layouts = PaintedPages(page);
        if (records[i].Faulted()) {
            EXPECT_EQ(layouts.size(), 1U);
            continue;
        }
        const std::vector<const plot::Figure*> drawn = FiguresOf(page);
        bool band = false, bars = false;
        for (const plot::Figure* figure : drawn) {
            band = band || figure->xLabel == "Temperature in service (°C)";
            bars = bars || !figure->xCategories.empty();
        }
        EXPECT_TRUE(band && bars) << "design " << i + 1;
        const std::size_t figures = ExpectOnThePaperAndClear(layouts, drawn);
        EXPECT_EQ(figures, drawn.size()) << "design " << i + 1;
    }
}

// What the technician's viewer reads on the in-service pages: the yield in service over the
// range with its interval, the worst case at each end of the range, the budget's largest row and
// the sentence that names it, as the record has them.
TEST_P(ServiceSheetOf, TextHoldsTheYieldTheRangeAndTheBudgetsLargestRow) {
    const ServiceSheetCase& c = GetParam();
    const DesignRequest request = ServiceSheetRequest(c);
    const std::vector<DesignRecord> records = SiteRecords(c.edition, request);
    const WrittenPages sheet = WrittenSheet(c.edition, request, records, "in-service-" + c.name);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].Faulted()) continue;
        const std::string text = sheet.Text(i);
        const ToleranceReport& report = *records[i].tolerance;
        char expected[512];
        if (c.boards) {
            const std::uint64_t within = *report.serviceMonteCarlo->withinLimit;
            const YieldInterval interval = WilsonInterval95(within, 500);
            std::snprintf(expected, sizeof expected,
                          "In service, 0 °C to 40 °C, after 1 year: %.1f %% (%.1f–%.1f %%) of "
                          "boards within ±0.5 hPa at both ends and every temperature",
                          100.0 * static_cast<double>(within) / 500, 100 * interval.lo,
                          100 * interval.hi);
        } else {
            std::snprintf(expected, sizeof expected, "In service, 0 °C to 40 °C, after 1 year");
            const ServiceExtremes& hi = *report.serviceWorstCase->ends[1].hi;
            char worst[160];
            std::snprintf(worst, sizeof worst, "Worst case at 40 °C %+.3f to %+.3f",
                          report.serviceWorstCase->ends[1].lo->min.millivolts,
                          report.serviceWorstCase->ends[1].lo->max.millivolts);
            EXPECT_NE(text.find(worst), std::string::npos) << worst << "\n" << text;
            std::snprintf(worst, sizeof worst, "%+.3f to %+.3f", hi.min.millivolts,
                          hi.max.millivolts);
            EXPECT_NE(text.find(worst), std::string::npos) << worst;
        }
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        const BudgetRow& largest = report.budget->rows.front();
        std::snprintf(
            expected, sizeof expected, "%s %.3f %.3f", largest.source.c_str(),
            largest.toleranceLeft + largest.temperature + largest.drift,
            std::sqrt(largest.toleranceLeft * largest.toleranceLeft +
                      largest.temperature * largest.temperature + largest.drift * largest.drift));
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        EXPECT_NE(text.find("The largest is " + largest.source), std::string::npos);
        // On a page of its own: not the design's first.
        const std::string first = PdfText(sheet.file, sheet.pages.at(i).first);
        EXPECT_EQ(first.find("In service, 0 °C"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sites, ServiceSheetOf,
    ::testing::Values(ServiceSheetCase{"edition20_boards", Edition::E20, true, false},
                      ServiceSheetCase{"edition20_worst_case_calibrated", Edition::E20, false,
                                       true},
                      ServiceSheetCase{"edition30_boards_calibrated", Edition::E30, true, true},
                      ServiceSheetCase{"edition30_worst_case", Edition::E30, false, false}),
    [](const auto& named) { return named.param.name; });

}  // namespace
}  // namespace velmarq::designer

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QGuiApplication app(argc, argv);  // offscreen, as the tests' environment says
    return RUN_ALL_TESTS();
}
