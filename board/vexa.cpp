// The Vexa board: machine set-up and tear-down, the main CPU's bus with its ports, latches and
// shared RAM, and the frame scheduler with the watchdog. The interpreter's bus functions over it
// are in bus/main_bus.cpp.
#include "board/vexa.h"

#include "board/board_error.h"
#include "cpu/m68kcpu.h"
#include "sound/korvu_oq.h"

#include <cstdio>
#include <cstring>

// Emulates the machine around the main CPU: address decoding, ports, latches and a scheduler that
// shares out time. vexa_init loads the ROM regions, creates the sound board and links it through
// hooks before the first reset. After that vexa_run_frame drives everything: run_cycles executes
// the main CPU in slices, then charges each slice's cycles to the watchdog, the EEPROM clock and
// the sound board. G names the current machine for code that gets no machine pointer, such as
// vexa_cycles_now.
vexa_machine_t* G = nullptr;
// The native runtime's question whether a verification is pending; none is while it is unset.
int (*verify_pending)(void) = nullptr;

namespace {

// video_ram indexes from spr straight through to pivot, so padding or a reordered field here would
// send bus accesses to the wrong memory.
static_assert(offsetof(vexa_machine_t, pf) == offsetof(vexa_machine_t, spr) + VEXA_SPR_SIZE);
static_assert(offsetof(vexa_machine_t, text) == offsetof(vexa_machine_t, pf) + VEXA_PF_SIZE);
static_assert(offsetof(vexa_machine_t, chr) == offsetof(vexa_machine_t, text) + VEXA_TEXT_SIZE);
static_assert(offsetof(vexa_machine_t, line) == offsetof(vexa_machine_t, chr) + VEXA_CHR_SIZE);
static_assert(offsetof(vexa_machine_t, pivot) == offsetof(vexa_machine_t, line) + VEXA_LINE_SIZE);
// The bus window must be as long as the six arrays together, or the single range test in the bus
// functions would let an index run past pivot.
static_assert(VEXA_VIDEO_END - VEXA_SPR_BASE == VEXA_SPR_SIZE + VEXA_PF_SIZE + VEXA_TEXT_SIZE +
                                                    VEXA_CHR_SIZE + VEXA_LINE_SIZE + VEXA_PIVOT_SIZE);
static_assert(offsetof(vexa_machine_t, input_joy) == offsetof(vexa_machine_t, input_buttons) + 2,
              "the front end writes both input words as one long");

constexpr uint8_t COINS_EEPROM_BIT = 0x01;
constexpr uint8_t STATUS_FORCED_BITS = 0x0C;
constexpr uint64_t NS_PER_SECOND = 1000000000;

// Set only while m68k_execute runs a main-CPU slice: between slices the interpreter's cycle count
// may describe the sound CPU's last run.
bool main_slice_running = false;

unsigned int snd_dpram_r(void* ctx, unsigned int position) {
    return oq_dpram_read8(static_cast<oq_board_t*>(ctx), position);
}

void snd_dpram_w(void* ctx, unsigned int position, unsigned int value) {
    oq_dpram_write8(static_cast<oq_board_t*>(ctx), position, value & 0xFF);
}

void snd_reset(void* ctx, int hold) {
    oq_set_reset(static_cast<oq_board_t*>(ctx), hold ? 1 : 0);
}

// Bytes spr to pivot as one image of bus 0x600000-0x63FFFF.
inline uint8_t* video_ram(vexa_machine_t* m) {
    return m->spr;
}

// Reads as 0. The count of logged lines is cleared by vexa_init but not by a reset, so a program
// that polls a bad address cannot flood stderr.
uint8_t unmapped_read(vexa_machine_t* m, uint32_t a) {
    if (m->unmapped_reads < VEXA_UNMAPPED_READ_LINES) {
        m->unmapped_reads++;
        fprintf(stderr, "vexa: read unmapped %06X\n", a);
    }
    return 0;
}

// The port block as eight big-endian 32-bit words.
uint32_t port_word(vexa_machine_t* m, uint32_t r) {
    switch (r) {
        case 0: {
            // Bit 0 comes from the EEPROM's output, so the coin input's own bit 0 is masked out
            // first. With input_coins 0xFE, buttons 0xFFFF and the output at 0, s is 0xFE and the
            // word is 0xFEFEFFFF.
            uint32_t s = (m->input_coins & ~COINS_EEPROM_BIT & 0xFF) | STATUS_FORCED_BITS |
                         static_cast<uint32_t>(kz_eeprom_do(&m->eeprom));
            return s << 24 | s << 16 | m->input_buttons;
        }
        case 1: return static_cast<uint32_t>(m->latch_4a0004) << 16 | 0xFF00 | (m->input_joy & 0xFF);
        case 2:
        case 3: return 0xFFFF0000u;
        case 5: return static_cast<uint32_t>(m->latch_4a0014) << 16 | 0xFFFF;
        default: return 0xFFFFFFFFu;
    }
}

inline void set_high(uint16_t* latch, uint32_t v) {
    *latch = static_cast<uint16_t>((*latch & 0x00FF) | v << 8);
}
// v must be at most 0xFF, since higher bits would be ORed into the high byte; vexa_bus_wr8 masks
// it beforehand.
inline void set_low(uint16_t* latch, uint32_t v) {
    *latch = static_cast<uint16_t>((*latch & 0xFF00) | v);
}

void port_write(vexa_machine_t* m, uint32_t a, uint32_t v) {
    switch (a - VEXA_PORT_BASE) {
        case 0x00:
        case 0x01:
        case 0x02:
        case 0x03:
            // A write to any of the four bytes restarts the countdown, whatever its value. The
            // first one also arms the watchdog, which does not run until then.
            m->watchdog_armed = 1;
            m->watchdog_left = WATCHDOG_CYCLES;
            break;
        case 0x04: set_high(&m->latch_4a0004, v); break;
        case 0x05: set_low(&m->latch_4a0004, v); break;
        case 0x13: vexa_eeprom_write_pins(&m->eeprom, static_cast<uint8_t>(v)); break;
        case 0x14: set_high(&m->latch_4a0014, v); break;
        case 0x15: set_low(&m->latch_4a0014, v); break;
        default: break;
    }
}

// Unlike vexa_reset, this keeps work RAM and the frame number. The watchdog is disarmed, so the
// restarted program has until its own first port write before the countdown runs again.
void watchdog_reset(vexa_machine_t* m) {
    m->watchdog_armed = 0;
    G = m;
    m68k_set_irq(0);
    if (m->sound_reset_hook) m->sound_reset_hook(m->hook_ctx, 1);
    vexa_eeprom_write_pins(&m->eeprom, 0);
    m68k_pulse_reset();
}

} // namespace

// ---- Set-up and tear-down

int int_ack(int level) {
    (void)level;
    // The request is dropped as soon as it is taken, or the same interrupt would be entered again
    // once the handler returned.
    m68k_set_irq(0);
    return M68K_INT_ACK_AUTOVECTOR;
}

// The record is wiped without freeing anything, so a machine already in use must go through
// vexa_free first. The reset comes last because it needs both the sound hook and a configured
// interpreter. Either failure leaves no ROM region allocated.
int vexa_init(vexa_machine_t* m, const char* zip_path, char* err, size_t err_size) {
    memset(m, 0, sizeof *m);
    if (kz_romset_load(m->rom, zip_path, err, err_size) != 0) return -1;
    G = m;
    vexa_eeprom_init(&m->eeprom);
    m->sound = oq_create(m->rom[ROM_SOUND].data, m->rom[ROM_SAMPLES].data);
    if (!m->sound) {
        vexa_set_error(err, err_size, "cannot create sound board");
        kz_romset_free(m->rom);
        G = nullptr;
        return -1;
    }
    m->hook_ctx = m->sound;
    m->dpram_read_hook = snd_dpram_r;
    m->dpram_write_hook = snd_dpram_w;
    m->sound_reset_hook = snd_reset;
    m->input_buttons = 0xFFFF;
    m->input_joy = 0xFFFF;
    m->input_coins = 0xFE;
    m->latch_4a0004 = 0;
    m->latch_4a0014 = 0;
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68EC020);
    m68k_set_int_ack_callback(int_ack);
    vexa_reset(m);
    return 0;
}

// The query is shared by all machines; passing null turns off the extra runs in vexa_run_frame.
void vexa_set_verify_query(int (*pending)(void)) {
    verify_pending = pending;
}

void vexa_free(vexa_machine_t* m) {
    // The sound board goes before the ROM regions, whose data pointers it was given when created.
    if (m->sound) oq_destroy(m->sound);
    m->sound = nullptr;
    kz_romset_free(m->rom);
    // Nothing may reach the destroyed sound board or the freed record through a stale pointer.
    m->dpram_read_hook = nullptr;
    m->dpram_write_hook = nullptr;
    m->sound_reset_hook = nullptr;
    m->hook_ctx = nullptr;
    if (G == m) G = nullptr;
}

// Palette, video RAM, latches, EEPROM state and the running cycle counts survive; only work RAM,
// the frame number and the watchdog's arming are cleared here.
void vexa_reset(vexa_machine_t* m) {
    G = m;
    memset(m->wram, 0, sizeof m->wram);
    m->frame = 0;
    m->watchdog_armed = 0;
    // The sound CPU stays in reset until the game program releases it through 0xC80000.
    if (m->sound_reset_hook) m->sound_reset_hook(m->hook_ctx, 1);
    m68k_pulse_reset();
}

void vexa_soft_reset(vexa_machine_t* m) {
    watchdog_reset(m);
}

// total_cycles grows only after a slice ends, so inside one the interpreter's progress is added:
// 1000000 counted and 120 into the slice gives 1000120.
int64_t vexa_cycles_now() {
    if (!G) return 0;
    return G->total_cycles + (main_slice_running ? m68k_cycles_run() : 0);
}

int vexa_audio_pending(vexa_machine_t* m) {
    return m->sound ? oq_audio_pending(m->sound) : 0;
}

int vexa_audio_render(vexa_machine_t* m, int16_t* out, int frames) {
    return m->sound ? oq_render(m->sound, out, frames) : 0;
}

// ---- The main bus

uint8_t vexa_bus_rd8(vexa_machine_t* m, uint32_t address) {
    const uint32_t a = address & VEXA_ADDR_MASK;
    if (a < VEXA_ROM_END) {
        const uint8_t* rom = m->rom[ROM_PROGRAM].data;
        return rom ? rom[a] : 0;
    }
    // The subtraction is unsigned, so an address below the base wraps to a huge value and one
    // comparison tests both ends. The mask needs a power-of-two RAM size and repeats the RAM
    // through a larger window.
    if (a - VEXA_WRAM_BASE < VEXA_WRAM_END - VEXA_WRAM_BASE) return m->wram[a & (VEXA_WRAM_SIZE - 1)];
    if (a - VEXA_PAL_BASE < VEXA_PAL_SIZE) return m->pal[a - VEXA_PAL_BASE];
    // Byte 0 of a word is its top byte. Offset 5 picks word 1 and shifts by 16, giving the low
    // byte of latch_4a0004.
    if (a - VEXA_PORT_BASE < VEXA_PORT_SIZE)
        return (port_word(m, (a >> 2) & 7) >> ((3 - (a & 3)) * 8)) & 0xFF;
    // Sprite, playfield, text, character, line and pivot RAM lie back to back in bus order.
    if (a - VEXA_SPR_BASE < VEXA_VIDEO_END - VEXA_SPR_BASE) return video_ram(m)[a - VEXA_SPR_BASE];
    if (a - VEXA_DPRAM_BASE < VEXA_DPRAM_SIZE) {
        const uint32_t p = a - VEXA_DPRAM_BASE;
        return m->dpram_read_hook ? static_cast<uint8_t>(m->dpram_read_hook(m->hook_ctx, p))
                                  : m->dpram_local[p];
    }
    // The latch at VEXA_LATCH_4C0000, the video control registers and the sound reset addresses
    // have no read case, so reading them ends here too.
    return unmapped_read(m, a);
}

void vexa_bus_wr8(vexa_machine_t* m, uint32_t address, uint32_t value) {
    const uint32_t a = address & VEXA_ADDR_MASK;
    const uint32_t v = value & 0xFF;
    // Writes to ROM are dropped, and neither they nor the RAM writes below reach the write
    // observer.
    if (a < VEXA_ROM_END) return;
    if (a - VEXA_WRAM_BASE < VEXA_WRAM_END - VEXA_WRAM_BASE) {
        m->wram[a & (VEXA_WRAM_SIZE - 1)] = static_cast<uint8_t>(v);
        return;
    }
    if (a - VEXA_PAL_BASE < VEXA_PAL_SIZE) {
        m->pal[a - VEXA_PAL_BASE] = static_cast<uint8_t>(v);
        return;
    }
    if (a - VEXA_SPR_BASE < VEXA_VIDEO_END - VEXA_SPR_BASE) {
        video_ram(m)[a - VEXA_SPR_BASE] = static_cast<uint8_t>(v);
        return;
    }
    // Everything past the RAM is seen by the write observer first, in the order the CPU writes.
    if (m->write_hook) m->write_hook(a, static_cast<uint8_t>(v));
    if (a - VEXA_PORT_BASE < VEXA_PORT_SIZE) {
        port_write(m, a, v);
    } else if (a == VEXA_LATCH_4C0000) {
        set_high(&m->latch_4c0000, v);
    } else if (a == VEXA_LATCH_4C0000 + 1) {
        set_low(&m->latch_4c0000, v);
    } else if (a - VEXA_VCTRL_BASE < VEXA_VCTRL_REGS * 4u) {
        // Replaces one byte of a big-endian register: offset 6 selects register 1 with shift 8, so
        // only bits 15 to 8 change.
        const uint32_t r = (a - VEXA_VCTRL_BASE) >> 2;
        const uint32_t shift = (3 - (a & 3)) * 8;
        m->vctrl[r] = (m->vctrl[r] & ~(0xFFu << shift)) | v << shift;
    } else if (a - VEXA_DPRAM_BASE < VEXA_DPRAM_SIZE) {
        const uint32_t p = a - VEXA_DPRAM_BASE;
        if (m->dpram_write_hook)
            m->dpram_write_hook(m->hook_ctx, p, v);
        else
            m->dpram_local[p] = static_cast<uint8_t>(v);
    } else if (a - VEXA_SOUND_RELEASE < 4) {
        if (m->sound_reset_hook) m->sound_reset_hook(m->hook_ctx, 0);
    } else if (a - VEXA_SOUND_HOLD < 4) {
        if (m->sound_reset_hook) m->sound_reset_hook(m->hook_ctx, 1);
    }
}

// Null means the address must go through the bus functions, because access there has side effects
// or hooks. A ROM pointer must not be written through, as vexa_bus_wr8 would have dropped the
// write. The pointer does not follow the work RAM's wrap past its end.
uint8_t* vexa_ram_ptr(vexa_machine_t* m, uint32_t address) {
    const uint32_t a = address & VEXA_ADDR_MASK;
    if (a < VEXA_ROM_END) return m->rom[ROM_PROGRAM].data ? m->rom[ROM_PROGRAM].data + a : nullptr;
    if (a - VEXA_WRAM_BASE < VEXA_WRAM_END - VEXA_WRAM_BASE) return m->wram + (a & (VEXA_WRAM_SIZE - 1));
    if (a - VEXA_PAL_BASE < VEXA_PAL_SIZE) return m->pal + (a - VEXA_PAL_BASE);
    if (a - VEXA_SPR_BASE < VEXA_VIDEO_END - VEXA_SPR_BASE) return video_ram(m) + (a - VEXA_SPR_BASE);
    return nullptr;
}

// The interpreter core also runs the sound CPU, so an active sound board with its own handler
// takes the write instead of the main bus.
void m68k_write_memory_32_pd(unsigned int address, unsigned int value) {
    oq_board_t* b = oq_kelvara_active();
    if (b && oq_kelvara_bus.write32_pd) {
        oq_kelvara_bus.write32_pd(b, address, value);
        return;
    }
    m68k_write_memory_32(address, value);
}

unsigned int m68k_read_disassembler_16(unsigned int address) {
    return m68k_read_memory_16(address);
}
unsigned int m68k_read_disassembler_32(unsigned int address) {
    return m68k_read_memory_32(address);
}

// ---- Frame scheduler

int run_cycles(vexa_machine_t* m, int budget) {
    // A budget already used up by an earlier overshoot runs nothing and hands the debt on: -30
    // returns 30.
    if (budget <= 0) return -budget;
    int64_t left = budget;
    while (left > 0) {
        if (m->stopped) return 0;
        int slice = left < SLICE_CYCLES ? static_cast<int>(left) : SLICE_CYCLES;
        // A one-cycle slice makes the interpreter return after each instruction, so the comparison
        // with stop_pc below misses no instruction boundary.
        if (m->stop_pc) slice = 1;

        const int64_t t0 = kz_prof_on ? kz_prof_now() : 0;
        main_slice_running = true;
        int64_t ran = m68k_execute(slice);
        main_slice_running = false;
        if (kz_prof_on) kz_prof_ns[KZ_PROF_MAIN_CPU] += static_cast<uint64_t>(kz_prof_now() - t0);

        // Cycles that recompiled routines used in place of interpreted code, which the
        // interpreter did not count.
        const int64_t native = m->native_cycles_pending;
        // With no progress reported at all, the slice counts as spent; otherwise left would never
        // fall and the loop would not end.
        if (ran <= 0 && native == 0) ran = slice;
        m->native_cycles_pending = 0;

        // This returns before the accounting, so the cycles of the slice that reached stop_pc are
        // charged to nothing.
        if (m->stop_pc && m68k_get_reg(nullptr, M68K_REG_PC) == m->stop_pc) {
            m->stopped = 1;
            return 0;
        }

        const int64_t n = ran + native;
        left -= n;
        m->total_cycles += n;

        if (m->watchdog_armed) {
            m->watchdog_left -= n;
            if (m->watchdog_left <= 0) watchdog_reset(m);
        }

        // The test keeps a negative count from becoming a huge unsigned time.
        if (n > 0) kz_eeprom_advance(&m->eeprom, static_cast<uint64_t>(n) * NS_PER_SECOND / MAIN_CPU_HZ);

        // Every main-CPU cycle is SOUND_CPU_HZ / MAIN_CPU_HZ sound cycles; the remainder carries the
        // fraction from slice to slice so that no sound cycle is lost or gained.
        const int64_t acc = n * SOUND_CPU_HZ + m->sound_cycle_rem;
        // With an illustrative ratio of 3 sound cycles to 5 main ones, 4 main cycles give 12: 2
        // sound cycles run and 2 is carried. One more main cycle makes 5, which yields the third.
        m->sound_cycle_rem = static_cast<int32_t>(acc % MAIN_CPU_HZ);
        if (acc >= MAIN_CPU_HZ && m->sound) {
            const int64_t k = acc / MAIN_CPU_HZ;
            const int64_t s0 = kz_prof_on ? kz_prof_now() : 0;
            // The sound CPU runs after the main slice it matches, so SLICE_CYCLES limits how far
            // the two drift apart when they talk through shared RAM.
            oq_run(m->sound, static_cast<int>(k));
            if (kz_prof_on) kz_prof_ns[KZ_PROF_OQ_RUN] += static_cast<uint64_t>(kz_prof_now() - s0);
        }
    }
    // Instructions are not split, so a budget of 1000 may use 1012; the 12 returned are for the
    // caller to take off the next budget.
    return static_cast<int>(-left);
}

void vexa_run_frame(vexa_machine_t* m) {
    G = m;
    // Each part is shortened by the overshoot of the one before, across frames through
    // frame_carry, so the overshoots do not add up.
    const int first = run_cycles(m, FRAME_CYCLES_BEFORE_IRQ2 - m->frame_carry);
    // A pending verification finishes before the frame interrupt; these cycles lengthen the frame.
    for (int i = 0; i < VERIFY_DRAIN_RUNS && verify_pending && verify_pending(); i++)
        run_cycles(m, VERIFY_DRAIN_CYCLES);
    m68k_set_irq(VEXA_IRQ_FRAME);
    m->frame_carry = run_cycles(m, FRAME_CYCLES_BEFORE_IRQ3 - first);
    // Raised as the frame ends, so the CPU can first take it in the next call's opening run.
    m68k_set_irq(VEXA_IRQ_END);
    m->frame++;
}
