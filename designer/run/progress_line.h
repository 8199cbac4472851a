#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace velmarq::designer {

// A line on a terminal that says how far a long run has come (a Monte Carlo, a sweep, a site
// list), rewritten in place: shown only once the run has taken a second, at most ten times a
// second, and wiped when it ends, so that a short run and a redirected error stream see nothing
// of it. A message written while it is shown wipes it first (Finish); the next Show draws it
// again.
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
    // Designs `done` of `designs` written, or of a site list whose length is not known.
    void ShowDesigns(std::uint64_t done, std::optional<std::uint64_t> designs,
                     Clock::time_point now = Clock::now());
    // Wipes the line, if one is shown.
    void Finish();

  private:
    // Whether a line is due at `now`.
    bool Due(Clock::time_point now) const;
    void Put(const std::string& text, Clock::time_point now);

    std::ostream& err_;
    bool terminal_;
    Clock::time_point start_;
    bool shown_ = false;
    std::optional<Clock::time_point> lastShown_;
};

}  // namespace velmarq::designer
