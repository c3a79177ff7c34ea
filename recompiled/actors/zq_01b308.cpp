// Start animation: the actor takes script n of its animation table from the first pair on; the
// players' walk scripts are replaced by the script of their character and speed. Arguments from
// entry A7 + 4: the animation number word, the actor long.
#include "recompiled/actors/gm_behaviour.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_A0 | ZQ_A6;
} // namespace

// Walk script of a player (A6) by its character and speed level. Called natively only, with no
// return address of its own: it writes no stack and changes no register.
int32_t Zq_018554_walk(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t character = (get(fm, a6, ACT_CHARACTER_BASE) + get(fm, a6, ACT_CHARACTER_OFFSET)) & 0xFFFF;
    const uint32_t player = get(fm, a6, ACT_PLAYER_INDEX);
    const uint32_t level = rd8(fm, GM_BHV_PLAYER_SPEED_LEVEL + player);
    const uint32_t script = rd32(fm, GM_ROM_WALK_SCRIPTS + ((32 * character) & 0xFFFF) + 4 * level);
    set(fm, a6, ACT_ANIM_SCRIPT, script);
    set(fm, a6, ACT_ANIM_CURSOR, script);
    set(fm, a6, ACT_ANIM_DELAY, 0);
    return 0;
}

int32_t Zq_01B308(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t n = a.w(4), actor = a.l(6);
    set(fm, actor, ACT_ANIM_NUMBER, n);
    const uint32_t table = get(fm, actor, ACT_ANIM_TABLE);
    const uint32_t script = rd32(fm, bhv_index4(table, n));
    set(fm, actor, ACT_ANIM_SCRIPT, script);
    if (script == GM_BHV_WALK_SCRIPT_A || script == GM_BHV_WALK_SCRIPT_B) {
        r->a[6] = actor;
        zq_set_low16(&r->d[0], n);
        r->a[0] = table;
        Zq_018554_walk(fm, r);
    }
    set(fm, actor, ACT_ANIM_CURSOR, get(fm, actor, ACT_ANIM_SCRIPT));
    set(fm, actor, ACT_ANIM_DELAY, 0);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
