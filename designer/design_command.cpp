/*
 * Carries a parsed design command through to its exit status. Run settles the sweep, the plot
 * request and the layout before any record is written, then sends a single design to RunSingle and
 * a longer sweep or a site list to RunMany. Records go to the output stream and messages to the
 * error stream. Both paths finish the output before they report faults, and draw the picture last.
 * An OutputError thrown on the way is caught in RunCommand and turned into a status.
 */
#include "designer/design_command.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/design_iteration.h"
#include "designer/figures.h"
#include "designer/run_designs.h"
#include "designer/site_list.h"
#include "designer/sweep.h"

namespace velmarq::designer {

namespace {

// Why --plot cannot be done for this command, or nothing when it can.
std::optional<std::string> PlotProblem(const DesignCommand& command, const PictureWriter* pictures,
                                       const std::optional<Sweep>& sweep) {
    if (command.plot.empty()) return std::nullopt;
    // DrawPlot uses the picture writer without testing it, and relies on this check having ended
    // the run when there is none.
    if (pictures == nullptr) {
        return std::string("--plot: this velmarq-design was built without pictures (no Qt)");
    }
    if (!pictures->DrawsFormatOf(command.plot)) {
        return "--plot " + command.plot + ": name a picture file ending in .svg or .png";
    }
    // A site list leaves the sweep empty, so a plot asked for with a list is refused here too.
    if (!sweep || !(sweep->IsSingle() || sweep->SweepsOnlyElevation())) {
        return "--plot draws one design, or a sweep over the elevation alone";
    }
    return std::nullopt;
}

// One run's state: what was asked, with what, and where it goes.
class CommandRun {
  public:
    CommandRun(const DesignCommand& command, const CircuitModel& model,
               const PictureWriter* pictures, const RunStreams& streams)
        : command_(command), model_(model), pictures_(pictures), streams_(streams) {}

    int Run() {
        std::optional<Sweep> sweep;
        try {
            // A sweep is built only when no site list is named. From here on an empty sweep means
            // that the designs come from the list.
            if (command_.sites.empty()) sweep.emplace(command_.typed);
        } catch (const std::exception& error) {
            return UsageError(streams_.err, error.what());
        }
        // Checked before any design is run, so a plot that cannot be drawn costs no work and
        // leaves no partial output.
        if (const auto problem = PlotProblem(command_, pictures_, sweep)) {
            return UsageError(streams_.err, *problem);
        }
        RunLayout layout;
        layout.edition = model_.edition();
        layout.standard = command_.standard;
        layout.siteList = !command_.sites.empty();
        layout.single = sweep && sweep->IsSingle();
        const std::unique_ptr<RecordWriter> writer =
            MakeRecordWriter(command_.format, layout, streams_.out);
        if (layout.single) return RunSingle(*sweep, *writer);
        // RunMany gets the writer on the real output and also a way to make more writers of the
        // same format and layout on other sinks.
        const RunOutput output{*writer, streams_.out, [&](OutputSink& sink) {
                                   return MakeRecordWriter(command_.format, layout, sink);
                               }};
        return RunMany(sweep, output);
    }

  private:
    std::ostream& Message() const { return streams_.err << kProgram << ": "; }

    // Writes the picture; false, with a message, when it cannot be written.
    bool DrawPlot(const plot::Figure& figure) const {
        if (const auto why = pictures_->Draw(figure, command_.plot)) {
            Message() << *why << '\n';
            return false;
        }
        return true;
    }

    int RunSingle(const Sweep& sweep, RecordWriter& writer) const {
        DesignRecord record;
        record.typed = sweep.RowAt(0);
        // The last argument asks for the results text, whichever format is to be written.
        RunDesign(record, model_, command_.standard, true);
        // A fault leaves nothing to show in text; JSON and CSV keep the row with its error.
        if (!record.fault || command_.format != OutputFormat::Text) {
            writer.Begin();
            writer.Write(record);
            writer.End();
        }
        streams_.out.Finish();
        // A fault returns before the plot, so no picture is drawn of a design that has no results.
        if (record.fault) {
            // The window shows a fault in a message box with advice under it; here the same two
            // lines go to the error stream.
            Message() << record.fault->what() << '\n'
                      << "Correct the entry and run the command again.\n";
            return kExitFault;
        }
        // Only a note: the results are written already and the exit status stays that of a good
        // run.
        if (!record.settled) {
            Message() << "note: the wiper did not settle within " << kPassCap
                      << " passes; the results are those of the last pass.\n";
        }
        // The results are out by now, so a picture that cannot be written changes only the exit
        // status.
        if (!command_.plot.empty() && !DrawPlot(TransferFigure(record, model_.edition()))) {
            return kExitUsage;
        }
        return kExitOk;
    }

    int RunMany(const std::optional<Sweep>& sweep, const RunOutput& output) const {
        RecordWriter& writer = output.writer;
        RunCounts counts;
        // A picture of the sweep keeps what it can show of the rows, not the rows.
        std::optional<ElevationSweepFigure> figure;
        if (!command_.plot.empty()) figure.emplace(model_.edition(), command_.standard.series);
        if (sweep) {
            // The sweep's output is begun here but a site list's in RunSites, once its reader
            // exists. Beginning it before the branch would write a header even for a list that
            // cannot be opened.
            writer.Begin();
            RecordSeen seen;
            // Without a figure the callback stays empty, as nothing needs to see the records
            // again.
            if (figure) seen = [&](const DesignRecord& record) { figure->Add(record); };
            counts = RunSweep(*sweep, model_, command_.standard, output, command_.threads, seen);
        } else if (const auto siteCounts = RunSites(output)) {
            counts = *siteCounts;
        } else {
            return kExitUsage;
        }
        writer.End();
        streams_.out.Finish();
        const int status = ReportCounts(counts);
        // With 5 of 5 rows faulted there is nothing to plot, and the status from ReportCounts
        // stands. With 4 of 5 the picture is still drawn from the rows that were added, and the
        // run returns the fault status unless the drawing fails.
        if (figure && counts.faulted == counts.rows) {
            Message() << "no design succeeded, so " << command_.plot << " is not drawn.\n";
        } else if (figure && !DrawPlot(figure->Figure())) {
            return kExitUsage;
        }
        return status;
    }

    // Designs the site list; nothing, with a message, when it cannot be read.
    std::optional<RunCounts> RunSites(const RunOutput& output) const {
        std::ifstream file;
        const bool fromInput = command_.sites == "-";
        const std::string name = fromInput ? "standard input" : command_.sites;
        if (!fromInput) {
            // A folder opens as a stream on Linux and only its first read fails.
            std::error_code ignored;
            // This overload reports through the error code instead of throwing. A path that does
            // not exist answers false and goes on to the open, whose failure is then reported
            // below.
            if (std::filesystem::is_directory(command_.sites, ignored)) {
                // The file is left unopened, so the test below fails as for any unreadable file
                // and its message takes its reason from this errno.
                errno = EISDIR;
            } else {
                file.open(command_.sites, std::ios::binary);
            }
            if (!file.is_open()) {
                Message() << "cannot read the site list " << command_.sites << ": "
                          << std::strerror(errno) << '\n';
                return std::nullopt;
            }
        }
        try {
            // The reader is made before Begin, so if making it throws, no output has been begun.
            SiteListReader sites(fromInput ? streams_.in : file, name);
            output.writer.Begin();
            // A malformed line is reported as it is met, with the list's name and line number, and
            // does not by itself end the run here.
            return RunSiteList(sites, model_, command_.standard, output, command_.threads,
                               [&](std::uint64_t line, const std::string& why) {
                                   Message() << name << ':' << line << ": malformed line: " << why
                                             << '\n';
                               });
        } catch (const SiteListError& error) {
            Message() << error.what() << '\n';
            return std::nullopt;
        }
    }

    int ReportCounts(const RunCounts& counts) const {
        // One faulted design is enough for the fault status, even if the others succeeded.
        if (counts.faulted == 0) return kExitOk;
        Message() << counts.faulted << " of " << counts.rows
                  << (counts.rows == 1 ? " design" : " designs") << " faulted; "
                  << (command_.format == OutputFormat::Text ? "their blocks say why.\n"
                                                            : "their rows say why under error.\n");
        return kExitFault;
    }

    // Only references and a pointer are held, which is enough because RunCommand makes, runs and
    // drops this object within one expression while its own arguments are alive.
    const DesignCommand& command_;
    const CircuitModel& model_;
    const PictureWriter* pictures_;
    const RunStreams& streams_;
};

}  // namespace

int RunCommand(const DesignCommand& command, const CircuitModel& model,
               const PictureWriter* pictures, const RunStreams& streams) {
    try {
        return CommandRun(command, model, pictures, streams).Run();
    } catch (const OutputError& failure) {
        return OutputFailed(streams.err, failure);
    }
}

int UsageError(std::ostream& err, std::string_view message) {
    err << kProgram << ": " << message << "\nTry '" << kProgram
        << " --help' for more information.\n";
    return kExitUsage;
}

int OutputFailed(std::ostream& err, const OutputError& failure) {
    // EPIPE means the reader of the output has gone away, as when it is piped into head, and that
    // deserves no message. The status is the same either way.
    if (failure.error() != EPIPE) {
        err << kProgram << ": " << failure.what() << ": " << std::strerror(failure.error()) << '\n';
    }
    return kExitUsage;
}

}  // namespace velmarq::designer
