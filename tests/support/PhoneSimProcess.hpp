#pragma once

// The simulated phone as a child process: started on a socket in a scratch folder, given
// commands on its standard input (each acknowledged by one line), ended by closing that input.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace gridmoor::test {

class PhoneSimProcess {
public:
    PhoneSimProcess(const std::filesystem::path& state, std::vector<std::string> extra = {})
        : socket_((state / "mux.sock").string()) {
        ::signal(SIGPIPE, SIG_IGN);  // a test must survive the simulator going away
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {PHONE_SIM_PATH, "--socket", socket_, "--state", state.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, PHONE_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = ::fdopen(out[0], "r");
        ready_ = readLine();
    }
    ~PhoneSimProcess() { stopAndWait(); }
    PhoneSimProcess(const PhoneSimProcess&) = delete;
    PhoneSimProcess& operator=(const PhoneSimProcess&) = delete;

    /// Closes its input and waits; its exit status.
    int stopAndWait() {
        if (pid_ <= 0) return status_;
        ::close(stdin_);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        std::fclose(stdout_);
        pid_ = 0;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
    }

    /// Sends `signal` while it waits for commands; its exit status, or -1 when it is still
    /// running after `seconds` (it is killed then).
    int signalAndWait(int signal, int seconds = 10) {
        if (pid_ <= 0) return status_;
        ::kill(pid_, signal);
        int raw = 0;
        pid_t done = 0;
        for (int tick = 0; tick < seconds * 20 && (done = ::waitpid(pid_, &raw, WNOHANG)) == 0; ++tick) ::usleep(50000);
        if (done != pid_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &raw, 0);
            raw = -1;
        }
        ::close(stdin_);
        std::fclose(stdout_);
        pid_ = 0;
        status_ = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
    }

    /// Sends one command line and returns the line that acknowledges it, without its newline.
    std::string command(const std::string& line) {
        const std::string withNewline = line + "\n";
        if (::write(stdin_, withNewline.data(), withNewline.size()) < 0) return "";
        std::string answer = readLine();
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer;
    }

    /// Asks for the phone's counts until they hold `wanted` (e.g. "writes=1") or five seconds
    /// passed; whether they did. A write is taken on the phone's own time: the sender does not
    /// wait for it, so the count may lag behind the command that sent it.
    bool statsReach(const std::string& wanted) {
        for (int tick = 0; tick < 250; ++tick) {
            if (command("stats").find(wanted) != std::string::npos) return true;
            ::usleep(20000);
        }
        return false;
    }

    const std::string& readyLine() const { return ready_; }
    const std::string& socketPath() const { return socket_; }
    std::string muxAddress() const { return "UNIX:" + socket_; }

private:
    std::string readLine() {
        char line[1024] = {};
        return stdout_ && std::fgets(line, sizeof line, stdout_) ? line : "";
    }

    std::string socket_;
    pid_t pid_ = 0;
    int stdin_ = -1;
    FILE* stdout_ = nullptr;
    std::string ready_;
    int status_ = -1;
};

}  // namespace gridmoor::test
