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

int main(int argc, char** argv) {
    using namespace velmarq::design_cli;
    std::ios::sync_with_stdio(false);
    Options options;
    CLI::App app;
    DescribeOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return kExitOk;
    } catch (const CLI::CallForVersion&) {
        std::cout << kProgram << ' ' << VELMARQ_VERSION << '\n';
        return kExitOk;
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    return Run(options);
}
