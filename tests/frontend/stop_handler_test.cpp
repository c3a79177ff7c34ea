// The handler of the signals that end a process by default (SIGINT, SIGTERM, SIGHUP, SIGQUIT, a
// CPU-time limit's SIGXCPU and the rest) that a run installs while it writes its files: each of them
// ends the process by itself, its temporaries removed, and while the handler runs another cannot
// enter it again on its thread. Entered again, the second entry would find the stop taken and wait
// for ever, and the first would never remove the temporaries and end the process: the run would
// hang.
#include "files/file_replace.h"
#include "frontend/process/stop_signals.h"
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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every signal whose default action ends the process (Term or Core in signal(7)) and that a user, a
// terminal or a limit sends: all are caught. SIGKILL cannot be; SIGXFSZ and the signals of a fault
// in the process itself are left alone (below).
std::vector<int> stopping() {
    std::vector<int> s = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                          SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGIO,   SIGPWR,  SIGSTKFLT};
    for (int rt = SIGRTMIN; rt <= SIGRTMAX; rt++) s.push_back(rt);
    return s;
}
const std::vector<int> STOPPING = stopping();

// Those whose default action also dumps a core.
bool makes_a_core(int sig) {
    return sig == SIGQUIT || sig == SIGXCPU;
}

std::string name_of(int sig) {
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(sig - SIGRTMIN);
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? std::string("SIG") + abbrev : std::to_string(sig);
}

// The given signals at their default action while it lives (a test runner may have started the
// process ignoring one), as the handler is installed only over the default action.
class DefaultStops {
  public:
    explicit DefaultStops(const std::vector<int>& signals = STOPPING)
        : signals_(signals), old_(signals.size()) {
        for (size_t i = 0; i < signals_.size(); i++) {
            struct sigaction by_default = {};
            by_default.sa_handler = SIG_DFL;
            sigemptyset(&by_default.sa_mask);
            sigaction(signals_[i], &by_default, &old_[i]);
        }
    }
    ~DefaultStops() {
        for (size_t i = 0; i < signals_.size(); i++) sigaction(signals_[i], &old_[i], nullptr);
    }

  private:
    std::vector<int> signals_;
    std::vector<struct sigaction> old_;
};

} // namespace

// What the handler is installed with: each stopping signal's action blocks all of them while it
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
            qv_replacing_file_t w;
            int error = 0;
            if (qv_replace_open(&w, file.c_str(), &error) != 0) _exit(2);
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

// What the handler leaves as it found it: a stopping signal the process was started ignoring
// (nohup) or that the program handles its own way (the window's clean stop); SIGXFSZ, which the
// program ignores so that a write past the file-size limit fails and is said; the signals of a fault
// in the process itself, which sanitizers and debuggers take and whose core must show the fault;
// and those whose default action does not end the process.
TEST(StopHandler, SignalsOfAnotherUseAreLeftAlone) {
    struct Case {
        int sig;
        void (*before)(int);
    } cases[] = {
        {SIGQUIT, SIG_IGN}, {SIGHUP, SIG_IGN},   {SIGINT, [](int) {}}, {SIGXFSZ, SIG_DFL},
        {SIGSEGV, SIG_DFL}, {SIGBUS, SIG_DFL},   {SIGFPE, SIG_DFL},    {SIGILL, SIG_DFL},
        {SIGABRT, SIG_DFL}, {SIGTRAP, SIG_DFL},  {SIGSYS, SIG_DFL},    {SIGURG, SIG_DFL},
        {SIGCHLD, SIG_DFL}, {SIGWINCH, SIG_DFL}, {SIGCONT, SIG_DFL},   {SIGTSTP, SIG_DFL},
    };
    std::vector<int> signals;
    for (const Case& c : cases) signals.push_back(c.sig);
    DefaultStops defaults(signals);
    for (const Case& c : cases) signal(c.sig, c.before);
    StopCleanup cleanup;
    for (const Case& c : cases) {
        struct sigaction now = {};
        ASSERT_EQ(sigaction(c.sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, c.before) << name_of(c.sig);
    }
}

namespace {

// Whether a core dumped by a child in its working folder would be seen: the kernel writes it as a
// file there (not into a program, which may drop it) and the hard limit lets the child allow one.
bool cores_are_seen() {
    std::ifstream pattern("/proc/sys/kernel/core_pattern");
    std::string first;
    std::getline(pattern, first);
    rlimit core = {};
    return !first.empty() && first[0] != '|' && first.find('/') == std::string::npos &&
           getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_max == RLIM_INFINITY;
}

} // namespace

// Each stopping signal, sent from outside while a file is being written, ends the process by that
// very signal, with a core where its default action makes one; the temporary is gone and the old
// file is as it was.
TEST(StopHandler, EachSignalEndsTheProcessByItselfWithoutItsTemporaries) {
    const bool cores = cores_are_seen();
    for (int sig : STOPPING) {
        SCOPED_TRACE(name_of(sig));
        char tmpl[] = "/tmp/qv_stop_end_XXXXXX";
        const fs::path dir = mkdtemp(tmpl);
        const fs::path file = dir / "out.wav";
        std::ofstream(file) << "old";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0) << std::strerror(errno);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0) << std::strerror(errno);
        if (pid == 0) {
            close(fds[0]);
            if (chdir(dir.c_str()) != 0) _exit(2);
            // A core, where one is dumped, goes into the folder; the sanitizer's own limit is lifted.
            const rlimit core = {cores && makes_a_core(sig) ? RLIM_INFINITY : 0,
                                 cores && makes_a_core(sig) ? RLIM_INFINITY : 0};
            setrlimit(RLIMIT_CORE, &core);
            DefaultStops defaults;
            sigset_t all;
            sigfillset(&all);
            sigprocmask(SIG_UNBLOCK, &all, nullptr);
            qv_replacing_file_t w;
            int error = 0;
            if (qv_replace_open(&w, file.c_str(), &error) != 0) _exit(3);
            std::fputs("new, not yet whole", w.f);
            std::fflush(w.f);
            StopCleanup cleanup;
            const char ready = 'r';
            if (write(fds[1], &ready, 1) != 1) _exit(4);
            for (int i = 0; i < 60000; i++) {
                const timespec ms = {0, 1000000};
                nanosleep(&ms, nullptr);
            }
            _exit(5); // the signal never came
        }
        close(fds[1]);
        pollfd in{fds[0], POLLIN, 0};
        char seen = 0;
        const bool ready = poll(&in, 1, 60000) == 1 && read(fds[0], &seen, 1) == 1;
        close(fds[0]);
        EXPECT_TRUE(ready) << "the child did not start writing";
        if (ready) kill(pid, sig);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 6000 && !ended; i++) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) usleep(10000);
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended) << "the child hangs";
        EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WIFSIGNALED(status) ? name_of(WTERMSIG(status)) : "none", name_of(sig));
        if (cores) {
            EXPECT_EQ(WIFSIGNALED(status) && WCOREDUMP(status), makes_a_core(sig)) << "core dumped";
        }
        EXPECT_EQ(qv_test_files::slurp(file), "old");
        EXPECT_TRUE(qv_test_files::temporaries_beside(file).empty());
        fs::remove_all(dir);
    }
}
