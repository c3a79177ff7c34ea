// Update of one input channel record (A0): samples its direction, button and start ports, brings
// them into the fixed active-high layout by the record's own rotations, and derives the pressed,
// released and auto-repeat bits. A1 is left at the record's direction port.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

namespace {

// The ports are active low; the record's rotation count is a byte of game RAM, reduced as ROR.B
// reduces a register count.
uint32_t sample(native_mem_t* fm, uint32_t port, uint32_t rotation) {
    native_regs_t scratch{}; // the rotation's flags are no result of the update
    return zq_ror<8>(&scratch, ~rd8(fm, port), rotation);
}

// One repeat group: an unchanged group counts down to its next repeat tick; a change restarts the
// first delay.
uint32_t repeat_group(native_mem_t* fm, uint32_t rec, Field<uint8_t> counter, uint32_t mask, uint32_t now,
                      uint32_t previous, uint32_t pressed) {
    if ((now & mask) != (previous & mask)) {
        set(fm, rec, counter, get(fm, rec, INCH_FIRST_DELAY));
        return 0;
    }
    const uint32_t left = (get(fm, rec, counter) - 1) & 0xFF;
    set(fm, rec, counter, left);
    if (left != 0) return 0;
    set(fm, rec, counter, get(fm, rec, INCH_INTERVAL));
    return (now | pressed) & mask;
}

} // namespace

int32_t Zq_0EDC68(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[0];
    const uint32_t previous = get(fm, rec, INCH_NOW);
    set(fm, rec, INCH_PREVIOUS, previous);
    const uint32_t dir_port = get(fm, rec, INCH_DIR_PORT);
    const uint32_t dirs = sample(fm, dir_port, get(fm, rec, INCH_DIR_ROTATE)) & INPUT_DIR_BITS;
    const uint32_t buttons =
        sample(fm, get(fm, rec, INCH_BUTTON_PORT), get(fm, rec, INCH_BUTTON_ROTATE)) & INPUT_BUTTON_BITS;
    const uint32_t start = sample(fm, GM_INPUT_START_PORT, get(fm, rec, INCH_START_ROTATE)) & 1;
    const uint32_t now = dirs | buttons << INPUT_BUTTON_SHIFT | start << INPUT_START_SHIFT;
    const uint32_t pressed = ~previous & now & 0xFF;
    set(fm, rec, INCH_NOW, now);
    set(fm, rec, INCH_RELEASED, previous & ~now);
    set(fm, rec, INCH_PRESSED, pressed);
    uint32_t repeat = repeat_group(fm, rec, INCH_DIR_COUNTER, INPUT_DIR_BITS, now, previous, pressed);
    repeat |= repeat_group(fm, rec, INCH_BUTTON_COUNTER, INPUT_BUTTON_GROUP, now, previous, pressed);
    set(fm, rec, INCH_REPEAT, repeat | pressed);
    r->a[1] = dir_port;
    zq_rts(r);
    return 0;
}
