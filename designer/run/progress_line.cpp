#include "designer/run/progress_line.h"

#include <string>

#include "designer/run/program_name.h"

namespace velmarq::designer {

namespace {

// Carriage return, the text, and the rest of the line erased (ECMA-48 EL).
constexpr const char* kEraseToEnd = "\x1b[K";

// Often enough to be seen moving, seldom enough to cost nothing beside the run.
constexpr auto kBetweenLines = std::chrono::milliseconds(100);

// `done` of `all` in whole percent, rounded down; all of nothing is done.
std::uint64_t Percent(std::uint64_t done, std::uint64_t all) {
    return all == 0 ? 100 : done * 100 / all;
}

}  // namespace

bool ProgressLine::Due(Clock::time_point now) const {
    if (!terminal_ || now - start_ < std::chrono::seconds(1)) return false;
    return !lastShown_ || now - *lastShown_ >= kBetweenLines;
}

void ProgressLine::Put(const std::string& text, Clock::time_point now) {
    err_ << '\r' << kProgram << ": " << text << kEraseToEnd << std::flush;
    shown_ = true;
    lastShown_ = now;
}

void ProgressLine::Show(int run, std::uint64_t done, std::uint64_t boards, Clock::time_point now) {
    if (!Due(now)) return;
    std::string text = "Monte Carlo: " + std::to_string(done) + " of " + std::to_string(boards) +
                       " boards (" + std::to_string(Percent(done, boards)) + " %)";
    if (run > 1) text += ", again for the percentiles (run " + std::to_string(run) + ")";
    Put(text, now);
}

void ProgressLine::ShowDesigns(std::uint64_t done, std::optional<std::uint64_t> designs,
                               Clock::time_point now) {
    if (!Due(now)) return;
    if (!designs) {
        Put(std::to_string(done) + " sites designed", now);
        return;
    }
    Put(std::to_string(done) + " of " + std::to_string(*designs) + " designs (" +
            std::to_string(Percent(done, *designs)) + " %)",
        now);
}

void ProgressLine::Finish() {
    if (!shown_) return;
    err_ << '\r' << kEraseToEnd << std::flush;
    shown_ = false;
}

}  // namespace velmarq::designer
