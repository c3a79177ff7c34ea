// The handler of the stopping signals (SIGINT, SIGTERM, SIGHUP) that a headless run installs while
// it writes its files: while it runs, another stopping signal cannot enter it again on its thread.
// Entered again, the second entry would find the stop taken and wait for ever, and the first would
// never remove the temporaries and end the process: the run would hang.
#include "board/file_replace.h"
#include "frontend/stop_signals.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const int STOPPING[] = {SIGINT, SIGTERM, SIGHUP};

std::string name_of(int sig) {
    return sig == SIGINT    ? "SIGINT"
           : sig == SIGTERM ? "SIGTERM"
           : sig == SIGHUP  ? "SIGHUP"
                            : std::to_string(sig);
}

// The stopping signals at their default action while it lives (a test runner may have started the
// process ignoring one), as the handler is installed only over the default action.
class DefaultStops {
  public:
    DefaultStops() {
        for (size_t i = 0; i < std::size(STOPPING); i++) {
            struct sigaction by_default = {};
            by_default.sa_handler = SIG_DFL;
            sigemptyset(&by_default.sa_mask);
            sigaction(STOPPING[i], &by_default, &old_[i]);
        }
    }
    ~DefaultStops() {
        for (size_t i = 0; i < std::size(STOPPING); i++) sigaction(STOPPING[i], &old_[i], nullptr);
    }

  private:
    struct sigaction old_[std::size(STOPPING)];
};

} // namespace

// What the handler is installed with: each stopping signal's action blocks all three while it
// runs; the old actions come back when the run's writing is over.
TEST(StopHandler, EveryStoppingSignalIsBlockedWhileItRuns) {
    DefaultStops defaults;
    {
        StopCleanup cleanup;
        for (int sig : STOPPING) {
            SCOPED_TRACE(name_of(sig));
            struct sigaction now = {};
            ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
            EXPECT_NE(now.sa_handler, SIG_DFL);
            EXPECT_NE(now.sa_handler, SIG_IGN);
            EXPECT_EQ(now.sa_flags & SA_NODEFER, 0);
            for (int blocked : STOPPING) EXPECT_EQ(sigismember(&now.sa_mask, blocked), 1) << name_of(blocked);
        }
    }
    for (int sig : STOPPING) {
        struct sigaction now = {};
        ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << name_of(sig);
    }
}

namespace {

// The child's side of the window: the pipe it says "in the handler" on, and the signal the test
// sends it then.
int window_pipe = -1;
int second_signal = 0;

// Called in the handler once the first signal has claimed the stop. It tells the test, then holds
// the handler open until the second signal is seen pending (blocked, as it must be). Had that
// signal been let through, it would have entered the handler again here and never come back.
void hold_the_window(int) {
    const char in = 'w';
    if (write(window_pipe, &in, 1) != 1) _exit(3);
    for (int i = 0; i < 20000; i++) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, second_signal) == 1) return;
        const timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
    }
    _exit(4); // the second signal never came
}

// How the child ended: "signal NAME", "exit N", or "hangs" (it is killed then).
std::string end_of(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 100; i++) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return WIFSIGNALED(st) ? "signal " + name_of(WTERMSIG(st))
                                   : "exit " + std::to_string(WEXITSTATUS(st));
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return "hangs";
}

} // namespace

// A second stopping signal of another kind sent while the first one's handler runs: the process
// still ends by the first signal, with the temporary of the file it was writing removed and the
// old file as it was.
TEST(StopHandler, ASecondSignalInsideTheHandlerDoesNotEnterItAgain) {
    struct Case {
        int first, second;
    } cases[] = {{SIGINT, SIGTERM}, {SIGTERM, SIGHUP}, {SIGHUP, SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(name_of(c.first) + " then " + name_of(c.second));
        char tmpl[] = "/tmp/qv_stop_handler_XXXXXX";
        const fs::path dir = mkdtemp(tmpl);
        const fs::path file = dir / "out.ppm";
        std::ofstream(file) << "old";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0) << std::strerror(errno);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0) << std::strerror(errno);
        if (pid == 0) {
            close(fds[0]);
            DefaultStops defaults;
            sigset_t stops;
            sigemptyset(&stops);
            for (int sig : STOPPING) sigaddset(&stops, sig);
            sigprocmask(SIG_UNBLOCK, &stops, nullptr);
            window_pipe = fds[1];
            second_signal = c.second;
            kz_replacing_file_t w;
            int error = 0;
            if (kz_replace_open(&w, file.c_str(), &error) != 0) _exit(2);
            std::fputs("new, not yet whole", w.f);
            std::fflush(w.f);
            qv_stop_set_claimed_hook(hold_the_window);
            StopCleanup cleanup;
            raise(c.first);
            _exit(5); // not reached: the first signal ends the process
        }
        close(fds[1]);
        pollfd in{fds[0], POLLIN, 0};
        char seen = 0;
        const bool in_window = poll(&in, 1, 60000) == 1 && read(fds[0], &seen, 1) == 1;
        close(fds[0]);
        EXPECT_TRUE(in_window) << "the handler did not start";
        if (in_window) kill(pid, c.second);
        EXPECT_EQ(end_of(pid, 30), "signal " + name_of(c.first));
        EXPECT_EQ(qv_test_files::slurp(file), "old");
        EXPECT_TRUE(qv_test_files::temporaries_beside(file).empty());
        fs::remove_all(dir);
    }
}
