// The name check of one player's finished name: the name is searched for the listed words, the
// highest-numbered word first, and a name containing one is replaced from ROM. The byte after the
// name (the next entry's first letter) counts as a ninth position, as in the game.
#include "recompiled/hiscores/gm_name_entry.h"

namespace {
constexpr uint32_t ACTION_RETURN = 0x0B60A2;
constexpr uint32_t SOUND_RETURN = 0x0B61C8;
constexpr uint32_t RANDOM_RETURN = 0x0B6224;
constexpr uint32_t NAME_BYTES = 8;
constexpr uint32_t LAST_START = 6;
constexpr uint16_t KEPT = ZQ_DN(0, 7);

// The bytes of word w compared equal at the first start where it matches, or -1. A word of L
// letters fits at a start t only while t + L is at most 9: the ninth position is the byte after the
// name, and no later start can hold a word that has run past it.
int32_t match_at(native_mem_t* fm, uint32_t name, uint32_t w) {
    const uint32_t word = GM_NAME_CHECK_WORDS + NAME_BYTES * w;
    for (uint32_t t = 0; t <= LAST_START; t++) {
        for (uint32_t i = 0;; i++) {
            if (i == NAME_BYTES) return static_cast<int32_t>(i);
            const uint32_t want = rd8(fm, word + i);
            if (want == 0) return static_cast<int32_t>(i);
            if (t + i > NAME_BYTES) return -1;
            if (rd8(fm, name + t + i) != want) break;
        }
    }
    return -1;
}

void copy_name(native_mem_t* fm, uint32_t to, uint32_t from) {
    wr32(fm, to, rd32(fm, from));
    wr32(fm, to + 4, rd32(fm, from + 4));
}

} // namespace

int32_t Zq_0B6050(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, KEPT);
    const uint32_t slot = rd8(fm, hiscore_index(GM_HISCORE_ENTRY_SLOT, r->d[7], 1));
    if (slot != 0) {
        const uint32_t k = ((slot & 7) - 1) & 0xFFFF;
        zq_set_low16(&r->d[4], k);
        const uint32_t name = hiscore_index(GM_HISCORE_NAME, k, NAME_BYTES);
        for (uint32_t w = GM_NAME_CHECK_WORD_COUNT; w-- > 0;) {
            const int32_t equal = match_at(fm, name, w);
            if (equal < 0) continue;
            zq_set_low16(&r->d[0], w);
            zq_set_low16(&r->d[2], w);
            zq_set_low16(&r->d[1], NAME_BYTES * w + static_cast<uint32_t>(equal));
            const uint32_t action = rd32(fm, GM_NAME_CHECK_ACTIONS + 4 * w);
            if (action != GM_NAME_CHECK_FIXED && action != GM_NAME_CHECK_FLAGGED &&
                action != GM_NAME_CHECK_RANDOM)
                return -1;
            zq_push32(fm, r, ACTION_RETURN);
            if (action == GM_NAME_CHECK_FIXED) {
                copy_name(fm, name, GM_NAME_CHECK_FIXED_NAMES + NAME_BYTES * w);
            } else if (action == GM_NAME_CHECK_FLAGGED) {
                if (name_entry_sound(fm, r, SOUND_RETURN, GM_NAME_CHECK_SOUND, GateClause::plain) < 0)
                    return -1;
                // Words below the flagged ones wrap into the eight flags too.
                const uint32_t u = (w - GM_NAME_CHECK_FLAG_BASE) & 7;
                wr8(fm, GM_NAME_CHECK_FLAGS + u, 1);
                zq_set_low16(&r->d[0], u + GM_NAME_CHECK_FLAG_BASE);
                copy_name(fm, name, GM_NAME_CHECK_FIXED_NAMES + NAME_BYTES * (u + GM_NAME_CHECK_FLAG_BASE));
            } else {
                if (zq_call(fm, r, RANDOM_RETURN, Zq_00657A) < 0) return -1;
                r->d[0] = rd32(fm, GM_XORSHIFT_STATE) & 63;
                copy_name(fm, name, GM_NAME_CHECK_RANDOM_NAMES + NAME_BYTES * r->d[0]);
            }
            r->a[7] += 4;
            break;
        }
    }
    zq_restore(fm, r, KEPT);
    zq_rts(r);
    return 0;
}
