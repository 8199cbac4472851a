#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "designer/entries/sweep.h"
#include "designer/run/design_command.h"

// The checks a command passes before its first design, so that a long run does not end in a
// picture, a sheet or a parts list that cannot be made or goes nowhere. The option parser has
// checked each option alone; these look at the options together and at the files they name.
namespace velmarq::designer {

// What the design sheet and the parts list are called in the messages about their files.
inline constexpr const char* kSheetContents = "design sheet";
inline constexpr const char* kPartsContents = "parts list";

// Why `command` cannot be run as asked, or nothing: a picture or a sheet this program does not
// draw (`pictures` null: it draws none) or not of this kind of run (`sweep`: the command's
// entries, none for a site list), a parts list onto standard output, or two outputs, or an
// output and the site list, that name one file.
std::optional<std::string> CommandProblem(const DesignCommand& command,
                                          const PictureWriter* pictures,
                                          const std::optional<Sweep>& sweep);

// The pictures of the board in service that --plot of one design with --temperature or --years
// draws beside its own: the band against temperature (when the range is more than one
// temperature) and the error budget, each named after --plot's file with its word before the
// extension ("transfer.png": "transfer-in-service.png" and "transfer-budget.png"). None for any
// other command.
inline constexpr std::string_view kServiceBandPlotWord = "-in-service";
inline constexpr std::string_view kBudgetPlotWord = "-budget";
std::string PlotFileBeside(const std::string& plot, std::string_view word);
struct ServicePlot {
    std::string file;
    bool band = false;  // else the budget
};
std::vector<ServicePlot> ServicePlotFiles(const DesignCommand& command,
                                          const std::optional<Sweep>& sweep);

// The histogram of the calibrated boards' error that --plot of one design draws beside its own
// when the boards are calibrated (--test-pressure, --select-on-test) and counted against a limit
// (--boards, --limit): "transfer.png" gives "transfer-boards.png". Nothing for any other command.
inline constexpr std::string_view kBoardsPlotWord = "-boards";
std::optional<std::string> BoardsPlotFile(const DesignCommand& command,
                                          const std::optional<Sweep>& sweep);

// Why one of the files `command` writes cannot be written as things stand, or nothing. Makes,
// opens and changes nothing.
std::optional<std::string> OutputFileProblem(const DesignCommand& command,
                                             const PictureWriter* pictures,
                                             const std::optional<Sweep>& sweep);

}  // namespace velmarq::designer
