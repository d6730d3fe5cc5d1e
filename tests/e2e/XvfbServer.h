// XvfbServer: a private X server for one test, on a display number nobody
// else uses, started and stopped by the test itself. Header-only (it needs
// tests/support/ChildProcess.cpp) and free of Xlib, so unit tests that want
// a real display can use it as well.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/ChildProcess.h"

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts "Xvfb :N -screen 0 1024x768x24 -nolisten tcp" on the first free
    // N from a per-process base, waiting until its socket is there. False
    // (with the reason in error()) when no server came up within 10 s.
    bool start() {
        stop();
        const int base = 200 + int(getpid() % 500) * 4;
        for (int n = base; n < base + 40; ++n) {
            if (exists("/tmp/.X" + std::to_string(n) + "-lock") || exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            const std::string display = ":" + std::to_string(n);
            ChildLaunch launch;
            launch.argv = {"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
            launch.program = "Xvfb";
            launch.searchPath = true;
            const pid_t pid = launchChild(launch);
            if (pid < 0) {
                error_ = "fork failed";
                return false;
            }
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < deadline) {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    // Lost a race for this number, or Xvfb is missing.
                    if (WIFEXITED(status) && WEXITSTATUS(status) == kChildExecFailed) {
                        error_ = "Xvfb could not be started (is it installed?)";
                        return false;
                    }
                    break;
                }
                if (exists(socket)) {
                    pid_ = pid;
                    display_ = display;
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!reap(pid)) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        error_ = "no X display number could be used";
        return false;
    }

    // SIGTERM, then SIGKILL after 5 s.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!reap(pid_) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!reap(pid_)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        display_.clear();
    }

    const std::string& display() const { return display_; }  // ":N"
    const std::string& error() const { return error_; }

private:
    static bool exists(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    // True when the process has ended (and is reaped now).
    static bool reap(pid_t pid) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        return r == pid || r < 0;
    }

    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};
