/*
 * Redraws one terminal line from its start; drawing sets a flag that tells the wipe whether there
 * is anything to erase.
 */
#include "designer/progress_line.h"

#include "designer/design_command.h"

namespace velmarq::designer {

namespace {

// Carriage return, the text, and the rest of the line erased (ECMA-48 EL).
constexpr const char* kEraseToEnd = "\x1b[K";

}  // namespace

void ProgressLine::Show(int run, std::uint64_t done, std::uint64_t boards, Clock::time_point now) {
    if (!terminal_ || now - start_ < std::chrono::seconds(1)) return;
    // Zero boards would divide by zero; otherwise rounds down, so 999 of 1000 gives 99.
    const std::uint64_t percent = boards == 0 ? 100 : done * 100 / boards;
    err_ << '\r' << kProgram << ": Monte Carlo: " << done << " of " << boards << " boards ("
         << percent << " %)";
    if (run > 1) err_ << ", again for the percentiles (run " << run << ")";
    err_ << kEraseToEnd << std::flush;
    shown_ = true;
}

void ProgressLine::Finish() {
    // A repeated call, such as the destructor's after an explicit one, writes nothing.
    if (!shown_) return;
    err_ << '\r' << kEraseToEnd << std::flush;
    shown_ = false;
}

}  // namespace velmarq::designer
