// Korvu OQ sound module: board record, lifecycle and run loop.
#include "sound/korvu_oq.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

struct oq_board_t {
    const uint8_t* rom;
    uint8_t reset_held;
    uint8_t ram[65536];
    uint8_t dpram[2048];
    uint64_t target_cycles;
};

int kz_prof_on = 0;
uint64_t kz_prof_ns[KZ_PROF_SLOTS];

int64_t kz_prof_now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

static oq_board_t* active_board = nullptr;

oq_board_t* oq_create(const uint8_t* rom, const uint8_t* samples) {
    if (!rom || !samples || active_board) return nullptr;
    oq_board_t* b = new (std::nothrow) oq_board_t();
    if (!b) return nullptr;
    b->rom = rom;
    b->reset_held = 1;
    std::memcpy(b->ram, rom + 0x100000, 8);
    return b;
}

void oq_destroy(oq_board_t* board) {
    delete board;
}

void oq_set_reset(oq_board_t* board, int hold) {
    board->reset_held = uint8_t(hold);
}

int oq_run(oq_board_t* board, int cycles) {
    if (cycles <= 0 || active_board) return 0;
    board->target_cycles += uint64_t(cycles);
    return cycles;
}

unsigned int oq_dpram_read8(oq_board_t* board, unsigned int position) {
    return position < 2048 ? board->dpram[position] : 0xFFFFFFFFu;
}

void oq_dpram_write8(oq_board_t* board, unsigned int position, unsigned int value) {
    if (position < 2048) board->dpram[position] = uint8_t(value);
}

int oq_audio_pending(oq_board_t*) {
    return 0;
}
int oq_render(oq_board_t*, int16_t*, int) {
    return 0;
}
oq_board_t* oq_kelvara_active() {
    return active_board;
}

static unsigned int bus_rd(oq_board_t*, unsigned int) {
    return 0xFF;
}
static void bus_wr(oq_board_t*, unsigned int, unsigned int) {}
const oq_bus_t oq_kelvara_bus = {bus_rd, bus_rd, bus_rd, bus_wr, bus_wr, bus_wr, bus_wr};
