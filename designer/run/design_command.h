#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/circuit_model.h"
#include "core/entry_texts.h"
#include "designer/outputs/output_sink.h"
#include "designer/outputs/record_writer.h"
#include "designer/parts/standard_value_report.h"
#include "designer/record/shared_r3.h"
#include "designer/run/program_name.h"
#include "designer/sheet/parts_list.h"
#include "plot/figure.h"
#include "plot/sheet.h"

// One run of velmarq-design, from its checked options to its exit status: one design, a sweep or
// a site list onto the output, the picture when asked, and every fault reported. The program
// adds the option parser and binds the edition's model and the picture writer.
namespace velmarq::designer {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFault = 1;  // a design faulted, or had a warning under --strict
inline constexpr int kExitUsage = 2;  // the command could not be run as asked

// What the user asked for, once the options are checked. Every member has an initialiser, so
// that a command can be written with the designated ones it needs.
struct DesignCommand {
    OutputFormat format = OutputFormat::Text;
    DesignRequest request{};
    EntryTexts typed = InitialEntryTexts();  // each one a value or a range; unused with `sites`
    std::string sites{};                     // a site list's file, "-" for the input, or empty
    std::string plot{};                      // the picture's file, or empty for none
    std::string stock{};       // --stock: a file of the values the search joins, or empty
    std::string sheet{};       // the design sheet's file (PDF), or empty
    std::string bom{};         // the parts list's file (CSV), or empty
    PartsListRequest order{};  // its spares and the boards of a design without a site's
    // --share-values: the fewest R3 values for the site list, each site fitted with its share.
    std::optional<ShareRequest> share{};
    bool listParts = false;  // list the parts the tolerance analysis varies, instead of the run
    bool strict = false;     // a warning makes the exit status kExitFault
    unsigned threads = 1;    // the most threads that design a sweep's or a site list's rows
    // The units of the entries' numbers and echoes in the outputs; none: as the entries are
    // typed (a site list's as its header names them), else the window's.
    std::optional<UnitSystem> units{};
};

// A design sheet being drawn, page by page, in memory.
class SheetDrawing {
  public:
    virtual ~SheetDrawing() = default;
    // Draws `page` as the next page; returns why it could not, for the user, or nothing.
    virtual std::optional<std::string> AddPage(const plot::SheetPage& page) = 0;
    // Ends the document and returns its bytes.
    virtual std::string Finish() = 0;
};

// Draws the figures of --plot into picture files, and the pages of --sheet. The drawing needs a
// toolkit that this library goes without, so the program that has one hands it in.
class PictureWriter {
  public:
    virtual ~PictureWriter() = default;
    // Whether the name of `file` asks for a format that this writer draws.
    virtual bool DrawsFormatOf(const std::string& file) const = 0;
    // Why `file` could not be written as things stand (a missing folder, a file the user may
    // not write), for the user, or nothing. Makes, opens and changes nothing: a run asks before
    // its first design, so that a long one does not end in a picture that goes nowhere.
    virtual std::optional<std::string> CannotWrite(const std::string& file) const = 0;
    // Draws `figure` into `file`; returns why it could not, for the user, or nothing.
    virtual std::optional<std::string> Draw(const plot::Figure& figure,
                                            const std::string& file) const = 0;
    // A new design sheet whose document is titled `title`; null when this writer draws none.
    virtual std::unique_ptr<SheetDrawing> StartSheet(const std::string& /*title*/) const {
        return nullptr;
    }
};

// Where a run writes and reads: the designs onto `out`, the messages onto `err`, and a site list
// named "-" from `in`.
struct RunStreams {
    OutputSink& out;
    std::ostream& err;
    std::istream& in;
    bool errIsTerminal = false;  // a long run shows its progress there
    // Rows written to the same terminal show how far a run has come themselves, and a progress
    // line between them would be cut into them: a run of many rows shows none then.
    bool outIsTerminal = false;
};

// Runs `command` with `model`, drawing pictures and sheets with `pictures` (null: this program
// draws none). The picture, the sheet and the parts list are written once every design is made,
// each through the one safe writer (files/safe_file.h); whether each can be written is asked
// before the first design. Returns the exit status: kExitOk, kExitFault when a design faulted,
// kExitUsage when the command could not be run as asked (a picture it cannot draw, a site list
// it cannot read, an output or a file it cannot write, a message or warning that the error
// stream did not take, not enough memory).
int RunCommand(const DesignCommand& command, const CircuitModel& model,
               const PictureWriter* pictures, const RunStreams& streams);

// Writes "velmarq-design: MESSAGE" and the pointer to --help onto `err`; returns kExitUsage.
int UsageError(std::ostream& err, std::string_view message);

// Says on `err` why the output could not be written and returns kExitUsage. A reader that has
// gone away (`| head`) wants no more and no message, as with any command-line tool.
int OutputFailed(std::ostream& err, const OutputError& failure);

}  // namespace velmarq::designer
