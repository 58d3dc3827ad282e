// Running a piece of a test in a child process with a time limit, for operations that would
// hang forever if the behaviour under test were wrong (FIFOs, pipes, signals).
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kwtest {

struct ChildEnd {
    bool timedOut = false;
    bool exited = false;
    int exitCode = -1; // when exited
    int signal = 0;    // when ended by a signal
};

// Waits for `pid` at most `limit`, then kills it.
inline ChildEnd waitBounded(pid_t pid, std::chrono::milliseconds limit) {
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-pid, SIGKILL); // its process group, when it leads one
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            end.timedOut = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    end.exited = WIFEXITED(status);
    end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

// Runs `body` in a child process; its return value is the child's exit code.
inline ChildEnd runBounded(const std::function<int()> &body,
                           std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    return waitBounded(pid, limit);
}

} // namespace kwtest
