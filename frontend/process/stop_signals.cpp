// A signal that ends the process takes the temporaries of the files being written with it; the
// old files stay.
#include "frontend/process/stop_signals.h"

#include "files/temporaries_list.h"
#include "frontend/process/stream_relay.h"

#include <atomic>

#include <pthread.h>
#include <unistd.h>

namespace {

// The signal whose handler removes the temporaries and ends the process; 0 until one arrives.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");
std::atomic<void (*)(int)> claimed_hook{nullptr};
static_assert(std::atomic<void (*)(int)>::is_always_lock_free,
              "a signal handler may only touch a lock-free atomic");

// The handler keeps every stopping signal blocked on its thread while it runs, so a second one
// lands, if at all, on another thread. There it must neither end the process (by the default
// action) before the temporaries are gone nor return to let that thread go on: it waits for the
// first handler, which removes them, restores the default action and raises its signal again. The
// lines a windowed run has printed are written before the end, within the relay's bound, and a
// second signal cuts that wait short.
extern "C" void remove_temps_and_stop(int sig) {
    int none = 0;
    if (!stop_signal.compare_exchange_strong(none, sig)) {
        qv_relay_give_up();
        for (;;) pause();
    }
    if (void (*hook)(int) = claimed_hook.load()) hook(sig);
    qv_temps_stop();
    qv_relay_drain_for_exit(LineRelay::END_BOUND_MS);
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(sig, &by_default, nullptr);
    // Pending while blocked here, it ends the process as soon as it is let through.
    raise(sig);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, sig);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    _exit(128 + sig); // not reached: the signal's default action ends the process
}

} // namespace

void qv_stop_set_claimed_hook(void (*hook)(int sig)) {
    claimed_hook.store(hook);
}

std::vector<int> qv_stop_signals() {
    std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE};
#ifdef SIGIO
    signals.push_back(SIGIO);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    // The C library keeps the first real-time numbers for its threads; SIGRTMIN is the first one
    // left to programs, and nothing here uses any of them.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) signals.push_back(sig);
    return signals;
}

StopCleanup::StopCleanup() {
    const std::vector<int> signals = qv_stop_signals();
    struct sigaction now = {};
    now.sa_handler = remove_temps_and_stop;
    sigemptyset(&now.sa_mask);
    for (int s : signals) sigaddset(&now.sa_mask, s);
    for (int sig : signals) {
        if (sigaction(sig, nullptr, &old_[sig]) != 0 || old_[sig].sa_handler != SIG_DFL) continue;
        installed_[sig] = sigaction(sig, &now, nullptr) == 0;
    }
}

StopCleanup::~StopCleanup() {
    for (int sig = 1; sig < NSIG; sig++)
        if (installed_[sig]) sigaction(sig, &old_[sig], nullptr);
}
