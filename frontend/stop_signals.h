// The signals that usually stop a headless run (SIGINT, SIGTERM, SIGHUP), caught while it writes
// its files, so that a stopped run leaves the old files and no temporaries.
#pragma once

#include <csignal>
#include <iterator>

// Installs the handler while the object lives; a signal the process was started ignoring (nohup)
// stays ignored. However many of these signals arrive, on whichever threads, the first removes
// every temporary and the process then ends by that signal, as it would have without the handler.
class StopCleanup {
  public:
    StopCleanup();
    ~StopCleanup();
    StopCleanup(const StopCleanup&) = delete;
    StopCleanup& operator=(const StopCleanup&) = delete;

  private:
    static constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction old_[std::size(SIGNALS)];
    bool installed_[std::size(SIGNALS)];
};

// For a test of the handler's window: `hook` is called on the handler's thread once a stopping
// signal has claimed the stop, before the temporaries are removed; null (the default) calls
// nothing. It must be safe to call from a signal handler.
void qv_stop_set_claimed_hook(void (*hook)(int sig));
