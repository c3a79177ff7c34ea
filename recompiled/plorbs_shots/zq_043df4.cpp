// Special plorb routine: runs the branch the special state table names for the plorb's state
// (flight, drifting, burst, pop, and the burst's end, which starts the plorb's effect through the
// shot dispatcher's row for it). Any other table entry or effect routine is left to the interpreter.
#include "recompiled/plorbs_shots/gm_class_method.h"
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint32_t DRIFT_RETURN = 0x043EC0;
constexpr uint32_t DRIFT_STEP_RETURN = 0x043EC6;
constexpr uint32_t END_STEP_RETURN = 0x043F8E;
constexpr uint32_t EFFECT_RETURN = 0x043FBE;

// The effect spawners a special plorb's effect can start; any other row leaves the frame to the
// interpreter.
const zq_target_t SPAWNERS[] = {zq_target(0x0B1138, Zq_0B1138), zq_target(0x0B1234, Zq_0B1234),
                                zq_target(0x0B168C, Zq_0B168C), zq_target(0x0B1BE8, Zq_0B1BE8),
                                zq_target(0x0B1FC6, Zq_0B1FC6), zq_target(0x0B2276, Zq_0B2276)};

void remove(native_mem_t* fm, uint32_t p) {
    wr8(fm, PLORB_SPECIAL_LIVE, rd8(fm, PLORB_SPECIAL_LIVE) - 1);
    wr16(fm, GM_PLORB_LIVE_COUNT, rd16(fm, GM_PLORB_LIVE_COUNT) - 1);
    set(fm, p, SPR_FLAGS, 0);
}

// At the end of the burst script the plorb's effect starts and the record is freed.
int32_t burst_end(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6], i = plorb_index(r);
    plorb_anim_step(fm, r, p, END_STEP_RETURN);
    if ((get(fm, p, SPR_STATUS) & SPR_STATUS_SCRIPT_END) == 0) {
        zq_rts(r);
        return 0;
    }
    const uint32_t kind = rd16(fm, PLORB_SPECIAL_KIND + 2 * i);
    const uint32_t k = rd16(fm, PLORB_ROM_SPECIAL_EFFECT + 2 * kind);
    if (!class_method_known(fm, k, SPAWNERS)) return -1;
    const uint32_t owner = get(fm, p, OBJ_OWNER);
    // D0 held the owner (a byte), then the special kind and the effect kind in its low word while
    // the block was pushed; the call saves it as the last of them left it.
    r->d[0] = k & 0xFFFF;
    const uint16_t words[] = {static_cast<uint16_t>(owner)};
    if (class_method_call(fm, r, EFFECT_RETURN, k, p, get(fm, p, SPR_X), get(fm, p, SPR_Y), SPAWNERS, words) <
        0)
        return -1;
    set(fm, p, SPR_FLAGS, get(fm, p, SPR_FLAGS) & ~SPR_FLAG_LIVE);
    wr8(fm, PLORB_SPECIAL_LIVE, rd8(fm, PLORB_SPECIAL_LIVE) - 1);
    wr16(fm, GM_PLORB_LIVE_COUNT, rd16(fm, GM_PLORB_LIVE_COUNT) - 1);
    zq_rts(r);
    return 0;
}

const zq_target_t BRANCHES[] = {
    zq_target(0x043E1C, Zq_043E1C), zq_target(0x043EB2, plorb_special_drift), zq_target(0x043EDC, Zq_043EDC),
    zq_target(0x043F5E, Zq_043F5E), zq_target(0x043F88, burst_end),
};

} // namespace

int32_t plorb_special_drift(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    if (get(fm, p, SPR_FACING) & PLORB_FACING_POP) {
        remove(fm, p);
    } else {
        if (zq_call(fm, r, DRIFT_RETURN, Zq_04322E) < 0) return -1;
        plorb_anim_step(fm, r, p, DRIFT_STEP_RETURN);
    }
    zq_rts(r);
    return 0;
}

int32_t Zq_043DF4(native_mem_t* fm, native_regs_t* r) {
    const uint32_t state = get(fm, r->a[6], OBJ_PLORB_STATE);
    r->d[0] = state;
    return zq_dispatch(fm, r, rd32(fm, PLORB_ROM_SPECIAL_STATES + 4 * state), BRANCHES);
}
