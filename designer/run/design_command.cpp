#include "designer/run/design_command.h"

#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <utility>

#include "core/design_iteration.h"
#include "core/shown_text.h"
#include "designer/entries/site_list.h"
#include "designer/entries/site_units.h"
#include "designer/entries/stock_file.h"
#include "designer/entries/sweep.h"
#include "designer/outputs/list_parts.h"
#include "designer/outputs/shared_values_output.h"
#include "designer/outputs/writer_for_format.h"
#include "designer/record/design_warnings.h"
#include "designer/run/preflight.h"
#include "designer/run/progress_line.h"
#include "designer/run/run_designs.h"
#include "designer/sheet/design_sheet.h"
#include "designer/sheet/figures.h"
#include "designer/sheet/parts_list.h"
#include "designer/sheet/service_figures.h"
#include "designer/text/typed_text.h"
#include "designer/tolerance/in_arena.h"
#include "files/safe_file.h"
#include "files/write_failure.h"

namespace velmarq::designer {

namespace {

std::string Shown(const std::string& name) { return ShownText(name, kShowAll); }

// Puts `bytes` at `file` through the one safe writer; why it could not, for the user, or nothing.
std::optional<std::string> WriteFile(const std::string& file, std::string_view bytes,
                                     std::string_view what) {
    try {
        WriteFileSafely(file, bytes, what);
    } catch (const FileWriteError& error) {
        std::string message = DescribeWriteFailure(what, file, error.what());
        if (!error.oldContentsKept()) message += " " + TornFileNotice(what);
        return message;
    }
    return std::nullopt;
}

// What a run makes beside its output, design by design as they are written: the picture, the
// sheet's pages and the parts list; and, once every design is made, their files.
class RunProducts {
  public:
    // `designs`: how many the run makes, when known (the sheet numbers its pages by it).
    // `servicePlots`: the files of the pictures in service beside --plot's (ServicePlotFiles).
    RunProducts(const DesignCommand& command, const CircuitModel& model,
                const PictureWriter* pictures, bool single, bool siteList, std::uint64_t designs,
                std::vector<ServicePlot> servicePlots = {},
                std::optional<std::string> boardsPlot = std::nullopt)
        : command_(command),
          model_(model),
          pictures_(pictures),
          single_(single),
          designs_(designs),
          servicePlots_(std::move(servicePlots)),
          boardsPlot_(std::move(boardsPlot)) {
        if (!command.plot.empty() && !single) {
            figure_.emplace(model.edition(), command.request.standard.series, siteList);
        }
        if (siteList && command.sites != "-") source_ = command.sites;
        if (siteList && command.sites == "-") source_ = "standard input";
        if (!command.sheet.empty()) sheet_ = pictures->StartSheet(DesignSheetTitle(model, source_));
        if (!command.bom.empty()) parts_.emplace(model, command.request, command.order);
    }

    void Seen(const DesignRecord& record) {
        ++seen_;
        if (!record.Faulted()) ++designed_;
        if (!command_.plot.empty() && single_ && !record.Faulted()) {
            transfer_ = TransferFigure(record, model_.edition());
            for (const ServicePlot& plot : servicePlots_) {
                servicePictures_.push_back(plot.band ? ServiceBandFigure(record, model_.edition())
                                                     : ErrorBudgetFigure(record, model_.edition()));
            }
            if (boardsPlot_) boardsPicture_ = CalibratedErrorFigure(record);
        }
        // A site list's picture keeps each site until the end; a list longer than a picture can
        // show is said so at the end.
        if (figure_ && !figure_->Add(record)) tooManyPoints_ = true;
        if (sheet_ && !sheetFailure_) {
            sheetFailure_ =
                sheet_->AddPage(DesignSheetPage(record, {model_, command_.request.standard, source_,
                                                         seen_, std::max(designs_, seen_)}));
        }
        if (parts_) parts_->Add(record, seen_);
    }

    // A picture's row of a design, when the picture is all that is kept of the run's designs.
    void Seen(const ElevationSweepFigure::Row& row) {
        ++seen_;
        if (row.designed) ++designed_;
        if (!figure_->Add(row)) tooManyPoints_ = true;
    }

    // What to warn of the files asked for, once every design is seen: a --quantity that no
    // design took.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> warnings;
        if (parts_) {
            if (auto warning = UnusedQuantityWarning(*parts_, command_.order)) {
                warnings.push_back(std::move(*warning));
            }
            if (auto warning = LeftOutWarning(*parts_)) warnings.push_back(std::move(*warning));
        }
        return warnings;
    }

    // What a run keeps of its rows for these products: whole records for a sheet or a parts
    // list, the picture's few numbers for a picture alone, nothing when none is asked for.
    MakeBatchKeeper Keeper();

    // Writes the files that were asked for; false, each with its message on `err`, when any
    // could not be made or written.
    bool Finish(std::ostream& err) {
        bool whole = true;
        const auto say = [&](const std::string& message) {
            err << kProgram << ": " << message << '\n';
            whole = false;
        };
        // An empty site list is not a failure: nothing is made of it, and the user is told.
        const auto noSites = [&](const std::string& file, const char* made) {
            err << kProgram << ": the site list has no sites, so " << Shown(file) << " is not "
                << made << ".\n";
        };
        if (!command_.plot.empty()) {
            if (seen_ == 0 && figure_) {
                noSites(command_.plot, "drawn");
            } else if (designed_ == 0) {
                err << kProgram << ": no design succeeded, so " << Shown(command_.plot)
                    << " is not drawn.\n";
            } else if (tooManyPoints_) {
                say("--plot draws a site list of at most " +
                    std::to_string(ElevationSweepFigure::kMostSites) + " sites, so " +
                    Shown(command_.plot) + " is not drawn");
            } else if (const auto why = pictures_->Draw(
                           figure_ ? figure_->TakeFigure() : *transfer_, command_.plot)) {
                say(*why);
            } else {
                DrawServicePictures(err, say);
                DrawBoardsPicture(err, say);
            }
        }
        if (sheet_) {
            if (sheetFailure_) {
                say(*sheetFailure_);
            } else if (seen_ == 0) {
                noSites(command_.sheet, "written");
            } else if (const auto why =
                           WriteFile(command_.sheet, sheet_->Finish(), kSheetContents)) {
                say(*why);
            }
        }
        if (parts_) {
            if (seen_ == 0) {
                noSites(command_.bom, "written");
            } else if (const auto why = WriteFile(command_.bom, parts_->Csv(), kPartsContents)) {
                say(*why);
            }
        }
        return whole;
    }

  private:
    // The pictures in service beside --plot's, each into its file; a design without figures in
    // service (no R3 to fit, no board calibrated) has none, and the user is told.
    template <typename Say>
    void DrawServicePictures(std::ostream& err, const Say& say) const {
        for (std::size_t i = 0; i < servicePlots_.size(); ++i) {
            const std::string& file = servicePlots_[i].file;
            if (i >= servicePictures_.size() || !servicePictures_[i]) {
                err << kProgram << ": the design has no figures in service to draw, so "
                    << Shown(file) << " is not drawn.\n";
            } else if (const auto why = pictures_->Draw(*servicePictures_[i], file)) {
                say(*why);
            }
        }
    }

    // The calibrated boards' histogram beside --plot's; a design whose boards were not
    // calibrated (no R3 to fit, none trimmed at the test pressure) has none, and the user is told.
    template <typename Say>
    void DrawBoardsPicture(std::ostream& err, const Say& say) const {
        if (!boardsPlot_) return;
        if (!boardsPicture_) {
            err << kProgram << ": the design has no calibrated boards to draw, so "
                << Shown(*boardsPlot_) << " is not drawn.\n";
        } else if (const auto why = pictures_->Draw(*boardsPicture_, *boardsPlot_)) {
            say(*why);
        }
    }

    const DesignCommand& command_;
    const CircuitModel& model_;
    const PictureWriter* pictures_;
    bool single_;
    std::uint64_t designs_;
    std::vector<ServicePlot> servicePlots_;
    std::optional<std::string> boardsPlot_;
    std::optional<plot::Figure> boardsPicture_;
    // In the order of servicePlots_: the band against temperature, the budget's bars.
    std::vector<std::optional<plot::Figure>> servicePictures_;
    std::string source_;
    std::uint64_t seen_ = 0;
    std::uint64_t designed_ = 0;
    std::optional<plot::Figure> transfer_;
    std::optional<ElevationSweepFigure> figure_;
    bool tooManyPoints_ = false;
    std::unique_ptr<SheetDrawing> sheet_;
    std::optional<std::string> sheetFailure_;
    std::optional<PartsList> parts_;
};

// Keeps a batch's whole records, designed in place, and hands them to the products in order.
class RecordKeeper final : public BatchKeeper {
  public:
    explicit RecordKeeper(RunProducts& products) : products_(products) {}
    DesignRecord* RecordFor(std::size_t i) override {
        if (i >= records_.size()) records_.resize(i + 1);
        return &records_[i];
    }
    void Keep(std::size_t /*i*/, const DesignRecord& /*record*/) override {}
    void Seen(std::size_t rows) override {
        for (std::size_t i = 0; i < rows; ++i) products_.Seen(records_[i]);
    }

  private:
    RunProducts& products_;
    std::vector<DesignRecord> records_;
};

// Keeps what the picture shows of a batch's rows, a few numbers each, and no records.
class PictureKeeper final : public BatchKeeper {
  public:
    PictureKeeper(RunProducts& products, const ElevationSweepFigure& figure)
        : products_(products), figure_(figure) {}
    void Keep(std::size_t i, const DesignRecord& record) override {
        if (i >= rows_.size()) rows_.resize(i + 1);
        rows_[i] = figure_.RowOf(record);
    }
    void Seen(std::size_t rows) override {
        for (std::size_t i = 0; i < rows; ++i) products_.Seen(rows_[i]);
    }

  private:
    RunProducts& products_;
    const ElevationSweepFigure& figure_;  // only its RowOf, which reads what never changes
    std::vector<ElevationSweepFigure::Row> rows_;
};

MakeBatchKeeper RunProducts::Keeper() {
    if (sheet_ || parts_) return [this] { return std::make_unique<RecordKeeper>(*this); };
    if (figure_) return [this] { return std::make_unique<PictureKeeper>(*this, *figure_); };
    return {};
}

// Opens the file `path` for reading into `file`; false, with errno set, when it cannot be read.
bool OpenToRead(const std::string& path, std::ifstream& file) {
    // A folder opens as a stream on Linux and only its first read fails.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        errno = EISDIR;
        return false;
    }
    file.open(path, std::ios::binary);
    return file.is_open();
}

// One run's state: what was asked (with the values of --stock read), with what, and where it
// goes.
class CommandRun {
  public:
    CommandRun(DesignCommand command, const CircuitModel& model, const PictureWriter* pictures,
               const RunStreams& streams)
        : command_(std::move(command)), model_(model), pictures_(pictures), streams_(streams) {}

    int Run() {
        std::optional<Sweep> sweep;
        try {
            if (command_.sites.empty()) sweep.emplace(command_.typed);
        } catch (const std::exception& error) {
            return UsageError(streams_.err, error.what());
        }
        if (const auto problem = CommandProblem(command_, pictures_, sweep)) {
            return UsageError(streams_.err, *problem);
        }
        if (const auto why = OutputFileProblem(command_, pictures_, sweep)) {
            Message() << *why << '\n';
            return kExitUsage;
        }
        if (!command_.stock.empty() && !ReadStockFile()) return kExitUsage;
        if (command_.listParts) return ListParts(sweep);
        RunLayout layout;
        layout.edition = model_.edition();
        layout.request = command_.request;
        layout.siteList = !command_.sites.empty();
        layout.single = sweep && sweep->IsSingle();
        // A site list's units are known once its header is read.
        if (!sweep) return RunSites(layout);
        layout.units = command_.units.value_or(SystemOfEntries(command_.typed));
        const std::unique_ptr<RecordWriter> writer =
            MakeRecordWriter(command_.format, layout, streams_.out);
        if (layout.single) return RunSingle(*sweep, *writer);
        const RunOutput output{*writer, streams_.out, [&](OutputSink& sink) {
                                   return MakeRecordWriter(command_.format, layout, sink);
                               }};
        return RunMany(*sweep, output);
    }

  private:
    std::ostream& Message() const { return streams_.err << kProgram << ": "; }

    // The values of --stock into the request; false, with a message, when they cannot be read.
    bool ReadStockFile() {
        std::ifstream file;
        if (!OpenToRead(command_.stock, file)) {
            Message() << "cannot read the stock file " << Shown(command_.stock) << ": "
                      << std::strerror(errno) << '\n';
            return false;
        }
        try {
            command_.request.standard.stockOhms = ReadStock(file, command_.stock);
        } catch (const StockError& error) {
            Message() << error.what() << '\n';
            return false;
        }
        return true;
    }

    // The parts of one design's board, in the format asked for.
    int ListParts(const std::optional<Sweep>& sweep) const {
        if (!sweep || !sweep->IsSingle()) {
            return UsageError(streams_.err,
                              "--list-parts lists the parts of one design's board: give single "
                              "entries, no range and no --sites");
        }
        DesignRecord record;
        record.typed = sweep->RowAt(0);
        DesignRequest request = command_.request;
        request.tolerance = {};
        RunDesign(record, model_, request, false);
        if (record.fault) {
            Message() << record.fault->what() << '\n'
                      << "Correct the entry and run the command again.\n";
            return kExitFault;
        }
        std::optional<TolerancedBoard> board = TolerancedBoardOf(
            record.state, model_, command_.request.standard, record.standard,
            command_.request.tolerance.settings, command_.request.tolerance.sensorSupply);
        if (board) {
            const ToleranceRequest& tolerance = command_.request.tolerance;
            SetServiceCoefficients(board->parts, tolerance.sensorSupply, tolerance.tempcos,
                                   tolerance.drifts);
        }
        if (!board) {
            Message() << "R3 is not positive, so there is no board whose parts to list.\n";
            return kExitFault;
        }
        streams_.out.text() +=
            PartsListOutput(command_.format, *board, command_.request.calibration.bench,
                            model_.DescribeBoard(record.state), model_.edition());
        streams_.out.Finish();
        return kExitOk;
    }

    int RunSingle(const Sweep& sweep, RecordWriter& writer) const {
        RunProducts products(command_, model_, pictures_, true, false, 1,
                             ServicePlotFiles(command_, sweep), BoardsPlotFile(command_, sweep));
        DesignRecord record;
        record.typed = sweep.RowAt(0);
        // A long Monte Carlo says how far it has come on a terminal.
        ProgressLine line(streams_.err, streams_.errIsTerminal);
        const StatisticsProgress progress = [&](int run, std::uint64_t done, std::uint64_t boards) {
            line.Show(run, done, boards);
        };
        DesignRequest request = command_.request;
        request.tolerance.progress = &progress;
        // The band against temperature is for the pictures of one design and its sheet.
        request.tolerance.serviceBand = !command_.plot.empty() || !command_.sheet.empty();
        RunDesign(record, model_, request, true);
        line.Finish();
        // A fault leaves nothing to show in text; JSON and CSV keep the row with its error.
        if (!record.fault || command_.format != OutputFormat::Text) {
            writer.Begin();
            writer.Write(record);
            writer.End();
        }
        streams_.out.Finish();
        products.Seen(record);
        if (record.fault) {
            // The window shows a fault in a message box with advice under it; here the same two
            // lines go to the error stream.
            Message() << ErrorOf(record)->message << '\n'
                      << "Correct the entry and run the command again.\n";
        } else if (!record.settled) {
            Message() << "note: the wiper did not settle within " << kPassCap
                      << " passes; the results are those of the last pass.\n";
        }
        for (const DesignWarning& warning : record.warnings) {
            Message() << "warning: " << warning.text << '\n';
        }
        if (!products.Finish(streams_.err)) return kExitUsage;
        WarningTally warnings;
        warnings.Add(record.warnings);
        return record.fault ? kExitFault : StrictStatus(kExitOk, warnings);
    }

    // A status made kExitFault by a warning under --strict.
    int StrictStatus(int status, const WarningTally& warnings) const {
        return status == kExitOk && warnings.Any() && command_.strict ? kExitFault : status;
    }

    // A long run says how far it has come on a terminal, unless its rows go there too.
    ProgressLine RunProgress() const {
        return {streams_.err, streams_.errIsTerminal && !streams_.outIsTerminal};
    }

    // What each row of a run of many designs is asked: the command's request, without the
    // series' values either side of the nearest when neither the output nor a sheet shows them
    // (the picture of a sweep or a site list draws the nearest alone).
    DesignRequest RowRequest(const RecordWriter& writer) const {
        DesignRequest request = command_.request;
        request.standard.neighbours = writer.NeedsNeighbours() || !command_.sheet.empty();
        request.tolerance.serviceBand = !command_.sheet.empty();
        return request;
    }

    int RunMany(const Sweep& sweep, RunOutput output) const {
        RecordWriter& writer = output.writer;
        ProgressLine line = RunProgress();
        output.written = [&line, designs = sweep.size()](std::uint64_t written) {
            line.ShowDesigns(written, designs);
        };
        RunProducts products(command_, model_, pictures_, false, false, sweep.size());
        writer.Begin();
        const RunCounts counts = RunSweep(sweep, model_, RowRequest(writer), output,
                                          command_.threads, products.Keeper());
        return Ended(counts, writer, products, line);
    }

    // Ends the output, says how many designs faulted and writes the run's files. `more`: the
    // run's own warnings beside those of its designs (a site list's entries without units).
    int Ended(const RunCounts& counts, RecordWriter& writer, RunProducts& products,
              ProgressLine& progress, std::vector<std::string> more = {},
              bool endWriter = true) const {
        if (endWriter) writer.End();
        streams_.out.Finish();
        progress.Finish();
        const int status = ReportCounts(counts);
        for (const std::string& line : counts.warnings.Lines(counts.rows)) {
            Message() << "warning: " << line << '\n';
        }
        for (std::string& line : products.Warnings()) more.push_back(std::move(line));
        for (const std::string& line : more) Message() << "warning: " << line << '\n';
        if (!products.Finish(streams_.err)) return kExitUsage;
        if (!more.empty() && command_.strict && status == kExitOk) return kExitFault;
        return StrictStatus(status, counts.warnings);
    }

    // Designs the site list and writes the run's files; says why, with kExitUsage, when the list
    // cannot be read. The rows are laid out as `layout`, in the units its header names unless
    // the command names them.
    int RunSites(RunLayout layout) const {
        ProgressLine line = RunProgress();
        std::unique_ptr<RecordWriter> writer;
        std::ifstream file;
        const bool fromInput = command_.sites == "-";
        const std::string name = fromInput ? "standard input" : command_.sites;
        const std::string shownName = Shown(name);
        if (!fromInput && !OpenToRead(command_.sites, file)) {
            Message() << "cannot read the site list " << shownName << ": " << std::strerror(errno)
                      << '\n';
            return kExitUsage;
        }
        bool begun = false;
        try {
            SiteListReader sites(fromInput ? streams_.in : file, name);
            layout.units = command_.units.value_or(sites.HeaderUnits());
            UnitTally units;
            // The sheet has a page per site and is refused beyond its most, and the sharing of
            // R3 values needs every site before the first is written: the list is read whole
            // before the first design, so that nothing is designed in vain (standard input as
            // well, within the same most). Otherwise the sites are designed as they are read.
            const bool readWhole = !command_.sheet.empty() || command_.share;
            std::vector<SiteRow> rows;
            if (readWhole) {
                SiteRow row;
                while (sites.Next(row)) {
                    if (!command_.sheet.empty() && rows.size() == kMostSheetPages) {
                        return UsageError(streams_.err,
                                          "--sheet draws at most " +
                                              std::to_string(kMostSheetPages) +
                                              " pages, one per site, and the site list " +
                                              shownName + " has more; split the list");
                    }
                    if (command_.share && rows.size() == kMostSharedSites) {
                        return UsageError(streams_.err,
                                          "--share-values shares the values of at most " +
                                              std::to_string(kMostSharedSites) +
                                              " sites, read whole before the first design, and "
                                              "the site list " +
                                              shownName + " has more; split the list");
                    }
                    rows.push_back(std::move(row));
                }
            }
            std::optional<SharedValues> shared;
            if (command_.share) {
                shared = ShareSites(rows);
                layout.shared = &*shared;
                SayLeftOut(*shared, shownName);
            }
            writer = MakeRecordWriter(command_.format, layout, streams_.out);
            RunOutput output{*writer, streams_.out, [&](OutputSink& sink) {
                                 return MakeRecordWriter(command_.format, layout, sink);
                             }};
            // The list's length is known when it was read first.
            const std::optional<std::uint64_t> designs =
                readWhole ? std::optional<std::uint64_t>(rows.size()) : std::nullopt;
            output.written = [&](std::uint64_t written) { line.ShowDesigns(written, designs); };
            std::size_t next = 0;
            const NextSiteRow nextRow = [&](SiteRow& row) {
                if (!readWhole) {
                    if (!sites.Next(row)) return false;
                } else {
                    if (next == rows.size()) return false;
                    row = std::move(rows[next++]);
                }
                units.Add(row);
                return true;
            };
            RunProducts products(command_, model_, pictures_, false, true, rows.size());
            if (shared) BeginShared(*shared);
            writer->Begin();
            begun = true;
            const RunCounts counts = RunSiteList(
                nextRow, model_, RowRequest(*writer), output, command_.threads,
                [&](std::uint64_t at, const std::string& why) {
                    line.Finish();
                    Message() << shownName << ':' << at << ": malformed line: " << why << '\n';
                },
                products.Keeper(),
                [&](std::uint64_t index, DesignRecord& record) {
                    if (shared && index < shared->sites.size()) {
                        record.shared = &shared->sites[index];
                    }
                });
            if (shared && command_.format == OutputFormat::Json) {
                writer->End();
                streams_.out.text() += "}\n";
                return Ended(counts, *writer, products, line, units.Warnings(), false);
            }
            return Ended(counts, *writer, products, line, units.Warnings());
        } catch (const SiteListError& error) {
            // The rows designed before the list broke off are written out whole, and the
            // message says where it broke off.
            if (begun) {
                writer->End();
                streams_.out.Finish();
            }
            line.Finish();
            Message() << error.what() << '\n';
            return kExitUsage;
        }
    }

    // The fewest R3 values for the sites of `rows`: each site designed on the run's threads and
    // its ways to make R3 found, then the sharing of them (shared_r3.h).
    SharedValues ShareSites(const std::vector<SiteRow>& rows) const {
        std::vector<SiteWays> ways(rows.size());
        InArena(command_.threads, [&] {
            tbb::parallel_for(std::size_t{0}, rows.size(), [&](std::size_t i) {
                DesignRecord record;
                record.line = rows[i].line;
                record.site = rows[i].site;
                record.typed = rows[i].typed;
                record.malformed = rows[i].malformed;
                RunDesign(record, model_, DesignRequest{}, false);
                ways[i] = AdmissibleWays(record, model_, command_.request, command_.share->limit);
            });
        });
        return ShareR3Values(std::move(ways), model_, command_.request, *command_.share);
    }

    // Names each site that the sharing leaves out, and why, on the error stream: the first
    // kMostLeftOutSaid of them, and how many more the output's sharing names.
    void SayLeftOut(const SharedValues& shared, const std::string& shownName) const {
        constexpr std::size_t kMostLeftOutSaid = 20;
        std::size_t said = 0, more = 0;
        for (const SharedSite& site : shared.sites) {
            if (site.assigned) continue;
            if (said == kMostLeftOutSaid) {
                ++more;
                continue;
            }
            ++said;
            Message() << shownName << ':' << site.line << ": site " << Shown(site.site)
                      << " is left out of --share-values: " << site.leftOut
                      << (site.faulted ? ".\n" : "; it is designed with its own R3.\n");
        }
        if (more > 0) {
            Message() << "and " << more << " more sites are left out of --share-values; the "
                      << "output's shared values name each, with why.\n";
        }
    }

    // What stands before the designs of a shared run: the sharing's section, object or line.
    void BeginShared(const SharedValues& shared) const {
        std::string& out = streams_.out.text();
        switch (command_.format) {
            case OutputFormat::Text:
                out += SharedValuesText(shared);
                break;
            case OutputFormat::Json:
                out += "{\"SharedValues\": " + SharedValuesJson(shared) + ",\n\"Designs\": ";
                break;
            case OutputFormat::JsonLines:
                out += "{\"SharedValues\": " + SharedValuesJson(shared) + "}\n";
                break;
            case OutputFormat::Csv:
                break;  // the rows carry it
        }
    }

    int ReportCounts(const RunCounts& counts) const {
        if (counts.faulted == 0) return kExitOk;
        Message() << counts.faulted << " of " << counts.rows
                  << (counts.rows == 1 ? " design" : " designs") << " faulted; "
                  << (command_.format == OutputFormat::Text ? "their blocks say why.\n"
                                                            : "their rows say why under error.\n");
        return kExitFault;
    }

    DesignCommand command_;  // a copy, to hold the values of --stock
    const CircuitModel& model_;
    const PictureWriter* pictures_;
    const RunStreams& streams_;
};

}  // namespace

int RunCommand(const DesignCommand& command, const CircuitModel& model,
               const PictureWriter* pictures, const RunStreams& streams) {
    try {
        const int status = CommandRun(command, model, pictures, streams).Run();
        // A warning or a message that could not be written (2>/dev/full) is lost to the user:
        // the status says so, as it says an output that could not be written.
        return streams.err ? status : std::max(status, kExitUsage);
    } catch (const OutputError& failure) {
        return OutputFailed(streams.err, failure);
    } catch (const std::bad_alloc&) {
        streams.err << kProgram << ": there is not enough memory to go on\n";
        return kExitUsage;
    }
}

int UsageError(std::ostream& err, std::string_view message) {
    err << kProgram << ": " << message << "\nTry '" << kProgram
        << " --help' for more information.\n";
    return kExitUsage;
}

int OutputFailed(std::ostream& err, const OutputError& failure) {
    if (failure.error() != EPIPE) {
        err << kProgram << ": " << failure.what() << ": " << std::strerror(failure.error()) << '\n';
    }
    return kExitUsage;
}

}  // namespace velmarq::designer
