// velmarq-design: the barometer's signal conditioner designed from the command line, one design,
// a sweep or a site list at a time, with the same entries, faults and results as the windows.
// This file binds the options to the run (designer/design_command.h): the edition's model, the
// standard streams, and the plot writer where Qt is built.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "apps/velmarq-design/options.h"
#include "core/edition_models.h"
#include "designer/design_command.h"
#include "designer/output_sink.h"
#if VELMARQ_DESIGN_PLOTS
#include "plot/plot_writer.h"
#endif

namespace {

using namespace velmarq;

#if VELMARQ_DESIGN_PLOTS
// The pictures of --plot drawn by the plot writer (Qt, offscreen).
class PlotWriterPictures final : public designer::PictureWriter {
  public:
    bool DrawsFormatOf(const std::string& file) const override {
        return plot::PlotFormatOf(file).has_value();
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

int Run(const design_cli::Options& options) {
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
    return designer::RunCommand(checked.command, ModelOf(checked.edition), pictures,
                                {out, std::cerr, std::cin});
}

int Main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    design_cli::Options options;
    CLI::App app;
    design_cli::DescribeOptions(app, options);
    try {
        app.parse(argc, argv);
        design_cli::ReportUnknown(app);
    } catch (const CLI::CallForHelp&) {
        return Print(app.help());
    } catch (const CLI::CallForVersion&) {
        return Print(std::string(designer::kProgram) + ' ' + VELMARQ_VERSION + '\n');
    } catch (const CLI::ParseError& error) {
        return designer::UsageError(std::cerr, error.what());
    }
    return Run(options);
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
