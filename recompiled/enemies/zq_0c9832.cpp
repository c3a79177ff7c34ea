// Start check of a special phase: every player in play must be covered by one of the live special
// objects; a player without one leaves the start to the interpreter, which places the missing
// object itself.
#include "recompiled/enemies/gm_enemy_manager.h"

namespace {
constexpr uint32_t ROM_OWNER_BITS = 0x0C98E4; // words by owner index: the players an object covers
constexpr Field<uint8_t> OWNER{54};           // byte: owner index of the object
constexpr uint16_t SAVED = ZQ_DN(0, 5) | ZQ_AN(0, 4);
} // namespace

int32_t Zq_0C9832(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    wr8(fm, GM_EMGR_SPECIAL_PHASE, 1);
    wr8(fm, GM_BONUS_SELECT_FLAG, 1);
    uint32_t sum = 0, live = 0;
    for (uint32_t k = 0; k < GM_EMGR_SPECIAL_RECORDS; k++) {
        if (!emgr_special_live(fm, k)) continue;
        live++;
        sum += rd16(fm, ROM_OWNER_BITS + 2 * get(fm, emgr_special(k), OWNER));
    }
    if (live < GM_EMGR_SPECIAL_RECORDS)
        for (uint32_t p = 0; p < 4; p++)
            if (rd8(fm, GM_PLAYER_STATE + p) == GM_PLAYER_IN_PLAY && !((sum >> p) & 1)) return -1;
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
