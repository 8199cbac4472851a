#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace velmarq::designer {

// A line on a terminal that says how far a long Monte Carlo has come, rewritten in place: shown
// only once the run has taken a second, and wiped when it ends, so that a short run and a
// redirected error stream see nothing of it.
class ProgressLine {
  public:
    using Clock = std::chrono::steady_clock;

    // `terminal`: whether `err` is a terminal; nothing is ever written when it is not.
    ProgressLine(std::ostream& err, bool terminal, Clock::time_point start = Clock::now())
        : err_(err), terminal_(terminal), start_(start) {}
    ~ProgressLine() { Finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Boards `done` of `boards` in run `run` of the boards (a second run finds the percentiles
    // of more boards than are kept), at `now`.
    void Show(int run, std::uint64_t done, std::uint64_t boards,
              Clock::time_point now = Clock::now());
    // Wipes the line, if one is shown.
    void Finish();

  private:
    std::ostream& err_;
    bool terminal_;
    Clock::time_point start_;
    bool shown_ = false;
};

}  // namespace velmarq::designer
