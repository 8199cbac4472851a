#include "designer/run/preflight.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "core/shown_text.h"
#include "designer/sheet/design_sheet.h"
#include "designer/text/typed_text.h"
#include "files/safe_file.h"
#include "files/write_failure.h"

namespace velmarq::designer {

namespace {

std::string Shown(const std::string& name) { return ShownText(name, kShowAll); }

// Why --plot cannot be done for this command, or nothing when it can.
std::optional<std::string> PlotProblem(const DesignCommand& command, const PictureWriter* pictures,
                                       const std::optional<Sweep>& sweep) {
    if (command.plot.empty()) return std::nullopt;
    if (pictures == nullptr) {
        return std::string("--plot: this velmarq-design was built without pictures (no Qt)");
    }
    if (!pictures->DrawsFormatOf(command.plot)) {
        return "--plot " + Shown(command.plot) + ": name a picture file ending in .svg or .png";
    }
    if (sweep && !(sweep->IsSingle() || sweep->SweepsOnlyElevation())) {
        return "--plot draws one design, a sweep over the elevation alone, or a site list";
    }
    return std::nullopt;
}

// Why --sheet cannot be done for this command, or nothing when it can. A site list's length is
// known only once it is read, so its pages are counted apart (RunSites).
std::optional<std::string> SheetProblem(const DesignCommand& command, const PictureWriter* pictures,
                                        const std::optional<Sweep>& sweep) {
    if (command.sheet.empty()) return std::nullopt;
    if (pictures == nullptr) {
        return std::string("--sheet: this velmarq-design was built without pictures (no Qt)");
    }
    if (!EndsWithSameName(command.sheet, ".pdf")) {
        return "--sheet " + Shown(command.sheet) + ": name a PDF file ending in .pdf";
    }
    if (sweep && sweep->size() > kMostSheetPages) {
        return "--sheet draws at most " + std::to_string(kMostSheetPages) +
               " pages, one per design, and this sweep makes " + std::to_string(sweep->size()) +
               "; take a larger step";
    }
    return std::nullopt;
}

// Why --bom cannot be done, or nothing: "-" would be standard output, which the designs take.
std::optional<std::string> PartsListProblem(const DesignCommand& command) {
    if (command.bom != "-") return std::nullopt;
    return std::string("--bom -: name a file; standard output takes the designs");
}

// The system's own limit on the symbolic links one name may lead through (ELOOP beyond it).
constexpr int kMostLinksFollowed = 40;

// The file that a write to `name` reaches, as an absolute path: the folders' symbolic links
// resolved and "." and ".." taken, and a symbolic link at the name followed as the writer follows
// it, to its target whether or not that exists yet (a dangling link creates its target). So two
// names that reach one file, existing or new, give one path.
std::filesystem::path WrittenPath(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::path path = fs::absolute(name, ignored);
    for (int links = 0; links <= kMostLinksFollowed; ++links) {
        // Resolves every part that exists, the name's own link too when its target exists.
        fs::path resolved = fs::weakly_canonical(path, ignored);
        if (resolved.empty()) resolved = path.lexically_normal();
        if (!fs::is_symlink(resolved, ignored)) return resolved;
        const fs::path target = fs::read_symlink(resolved, ignored);
        if (target.empty()) return resolved;
        path = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    return path;
}

// Whether `a` and `b` name one file: the same path once resolved, or an existing file reached by
// both (a hard link has two paths).
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ignored;
    return WrittenPath(a) == WrittenPath(b) || std::filesystem::equivalent(a, b, ignored);
}

// The files a run writes are apart from each other and from the files it reads, whichever names
// reach them: a parts list written over its own site list, or a sheet over the stock file, would
// lose the list.
std::optional<std::string> SameFileProblem(const DesignCommand& command) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--plot", &command.plot}, {"--sheet", &command.sheet}, {"--bom", &command.bom}};
    // A site list "-" is standard input, which is a file to keep when it was redirected from one
    // (a pipe or a terminal is nothing an output can name); a stock file "-" is a file of that
    // name.
    std::error_code ignored;
    const std::string stdinFile =
        std::filesystem::is_regular_file("/dev/stdin", ignored) ? "/dev/stdin" : "";
    const std::pair<const char*, std::string> inputs[] = {
        {"site list", command.sites == "-" ? stdinFile : command.sites},
        {"stock file", command.stock}};
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        const auto& [option, file] = outputs[i];
        if (file->empty()) continue;
        for (const auto& [what, input] : inputs) {
            if (!input.empty() && SameFile(*file, input)) {
                return std::string(option) + " " + Shown(*file) + " names the " + what +
                       " that the run reads; name another file";
            }
        }
        for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
            const auto& [otherOption, other] = outputs[j];
            if (other->empty() || !SameFile(*file, *other)) continue;
            if (*file == *other) {
                return std::string(option) + " and " + otherOption + " name the same file " +
                       Shown(*file) + "; name two files";
            }
            return std::string(option) + " " + Shown(*file) + " and " + otherOption + " " +
                   Shown(*other) + " lead to one file, " + Shown(WrittenPath(*file).string()) +
                   "; name two files";
        }
    }
    return std::nullopt;
}

// Why `file` cannot be written as things stand, for the user, or nothing.
std::optional<std::string> CannotWriteFile(const std::string& file, std::string_view what) {
    try {
        CheckFileWritable(file);
    } catch (const FileWriteError& error) {
        return DescribeWriteFailure(what, file, error.what());
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CommandProblem(const DesignCommand& command,
                                          const PictureWriter* pictures,
                                          const std::optional<Sweep>& sweep) {
    for (auto& problem :
         {PlotProblem(command, pictures, sweep), SheetProblem(command, pictures, sweep),
          PartsListProblem(command), SameFileProblem(command)}) {
        if (problem) return problem;
    }
    return std::nullopt;
}

std::string PlotFileBeside(const std::string& plot, std::string_view word) {
    const std::filesystem::path path(plot);
    std::string name = path.stem().string();
    name += word;
    name += path.extension().string();
    return (path.parent_path() / name).string();
}

std::vector<ServicePlot> ServicePlotFiles(const DesignCommand& command,
                                          const std::optional<Sweep>& sweep) {
    const std::optional<ServiceConditions>& at = command.request.tolerance.inService;
    if (command.plot.empty() || !sweep || !sweep->IsSingle() || !at) return {};
    std::vector<ServicePlot> plots;
    if (at->hiCelsius > at->loCelsius) {
        plots.push_back({PlotFileBeside(command.plot, kServiceBandPlotWord), true});
    }
    plots.push_back({PlotFileBeside(command.plot, kBudgetPlotWord), false});
    return plots;
}

std::optional<std::string> BoardsPlotFile(const DesignCommand& command,
                                          const std::optional<Sweep>& sweep) {
    const std::optional<MonteCarloAsked>& boards = command.request.tolerance.monteCarlo;
    if (command.plot.empty() || !sweep || !sweep->IsSingle() ||
        !command.request.calibration.Asked() || !boards || !boards->limit) {
        return std::nullopt;
    }
    return PlotFileBeside(command.plot, kBoardsPlotWord);
}

std::optional<std::string> OutputFileProblem(const DesignCommand& command,
                                             const PictureWriter* pictures,
                                             const std::optional<Sweep>& sweep) {
    if (!command.plot.empty()) {
        if (auto why = pictures->CannotWrite(command.plot)) return why;
    }
    for (const ServicePlot& plot : ServicePlotFiles(command, sweep)) {
        if (auto why = pictures->CannotWrite(plot.file)) return why;
    }
    if (const std::optional<std::string> file = BoardsPlotFile(command, sweep)) {
        if (auto why = pictures->CannotWrite(*file)) return why;
    }
    if (!command.sheet.empty()) {
        if (auto why = CannotWriteFile(command.sheet, kSheetContents)) return why;
    }
    if (!command.bom.empty()) {
        if (auto why = CannotWriteFile(command.bom, kPartsContents)) return why;
    }
    return std::nullopt;
}

}  // namespace velmarq::designer
