// Random special spawns, once a frame in a round: each of four candidates whose stage mask matches
// and whose accumulator has grown far enough may be chosen by a forced request, a rare random, the
// bonus count, its weight slots or a low plorb count. A choice starts a spawn, which is left to the
// interpreter (the routine bails); with no choice only the accumulators and counters move on.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint32_t FIRST_RANDOM_RETURN = 0x044B06;
constexpr uint32_t SLOT_RANDOM_RETURN = 0x044C66;
constexpr uint32_t SLOT_CHOICE_RETURN = 0x044C7A;
constexpr uint32_t LOW_COUNT_RETURN = 0x044CEC;
constexpr uint32_t RARE_MASK = 0x3FFF;
constexpr Field<uint8_t> ROUND_WEIGHTS{6}; // five weight bytes (seconds) in the round record
constexpr uint32_t FRAMES_PER_SECOND = 60;
constexpr int32_t BONUS_MADE_LIMIT = 5;
constexpr int32_t SPECIAL_LIMIT = 8;
constexpr int32_t LOW_COUNT = 15;
constexpr uint32_t ONE_IN_FIVE = 13107;

// A random number through the service; the frame's SR carries the flags of the last test.
int32_t draw_random(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    return line_a_14(fm, r, return_pc, static_cast<uint8_t>(r->sr & 0xFF));
}

// 1: chosen (the routine bails), 0: not chosen, -1: a bail.
int32_t slot_rule(native_mem_t* fm, native_regs_t* r, uint32_t e) {
    r->a[0] = get(fm, rd32(fm, GM_ROUND_DATA_PTR), PLORB_ROUND_RECORD);
    r->d[5] = SPAWN_SLOTS - 1;
    uint32_t w = rd16(fm, SPAWN_SLOT_START + 2 * e) % SPAWN_SLOTS;
    for (uint32_t n = 0; n < SPAWN_SLOTS; n++, w = (w + 1) % SPAWN_SLOTS) {
        const uint32_t s = zq_tst<8>(r, get(fm, r->a[0] + w, ROUND_WEIGHTS));
        if (s != 0) {
            const uint32_t base = FRAMES_PER_SECOND * s;
            r->d[1] = base;
            if (draw_random(fm, r, SLOT_RANDOM_RETURN) < 0) return -1;
            const int32_t spread = zq_signed<32>(zq_muls(r, r->d[0], base)) >> 2;
            zq_set_low16(&r->d[1], base + (static_cast<uint32_t>(spread) >> 16));
            zq_cmp<32>(r, r->d[1], rd32(fm, SPAWN_FRAME_COUNTER + 4 * w));
            if (zq_blt(r)) {
                if (draw_random(fm, r, SLOT_CHOICE_RETURN) < 0) return -1;
                if ((r->d[0] & 0x8000) == 0) return 1;
            }
        }
        (void)zq_dbf(&r->d[5]);
    }
    return 0;
}

} // namespace

int32_t Zq_044AF2(native_mem_t* fm, native_regs_t* r) {
    zq_tst<8>(r, rd8(fm, GM_ROUND_OVER_FLAG));
    if (zq_bne(r)) {
        zq_rts(r);
        return 0;
    }
    zq_tst<8>(r, rd8(fm, GM_ENEMIES_GONE_FLAG));
    if (zq_bne(r)) {
        zq_rts(r);
        return 0;
    }
    if (draw_random(fm, r, FIRST_RANDOM_RETURN) < 0) return -1;
    const bool rare = (r->d[0] & RARE_MASK) == 0;
    zq_set_low8(&r->d[3], rare ? 0xFF : 0);
    r->d[0] &= ~(~RARE_MASK & 0xFFFFu);
    r->d[6] = 0;
    r->d[7] = SPAWN_CANDIDATES - 1;
    for (uint32_t e = 0; e < SPAWN_CANDIDATES; e++) {
        zq_set_low16(&r->d[0], rd16(fm, GM_STAGE_MAP_HEADER) & rd16(fm, SPAWN_ROM_MASK + 4 * e));
        const uint32_t acc = SPAWN_ACCUMULATOR + 4 * e;
        if ((r->d[0] & 0xFFFF) == rd16(fm, SPAWN_ROM_VALUE + 4 * e) &&
            static_cast<int32_t>(rd32(fm, acc)) >= SPAWN_READY) {
            if (rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING) {
                if (rd8(fm, GM_STAGE_SPECIAL_ARMED) != 0 && rd8(fm, GM_STAGE_SPECIAL_ARMED + 1) != 0)
                    return -1;
                if ((r->d[3] & 0xFF) != 0) return -1;
                if (rd8(fm, GM_BONUS_SPAWNS_LEFT) != 0 && rd8s(fm, SPAWN_BONUS_MADE) <= BONUS_MADE_LIMIT)
                    return -1;
            }
            if (rd8s(fm, PLORB_SPECIAL_LIVE) < SPECIAL_LIMIT) {
                const int32_t chosen = slot_rule(fm, r, e);
                if (chosen != 0) return -1;
            }
            zq_cmp<16>(r, rd16(fm, GM_PLORB_LIVE_COUNT), LOW_COUNT);
            if (zq_ble(r)) {
                if (draw_random(fm, r, LOW_COUNT_RETURN) < 0) return -1;
                if ((r->d[0] & 0xFFFF) < ONE_IN_FIVE) return -1;
            }
            wr32(fm, acc, 0);
        }
        wr32(fm, acc, rd32(fm, acc) + rd32(fm, GM_PLORB_PUSH_LIMIT));
        wr32(fm, SPAWN_FRAME_COUNTER + 4 * e, rd32(fm, SPAWN_FRAME_COUNTER + 4 * e) + 1);
        zq_set_low16(&r->d[6], e + 1);
        zq_set_low16(&r->d[7], r->d[7] - 1);
    }
    zq_rts(r);
    return 0;
}
