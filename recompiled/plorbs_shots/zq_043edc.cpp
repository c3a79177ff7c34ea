// Burst of a special plorb by its owner: the floating plorbs touching it go off too, the owner
// scores a point, and the burst script of the owner's colour starts. The frame in which that
// script ends at once (the effect start) is left to the interpreter.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint32_t NEIGHBOUR_RETURN = 0x043F00;
constexpr uint32_t FIRST_STEP_RETURN = 0x043F2E;
constexpr uint32_t AWARD_RETURN = 0x043F44;
constexpr uint32_t SECOND_STEP_RETURN = 0x043F8E;
constexpr uint32_t OWNER_POINTS = 1;
constexpr uint8_t FACING_MIRRORED = 0x80;

} // namespace

int32_t Zq_043EDC(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    set(fm, p, SPR_COLOUR, 0);
    const uint32_t owner = get(fm, p, OBJ_OWNER);
    wr8(fm, GM_PLAYER_BURST_COUNT + owner, rd8(fm, GM_PLAYER_BURST_COUNT + owner) + 1);
    const uint32_t player = GM_PLAYER_TABLE + ACTOR_SIZE * owner;
    r->a[0] = player;
    if (plorb_neighbour_burst(fm, r, NEIGHBOUR_RETURN) < 0) return -1;
    set(fm, p, SPR_MISC, get(fm, p, SPR_MISC) & ~PLORB_MISC_FLOATING);
    set(fm, p, OBJ_PLORB_STATE, PLORB_BURSTING);
    set(fm, p, OBJ_SCRIPT, rd32(fm, PLORB_ROM_SPECIAL_BURST + 4 * get(fm, player, ACT_CHARACTER_BASE)));
    set(fm, p, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, p, OBJ_FRAME_DELAY, 0);
    plorb_anim_step(fm, r, p, FIRST_STEP_RETURN);
    plorb_award(fm, r, owner, OWNER_POINTS, AWARD_RETURN);
    const bool mirrored = (get(fm, player, SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED) != 0;
    r->d[0] = mirrored ? SPR_FLAG_DRAWN_MIRRORED : 0;
    set(fm, p, SPR_FACING, (get(fm, p, SPR_FACING) & ~FACING_MIRRORED) | (mirrored ? FACING_MIRRORED : 0));
    plorb_anim_step(fm, r, p, SECOND_STEP_RETURN);
    if (get(fm, p, SPR_STATUS) & SPR_STATUS_SCRIPT_END) return -1;
    zq_rts(r);
    return 0;
}
