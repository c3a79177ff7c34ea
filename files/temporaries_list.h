// The list of the named files this process makes and must not leave behind when a signal ends it
// (the temporaries of saves, the names unnamed ones have for the moment of their commit, the probes
// that ask the system a question): each is listed before it is made, so that the stop handler,
// which may run on any thread at any moment, finds every one.
#pragma once

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>

#include <pthread.h>

// Takes a place in the list for `name` in the open folder `folder`, about to be made: the place,
// or -1 when every place is taken or the name is too long (a file is never made unlisted). Until
// qv_temps_made, a handler waits for the file to exist, so that it never removes a file of that name
// that is not this process's own.
int qv_temps_claim(int folder, const std::string& name);
// The file of that place exists now: a stop removes it.
void qv_temps_made(int slot);
// Gives the place back once its name is gone or no longer this process's to remove (renamed over
// the target); nothing for -1. Waits out a handler removing that name on another thread.
void qv_temps_release(int slot);
// Whether a stopping signal's handler has begun to remove the listed names (qv_temps_stop).
bool qv_temps_stopped();
// The rest of this thread's life, once a stopping signal's handler on another thread is about to
// end the process: going on could report a failure that the stop caused, or make another file.
[[noreturn]] void qv_temps_wait_for_the_end();

// Removes every named file still listed. Safe to call from a signal handler.
void qv_temps_remove_all();
// The same, for good, from a handler that ends the process right after: a name being made on
// another thread is waited for and removed, and from now on a thread that would make one, or whose
// commit fails by the removal, waits for the end of the process instead of going on.
// Async-signal-safe.
void qv_temps_stop();

// A file of the caller's own, made empty and exclusively under `name` in the open folder `folder`
// (kept open until the removal below), listed before it exists, so that a stop takes it away too:
// its place in the list, or -1 with the error number in *error (nothing made).
int qv_temps_make_listed(int folder, const char* name, int* error);
// Removes the file qv_temps_make_listed made and gives up its place: 0, or -1 with the error number
// in *error (the place is given up either way).
int qv_temps_remove_listed(int slot, int* error);

// Every signal blocked in this thread while it lives, so that no handler runs on this thread
// between a name's listing and its making.
class qv_signals_blocked {
  public:
    qv_signals_blocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old_);
    }
    ~qv_signals_blocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    qv_signals_blocked(const qv_signals_blocked&) = delete;
    qv_signals_blocked& operator=(const qv_signals_blocked&) = delete;

  private:
    sigset_t old_;
};

// Lists `name` in the folder for removal at a stop, then has make(name) put it there (a file it
// creates, or a link to one): make's result (a descriptor, or 0), or -1 with errno, nothing listed
// then. The caller holds a qv_signals_blocked, so that no handler runs on this thread between the
// listing and the creation.
template <typename Make> int qv_temps_listed_as(int folder, const std::string& name, int* slot, Make make) {
    *slot = qv_temps_claim(folder, name);
    if (*slot < 0) {
        // More files being made at once than can be cleaned up after a stop.
        errno = name.size() > NAME_MAX ? ENAMETOOLONG : EMFILE;
        return -1;
    }
    // Once a stop has begun no file is named: the handler walking the list either finds this one
    // being made and waits for the name to exist, or has passed it already, and then the flag it
    // set first is seen here.
    if (qv_temps_stopped()) {
        qv_temps_release(*slot);
        qv_temps_wait_for_the_end();
    }
    const int made = make(name.c_str());
    const int why = errno;
    if (made >= 0) {
        qv_temps_made(*slot);
        return made;
    }
    qv_temps_release(*slot);
    *slot = -1;
    errno = why;
    return -1;
}
