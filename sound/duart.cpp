// MC68681 DUART as the sound program uses it: the counter/timer as the sound CPU's level-6
// interrupt, the output port's bit 6 as the ES5510 halt line, and transmitters that report
// ready one character time after a write.
#include <cmath>
#include <cstring>
#include <limits>

#include "cpu/m68kcpu.h"
#include "sound/korvu_oq_board.h"

namespace {

// The DUART runs from a 4 MHz crystal; X1/16 is the timer's slow clock.
constexpr double CRYSTAL_HZ = 4000000.0;
constexpr double CRYSTAL_X16_HZ = 250000.0;
// Sound-CPU cycles per timer tick. Times here are doubles because a crystal tick is not a whole
// number of CPU cycles.
constexpr double TICK_X1 = SOUND_CPU_HZ / CRYSTAL_HZ;
constexpr double TICK_X16 = SOUND_CPU_HZ / CRYSTAL_X16_HZ;
// Later than any time compared with it, so an event set to this does not fire.
constexpr double NEVER = std::numeric_limits<double>::infinity();
constexpr uint64_t BAUD_REFERENCE_HZ = 3686400; // the rates below are for the usual crystal
// Row by ACR bit 7, column by clock-select codes 0 to 12; char_time handles codes 13 to 15 itself.
constexpr uint32_t BAUD[2][13] = {
    {50, 110, 134, 200, 300, 600, 1200, 1050, 2400, 4800, 7200, 9600, 38400},
    {75, 110, 134, 150, 300, 600, 1200, 2000, 2400, 4800, 1800, 9600, 19200},
};
constexpr uint8_t ISR_TXA = 0x01, ISR_CT = 0x08, ISR_TXB = 0x10;
constexpr uint8_t ACR_TIMER = 0x40;
constexpr uint8_t OP_CT = 0x08, OP_DSP_RUN = 0x40;

// ACR bits 4 to 6. Bit 2 of the result is ACR_TIMER, so 0 to 3 are counter modes and 4 to 7 timer
// modes.
int ct_mode(const duart_t* d) {
    return (d->acr >> 4) & 7;
}
// True when output port bit 3 is set to carry the counter/timer output instead of the programmed
// bit.
bool ct_follows(const duart_t* d) {
    return (d->opcr & 0x0C) == 0x04;
}
// Modes 1 and 2 are clocked by a transmitter, which is not modelled: they have no clock.
bool ct_unclocked(int m) {
    return m == 1 || m == 2;
}
// Modes 3 and 7 use the slow clock. Modes 1 and 2 also get a value here, so callers must test
// ct_unclocked where those modes can occur.
double ct_tick(int m) {
    return (m & 3) == 3 ? TICK_X16 : TICK_X1;
}
double ct_hz(int m) {
    return ct_unclocked(m) ? 0.0 : (m & 3) == 3 ? CRYSTAL_X16_HZ : CRYSTAL_HZ;
}
// A preload of 0 counts as 1 wherever a tick count is needed; 0 would never advance the timer.
double ct_ticks(const duart_t* d) {
    return d->ctr_preload ? double(d->ctr_preload) : 1.0;
}

// Length of one character in sound-CPU cycles. A character has a start bit, a stop bit, 5 to 8
// data bits and a parity bit unless MR1 turns it off. For 8 data bits without parity that is 3 + 7
// + 0 = 10 bits; at a nominal 9600 this crystal gives 10416 bits per second, or about 14630
// cycles.
double char_time(const duart_t* d, const duart_chan_t* c) {
    const uint8_t mr1 = c->mr[0];
    const int bits = (mr1 & 3) + 7 + ((mr1 & 0x18) == 0x10 ? 0 : 1);
    const int i = c->csr & 0x0F;
    uint64_t rate;
    if (i <= 12) {
        // 64-bit: the fastest rates times the crystal do not fit 32 bits.
        rate = uint64_t(BAUD[d->acr >> 7][i]) * uint64_t(CRYSTAL_HZ) / BAUD_REFERENCE_HZ;
    } else if (i == 13) {
        // The timer's output period is two preloads and the transmitter divides it by 16, hence
        // 32. A preload of 13 at 4 MHz gives 4000000 / 416 = 9615.
        const uint64_t div = uint64_t(d->ctr_preload ? d->ctr_preload : 1) * 32;
        rate = uint64_t(ct_hz(ct_mode(d))) / div;
    } else {
        rate = i == 14 ? 62500 : 1000000;
    }
    // An unclocked timer, or a divisor larger than the clock, gives rate 0. The transmitter then
    // stays busy instead of the next line dividing by zero.
    if (rate == 0) return NEVER;
    return double(SOUND_CPU_HZ) / double(rate) * bits;
}

// Queues the DSP's run state as output port bit 6 now shows it. Audio is brought up to date first,
// so samples from before the change are queued ahead of it and run under the old state.
void halt_command(oq_board_t* b, uint64_t now) {
    sync_audio(b, now);
    dsp_cmd_t* c = dsp_take_slot(b);
    // Ring slots are reused and still hold an earlier command's fields.
    std::memset(c, 0, sizeof *c);
    c->kind = DSP_CMD_HALT;
    c->value = (b->duart.op & OP_DSP_RUN) ? 0 : 1;
    dsp_commit(b, c);
}

} // namespace

void duart_init(duart_t* d) {
    std::memset(d, 0, sizeof *d);
    d->ivr = 0x0F;
}

// Must follow each change to isr or imr. With no enabled source pending it also clears irq_acked,
// so the next interrupt starts unacknowledged.
void duart_irq_update(oq_board_t* b) {
    duart_t* d = &b->duart;
    const bool raise = (d->isr & d->imr) != 0;
    if (!raise) d->irq_acked = 0;
    // The line reaches the interpreter only while this board's CPU is loaded in it.
    if (oq_kelvara_active() == b) m68k_set_irq(raise ? 6 : 0);
}

// Brings the timer and the transmitter-ready bits up to now. Time passes only through these calls,
// so register accesses begin with one. It leaves the interrupt line alone; the caller follows with
// duart_irq_update.
void sync_duart(oq_board_t* b, uint64_t now) {
    duart_t* d = &b->duart;
    const double t = double(now);
    if (d->timer_running && d->next_event <= t) {
        const int m = ct_mode(d);
        const double tick = ct_tick(m);
        // Several expiries may have passed since the last call, and each one has to toggle the
        // output in turn.
        while (d->next_event <= t) {
            if (d->acr & ACR_TIMER) {
                // The timer makes a square wave and each expiry is half a period. The interrupt
                // comes only when the phase returns to 0, so a preload of 1000 toggles every 1000
                // ticks and interrupts every 2000.
                d->timer_phase ^= 1;
                if (ct_follows(d)) d->op ^= OP_CT;
                if (d->timer_phase == 0) d->isr |= ISR_CT;
                d->next_event += ct_ticks(d) * tick;
            } else {
                if (ct_follows(d)) d->op |= OP_CT;
                if (d->timer_phase == 0) d->isr |= ISR_CT;
                // A counter does not reload its preload on expiry. It runs on through its 16-bit
                // range, so the next expiry is 65535 ticks away.
                d->next_event = ct_unclocked(m) ? NEVER : d->next_event + 65535.0 * tick;
            }
        }
    }
    // The transmitter bits are worked out afresh from the time at each call, whereas ISR_CT stays
    // set until a stop command clears it.
    d->isr &= uint8_t(~(ISR_TXA | ISR_TXB));
    if (d->chan[0].tx_enabled && t >= d->chan[0].tx_ready_at) d->isr |= ISR_TXA;
    if (d->chan[1].tx_enabled && t >= d->chan[1].tx_ready_at) d->isr |= ISR_TXB;
}

// Some reads act: the mode registers move their pointer, and registers 14 and 15 are the counter's
// start and stop commands.
uint8_t duart_read(oq_board_t* b, int reg, uint64_t now) {
    duart_t* d = &b->duart;
    sync_duart(b, now);
    const double t = double(now);
    switch (reg & 15) {
        case 0:
        case 8: {
            duart_chan_t* c = &d->chan[reg >> 3];
            const uint8_t v = c->mr[c->mr_ptr];
            // The first access after a pointer reset reaches MR1, and later ones stay on MR2 until
            // the pointer is reset again.
            c->mr_ptr = 1;
            return v;
        }
        case 1:
        case 9: {
            const duart_chan_t* c = &d->chan[reg >> 3];
            // Ready and empty are reported together, since a character is modelled only by its end
            // time.
            return (c->tx_enabled && t >= c->tx_ready_at) ? 0x0C : 0;
        }
        case 2:
        case 10: return 0xFF;
        case 3:
        case 11: return 0;
        case 4: return 0x0F;
        case 5: return d->isr;
        case 6:
        case 7: {
            const int m = ct_mode(d);
            uint64_t count = 0;
            if (d->timer_running && !ct_unclocked(m))
                count = uint64_t(int64_t((d->next_event - t) * ct_hz(m) / SOUND_CPU_HZ));
            return uint8_t(reg == 6 ? count >> 8 : count);
        }
        case 12: return d->ivr;
        // Bit 6 reads low while the interrupt is marked acknowledged.
        case 13: return d->irq_acked ? 0xBF : 0xFF;
        case 14: {
            // Start command.
            const int m = ct_mode(d);
            d->timer_phase = 0;
            if (ct_unclocked(m)) {
                d->timer_running = 0;
            } else {
                d->timer_running = 1;
                // The current preload is picked up here. One written while the timer runs takes
                // effect only from the next expiry.
                d->next_event = t + ct_ticks(d) * ct_tick(m);
            }
            return 0xFF;
        }
        default: {
            // Stop command: in timer mode it only acknowledges the interrupt.
            if (!(d->acr & ACR_TIMER)) {
                d->timer_running = 0;
                if (ct_follows(d)) d->op &= uint8_t(~OP_CT);
            }
            d->isr &= uint8_t(~ISR_CT);
            // Drops the interrupt line at once if the timer was the only enabled source.
            duart_irq_update(b);
            return 0xFF;
        }
    }
}

// Syncs before the change, so that elapsed time is judged under the old settings, and again after
// it, so that the ready bits match the new ones before the interrupt line is set.
void duart_write(oq_board_t* b, int reg, uint8_t value, uint64_t now) {
    duart_t* d = &b->duart;
    sync_duart(b, now);
    const double t = double(now);
    reg &= 15;
    duart_chan_t* c = &d->chan[reg >> 3];
    switch (reg) {
        case 0:
        case 8:
            c->mr[c->mr_ptr] = value;
            c->mr_ptr = 1;
            break;
        case 1:
        case 9: c->csr = value; break;
        case 2:
        case 10:
            // A transmitter reset overrides the enable and disable bits of the same write.
            if ((value & 0x70) == 0x30) {
                c->tx_enabled = 0;
                c->tx_ready_at = 0;
            } else {
                if ((value & 0x70) == 0x10) c->mr_ptr = 0;
                // Disable wins over enable. These bits work alongside a pointer reset, so 0x15
                // both resets the pointer and enables the transmitter.
                if (value & 0x08) {
                    c->tx_enabled = 0;
                    c->tx_ready_at = 0;
                } else if (value & 0x04) {
                    c->tx_enabled = 1;
                }
            }
            break;
        case 3:
        case 11:
            // The byte is dropped and only its sending time is kept. A write to a disabled
            // transmitter has no effect.
            if (c->tx_enabled) c->tx_ready_at = t + char_time(d, c);
            break;
        case 4: {
            const uint8_t old = d->acr;
            d->acr = value;
            const int m = ct_mode(d);
            // Only a change of the timer bit starts or stops anything. Rewriting ACR with the same
            // timer bit leaves a running timer's phase and next expiry alone.
            if ((old ^ value) & ACR_TIMER) {
                if (value & ACR_TIMER) {
                    // Entering a timer mode starts the timer without a start command, while
                    // entering a counter mode waits for one.
                    d->timer_phase = 0;
                    d->timer_running = 1;
                    d->next_event = t + ct_tick(m) * ct_ticks(d);
                } else {
                    d->timer_running = 0;
                }
            } else if (ct_unclocked(m)) {
                d->timer_running = 0;
            }
            break;
        }
        case 5: d->imr = value; break;
        case 6: d->ctr_preload = uint16_t((d->ctr_preload & 0x00FF) | (value << 8)); break;
        case 7: d->ctr_preload = uint16_t((d->ctr_preload & 0xFF00) | value); break;
        case 12: d->ivr = value; break;
        case 13: d->opcr = value; break;
        case 14:
            // Register 14 sets the written one bits and register 15 clears them. Both send the
            // DSP's run state, even when bit 6 did not change.
            d->op |= value;
            halt_command(b, now);
            break;
        case 15:
            d->op &= uint8_t(~value);
            halt_command(b, now);
            break;
        default: break;
    }
    sync_duart(b, now);
    duart_irq_update(b);
}
