// Reset of the targeting and special-phase state at the start of a round. The switch timer is left
// alone: it keeps counting across rounds, and the bonus selection flag belongs to the bonus code.
#include "recompiled/enemies/gm_enemy_manager.h"

#include <initializer_list>

int32_t Zq_0C92D2(native_mem_t* fm, native_regs_t* r) {
    wr32(fm, GM_EMGR_PLAYER_LIST, 0xFFFFFFFF);
    wr8(fm, GM_EMGR_PLAYER_COUNT, 0);
    wr8(fm, GM_EMGR_SPECIAL_PHASE, 0);
    for (uint32_t i = 0; i < 5; i++) wr32(fm, GM_EMGR_SPECIAL_SLOTS + 4 * i, 0);
    for (uint32_t a : {0x40EEC0u, 0x40EEC1u, 0x40EEC3u, 0x40EEC4u}) wr8(fm, a, 0);
    wr16(fm, GM_EMGR_MUSIC_TIMER, GM_EMGR_MUSIC_FRAMES);
    wr8(fm, GM_TARGET_STATE, 0);
    wr8(fm, GM_EMGR_ALTERNATE, 0);
    wr32(fm, GM_TARGET_PLAYER_FLAGS, 0);
    wr8(fm, GM_TARGET_REQUEST, 0);
    wr8(fm, 0x40EE86, 0);
    wr8(fm, 0x40EEF5, 0);
    wr8(fm, GM_EMGR_MUSIC_FLAG, 0);
    zq_rts(r);
    return 0;
}
