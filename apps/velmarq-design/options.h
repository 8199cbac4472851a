#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/edition.h"
#include "core/entry_texts.h"
#include "designer/run/design_command.h"

namespace velmarq::design_cli {

// The command line as parsed, before the run.
struct Options {
    std::string edition;
    EntryTexts typed = InitialEntryTexts();
    std::string format = "text";
    std::string units;
    std::string sites;
    std::string series;
    std::string r3;
    std::string r3Parts;
    std::string stock;
    std::string plot;
    // The tolerance analysis of the board fitted with R3.
    bool listParts = false;
    std::vector<std::string> tolerances;
    bool worstCase = false;
    std::string boards;
    std::string seed;
    std::string distribution;
    std::string limit;
    // The fewest R3 values for a site list.
    bool shareValues = false;
    std::string minYield;
    // The board in service.
    std::string temperature;
    std::string calibrationTemperature;
    std::string years;
    std::string sensorSupply;
    std::vector<std::string> tempcos;
    std::vector<std::string> drifts;
    std::string threads;
    std::string testPressure;
    bool selectOnTest = false;
    // The bench of the calibration, each bound as typed.
    std::string meterError;
    std::string trimStep;
    std::string pressureError;
    bool strict = false;
    std::string sheet;
    std::string bom;
    std::string spares;
    std::string quantity;
};

// The options, their help and the checks that need nothing but their own text.
void DescribeOptions(CLI::App& app, Options& options);

// Throws CLI::ValidationError naming the first option given an empty value ("", as an unset
// variable in a script gives): taken as no option at all, it would run another command than the
// one asked for, and succeed.
void ReportEmpty(const CLI::App& app);

// Throws CLI::ValidationError naming the first word on the command line that no option took.
void ReportUnknown(const CLI::App& app);

// The options checked: the edition whose model runs the command, and the command. Throws
// CLI::ValidationError with a message for the user.
struct CheckedOptions {
    Edition edition = kEditions[0];
    designer::DesignCommand command;
};
CheckedOptions CheckOptions(const Options& options);

}  // namespace velmarq::design_cli
