// Recording stand-ins for the sound board and the native-code runtime's verification query, linked
// into the board tests in place of the real ones: they count and log what the board core asks.
#pragma once

#include "sound/korvu_oq.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct oq_board_t {
    int id;
};

namespace recorder {

struct BusCall {
    int slot; // oq_kelvara_bus slot
    unsigned int address, value;
};

struct State {
    // oq_create
    int creates = 0;
    bool fail_create = false;
    const uint8_t* rom = nullptr;
    const uint8_t* samples = nullptr;
    // oq_destroy
    int destroys = 0;
    // oq_set_reset: every call's hold argument
    std::vector<int> resets;
    // oq_run
    int64_t run_total = 0;
    std::vector<int> runs;
    std::function<void(int)> on_run; // called inside oq_run with the cycle count
    // shared RAM, the sound board's side
    uint8_t dpram[2048] = {};
    // output ring: frames waiting, each frame's samples (i, -i)
    int audio_frames = 0;
    // oq_kelvara_active and the sound CPU's bus
    oq_board_t* active = nullptr;
    std::vector<BusCall> bus;
    // vexa_native_verify_pending: answers nonzero this many times (-1: always)
    int verify_pending = 0;
    int verify_calls = 0;
};

extern State state;
extern oq_board_t board;

// Fresh state (called by each test).
void reset();

} // namespace recorder
