// velmarq-design: the barometer's signal conditioner designed from the command line, one design,
// a sweep or a site list at a time, with the same entries, faults and results as the windows.
// This file binds the options to the run (designer/run/design_command.h): the edition's model, the
// standard streams, and the plot writer where Qt is built.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "apps/velmarq-design/options.h"
#include "core/edition_models.h"
#include "core/shown_text.h"
#include "designer/outputs/output_sink.h"
#include "designer/run/design_command.h"
#if VELMARQ_DESIGN_PLOTS
#include "plot/plot_writer.h"
#include "plot/sheet_writer.h"
#endif

namespace {

using namespace velmarq;

#if VELMARQ_DESIGN_PLOTS
// The pages of --sheet drawn into a PDF in memory by the sheet writer (Qt, offscreen).
class PdfSheet final : public designer::SheetDrawing {
  public:
    explicit PdfSheet(const std::string& title) : document_(title) {}
    std::optional<std::string> AddPage(const plot::SheetPage& page) override {
        try {
            document_.AddPage(page);
        } catch (const plot::PlotError& error) {
            return error.what();
        }
        return std::nullopt;
    }
    std::string Finish() override { return document_.Finish(); }

  private:
    plot::SheetDocument document_;
};

// The pictures of --plot drawn by the plot writer, and the sheets of --sheet (Qt, offscreen).
class PlotWriterPictures final : public designer::PictureWriter {
  public:
    bool DrawsFormatOf(const std::string& file) const override {
        return plot::PlotFormatOf(file).has_value();
    }
    std::optional<std::string> CannotWrite(const std::string& file) const override {
        try {
            plot::CheckPlotFile(file);
        } catch (const plot::PlotError& error) {
            return error.what();
        }
        return std::nullopt;
    }
    std::optional<std::string> Draw(const plot::Figure& figure,
                                    const std::string& file) const override {
        try {
            plot::WritePlot(figure, file);
        } catch (const plot::PlotError& error) {
            return error.what();
        }
        return std::nullopt;
    }
    std::unique_ptr<designer::SheetDrawing> StartSheet(const std::string& title) const override {
        return std::make_unique<PdfSheet>(title);
    }
};
#endif

// The help or the version onto standard output, or the status of a write that failed.
int Print(const std::string& text) {
    designer::OutputSink sink(stdout);
    sink.text() = text;
    try {
        sink.Finish();
    } catch (const designer::OutputError& failure) {
        return designer::OutputFailed(std::cerr, failure);
    }
    return designer::kExitOk;
}

int DesignFromOptions(const design_cli::Options& options) {
    design_cli::CheckedOptions checked;
    try {
        checked = design_cli::CheckOptions(options);
    } catch (const std::exception& error) {
        return designer::UsageError(std::cerr, error.what());
    }
#if VELMARQ_DESIGN_PLOTS
    const PlotWriterPictures writer;
    const designer::PictureWriter* pictures = &writer;
#else
    const designer::PictureWriter* pictures = nullptr;
#endif
    designer::OutputSink out(stdout);
    const bool errIsTerminal = isatty(STDERR_FILENO) == 1;
    const bool outIsTerminal = isatty(STDOUT_FILENO) == 1;
    return designer::RunCommand(checked.command, ModelOf(checked.edition), pictures,
                                {out, std::cerr, std::cin, errIsTerminal, outIsTerminal});
}

int Main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    design_cli::Options options;
    CLI::App app;
    design_cli::DescribeOptions(app, options);
    try {
        app.parse(argc, argv);
        design_cli::ReportUnknown(app);
        design_cli::ReportEmpty(app);
    } catch (const CLI::CallForHelp&) {
        return Print(app.help());
    } catch (const CLI::CallForVersion&) {
        return Print(std::string(designer::kProgram) + ' ' + VELMARQ_VERSION + '\n');
    } catch (const CLI::ParseError& error) {
        // The parser's messages quote what was typed (ReportUnknown's too): shown, not obeyed.
        return designer::UsageError(std::cerr, ShownText(error.what(), kShowAll));
    }
    return DesignFromOptions(options);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& error) {  // out of memory, a stream that cannot be read
        std::fprintf(stderr, "%s: %s\n", velmarq::designer::kProgram, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: an unknown failure\n", velmarq::designer::kProgram);
    }
    return velmarq::designer::kExitUsage;
}
