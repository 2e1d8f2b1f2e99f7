#pragma once
// A real child process for whole-system tests: started with its output in a
// log file, signalled and reaped by the test. The destructor kills what is
// still running, so no test leaves a process behind.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velto_test {

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& logFile) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        if (Running()) Kill(SIGKILL);
        Wait();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool Running() {
        if (pid_ <= 0 || reaped_) return false;
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            status_ = status;
            return false;
        }
        return r == 0;
    }
    void Kill(int sig) {
        if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
    }
    // Waits for the exit; the raw wait status, or -1.
    int Wait() {
        if (pid_ <= 0) return -1;
        if (!reaped_) {
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_) status_ = status;
            reaped_ = true;
        }
        return status_;
    }
    // Waits up to `limit` for the exit; false when it is still running.
    bool WaitFor(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Running()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

}  // namespace velto_test
