// Ensoniq ES5505 sample player.
#include "sound/es5505.h"

#include <cstring>

namespace {

// A 29-bit position: 20 bits of word address above 9 bits of fraction.
constexpr uint32_t ACCUM_MASK = 0x1FFFFFFF;
constexpr uint32_t BANK_BYTES_MASK = 0x1FFFFE; // a word address wraps inside its 2 MB bank
constexpr int BANK_SHIFT = 21;
constexpr int FRAC_BITS = 9;
// The chip's clock is the sound CPU's; each voice takes 16 clocks.
constexpr uint64_t CLOCK_HZ = 15238090;
// About 7.3e11, so it needs 64 bits.
constexpr uint64_t AUDIO_TIME_PER_SECOND = CLOCK_HZ * 48000;

// Reads one big-endian 16-bit word from the voice's bank. Banks 0 to 3 cover the 8 MB ROM. The
// word after 0xFFFFF is word 0 of the same bank, so interpolating at a bank's end does not run
// into the next one.
int32_t sample_at(const es5505_t* es, int v, uint32_t word) {
    const uint32_t at = (uint32_t(es->bank[v]) << BANK_SHIFT) | ((word * 2) & BANK_BYTES_MASK);
    return int16_t(uint16_t(es->sample_rom[at] << 8 | es->sample_rom[at + 1]));
}

// One-pole low-pass: moves y toward the input by k/4096 of the distance. With y = 0, in = 1000 and
// k = 2048 the result is 500. The product is 64-bit because the states can grow past 16 bits.
int32_t lp(int32_t in, int32_t y, int32_t k) {
    return int32_t(y + (int64_t(in) - y) * k / 4096);
}

// One-pole high-pass: the change of the input plus y scaled by 1/2 + k/8192. For k from 0 to 4095
// the feedback runs from 0.5 to just under 1; k = 2048 gives 0.75.
int32_t hp(int32_t in, int32_t in_prev, int32_t y, int32_t k) {
    return int32_t(int64_t(in) - in_prev + int64_t(y) * k / 8192 + y / 2);
}

// Takes the data bits where the mask is set and keeps the old bits elsewhere, so byte writes work
// on 16-bit registers.
uint16_t merge(uint16_t old, uint16_t data, uint16_t mask) {
    return uint16_t((old & ~mask) | (data & mask));
}

// Filter state seen as a 16-bit register: a write of the high byte sign-extends the merged
// value, a write of the low byte alone keeps the state's upper bits.
void write_state(int32_t* state, uint16_t data, uint16_t mask) {
    const uint16_t low = merge(uint16_t(*state), data, mask);
    if (mask & 0xFF00)
        *state = int16_t(low);
    else
        *state = int32_t((uint32_t(*state) & 0xFFFF0000u) | low);
}

// Maps a filter-page register to its state, last stage first. Other numbers give null, which
// callers turn into a read of 0 or an ignored write.
int32_t* state_reg(es5505_voice_t* v, int reg) {
    switch (reg) {
        case 1: return &v->stage4;
        case 2: return &v->stage3;
        case 3: return &v->stage3_prev;
        case 4: return &v->stage2;
        case 5: return &v->stage2_prev;
        case 6: return &v->stage1;
        default: return nullptr;
    }
}

} // namespace

// With index 31 there are 32 voices of 16 clocks each: 15238090 / 512 = 29761, with the fraction
// dropped.
uint32_t es5505_sample_rate(int active) {
    return uint32_t(CLOCK_HZ / (16 * (uint64_t(active) + 1)));
}

uint64_t es5505_sample_period(int active) {
    return AUDIO_TIME_PER_SECOND / es5505_sample_rate(active);
}

// Resets the chip with all voices stopped and no interrupt pending. The sample pointer is kept,
// not copied, so the data must outlive the chip state.
void es5505_init(es5505_t* es, const uint8_t* samples) {
    std::memset(es, 0, sizeof *es);
    es->sample_rom = samples;
    for (int i = 0; i < 256; i++) {
        const int e = i >> 4, m = i & 15;
        // A volume is a 4-bit exponent over a 4-bit mantissa with an implied leading one. 0xC0
        // gives 0x8000 >> 4 = 2048 and 0xFF gives 0xF800 >> 1 = 31744. Exponent 0 shifts
        // everything out, so volumes 0x00 to 0x0F are silent.
        es->vol_table[i] = uint16_t((0x8000u | (unsigned(m) << 11)) >> (16 - e));
    }
    for (auto& v : es->voice) {
        v.control = ES5505_CTL_STOP;
        v.lvol = v.rvol = 0x80;
    }
    es->active = 31;
    es->irq_vector = 0x80;
}

// Registers 13 to 15 are the same on every page. The others depend on the page: 0 to 31 hold voice
// parameters, 32 to 63 the same voices' filter states, and 64 up the mode register.
uint16_t es5505_read(es5505_t* es, int reg) {
    reg &= 15;
    switch (reg) {
        case 13: return es->active;
        case 14: {
            const uint16_t r = es->irq_vector;
            // Reading takes the interrupt. With bit 7 set again, es5505_sample can latch the next
            // pending voice.
            es->irq_vector = 0x80;
            return r;
        }
        case 15: return es->page;
        default: break;
    }
    const int vi = es->page & 0x1F;
    es5505_voice_t* v = &es->voice[vi];
    if (es->page < 32) {
        switch (reg) {
            case 0: return uint16_t(v->control | 0xF000);
            case 1: return v->freq;
            case 2: return uint16_t(v->start >> 16);
            case 3: return uint16_t(v->start);
            case 4: return uint16_t(v->end >> 16);
            case 5: return uint16_t(v->end);
            case 6: return v->k2;
            case 7: return v->k1;
            case 8: return uint16_t(v->lvol << 8);
            case 9: return uint16_t(v->rvol << 8);
            case 10: return uint16_t(v->accum >> 16);
            case 11: return uint16_t(v->accum);
            default: return 0;
        }
    }
    if (es->page < 64) {
        if (reg == 0) return uint16_t(v->control | 0xF000);
        // The sound program reads sample ROM words through a stopped voice's first filter stage.
        if (reg == 6 && (v->control & ES5505_CTL_STOP)) v->stage1 = sample_at(es, vi, v->accum >> FRAC_BITS);
        const int32_t* s = state_reg(v, reg);
        return s ? uint16_t(*s) : 0;
    }
    return reg == 8 ? uint16_t(es->mode | 0x07F8) : 0;
}

// Uses the same page layout as es5505_read. Registers 12 and 14 ignore writes, and byte-wide
// fields change only when the mask covers their byte.
void es5505_write(es5505_t* es, int reg, uint16_t data, uint16_t mask) {
    reg &= 15;
    switch (reg) {
        case 12: return;
        case 13:
            if (mask & 0x00FF) es->active = uint8_t(data & 0x1F);
            return;
        case 14: return;
        case 15:
            if (mask & 0x00FF) es->page = uint8_t(data & 0x7F);
            return;
        default: break;
    }
    es5505_voice_t* v = &es->voice[es->page & 0x1F];
    if (es->page >= 64) {
        if (reg == 8) es->mode = uint16_t(merge(es->mode, data, mask) & 0xF807);
        return;
    }
    if (reg == 0) {
        // Only the low 12 bits can be written. They include the stop and interrupt-pending bits,
        // so a write can set or clear either.
        v->control = uint16_t((v->control & 0xF000) | (merge(v->control, data, mask) & 0x0FFF));
        return;
    }
    if (es->page >= 32) {
        if (int32_t* s = state_reg(v, reg)) write_state(s, data, mask);
        return;
    }
    switch (reg) {
        // The lowest bit is dropped, as the sampler steps by freq >> 1. A value of 0x400 steps
        // 512, exactly one sample word.
        case 1: v->freq = uint16_t(merge(v->freq, data, mask) & 0xFFFE); break;
        case 2:
            v->start = (v->start & 0xFFFF) | uint32_t(merge(uint16_t(v->start >> 16), data, mask) & 0x1FFF)
                                                 << 16;
            break;
        // Clearing the low 5 bits leaves 4 of the 9 fraction bits, so start and end points resolve
        // to 1/16 of a sample.
        case 3: v->start = (v->start & 0xFFFF0000u) | (merge(uint16_t(v->start), data, mask) & 0xFFE0); break;
        case 4:
            v->end = (v->end & 0xFFFF) | uint32_t(merge(uint16_t(v->end >> 16), data, mask) & 0x1FFF) << 16;
            break;
        case 5: v->end = (v->end & 0xFFFF0000u) | (merge(uint16_t(v->end), data, mask) & 0xFFE0); break;
        // The coefficient is the upper 12 bits; the sampler shifts it down by 4 before use.
        case 6: v->k2 = uint16_t(merge(v->k2, data, mask) & 0xFFF0); break;
        case 7: v->k1 = uint16_t(merge(v->k1, data, mask) & 0xFFF0); break;
        case 8:
            if (mask & 0xFF00) v->lvol = uint8_t(data >> 8);
            break;
        case 9:
            if (mask & 0xFF00) v->rvol = uint8_t(data >> 8);
            break;
        case 10:
            // 13 upper bits and 16 lower ones keep the position inside ACCUM_MASK.
            v->accum = (v->accum & 0xFFFF) | uint32_t(merge(uint16_t(v->accum >> 16), data, mask) & 0x1FFF)
                                                 << 16;
            break;
        case 11: v->accum = (v->accum & 0xFFFF0000u) | merge(uint16_t(v->accum), data, mask); break;
        default: break;
    }
}

// Overwrites out with the sum of the running voices. Sums are not clipped here, so the caller must
// do it. Voices above the active index neither advance nor raise interrupts.
void es5505_sample(es5505_t* es, int32_t out[8]) {
    for (int i = 0; i < 8; i++) out[i] = 0;
    const int last = es->active;
    for (int vi = 0; vi <= last; vi++) {
        es5505_voice_t* v = &es->voice[vi];
        if ((v->control & ES5505_CTL_STOP) == 0) {
            const uint32_t word = v->accum >> FRAC_BITS;
            const int32_t frac = int32_t(v->accum & 0x1FF);
            const int32_t s0 = sample_at(es, vi, word), s1 = sample_at(es, vi, word + 1);
            // Linear interpolation with weights that add up to 512. With s0 = 100, s1 = 200 and
            // frac = 128 it gives (38400 + 25600) >> 9 = 125.
            const int32_t x = (s0 * (512 - frac) + s1 * frac) >> FRAC_BITS;

            const int32_t k1 = v->k1 >> 4, k2 = v->k2 >> 4;
            // The old outputs are saved before the stages change, because a high-pass needs its
            // previous input: old2 for stage 3 and old3 for stage 4.
            const int32_t old2 = v->stage2, old3 = v->stage3;
            const int32_t a = lp(x, v->stage1, k1);
            const int32_t b = lp(a, old2, k1);
            v->stage3_prev = old3;
            v->stage2_prev = old2;
            v->stage1 = a;
            v->stage2 = b;
            int32_t c, d;
            // Stages 1 and 2 are low-pass with k1 in every mode. The mode picks stages 3 and 4:
            // two high-pass with k2, low-pass k1 then high-pass k2, two low-pass with k2, or
            // low-pass k1 then low-pass k2.
            switch ((v->control >> 10) & 3) {
                case 0:
                    c = hp(b, old2, old3, k2);
                    d = hp(c, old3, v->stage4, k2);
                    break;
                case 1:
                    c = lp(b, old3, k1);
                    d = hp(c, old3, v->stage4, k2);
                    break;
                case 2:
                    c = lp(b, old3, k2);
                    d = lp(c, v->stage4, k2);
                    break;
                default:
                    c = lp(b, old3, k1);
                    d = lp(c, v->stage4, k2);
                    break;
            }
            v->stage3 = c;
            v->stage4 = d;

            const int p = (v->control >> 8) & 3;
            // The shift makes table value 2048, volume 0xC0, unity gain. The loudest setting,
            // 31744, amplifies 15.5 times.
            out[2 * p] += int32_t((int64_t(es->vol_table[v->lvol]) * d) >> 11);
            out[2 * p + 1] += int32_t((int64_t(es->vol_table[v->rvol]) * d) >> 11);

            const uint32_t step = v->freq >> 1;
            const bool backward = v->control & ES5505_CTL_BACKWARD;
            const uint32_t na = backward ? (v->accum - step) & ACCUM_MASK : (v->accum + step) & ACCUM_MASK;
            // Landing exactly on the start or end point is still inside; only passing it counts.
            const bool boundary = backward ? na < v->start : na > v->end;
            if (!boundary) {
                v->accum = na;
            } else {
                const uint32_t limit = backward ? v->start : v->end;
                if (v->control & ES5505_CTL_IRQE) v->control |= ES5505_CTL_IRQ;
                if (!(v->control & ES5505_CTL_LOOP)) {
                    // A voice without a loop stops itself. Either stop bit is enough to make later
                    // calls skip it.
                    v->control |= 0x0001;
                    v->accum = na;
                } else if (v->control & ES5505_CTL_BIDIR) {
                    v->control ^= ES5505_CTL_BACKWARD;
                    // Turns round and reflects the overshoot: with the end at 1000, a step to 1010
                    // continues from 990.
                    v->accum = (2 * limit - na) & ACCUM_MASK;
                } else {
                    // Carries the overshoot to the other end, which keeps the loop's pitch exact:
                    // with start 200 and end 1000, 1010 becomes 210.
                    v->accum = (na - limit + (backward ? v->end : v->start)) & ACCUM_MASK;
                }
            }
        }
        // The lowest pending voice is latched first; the next waits until register 14 is read.
        if ((es->irq_vector & 0x80) && (v->control & ES5505_CTL_IRQ)) {
            // Latching moves the request out of the voice. Stopped voices reach this too, so one
            // that ended while another interrupt was pending is still reported later.
            v->control &= uint16_t(~ES5505_CTL_IRQ);
            es->irq_vector = uint8_t(vi);
        }
    }
}
