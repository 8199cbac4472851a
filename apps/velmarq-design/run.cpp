/*
 * Carries out one command from its options to its exit status. The options and the entries are
 * checked first, then the request for a picture, and only then does a design run: a single one
 * through RunSingle, otherwise a sweep or a site list row by row through one RecordWriter. The
 * report goes to standard output through an OutputSink, messages to standard error, and the sink
 * is finished before faults are summed up or a picture is drawn. A failed write of the report
 * surfaces as an OutputError, which Run turns into a status.
 */
#include "apps/velmarq-design/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "designer/figures.h"
#include "designer/output_sink.h"
#include "designer/run_designs.h"
#include "designer/site_list.h"
#include "designer/sweep.h"
#if VELMARQ_DESIGN_PLOTS
#include "plot/plot_writer.h"
#endif

namespace velmarq::design_cli {

namespace {

using designer::DesignRecord;

// The window shows a fault in a message box with advice under it; here the same two lines go
// to standard error.
void ReportDesignFault(const DesignFault& fault) {
    std::cerr << kProgram << ": " << fault.what() << '\n'
              << "Correct the entry and run the command again.\n";
}

#if VELMARQ_DESIGN_PLOTS
// A picture of a sweep keeps each row's figures until the end, and no picture shows more points
// than this apart.
constexpr std::uint64_t kMostPlottedDesigns = 1'000'000;
#endif

// Why --plot cannot be done for this command, or nothing when it can.
std::optional<std::string> PlotProblem(const Options& options,
                                       const std::optional<designer::Sweep>& sweep) {
    // An empty --plot asks for no picture, so it is fine for every command and in every build.
    if (options.plot.empty()) return std::nullopt;
#if VELMARQ_DESIGN_PLOTS
    if (!plot::PlotFormatOf(options.plot)) {
        return "--plot " + options.plot + ": name a picture file ending in .svg or .png";
    }
    // There is no sweep when a site list was given, so that case is refused here together with a
    // sweep over anything besides the elevation. Testing `sweep` first also guards the uses of it
    // below.
    if (!sweep || !(sweep->IsSingle() || sweep->SweepsOnlyElevation())) {
        return "--plot draws one design, or a sweep over the elevation alone";
    }
    // The limit itself is allowed: 1,000,000 elevations pass and 1,000,001 are refused before the
    // first is designed.
    if (sweep->size() > kMostPlottedDesigns) {
        return "--plot draws a sweep of at most " + std::to_string(kMostPlottedDesigns) +
               " elevations; take a larger step";
    }
    return std::nullopt;
#else
    (void)sweep;
    return std::string("--plot: this velmarq-design was built without pictures (no Qt)");
#endif
}

// Writes the picture; false, with a message, when it cannot be written.
bool DrawPlot(const plot::Figure& figure, const std::string& file) {
#if VELMARQ_DESIGN_PLOTS
    // The message is printed here, so callers have only the status left to choose. Exceptions
    // other than PlotError pass through.
    try {
        plot::WritePlot(figure, file);
        return true;
    } catch (const plot::PlotError& error) {
        std::cerr << kProgram << ": " << error.what() << '\n';
        return false;
    }
#else
    (void)figure;
    (void)file;
    // In a build without pictures PlotProblem has already refused any --plot, so the callers,
    // which draw only when a file was named, do not get this far.
    return false;
#endif
}

int RunSingle(const designer::Sweep& sweep, const CircuitModel& model, const Checked& checked,
              const std::string& plotFile, designer::RecordWriter& writer,
              designer::OutputSink& sink) {
    DesignRecord record;
    record.typed = sweep.RowAt(0);
    designer::RunDesign(record, model, checked.standard, true);
    // A fault leaves nothing to show in text; JSON and CSV keep the row with its error.
    if (!record.fault || checked.format != designer::OutputFormat::Text) {
        writer.Begin();
        writer.Write(record);
        writer.End();
    }
    // Finished before anything goes to standard error, so the report is out ahead of the message
    // about it. If the write fails, the exception leaves from here and no picture is drawn.
    sink.Finish();
    if (record.fault) {
        ReportDesignFault(*record.fault);
        return kExitFault;
    }
    // Only a note: the figures have been written and the status stays kExitOk.
    if (!record.settled) {
        std::cerr << kProgram << ": note: the wiper did not settle within " << kPassCap
                  << " passes; the results are those of the last pass.\n";
    }
    if (!plotFile.empty() &&
        !DrawPlot(designer::TransferFigure(record, checked.edition), plotFile)) {
        return kExitUsage;
    }
    return kExitOk;
}

// Tells how many rows faulted and gives the status for it. Two faults in five rows of CSV read "2
// of 5 designs faulted; their rows say why under error."; the plural follows the number of rows,
// not of faults. A run with no rows has no faults either and counts as a success.
int ReportCounts(const designer::RunCounts& counts, designer::OutputFormat format) {
    if (counts.faulted == 0) return kExitOk;
    std::cerr << kProgram << ": " << counts.faulted << " of " << counts.rows
              << (counts.rows == 1 ? " design" : " designs") << " faulted; "
              << (format == designer::OutputFormat::Text ? "their blocks say why.\n"
                                                         : "their rows say why under error.\n");
    return kExitFault;
}

int RunDesigns(const Options& options) {
    Checked checked;
    std::optional<designer::Sweep> sweep;
    try {
        checked = CheckOptions(options);
        // Built inside the try because a range that cannot be read throws, and that is a usage
        // error like a bad option. From here on, an empty `sweep` means a site list.
        if (options.sites.empty()) sweep.emplace(options.typed);
    } catch (const std::exception& error) {
        return UsageError(error.what());
    }
    if (const auto problem = PlotProblem(options, sweep)) return UsageError(*problem);
    const CircuitModel& model = ModelOf(checked.edition);
    designer::RunLayout layout;
    layout.edition = checked.edition;
    layout.standard = checked.standard;
    layout.siteList = !options.sites.empty();
    layout.single = sweep && sweep->IsSingle();

    designer::OutputSink sink(stdout);
    // Declared after the sink it writes to, and so destroyed before it.
    const std::unique_ptr<designer::RecordWriter> writer =
        designer::MakeRecordWriter(checked.format, layout, sink);
    if (layout.single) return RunSingle(*sweep, model, checked, options.plot, *writer, sink);

    designer::RunCounts counts;
    // A picture of the sweep keeps five numbers of each row until the end.
    std::optional<designer::ElevationSweepFigure> figure;
    // Set only when a picture was asked for; PlotProblem has by then made sure that the run is a
    // sweep over the elevation alone.
    if (!options.plot.empty()) figure.emplace(checked.edition, checked.standard.series);
    if (sweep) {
        writer->Begin();
        designer::RecordSeen seen;
        if (figure) seen = [&](const DesignRecord& record) { figure->Add(record); };
        counts = designer::RunSweep(*sweep, model, checked.standard, *writer, seen);
    } else {
        std::ifstream file;
        // "-" always means standard input; a file of that name can be given as "./-".
        const bool fromInput = options.sites == "-";
        const std::string name = fromInput ? "standard input" : options.sites;
        if (!fromInput) {
            // A folder opens as a stream on Linux and only its first read fails.
            std::error_code ignored;
            if (std::filesystem::is_directory(options.sites, ignored)) {
                // The folder is never opened, so the reason has to be set by hand for the message
                // below, which reads errno.
                errno = EISDIR;
            } else {
                file.open(options.sites, std::ios::binary);
            }
            if (!file.is_open()) {
                std::cerr << kProgram << ": cannot read the site list " << options.sites << ": "
                          << std::strerror(errno) << '\n';
                return kExitUsage;
            }
        }
        try {
            // Made before Begin, so a list refused while the reader is being made leaves no report
            // begun.
            designer::SiteListReader sites(fromInput ? std::cin : file, name);
            writer->Begin();
            counts = designer::RunSiteList(sites, model, checked.standard, *writer,
                                           [&](std::uint64_t line, const std::string& why) {
                                               std::cerr << kProgram << ": " << name << ':' << line
                                                         << ": malformed line: " << why << '\n';
                                           });
        } catch (const designer::SiteListError& error) {
            std::cerr << kProgram << ": " << error.what() << '\n';
            return kExitUsage;
        }
    }
    writer->End();
    sink.Finish();
    const int status = ReportCounts(counts, checked.format);
    // True also when there were no rows at all, 0 of 0. The status is still the one from
    // ReportCounts. With 2 of 5 faulted the picture is drawn from the rest and the status stays
    // kExitFault, unless the drawing fails, which overrides it with kExitUsage.
    if (figure && counts.faulted == counts.rows) {
        std::cerr << kProgram << ": no design succeeded, so " << options.plot << " is not drawn.\n";
    } else if (figure && !DrawPlot(figure->Figure(), options.plot)) {
        return kExitUsage;
    }
    return status;
}

}  // namespace

int OutputFailed(const designer::OutputError& failure) {
    // EPIPE means that the reader of the pipe has gone, as when the output is cut short by head;
    // that gets no message, but the status still says that the report is incomplete.
    if (failure.error() != EPIPE) {
        std::cerr << kProgram << ": " << failure.what() << ": " << std::strerror(failure.error())
                  << '\n';
    }
    return kExitUsage;
}

// Only a failed write of the report is handled here; other exceptions go on to the caller.
int Run(const Options& options) {
    try {
        return RunDesigns(options);
    } catch (const designer::OutputError& failure) {
        return OutputFailed(failure);
    }
}

}  // namespace velmarq::design_cli
