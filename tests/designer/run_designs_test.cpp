// A run of many designs on several threads writes what one writer writing every row in turn, on
// one thread, writes: the same bytes, in every format, with faulted rows and malformed lines.
#include "designer/run/run_designs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/edition_models.h"
#include "designer/outputs/writer_for_format.h"
#include "designer/parts/combination_text.h"
#include "designer/run/design_command.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

// The formats by name, for the tests' names.
struct NamedFormat {
    const char* name;
    OutputFormat format;
};
constexpr NamedFormat kFormats[] = {
    {"text", OutputFormat::Text}, {"json", OutputFormat::Json}, {"csv", OutputFormat::Csv}};

// Over 2000 rows, so that every batch slot is used many times over; the elevations cross the
// logarithm's limit (145492 ft), so that about half the rows fault, in runs and alone.
EntryTexts FaultingSweep() { return {"145000:146000:5", "28", "30:31:0.25", "1.25", "8.25:9:0.5"}; }

// A site list with good sites, faulting ones, malformed lines, units and hostile names.
std::string SiteList() {
    std::string list = "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n";
    for (int i = 0; i < 700; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 7) {
            case 0:
                list += R"("Hut, ""north"" )" + n + "\",305 m,28,31,1.25,8.25\n";
                break;
            case 1:
                list += "Short " + n + ",1,2\n";  // malformed: three fields
                break;
            case 2:
                list += "Pass " + n + "," + std::to_string(145000 + i) + ",28,31,1.25,8.25\n";
                break;
            case 3:
                list += "Letters " + n + ",0,2x8,31,1.25,8.25\n";
                break;
            case 4:
                list += "Metres " + n + ",1e999 m,28,31,1.25,8.25\n";
                break;
            case 5:
                list += "\"Two\nlines " + n + "\",0,948 hPa,31,1.25,8.25\n";
                break;
            default:
                list += "Equal " + n + ",0,30,30,1.25,8.25\n";
                break;
        }
    }
    return list;
}

RunLayout Layout(bool siteList, const DesignRequest& request) {
    RunLayout layout;
    layout.edition = Edition::E30;
    layout.siteList = siteList;
    layout.request = request;
    return layout;
}

struct Written {
    std::string out;
    std::string err;  // the malformed lines, as heard
    RunCounts counts;
    std::vector<std::uint64_t> progress;  // the rows written so far, each time it was told
};

// The run as RunSweep or RunSiteList makes it on `threads` threads.
Written OnThreads(unsigned threads, OutputFormat format, bool siteList,
                  const DesignRequest& request, const EntryTexts& entries = FaultingSweep()) {
    testing::MemoryStream stream;
    OutputSink sink(stream.get());
    const RunLayout layout = Layout(siteList, request);
    const auto writer = MakeRecordWriter(format, layout, sink);
    Written written;
    const RunOutput output{
        *writer, sink, [&](OutputSink& other) { return MakeRecordWriter(format, layout, other); },
        [&](std::uint64_t rows) { written.progress.push_back(rows); }};
    writer->Begin();
    if (siteList) {
        std::istringstream in(SiteList());
        SiteListReader sites(in, "sites.csv");
        written.counts = RunSiteList([&](SiteRow& row) { return sites.Next(row); },
                                     ModelOf(Edition::E30), request, output, threads,
                                     [&](std::uint64_t line, const std::string& why) {
                                         written.err += std::to_string(line) + ": " + why + '\n';
                                     },
                                     {});
    } else {
        written.counts =
            RunSweep(Sweep(entries), ModelOf(Edition::E30), request, output, threads, {});
    }
    writer->End();
    sink.Finish();
    written.out = stream.Text();
    return written;
}

// The same rows designed and written one after the other by one writer, as a plain loop.
Written OneAfterTheOther(OutputFormat format, bool siteList, const DesignRequest& request,
                         const EntryTexts& entries = FaultingSweep()) {
    testing::MemoryStream stream;
    OutputSink sink(stream.get());
    const auto writer = MakeRecordWriter(format, Layout(siteList, request), sink);
    Written written;
    writer->Begin();
    const auto write = [&](DesignRecord& record) {
        RunDesign(record, ModelOf(Edition::E30), request, writer->NeedsResultsText());
        writer->Write(record);
        ++written.counts.rows;
        if (record.Faulted()) ++written.counts.faulted;
        written.counts.warnings.Add(record.warnings);
    };
    if (siteList) {
        std::istringstream in(SiteList());
        SiteListReader sites(in, "sites.csv");
        SiteRow row;
        while (sites.Next(row)) {
            DesignRecord record;
            record.line = row.line;
            record.site = row.site;
            record.typed = row.typed;
            record.malformed = row.malformed;
            if (!row.malformed.empty()) {
                written.err += std::to_string(row.line) + ": " + row.malformed + '\n';
            }
            write(record);
        }
    } else {
        const Sweep sweep(entries);
        for (std::uint64_t i = 0; i < sweep.size(); ++i) {
            DesignRecord record;
            record.typed = sweep.RowAt(i);
            write(record);
        }
    }
    writer->End();
    sink.Finish();
    written.out = stream.Text();
    return written;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct RunCase {
    NamedFormat format;
    bool siteList;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.format.name << (c.siteList ? " site list" : " sweep");
}

class ManyThreads : public ::testing::TestWithParam<RunCase> {};

TEST_P(ManyThreads, WriteTheBytesOfOneWriterInTurn) {
    const RunCase& c = GetParam();
    const DesignRequest request{.standard = {.series = Series::E24, .givenR3 = SinglePart(1800)}};
    const Written expected = OneAfterTheOther(c.format.format, c.siteList, request);
    ASSERT_GT(expected.counts.faulted, 0U);
    ASSERT_LT(expected.counts.faulted, expected.counts.rows);
    ASSERT_TRUE(expected.counts.warnings.Any()) << "the rows' warnings are tallied too";
    for (const unsigned threads : {1U, 2U, 7U}) {
        const Written written = OnThreads(threads, c.format.format, c.siteList, request);
        EXPECT_EQ(written.out, expected.out) << threads << " threads";
        EXPECT_EQ(written.err, expected.err) << threads << " threads";
        EXPECT_EQ(written.counts.rows, expected.counts.rows);
        EXPECT_EQ(written.counts.faulted, expected.counts.faulted);
        EXPECT_EQ(written.counts.warnings.Lines(written.counts.rows),
                  expected.counts.warnings.Lines(expected.counts.rows));
        // the progress rises to every row, and is told more than once in a run of many batches
        ASSERT_FALSE(written.progress.empty());
        EXPECT_TRUE(std::is_sorted(written.progress.begin(), written.progress.end()));
        EXPECT_EQ(written.progress.back(), expected.counts.rows);
        EXPECT_GT(written.progress.size(), 1U);
    }
}

std::vector<RunCase> RunCases() {
    std::vector<RunCase> cases;
    for (const bool siteList : {false, true}) {
        for (const NamedFormat& format : kFormats) cases.push_back({format, siteList});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachFormat, ManyThreads, ::testing::ValuesIn(RunCases()),
                         [](const auto& c) {
                             return std::string(c.param.format.name) +
                                    (c.param.siteList ? "SiteList" : "Sweep");
                         });

// Each thread designs its rows in one record, whose texts, candidates and warnings keep their room
// from row to row. Rows that alternate what they hold (a fault, then candidates, warnings, an R3
// that is not positive, texts of 4 and of 18 characters) must each come out as the row alone
// does: designed in a record of its own, written by one writer in turn.
TEST(ManyThreads, RowsThatAlternateWhatTheyHoldWriteWhatEachRowAloneWrites) {
    const EntryTexts alternating = {"0:3000:1000 m", "948 hPa", "31", "1.25:5.25:4",
                                    "1.25:15.25:0.7"};
    const DesignRequest request{
        .standard = {.series = Series::E24,
                     .givenR3 = ReadCombination("(1k+2k2)//4k7").combination}};
    // What the rows hold, designed alone: every kind, and next to one of another kind.
    const Sweep sweep(alternating);
    std::string kinds;  // f: faulted, w: warned, c: all the candidates and no warning
    std::size_t longAfterShort = 0;
    for (std::uint64_t i = 0; i < sweep.size(); ++i) {
        const DesignRecord alone = testing::Designed(Edition::E30, sweep.RowAt(i), request);
        kinds += alone.Faulted()                                       ? 'f'
                 : !alone.warnings.empty()                             ? 'w'
                 : alone.standard.candidates.size() == kMostCandidates ? 'c'
                                                                       : '-';
        if (i > 0 && sweep.RowAt(i).HiVolt.size() > sweep.RowAt(i - 1).HiVolt.size() + 10) {
            ++longAfterShort;
        }
    }
    for (const std::string_view turn : {"fw", "wf", "cw", "wc"}) {
        EXPECT_NE(kinds.find(turn), std::string::npos) << turn << " in " << kinds;
    }
    EXPECT_GT(longAfterShort, 4U);
    for (const OutputFormat format : {OutputFormat::Csv, OutputFormat::Json, OutputFormat::Text}) {
        const Written expected = OneAfterTheOther(format, false, request, alternating);
        const std::vector<std::string> lines = LinesOf(expected.out);
        for (const unsigned threads : {1U, 3U}) {
            const std::vector<std::string> written =
                LinesOf(OnThreads(threads, format, false, request, alternating).out);
            ASSERT_EQ(written.size(), lines.size()) << threads << " threads";
            for (std::size_t i = 0; i < lines.size(); ++i) {
                ASSERT_EQ(written[i], lines[i]) << "line " << i << ", " << threads << " threads";
            }
        }
    }
}

// Rows that each run a Monte Carlo cross the threads one at a time, so that the progress moves
// on with every row; the bytes are still those of one writer.
TEST(ManyThreads, SlowRowsGoOneAtATimeAndWriteTheBytesOfOneWriter) {
    const EntryTexts slow = {"145480:145500:1", "28", "31", "1.25", "8.25"};  // some fault
    DesignRequest request{.standard = {.series = Series::E96}};
    request.tolerance.monteCarlo = MonteCarloAsked{};
    request.tolerance.monteCarlo->boards = 200;
    for (const OutputFormat format : {OutputFormat::Csv, OutputFormat::Json}) {
        const Written expected = OneAfterTheOther(format, false, request, slow);
        ASSERT_GT(expected.counts.faulted, 0U);
        for (const unsigned threads : {1U, 3U}) {
            const Written written = OnThreads(threads, format, false, request, slow);
            EXPECT_EQ(written.out, expected.out) << threads << " threads";
            std::vector<std::uint64_t> everyRow(expected.counts.rows);
            for (std::size_t i = 0; i < everyRow.size(); ++i) everyRow[i] = i + 1;
            EXPECT_EQ(written.progress, everyRow) << threads << " threads";
        }
    }
}

TEST(ManyThreads, AnEmptySiteListWritesWhatOneWriterDoes) {
    for (const NamedFormat& named : kFormats) {
        const OutputFormat format = named.format;
        const auto run = [&](unsigned threads) {
            testing::MemoryStream stream;
            OutputSink sink(stream.get());
            const RunLayout layout = Layout(true, {});
            const auto writer = MakeRecordWriter(format, layout, sink);
            writer->Begin();
            std::istringstream in("site,elevation,lo_baro,hi_baro,lo_volt,hi_volt\n");
            SiteListReader sites(in, "sites.csv");
            const RunCounts counts = RunSiteList(
                [&](SiteRow& row) { return sites.Next(row); }, ModelOf(Edition::E30), {},
                {*writer, sink,
                 [&](OutputSink& other) { return MakeRecordWriter(format, layout, other); }},
                threads, {}, {});
            EXPECT_EQ(counts.rows, 0U);
            writer->End();
            sink.Finish();
            return stream.Text();
        };
        EXPECT_EQ(run(4), run(1)) << named.name;
    }
}

}  // namespace
}  // namespace velmarq::designer
