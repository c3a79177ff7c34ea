// Walk to the rest point, one step: each axis moves towards the player's rest point by the step of
// its distance class, landing exactly on the point when the step would pass it.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ROM_STEPS = 0x018F4A; // + 8 x class: step up, step down
constexpr uint32_t STEP_PAIR = 8;

// One axis: the target is the long at target_at, the position the record's field, A0 the step pair.
void axis(native_mem_t* fm, native_regs_t* r, uint32_t target_at, uint32_t rec,
          Field<uint32_t> position_field) {
    const uint32_t position = get(fm, rec, position_field);
    const uint32_t diff = rd32(fm, target_at) - position;
    r->d[0] = diff;
    if (diff == 0) return;
    const bool negative = (diff & 0x80000000u) != 0;
    const uint32_t s = rd32(fm, r->a[0] + (negative ? 4 : 0));
    zq_set_low16(&r->d[2], negative ? 1 : 0);
    r->d[1] = diff - s;
    const bool passes = ((r->d[1] ^ diff) & 0x80000000u) != 0;
    const uint32_t moved = passes ? diff : s;
    r->d[3] = passes ? 0xFFFFFFFFu : 0;
    set(fm, rec, position_field, position + moved);
    r->d[0] = moved;
}
} // namespace

int32_t Zq_018EB0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    const uint32_t cls = get(fm, rec, PLAYER_DIST_CLASS);
    zq_set_low16(&r->d[0], cls);
    r->a[0] = player_index(ROM_STEPS, static_cast<int16_t>(cls), STEP_PAIR);
    const uint32_t p = player_number(fm, rec);
    zq_set_low16(&r->d[7], p);
    const uint32_t rest = player_index(PLAYER_ROM_REST_POINT, static_cast<int16_t>(p), 8);
    axis(fm, r, rest, rec, SPR_X);
    axis(fm, r, rest + 4, rec, SPR_Y);
    zq_rts(r);
    return 0;
}
