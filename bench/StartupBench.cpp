// Start-up: from a new process to the first painted frame of the phone preview, on the demo
// phone (a fixture launch, offscreen). The program starts itself again and again as a child
// that runs the application and says when the preview is first painted; it prints the
// median and the fastest of the runs. Target: under 500 ms on the 2-core machine.
//   build/bin/StartupBench [RUNS]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Application.hpp"

extern char** environ;

namespace {

// In the child: tells the parent at the first paint of the preview, then ends at once.
class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == "phone-preview" && qobject_cast<QWidget*>(watched)) {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

int child() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string fixture = std::string("--preview-fixture=") + ARRANZO_SOURCE_DIR + "/fixtures";
    char name[] = "arranzo";
    char* argv[] = {name, fixture.data(), nullptr};
    int argc = 2;
    FirstFrame watcher;
    return arranzo::runApplication(argc, argv, [&watcher](arranzo::MainWindow&) { qApp->installEventFilter(&watcher); });
}

// One run: the time from spawning the child to its word, in milliseconds.
double once(const char* self) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char flag[] = "--child";
    char* argv[] = {const_cast<char*>(self), flag, nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) return -1;
    ::close(out[1]);
    char buffer[16] = {};
    const ssize_t got = ::read(out[0], buffer, sizeof buffer - 1);
    const auto end = std::chrono::steady_clock::now();
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (got <= 0 || std::strncmp(buffer, "painted", 7) != 0) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return child();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = once("/proc/self/exe");
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the child never painted the preview\n", i + 1);
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("start to first painted preview, %d runs: median %.1f ms, fastest %.1f ms, slowest %.1f ms\n", runs,
                times[times.size() / 2], times.front(), times.back());
    return 0;
}
