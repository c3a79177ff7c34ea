// Korvu OQ sound module: board record, lifecycle, run loop, the sound CPU's bus and the volume
// controller.
#include "sound/korvu_oq.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "text/number_text.h"
#include "cpu/m68kcpu.h"
#include "sound/korvu_oq_board.h"

// Runs one sound board in step with a caller that asks for cycles in small batches. oq_run swaps
// the board's CPU context into the shared interpreter, executes short slices, then brings the
// timer and the audio path up to the same target time. While a slice runs, the CPU reaches its
// devices through the bus functions, which sync audio to the exact access time before they touch
// sound state. active_board links these parts: it is set for the length of a run, tells oq_now and
// irq_ack which board is executing, and blocks a nested run or create.
int kz_prof_on = 0;
uint64_t kz_prof_ns[KZ_PROF_SLOTS];

// Widens the seconds to 64 bits before scaling, so 2 s and 5 ns gives 2000000005.
int64_t kz_prof_now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The board whose CPU state is loaded in the interpreter; also the guard against nesting.
static oq_board_t* active_board = nullptr;

oq_board_t* oq_kelvara_active() {
    return active_board;
}

// cpu_cycles is updated after a slice ends, so inside one the cycles run so far are added: a slice
// begun at 1000 with 37 cycles used gives 1037. For a board that is not executing, the stored
// count is already complete.
uint64_t oq_now(oq_board_t* b) {
    if (active_board != b) return b->cpu_cycles;
    return b->cpu_cycles + uint64_t(std::max(m68k_cycles_run(), 0));
}

// The callback receives no board, so it relies on active_board. Level 6 answers with the DUART's
// own vector register and records the acknowledge; other levels use the autovector.
int irq_ack(int level) {
    if (level == 6 && active_board) {
        active_board->duart.irq_acked = 1;
        return active_board->duart.ivr;
    }
    return M68K_INT_ACK_AUTOVECTOR;
}

long oq_audio_thread_asked(const char* value) {
    return value ? qv_read_long(value).value : 1;
}

static bool audio_thread_wanted() {
    return oq_audio_thread_asked(std::getenv("KZ_AUDIO_THREAD")) != 0;
}

// Both context pointers can go to delete[] on failure because the record is value-initialised and
// deleting null does nothing. The ROM is kept by pointer, not copied, so it must outlive the
// board.
oq_board_t* oq_create(const uint8_t* rom, const uint8_t* samples) {
    if (!rom || !samples || active_board) return nullptr;
    oq_board_t* b = new (std::nothrow) oq_board_t();
    if (!b) return nullptr;
    const unsigned size = m68k_context_size();
    b->cpu_ctx = new (std::nothrow) uint8_t[size]();
    b->saved_ctx = new (std::nothrow) uint8_t[size];
    if (!b->cpu_ctx || !b->saved_ctx) {
        delete[] b->cpu_ctx;
        delete[] b->saved_ctx;
        delete b;
        return nullptr;
    }
    // The sound CPU's own interpreter state, built on a zeroed record; the live state is kept.
    m68k_get_context(b->saved_ctx);
    // m68k_init and the settings after it act on whatever context is loaded. The caller's state is
    // therefore saved first and put back once this board's copy has been captured.
    m68k_set_context(b->cpu_ctx);
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_set_int_ack_callback(irq_ack);
    m68k_get_context(b->cpu_ctx);
    m68k_set_context(b->saved_ctx);

    // A 68000 fetches its stack pointer and program counter from addresses 0 and 4 on reset, and
    // RAM is mapped there. These 8 bytes must be in place before oq_run pulses reset.
    b->rom = rom;
    // The initial stack pointer and program counter of the sound program.
    std::memcpy(b->ram, rom + OQ_PROGRAM_BASE, 8);
    es5505_init(&b->es5505, samples);
    es5510_init(&b->es5510);
    duart_init(&b->duart);
    b->reset_held = 1;
    b->gain[0] = b->gain[1] = oq_volume_gain(0);
    b->next_sample_time = es5505_sample_period(b->es5505.active);

    if (!audio_thread_wanted()) return b;
    pthread_mutex_init(&b->lock, nullptr);
    pthread_cond_init(&b->cv_work, nullptr);
    pthread_cond_init(&b->cv_drained, nullptr);
    // If the thread cannot start, the board is still returned; worker_running stays 0 and the lock
    // and condition variables are destroyed here, since oq_stop_worker will then return early.
    b->worker_running = pthread_create(&b->worker, nullptr, dsp_worker, b) == 0;
    if (!b->worker_running) {
        pthread_cond_destroy(&b->cv_drained);
        pthread_cond_destroy(&b->cv_work);
        pthread_mutex_destroy(&b->lock);
    }
    return b;
}

// The stop flag is set and signalled under the lock, so a worker that tests it under the same lock
// cannot miss the wake-up. The lock and condition variables may be destroyed only after the join.
// Clearing worker_running makes a second call harmless.
void oq_stop_worker(oq_board_t* b) {
    if (!b->worker_running) return;
    pthread_mutex_lock(&b->lock);
    b->worker_stop.exchange(1);
    pthread_cond_signal(&b->cv_work);
    pthread_mutex_unlock(&b->lock);
    pthread_join(b->worker, nullptr);
    b->worker_running = 0;
    pthread_cond_destroy(&b->cv_drained);
    pthread_cond_destroy(&b->cv_work);
    pthread_mutex_destroy(&b->lock);
}

// The worker must be joined first, because it works on the record that is freed below.
void oq_destroy(oq_board_t* b) {
    if (!b) return;
    oq_stop_worker(b);
    delete[] b->saved_ctx;
    delete[] b->cpu_ctx;
    delete b;
}

// hold must be 0 or 1, as h ^ 1 turns it into the pending flag. Repeating the current state
// changes nothing, so a second release does not restart the program.
void oq_set_reset(oq_board_t* b, int hold) {
    const uint8_t h = uint8_t(hold);
    if (h == b->reset_held) return;
    // Time spent in reset is not caught up, and an overshoot is not kept.
    b->cpu_cycles = b->target_cycles;
    b->reset_held = h;
    b->reset_pending = h ^ 1;
}

// target_cycles moves by exactly n, while cpu_cycles may pass it because instructions are not
// split. The excess shortens the next run: ending at 1006 for a target of 1000 leaves 994 cycles
// of the next 1000. In reset the CPU is skipped, but the timer and audio still advance.
int oq_run(oq_board_t* b, int n) {
    if (n <= 0 || active_board) return 0;
    const uint64_t target = b->target_cycles + uint64_t(n);
    if (!b->reset_held && b->cpu_cycles < target) {
        m68k_get_context(b->saved_ctx);
        m68k_set_context(b->cpu_ctx);
        active_board = b;
        // The reset is pulsed here rather than in oq_set_reset because it needs this board's
        // context loaded. Its cycles are charged before the slices begin.
        if (b->reset_pending) {
            m68k_pulse_reset();
            const int r = m68k_execute(1);
            b->reset_pending = 0;
            b->cpu_cycles += uint64_t(std::max(r, 0));
        }
        duart_t* d = &b->duart;
        while (b->cpu_cycles < target) {
            // The timer is synced before the interrupt line is updated, so an event that ended the
            // last slice is seen by the CPU at the start of this one.
            sync_duart(b, b->cpu_cycles);
            duart_irq_update(b);
            int slice = int(std::min<uint64_t>(target - b->cpu_cycles, OQ_SLICE_MAX));
            // End the slice at the next counter/timer event so the interrupt comes on time.
            if (d->timer_running && double(b->cpu_cycles + uint64_t(slice)) > d->next_event)
                slice = std::max(int(std::ceil(d->next_event - double(b->cpu_cycles))), 1);
            // With cpu_cycles at 1000 and an event at 1040.5, a 128-cycle slice is cut to
            // ceil(40.5) = 41. The minimum of 1 keeps the loop moving when the event is already
            // due.
            const int64_t t0 = kz_prof_on ? kz_prof_now() : 0;
            int used = m68k_execute(slice);
            if (kz_prof_on) kz_prof_ns[KZ_PROF_SOUND_CPU] += uint64_t(kz_prof_now() - t0);
            // A CPU that reports no progress (halted) still spends the slice, so time moves on.
            if (used <= 0) used = slice;
            b->cpu_cycles += uint64_t(used);
        }
        // The context is captured before the caller's state is loaded over it; swapping these
        // would lose the sound CPU's progress.
        m68k_get_context(b->cpu_ctx);
        active_board = nullptr;
        m68k_set_context(b->saved_ctx);
    }
    sync_duart(b, target);
    const int64_t t0 = kz_prof_on ? kz_prof_now() : 0;
    sync_audio(b, target);
    if (kz_prof_on) kz_prof_ns[KZ_PROF_SYNC_AUDIO] += uint64_t(kz_prof_now() - t0);
    b->target_cycles = target;
    return n;
}

// ---- Shared RAM, main CPU side ----

unsigned int oq_dpram_read8(oq_board_t* b, unsigned int position) {
    // Positions count bytes without gaps, unlike the sound CPU's view, where position 1 is address
    // 0x140002. Out of range reads as all ones, and such writes are dropped.
    return position < OQ_DPRAM_BYTES ? b->dpram[position] : 0xFFFFFFFFu;
}

void oq_dpram_write8(oq_board_t* b, unsigned int position, unsigned int value) {
    if (position < OQ_DPRAM_BYTES) b->dpram[position] = uint8_t(value);
}

// ---- Volume controller ----

double oq_volume_gain(int attenuation) {
    // Each step is half a decibel, rounded down to a whole percent before the division by 32. Step
    // 0 gives 100 / 32 = 3.125; step 20 gives 31.62, cut to 31, so 0.96875.
    return std::floor(100.0 * std::pow(10.0, -0.025 * attenuation)) / 32.0;
}

// A control write is only latched; the gain changes at the next data write, using the control bits
// held then. Control 0x06 followed by data 0x2B inverts to attenuation 20 and sets gain[0] to
// 0.96875. Bit 0x10 takes precedence over 0x08, and without bit 0x04 the gain is 0.
static void volume_write(oq_board_t* b, unsigned address, uint8_t value) {
    if (address == 0x340000) {
        b->vol_ctl = value & 0x1F;
        return;
    }
    // Channels 0 and 1 drive nothing; channel 2 is the left output, 3 the right.
    if (!(b->vol_ctl & 0x02)) return;
    int att = (~value) & 0x3F;
    if (b->vol_ctl & 0x10)
        att = 64;
    else if (b->vol_ctl & 0x08)
        att = 0;
    b->gain[b->vol_ctl & 1] = (b->vol_ctl & 0x04) ? oq_volume_gain(att) : 0.0;
}

// ---- Sound CPU bus ----

namespace {

constexpr unsigned ADDR_MASK = 0xFFFFFF;
constexpr unsigned RAM_END = 0x040000, RAM_HIGH = 0xFF0000;
constexpr unsigned DPRAM_BASE = 0x140000, DPRAM_END = 0x141000;
constexpr unsigned ES5505_BASE = 0x200000, ES5505_END = 0x200020;
constexpr unsigned ES5510_BASE = 0x260000, ES5510_END = 0x260200;
constexpr unsigned DUART_BASE = 0x280000, DUART_END = 0x280020;
constexpr unsigned BANK_BASE = 0x300000, BANK_END = 0x300040;
constexpr unsigned VOLUME_BASE = 0x340000, VOLUME_END = 0x340004;
constexpr unsigned ROM_BASE = 0xC00000, ROM_END = 0xC80000;

bool in(unsigned a, unsigned lo, unsigned hi) {
    return a >= lo && a < hi;
}

// After an ES5505 write that changes the voice count, the next sample is one new period away.
void es5505_bus_write(oq_board_t* b, int reg, uint16_t data, uint16_t mask, uint64_t now) {
    const uint8_t before = b->es5505.active;
    es5505_write(&b->es5505, reg, data, mask);
    if (b->es5505.active != before)
        b->next_sample_time = now * AUDIO_RATE + es5505_sample_period(b->es5505.active);
}

// The low 256 KB repeats the 64 KB RAM four times, and the top 64 KB shows it again. Shared RAM
// answers on even addresses, the ES5510 and DUART on odd ones; the other byte lane and unmapped
// space read 0xFF.
unsigned bus_read8(oq_board_t* b, unsigned a) {
    a &= ADDR_MASK;
    if (a < RAM_END || a >= RAM_HIGH) return b->ram[a & 0xFFFF];
    if (in(a, ROM_BASE, ROM_END)) return b->rom[OQ_PROGRAM_BASE + (a - ROM_BASE)];
    if (in(a, DPRAM_BASE, DPRAM_END)) return (a & 1) ? 0xFF : b->dpram[(a - DPRAM_BASE) >> 1];
    if (in(a, ES5505_BASE, ES5505_END)) {
        sync_audio(b, oq_now(b));
        const uint16_t v = es5505_read(&b->es5505, int(a - ES5505_BASE) >> 1);
        return (a & 1) ? (v & 0xFF) : (v >> 8);
    }
    if (in(a, ES5510_BASE, ES5510_END)) {
        if (!(a & 1)) return 0xFF;
        sync_audio(b, oq_now(b));
        const int n = int(a - ES5510_BASE) >> 1;
        // The latches may still be changed by queued host writes.
        if (n <= 17) dsp_drain(b);
        return es5510_host_read(&b->es5510, n);
    }
    if (in(a, DUART_BASE, DUART_END))
        return (a & 1) ? duart_read(b, int(a - DUART_BASE) >> 1, oq_now(b)) : 0xFF;
    return 0xFF;
}

void bus_write8(oq_board_t* b, unsigned a, unsigned value) {
    a &= ADDR_MASK;
    const uint8_t v = uint8_t(value);
    if (a < RAM_END || a >= RAM_HIGH) {
        b->ram[a & 0xFFFF] = v;
    } else if (in(a, DPRAM_BASE, DPRAM_END)) {
        if (!(a & 1)) b->dpram[(a - DPRAM_BASE) >> 1] = v;
    } else if (in(a, ES5505_BASE, ES5505_END)) {
        const uint64_t now = oq_now(b);
        sync_audio(b, now);
        const int reg = int(a - ES5505_BASE) >> 1;
        if (a & 1)
            es5505_bus_write(b, reg, v, 0x00FF, now);
        else
            es5505_bus_write(b, reg, uint16_t(v << 8), 0xFF00, now);
    } else if (in(a, ES5510_BASE, ES5510_END)) {
        if (!(a & 1)) return;
        sync_audio(b, oq_now(b));
        // Host writes go through the same command queue as the other DSP work, so they take effect
        // in order with what was queued before them. The sync above comes first so that earlier
        // samples are queued ahead of this write.
        dsp_cmd_t* c = dsp_take_slot(b);
        std::memset(c, 0, sizeof *c);
        c->kind = DSP_CMD_HOST_WRITE;
        c->reg = uint8_t((a - ES5510_BASE) >> 1);
        c->value = v;
        dsp_commit(b, c);
    } else if (in(a, DUART_BASE, DUART_END)) {
        if (a & 1) duart_write(b, int(a - DUART_BASE) >> 1, v, oq_now(b));
    } else if (in(a, BANK_BASE, BANK_END)) {
        if (a & 1) {
            // Samples due before this moment must be produced with the old bank, so audio is
            // synced before the change.
            sync_audio(b, oq_now(b));
            b->es5505.bank[(a - BANK_BASE) >> 1] = v & 3;
        }
    } else if (in(a, VOLUME_BASE, VOLUME_END)) {
        if (!(a & 1)) {
            sync_audio(b, oq_now(b));
            volume_write(b, a, v);
        }
    }
}

// RAM_END - 1 sends a word that straddles the end of low RAM to the byte path, as its second byte
// lies outside. The ES5505 is read once as a whole register instead of twice by halves. A shared
// RAM byte 0x12 reads as 0x12FF.
unsigned bus_read16(oq_board_t* b, unsigned a) {
    a &= ADDR_MASK;
    if (a < RAM_END - 1 || a >= RAM_HIGH) {
        const unsigned i = a & 0xFFFF;
        return unsigned(b->ram[i]) << 8 | b->ram[(i + 1) & 0xFFFF];
    }
    if (in(a, ES5505_BASE, ES5505_END)) {
        sync_audio(b, oq_now(b));
        return es5505_read(&b->es5505, int(a - ES5505_BASE) >> 1);
    }
    return bus_read8(b, a) << 8 | bus_read8(b, a + 1);
}

// The ES5505 takes the word in one write with a full mask, so no half-updated register is seen.
// For shared RAM and the volume controller just the high byte lands, since the odd address is
// ignored.
void bus_write16(oq_board_t* b, unsigned a, unsigned value) {
    a &= ADDR_MASK;
    if (a < RAM_END - 1 || a >= RAM_HIGH) {
        const unsigned i = a & 0xFFFF;
        b->ram[i] = uint8_t(value >> 8);
        b->ram[(i + 1) & 0xFFFF] = uint8_t(value);
        return;
    }
    if (in(a, ES5505_BASE, ES5505_END)) {
        const uint64_t now = oq_now(b);
        sync_audio(b, now);
        es5505_bus_write(b, int(a - ES5505_BASE) >> 1, uint16_t(value), 0xFFFF, now);
        return;
    }
    bus_write8(b, a, (value >> 8) & 0xFF);
    bus_write8(b, a + 1, value & 0xFF);
}

// The high word is read in its own statement to fix the order, which matters for registers whose
// reads have side effects.
unsigned bus_read32(oq_board_t* b, unsigned a) {
    const unsigned hi = bus_read16(b, a);
    return hi << 16 | bus_read16(b, a + 2);
}

void bus_write32(oq_board_t* b, unsigned a, unsigned value) {
    bus_write16(b, a, value >> 16);
    bus_write16(b, a + 2, value & 0xFFFF);
}

// Stores the low word first, the order in which a 68000 writes a long with predecrement
// addressing; devices see the two writes in that order.
void bus_write32_pd(oq_board_t* b, unsigned a, unsigned value) {
    bus_write16(b, a + 2, value & 0xFFFF);
    bus_write16(b, a, value >> 16);
}

} // namespace

// The entries are positional and must follow the slot order of oq_bus_t. Several share a
// signature, so a swapped pair would still compile.
const oq_bus_t oq_kelvara_bus = {bus_read8,   bus_read16,  bus_read32,    bus_write8,
                                 bus_write16, bus_write32, bus_write32_pd};
