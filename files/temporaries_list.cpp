// The list of named files a stop must remove, kept so that a signal handler can walk it.
#include "files/temporaries_list.h"

#include "files/file_permissions.h"

#include <atomic>
#include <cassert>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

// A signal may arrive on any thread at any moment, so a place is claimed and given up through its
// atomic state alone: its folder and name are read only while the state says they are complete, and
// a place being walked by a handler (REMOVING) is not given up until the handler is done with its
// name. An unnamed temporary needs none, as it goes with the process.
constexpr int TEMP_SLOTS = 16;
enum : int { SLOT_FREE, SLOT_FILLING, SLOT_LIVE, SLOT_REMOVING };
struct TempSlot {
    std::atomic<int> state{SLOT_FREE};
    int folder = -1;
    char name[NAME_MAX + 1];
};
TempSlot temp_slots[TEMP_SLOTS];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free slots");

// Set by qv_temps_stop: the process is ending by a signal and no listed file may outlive it.
std::atomic<bool> temps_stopped{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

} // namespace

int qv_temps_claim(int folder, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < TEMP_SLOTS; i++) {
        int expected = SLOT_FREE;
        if (!temp_slots[i].state.compare_exchange_strong(expected, SLOT_FILLING)) continue;
        temp_slots[i].folder = folder;
        std::memcpy(temp_slots[i].name, name.c_str(), name.size() + 1);
        return i;
    }
    return -1;
}

void qv_temps_made(int slot) {
    assert(slot >= 0 && slot < TEMP_SLOTS);
    temp_slots[slot].state.store(SLOT_LIVE);
}

void qv_temps_release(int slot) {
    if (slot < 0) return;
    assert(slot < TEMP_SLOTS);
    std::atomic<int>& state = temp_slots[slot].state;
    for (;;) {
        int now = state.load();
        // A handler is removing this file on another thread right now; it takes no longer than one
        // unlink.
        if (now == SLOT_REMOVING) {
            sched_yield();
            continue;
        }
        if (state.compare_exchange_strong(now, SLOT_FREE)) return;
    }
}

bool qv_temps_stopped() {
    return temps_stopped.load();
}

void qv_temps_wait_for_the_end() {
    for (;;) pause();
}

// Waits out every file being made (a place FILLING: its thread has signals blocked, so it is never
// the thread of the handler walking here), then removes those that exist.
void qv_temps_remove_all() {
    for (TempSlot& s : temp_slots) {
        int now = s.state.load();
        while (now == SLOT_FILLING) {
            sched_yield();
            now = s.state.load();
        }
        if (now != SLOT_LIVE || !s.state.compare_exchange_strong(now, SLOT_REMOVING)) continue;
        unlinkat(s.folder, s.name, 0);
        s.state.store(SLOT_LIVE);
    }
}

void qv_temps_stop() {
    temps_stopped.store(true);
    qv_temps_remove_all();
}

int qv_temps_make_listed(int folder, const char* name, int* error) {
    const qv_signals_blocked blocked;
    int slot = -1;
    const int fd = qv_temps_listed_as(folder, name, &slot, [&](const char* at) {
        return openat(folder, at, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, QV_PRIVATE_MODE);
    });
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    close(fd);
    return slot;
}

int qv_temps_remove_listed(int slot, int* error) {
    assert(slot >= 0 && slot < TEMP_SLOTS);
    const int rc = unlinkat(temp_slots[slot].folder, temp_slots[slot].name, 0);
    *error = rc == 0 ? 0 : errno;
    qv_temps_release(slot);
    return rc;
}
