// Korvu OQ sound module: the 68000 sound CPU with its RAM, the RAM shared with the main CPU, the
// DUART timer, the ES5505 sample player, the ES5510 effects DSP and the 48 kHz stereo output ring.
#pragma once

#include <cstdint>

// The board record is private to the sound board; other parts hold it by pointer.
struct oq_board_t;

// Sound CPU clock and output rate, shared with the board core.
constexpr uint32_t SOUND_CPU_HZ = 15238090;
constexpr uint32_t AUDIO_RATE = 48000;

// Creates a board for the sound program ROM (0x180000 bytes) and the sample ROM (0x800000 bytes).
// Null when a pointer is null, when called while a sound CPU runs, or when memory runs out. The
// interpreter's live state is left as it was; the new board's sound CPU is held in reset. Starts
// the DSP worker unless KZ_AUDIO_THREAD reads as 0.
oq_board_t* oq_create(const uint8_t* rom, const uint8_t* samples);
// A KZ_AUDIO_THREAD value as oq_create reads it, as atoi does: the number at its start, 0 when
// there is none (0 runs the DSP on the thread that drives the board, any other a worker); no
// value at all reads as 1.
long oq_audio_thread_asked(const char* value);
// Stops and joins the DSP worker, frees the board. Null is ignored.
void oq_destroy(oq_board_t* board);
// hold 1 holds the sound CPU in reset, 0 releases it; a release pulses reset before the next run.
void oq_set_reset(oq_board_t* board, int hold);
// Advances the board by that many sound-CPU cycles; returns the count, or 0 when it is not
// positive or a sound CPU is already running. Call only between main-CPU slices.
int oq_run(oq_board_t* board, int cycles);

// The main CPU's side of the 2048 bytes of shared RAM.
unsigned int oq_dpram_read8(oq_board_t* board, unsigned int position);
void oq_dpram_write8(oq_board_t* board, unsigned int position, unsigned int value);

// Waits until the DSP worker has applied every queued command, then the number of 48 kHz stereo
// frames waiting in the output ring.
int oq_audio_pending(oq_board_t* board);
// Waits as oq_audio_pending does, then moves up to `frames` frames (left, right int16) into out.
int oq_render(oq_board_t* board, int16_t* out, int frames);

// The board whose sound CPU is loaded in the interpreter (only inside oq_run), else null.
oq_board_t* oq_kelvara_active();

// The sound CPU's bus, in this slot order: read8, read16, read32, write8, write16, write32,
// write32_pd (low word at address + 2 first).
struct oq_bus_t {
    unsigned int (*read8)(oq_board_t* board, unsigned int address);
    unsigned int (*read16)(oq_board_t* board, unsigned int address);
    unsigned int (*read32)(oq_board_t* board, unsigned int address);
    void (*write8)(oq_board_t* board, unsigned int address, unsigned int value);
    void (*write16)(oq_board_t* board, unsigned int address, unsigned int value);
    void (*write32)(oq_board_t* board, unsigned int address, unsigned int value);
    void (*write32_pd)(oq_board_t* board, unsigned int address, unsigned int value);
};
extern const oq_bus_t oq_kelvara_bus;

// Profiling: nanosecond sums, updated only while kz_prof_on is nonzero.
enum {
    KZ_PROF_MAIN_CPU = 0,
    KZ_PROF_OQ_RUN = 1,
    KZ_PROF_SOUND_CPU = 2,
    KZ_PROF_SYNC_AUDIO = 3,
    KZ_PROF_ES5505 = 4,
    KZ_PROF_ES5510 = 5,
    KZ_PROF_SLOTS = 6
};
extern int kz_prof_on;
extern uint64_t kz_prof_ns[KZ_PROF_SLOTS];
// Monotonic clock in nanoseconds.
int64_t kz_prof_now();
