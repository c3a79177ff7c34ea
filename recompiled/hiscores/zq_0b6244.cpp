// The name entry's per-frame step of both players: the input step while a player chooses, the
// delay after a confirmed letter and the move of the cursor to the next letter.
#include "recompiled/hiscores/gm_name_entry.h"

namespace {
constexpr uint32_t STEP_RETURN = 0x0B626E;

// The step of player p bails when it is past choosing (an ended or handed-back entry, or a
// confirmed letter on the last position the length limit allows) or when its input picks an
// unknown direction routine. Known before anything is written, so no sound goes out twice.
bool player_bails(native_mem_t* fm, uint32_t p) {
    if (rd8(fm, GM_HISCORE_ENTRY_SLOT + p) == 0) return false;
    const uint32_t state = rd16(fm, GM_NAME_ENTRY_STATE + 2 * p) & 3;
    if (state >= GM_NAME_ENTRY_ENDED) return true;
    if (state == GM_NAME_ENTRY_LETTER) {
        const uint32_t delay = (rd16(fm, GM_NAME_ENTRY_DELAY + 2 * p) - 1) & 0xFFFF;
        if ((delay & 0x8000) == 0) return false;
        const int32_t next = static_cast<int32_t>(rd8(fm, GM_NAME_ENTRY_CURSOR + p) + 1);
        return rd16s(fm, GM_HISCORE_NAME_LIMIT) <= next;
    }
    const uint32_t input = rd8(fm, GM_NAME_ENTRY_REPEAT + GM_INPUT_CHANNEL_SIZE * p);
    if ((input & GM_NAME_ENTRY_BUTTON) != 0 || (input & GM_NAME_ENTRY_DIRECTIONS) == 0) return false;
    return !name_entry_known_direction(fm, input);
}

} // namespace

int32_t Zq_0B6244(native_mem_t* fm, native_regs_t* r) {
    if (player_bails(fm, 1) || player_bails(fm, 0)) return -1;
    for (uint32_t p = 2; p-- > 0;) {
        zq_set_low16(&r->d[7], p);
        const uint32_t slot = rd8(fm, GM_HISCORE_ENTRY_SLOT + p);
        if (slot == 0) {
            r->d[6] = 0;
            continue;
        }
        const uint32_t k = slot - 1;
        r->d[6] = k;
        const uint32_t cursor = rd8(fm, GM_NAME_ENTRY_CURSOR + p);
        zq_set_low16(&r->d[3], 8 * k + cursor);
        const uint32_t state = rd16(fm, GM_NAME_ENTRY_STATE + 2 * p) & 3;
        zq_set_low16(&r->d[5], state);
        zq_push32(fm, r, STEP_RETURN);
        if (state == GM_NAME_ENTRY_CHOOSING) {
            if (Zq_0B6284(fm, r) < 0) return -1;
            continue;
        }
        if (state != GM_NAME_ENTRY_LETTER) return -1;
        const uint32_t delay = (rd16(fm, GM_NAME_ENTRY_DELAY + 2 * p) - 1) & 0xFFFF;
        wr16(fm, GM_NAME_ENTRY_DELAY + 2 * p, delay);
        if ((delay & 0x8000) == 0) {
            r->a[7] += 4;
            continue;
        }
        // The delay is over: the letter is taken and the cursor moves on with a copy of it.
        wr16(fm, GM_NAME_ENTRY_STATE + 2 * p, GM_NAME_ENTRY_CHOOSING);
        const uint32_t taken = hiscore_index(GM_HISCORE_NAME, r->d[3], 1);
        wr8(fm, taken, rd8(fm, taken) - GM_NAME_ENTRY_CURSOR_OFFSET);
        const uint32_t next = cursor + 1;
        zq_set_low16(&r->d[5], next);
        if (rd16s(fm, GM_HISCORE_NAME_LIMIT) <= static_cast<int32_t>(next)) return -1;
        wr8(fm, GM_NAME_ENTRY_CURSOR + p, next);
        zq_set_low16(&r->d[3], r->d[3] + 1);
        const uint32_t at = hiscore_index(GM_HISCORE_NAME, r->d[3], 1);
        wr8(fm, at, rd8(fm, at - 1) + GM_NAME_ENTRY_CURSOR_OFFSET);
        if (Zq_0B62B0(fm, r) < 0) return -1;
    }
    zq_set_low16(&r->d[7], 0xFFFF);
    zq_rts(r);
    return 0;
}
