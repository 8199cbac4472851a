#pragma once

// A test's work in a child process of its own, so that what it sets (its user, limits, signals,
// folder) stays there, and what it sends back.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace velmarq::testing {

// What a child process sent back, and how it ended.
struct ChildOutcome {
    std::string message;  // the text its work returned
    bool exited = false;  // ended through _exit, not by a signal
    int signal = 0;       // the signal that ended it, if one did
};

// A child process that runs `work` (which sets the child up as the case needs: its user, its
// limits, its signals, its folder, and then writes), sends back the text that `work` returns
// and ends with _exit(0), so that nothing of the test runs twice. The writer's settings stay in
// the child. Wait takes the text and reaps the child; the test may do its part in between.
class ChildProcess {
  public:
    explicit ChildProcess(const std::function<std::string()>& work) {
        if (::pipe(channel_) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(channel_[0]);
            const std::string result = work();
            (void)!::write(channel_[1], result.data(), result.size());
            ::_exit(0);
        }
        ::close(channel_[1]);
    }
    // A child not waited for (the test stopped early) is killed, so that nothing waits on it.
    ~ChildProcess() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            Wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    ChildOutcome Wait() {
        ChildOutcome outcome;
        if (child_ <= 0) {
            outcome.message = "no child process could be started";
            return outcome;
        }
        char buffer[4096];
        for (ssize_t got; (got = ::read(channel_[0], buffer, sizeof buffer)) > 0;)
            outcome.message.append(buffer, static_cast<std::size_t>(got));
        ::close(channel_[0]);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        outcome.exited = WIFEXITED(status);
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return outcome;
    }

  private:
    int channel_[2] = {-1, -1};
    pid_t child_ = -1;
};

// Runs `work` in a child process as ChildProcess does and waits for it.
inline ChildOutcome RunInChild(const std::function<std::string()>& work) {
    return ChildProcess(work).Wait();
}

}  // namespace velmarq::testing
