// The signals that end a process by their default action and that the program has no other use
// for, caught while it writes its files, so that a run they end leaves the old files and no
// temporaries.
#pragma once

#include <csignal>
#include <vector>

// Every signal the handler below catches: those whose default action ends the process (with or
// without a core) and that a user, a terminal or a limit sends to end it: SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGIO, SIGPWR,
// SIGSTKFLT and the real-time signals. Left out: SIGKILL, which no handler may catch; SIGXFSZ,
// which the program ignores so that a write past the file-size limit fails and is said; and the
// signals of a fault in the process itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS), whose state a handler cannot trust, which sanitizers and debuggers take, and whose core
// must show the fault where it happened.
std::vector<int> qv_stop_signals();

// Installs the handler while the object lives, over each of those signals that is at its default
// action: one the process was started ignoring (nohup) stays ignored, and one the program handles
// in its own way (the window's clean stop on SIGINT, SIGTERM and SIGHUP) keeps that way. However
// many of these signals arrive, on whichever threads, the first removes every temporary and the
// process then ends by that signal as it would have without the handler, with a core where its
// default action makes one.
class StopCleanup {
  public:
    StopCleanup();
    ~StopCleanup();
    StopCleanup(const StopCleanup&) = delete;
    StopCleanup& operator=(const StopCleanup&) = delete;

  private:
    struct sigaction old_[NSIG];
    bool installed_[NSIG] = {};
};

// For a test of the handler's window: `hook` is called on the handler's thread once a stopping
// signal has claimed the stop, before the temporaries are removed; null (the default) calls
// nothing. It must be safe to call from a signal handler.
void qv_stop_set_claimed_hook(void (*hook)(int sig));
