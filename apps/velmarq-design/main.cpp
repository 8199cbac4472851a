// velmarq-design: the barometer's signal conditioner designed from the command line, one design,
// a sweep or a site list at a time, with the same entries, faults and results as the windows.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "apps/velmarq-design/options.h"
#include "apps/velmarq-design/run.h"

namespace {

// The help or the version onto standard output, or the status of a write that failed.
int Print(const std::string& text) {
    velmarq::designer::OutputSink sink(stdout);
    sink.text() = text;
    try {
        sink.Finish();
    } catch (const velmarq::designer::OutputError& failure) {
        return velmarq::design_cli::OutputFailed(failure);
    }
    return velmarq::design_cli::kExitOk;
}

int Main(int argc, char** argv) {
    using namespace velmarq::design_cli;
    std::ios::sync_with_stdio(false);
    Options options;
    CLI::App app;
    DescribeOptions(app, options);
    try {
        app.parse(argc, argv);
        ReportUnknown(app);
    } catch (const CLI::CallForHelp&) {
        return Print(app.help());
    } catch (const CLI::CallForVersion&) {
        return Print(std::string(kProgram) + ' ' + VELMARQ_VERSION + '\n');
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    return Run(options);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& error) {  // out of memory, a stream that cannot be read
        std::fprintf(stderr, "%s: %s\n", velmarq::design_cli::kProgram, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: an unknown failure\n", velmarq::design_cli::kProgram);
    }
    return velmarq::design_cli::kExitUsage;
}
