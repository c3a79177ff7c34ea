// The sound board's record and the operations its parts share: the run loop, the sound CPU's
// bus, the DUART, and the audio output path with its DSP worker. Only the sound board and its
// tests include this; everyone else holds oq_board_t by pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "sound/es5505.h"
#include "sound/es5510.h"
#include "sound/korvu_oq.h"

constexpr uint32_t OQ_ROM_BYTES = 0x180000;
constexpr uint32_t OQ_PROGRAM_BASE = 0x100000; // the sound program within ROM_SOUND
constexpr uint32_t OQ_RAM_BYTES = 0x10000;
constexpr uint32_t OQ_DPRAM_BYTES = 0x800;
constexpr uint32_t OQ_AUDIO_RING = 65536;
constexpr uint32_t OQ_DSP_RING = 8192;
constexpr int OQ_SLICE_MAX = 128;

struct duart_chan_t {
    uint8_t mr[2]; // MR1, MR2
    uint8_t csr;
    uint8_t mr_ptr;
    uint8_t tx_enabled;
    double tx_ready_at;
};

struct duart_t {
    uint8_t acr, isr, imr, ivr, op, opcr;
    uint16_t ctr_preload;
    uint8_t timer_phase, timer_running, irq_acked;
    double next_event;
    duart_chan_t chan[2];
};

enum : uint8_t { DSP_CMD_SAMPLE = 0, DSP_CMD_HOST_WRITE = 1, DSP_CMD_HALT = 2 };

struct dsp_cmd_t {
    uint8_t kind;
    uint8_t reg;
    uint8_t value;
    int16_t ser_in[6];
    double dry[2];
    double gain[2];
    uint64_t prev_time, cur_time;
};

struct oq_board_t {
    const uint8_t* rom;
    uint8_t* cpu_ctx;
    uint8_t* saved_ctx;
    uint8_t reset_held;
    uint8_t reset_pending;
    uint8_t ram[OQ_RAM_BYTES];
    uint8_t dpram[OQ_DPRAM_BYTES];
    duart_t duart;
    es5505_t es5505;
    es5510_t es5510;
    uint8_t vol_ctl;
    double gain[2];
    uint64_t target_cycles;
    uint64_t cpu_cycles;
    uint64_t prev_sample_time, next_sample_time, next_out_time;
    double last_out[2];
    int16_t audio_ring[OQ_AUDIO_RING * 2];
    uint32_t ring_read, ring_count;
    uint8_t worker_running;
    pthread_t worker;
    pthread_mutex_t lock;
    pthread_cond_t cv_work, cv_drained;
    std::atomic<uint32_t> cmd_write, cmd_read;
    std::atomic<uint8_t> worker_idle, worker_stop;
    std::atomic<uint64_t> dsp_ns;
    dsp_cmd_t dsp_ring[OQ_DSP_RING];
};

// Sound-CPU time of a device access: the running slice's start plus the cycles used in it.
uint64_t oq_now(oq_board_t* board);
// Interrupt-acknowledge callback of the sound CPU.
int irq_ack(int level);

// DUART.
void duart_init(duart_t* d);
void sync_duart(oq_board_t* board, uint64_t now);
uint8_t duart_read(oq_board_t* board, int reg, uint64_t now);
void duart_write(oq_board_t* board, int reg, uint8_t value, uint64_t now);
// Raises or lowers the sound CPU's level-6 input from the DUART's status and mask.
void duart_irq_update(oq_board_t* board);

// Audio output path.
void sync_audio(oq_board_t* board, uint64_t t);
dsp_cmd_t* dsp_take_slot(oq_board_t* board);
void dsp_commit(oq_board_t* board, dsp_cmd_t* cmd);
void dsp_apply(oq_board_t* board, const dsp_cmd_t* cmd);
void dsp_drain(oq_board_t* board);
void* dsp_worker(void* board);
// Stops the DSP worker after it has applied every queued command, and joins it; later commands
// are applied inline. Does nothing without a worker.
void oq_stop_worker(oq_board_t* board);
// Volume controller gain for an attenuation step (0-64) when enabled.
double oq_volume_gain(int attenuation);
