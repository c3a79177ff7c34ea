// The large enemy's frame routine: its fields refreshed, the period by rank, the watch of the
// players, one step of its state machine, the hit handling and the hit-point bar, each as the body
// of the game's subroutine with its return address.
#include "recompiled/bosses/gm_hp_bar.h"
#include "recompiled/large_enemy/gm_large_enemy.h"

namespace {
constexpr uint32_t PERIOD_RETURN = 0x0CC75A;
constexpr uint32_t WATCH_RETURN = 0x0CC75E;
constexpr uint32_t SPEED_RETURN = 0x0CC762;
constexpr uint32_t STATES_RETURN = 0x0CC766;
constexpr uint32_t HITS_RETURN = 0x0CC76A;
constexpr uint32_t EMPTY_RETURN = 0x0CC76E;
constexpr uint32_t BAR_RETURN = 0x0CC774;
constexpr uint32_t BAR_SCALE_RETURN = 0x0D1790;
constexpr uint32_t BAR_STATE_RETURN = 0x0D179C;
constexpr uint16_t BAR_SAVED = ZQ_DN(0, 5) | ZQ_AN(0, 4);
constexpr uint32_t MOVE_KIND = 6;
constexpr uint32_t HITBOX = 0x3033;
// status bits cleared one at a time at the start of every frame.
constexpr uint8_t STATUS_CLEARS[] = {0xF7, 0xEF, 0xBF};

// The body of one of the game's subroutines: its return address pushed and popped around it.
template <typename F> int32_t subroutine(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, F body) {
    zq_push32(fm, r, return_pc);
    if (body() < 0) return -1;
    r->a[7] += 4;
    return 0;
}

int32_t states(native_mem_t* fm, native_regs_t* r) {
    r->d[0] = get(fm, r->a[6], LARGE_STATE);
    if (r->d[0] > 2) return -1;
    zq_push32(fm, r, GM_LARGE_STATE_RETURN);
    int32_t rc = 0;
    if (r->d[0] == 0) {
        rc = large_state_0(fm, r, LARGE_METHODS_FRAME);
    } else if (r->d[0] == 1) {
        rc = large_state_1(fm, r, true);
    } else {
        rc = large_state_2(fm, r, LARGE_METHODS_SHOTS);
    }
    if (rc < 0) return -1;
    r->a[7] += 4;
    return 0;
}

// Whether the damage step of bar state 1 would bail, judged at the frame's start: a sweep state
// without code, a shrinking loop that never stops, or a sweep object due from a method row other
// than the sweep's own routine. Only the hit handling changes what the step reads before it runs,
// by at most one hit point, and fewer hit points can only make the loop stop later, so a possible
// hit is judged with one hit point less.
bool damage_bails(native_mem_t* fm, native_regs_t* r, uint32_t e) {
    const uint32_t sweep = rd8(fm, GM_HP_BAR_SWEEP_STATE);
    if (sweep > 1) return true;
    int32_t hp = rd16s(fm, GM_BOSS_HIT_POINTS);
    if (get(fm, e, SPR_FACING) & LARGE_FACING_HIT) hp -= 1;
    native_regs_t scratch = *r;
    scratch.d[4] = rd8(fm, GM_HP_BAR_SCALE);
    const uint32_t count = rd8(fm, GM_HP_BAR_COUNT);
    bool stops = false;
    for (int pass = 0; pass < HP_BAR_DAMAGE_PASS_LIMIT && !stops; pass++) {
        const uint32_t halves = (count - static_cast<uint32_t>(pass)) & 0xFF;
        stops = static_cast<int16_t>(hp_bar_value(&scratch, (halves - 1) & 0xFFFF)) < hp;
    }
    if (!stops) return true;
    if (sweep == 0) return false;
    const bool busy = rd8(fm, GM_BAR_SWEEP_DONE) == 0 && rd8(fm, GM_HP_BAR_SWEEP_BUSY) != 0;
    const bool due = !busy && (((rd8(fm, GM_HP_BAR_SWEEP_TIMER) - 1) & 0x80) != 0);
    return due && !class_method_known(fm, HP_BAR_SWEEP_METHOD, HP_BAR_SWEEP_METHODS);
}

// The bar step: the growth while the bar fills (state 0), the damage and its sweep (state 1), the
// half cell cleared once it is empty (state 2).
int32_t bar(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, BAR_SAVED);
    const uint32_t scale = rd8(fm, GM_HP_BAR_SCALE);
    if (subroutine(fm, r, BAR_SCALE_RETURN, [&] {
            r->d[0] = r->d[4] = scale;
            zq_set_low16(&r->d[5], rd16(fm, GM_ROM_HP_BAR_SCALE_WORDS + 2 * scale));
            return 0;
        }) < 0)
        return -1;
    r->d[0] = rd8(fm, GM_HP_BAR_STATE);
    if (r->d[0] == 0) {
        if (zq_call(fm, r, BAR_STATE_RETURN, Zq_0D17D4) < 0) return -1;
    } else if (r->d[0] == 1) {
        if (zq_call(fm, r, BAR_STATE_RETURN, Zq_0D1866) < 0) return -1;
    } else if (r->d[0] == 2) {
        wr8(fm, GM_HP_BAR_HALF, 0);
    } else {
        return -1;
    }
    zq_restore(fm, r, BAR_SAVED);
    return 0;
}

} // namespace

int32_t Zq_0CC732(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];
    // A bar step that would bail bails before anything of the frame is done.
    const uint32_t bar_state = rd8(fm, GM_HP_BAR_STATE);
    if (bar_state > 2 || (bar_state == 1 && damage_bails(fm, r, e))) return -1;
    if (get(fm, e, LARGE_STATE) > 2 || (get(fm, e, LARGE_STATE) == 2 && large_state_2_bails(fm, e)))
        return -1;
    for (const uint8_t clear : STATUS_CLEARS) set(fm, e, SPR_STATUS, get(fm, e, SPR_STATUS) & clear);
    set(fm, e, ACT_MOVE_KIND, MOVE_KIND);
    set(fm, e, ACT_HITBOX_WORD, HITBOX);
    wr32(fm, r->a[4], GM_LARGE_FRAME_ROUTINE);
    if (subroutine(fm, r, PERIOD_RETURN, [&] {
            r->d[0] = rd16(fm, GM_RANK_LEVEL);
            set(fm, e, ACT_PERIOD_B, rd16(fm, GM_LARGE_PERIOD_WORDS + 2 * r->d[0]));
            return 0;
        }) < 0)
        return -1;
    if (subroutine(fm, r, WATCH_RETURN, [&] {
            large_player_watch(fm, r);
            return 0;
        }) < 0)
        return -1;
    if (subroutine(fm, r, SPEED_RETURN, [&] {
            const uint32_t speed_class = rd16(fm, GM_SPEED_CLASS);
            r->d[5] = rd32(fm, GM_ROM_CLASS_SPEED_TABLE +
                                   4 * static_cast<uint32_t>(static_cast<int16_t>(speed_class)));
            return 0;
        }) < 0)
        return -1;
    if (subroutine(fm, r, STATES_RETURN, [&] { return states(fm, r); }) < 0) return -1;
    if (subroutine(fm, r, HITS_RETURN, [&] {
            large_hit_handling(fm, r);
            return 0;
        }) < 0)
        return -1;
    if (subroutine(fm, r, EMPTY_RETURN, [] { return 0; }) < 0) return -1;
    if (subroutine(fm, r, BAR_RETURN, [&] { return bar(fm, r); }) < 0) return -1;
    zq_rts(r);
    return 0;
}
