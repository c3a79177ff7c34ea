// However a process whose standard streams go through the relay ends (an exit() from another
// thread, an exception nobody catches, abort, quick_exit, a stopping signal, a return from main),
// every line it printed before reaches the stream; and lines of standard output and standard
// error reach one pipe in the order printed. Each ending is tried many times: the lines are lost
// only when the process ends before the relay's writer has written them, a race.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ending {
    std::string out; // standard output and error, both into one pipe
    std::string how; // "exit N" or "signal NAME"
};

std::string name_of(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? std::string("SIG") + abbrev : std::to_string(sig);
}

Ending run_probe(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {"", "no pipe"};
    std::vector<std::string> words = {QV_PROBE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (int s = 1; s < NSIG; s++)
            if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        const rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    Ending e;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) e.out.append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    e.how = WIFEXITED(st) ? "exit " + std::to_string(WEXITSTATUS(st)) : "signal " + name_of(WTERMSIG(st));
    return e;
}

// The probe's backlog, as it prints it.
std::string backlog() {
    std::string text;
    char line[64];
    for (int k = 0; k < 300; k++) {
        std::snprintf(line, sizeof line, "line %03d of the backlog\n", k);
        text += line;
    }
    return text;
}

} // namespace

TEST(RelayEndings, EveryLinePrintedBeforeTheEndReachesTheStream) {
    const std::string LAST = "probe: the last line\n";
    const std::string TERMINATE =
        "terminate called after throwing an instance of 'std::runtime_error'\n  what():  the last line\n";
    struct Case {
        const char* ending;
        std::string how;  // how the process ends
        std::string tail; // what follows the backlog
    } cases[] = {
        {"fatalerror", "exit 1", LAST}, // exit(1) on another thread, as the emulation thread's
        {"throw", "signal SIGABRT", TERMINATE},
        {"abort", "signal SIGABRT", LAST},
        {"quick_exit", "exit 3", LAST},
        {"signal", "signal SIGUSR1", LAST},
        {"return", "exit 4", LAST},
    };
    const std::string lines = backlog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        int whole = 0;
        constexpr int TRIES = 40;
        for (int i = 0; i < TRIES; i++) {
            const Ending e = run_probe({c.ending});
            ASSERT_EQ(e.how, c.how) << e.out;
            if (e.out == lines + c.tail) {
                whole++;
            } else if (whole == i) { // the first that differs is shown
                ADD_FAILURE() << "try " << i << " ended with:\n"
                              << e.out.substr(e.out.size() > 300 ? e.out.size() - 300 : 0);
            }
        }
        EXPECT_EQ(whole, TRIES);
    }
}

// A stopping signal's end waits on streams that take nothing (a pipe full before the start) for its
// bound of about a second; a second signal cuts that short: the process ends by the first signal
// soon after the second.
TEST(RelayEndings, ASecondSignalCutsTheWaitOfTheFirstShort) {
    int out[2], said[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(said), 0);
    // Full, as a reader that stopped reading leaves it, through a description of the test's own.
    const int own = open(("/proc/self/fd/" + std::to_string(out[1])).c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(own, 0);
    for (size_t block : {size_t(4096), size_t(1)}) {
        const std::string bytes(block, 'f');
        while (write(own, bytes.data(), block) > 0) {
        }
    }
    close(own);
    std::string probe = QV_PROBE, how = "signal_twice";
    char* argv[] = {probe.data(), how.data(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        for (int s = 1; s < NSIG; s++)
            if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        dup2(out[1], 1);
        dup2(out[1], 2);
        dup2(said[1], 3);
        execv(argv[0], argv);
        _exit(127);
    }
    close(said[1]);
    char s = 0;
    ASSERT_EQ(read(said[0], &s, 1), 1) << "the probe did not start";
    const auto first = std::chrono::steady_clock::now();
    int st = 0;
    waitpid(pid, &st, 0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    close(said[0]);
    close(out[0]);
    close(out[1]);
    ASSERT_TRUE(WIFSIGNALED(st));
    EXPECT_EQ(name_of(WTERMSIG(st)), "SIGUSR1");
    // The second comes a tenth of a second after the first; the bound alone would take a second.
    EXPECT_LT(took, 0.7) << "seconds from the first signal to the end";
}

// Through one pipe, as `2>&1` gives: standard output's and standard error's lines come in the order
// they were printed.
TEST(RelayEndings, StandardOutputAndErrorKeepTheirOrder) {
    constexpr int LINES = 2000;
    std::string want;
    for (int k = 0; k < LINES; k++) want += "line " + std::to_string(k) + "\n";
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE("try " + std::to_string(i));
        const Ending e = run_probe({"alternate", std::to_string(LINES)});
        EXPECT_EQ(e.how, "exit 0");
        if (e.out != want) {
            size_t at = 0;
            while (at < e.out.size() && at < want.size() && e.out[at] == want[at]) at++;
            const size_t from = want.rfind('\n', at) == std::string::npos ? 0 : want.rfind('\n', at) + 1;
            FAIL() << "out of order from: " << e.out.substr(from, 60);
        }
    }
}
