// Class method of the boss: one of at most four falling pieces at its fixed place, with the tile
// map it leaves in the playfield, its sound and its first animation step.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_D6 | ZQ_D7 | ZQ_A0 | ZQ_A3;
// The count doubles as table index, so 0 to 3 are the usable values. The long tables lie 16 bytes
// apart and the word tables 8, four entries each; index 4 would read into the next table.
constexpr int16_t LAST_PIECE = 3;
constexpr uint32_t RECORD_RETURN = 0x0B9822;
constexpr uint32_t COPY_RETURN = 0x0B9870;
constexpr uint32_t SOUND_RETURN = 0x0B98C8;
constexpr uint32_t ANIMATION_RETURN = 0x0B98DC;
constexpr uint32_t PIECE_SOUND = 110;
constexpr uint32_t PIECE_COLOUR = 172;
constexpr uint32_t PIECE_MAP = 0x07FEC0;
constexpr uint32_t PIECE_MAP_ATTRIBUTE = 34;
constexpr uint32_t ROM_PIECE_DESTINATIONS = 0x0B98F0;
constexpr uint32_t ROM_PIECE_SCRIPTS = 0x0B9900;
constexpr uint32_t ROM_PIECE_VX = 0x0B9910;
constexpr uint32_t ROM_PIECE_VY = 0x0B9920;
constexpr uint32_t ROM_PIECE_X = 0x0B9930;
constexpr uint32_t ROM_PIECE_Y = 0x0B9938;
} // namespace

// With four pieces already counted, or no record to be had, nothing is placed and the method still
// returns 0 with its registers restored.
int32_t Zq_0B980A(native_mem_t* fm, native_regs_t* r) {
    // The arguments are taken before the registers are saved, while A7 is as on entry.
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    r->a[0] = a.l(18);
    const uint32_t c = rd16(fm, GM_BOSS_PIECE_COUNT);
    if (static_cast<int16_t>(c) <= LAST_PIECE) {
        const uint32_t p = boss_shot_record(fm, r, RECORD_RETURN);
        if (p != 0) {
            boss_record_head(fm, p, a);
            set(fm, p, SPR_SPRITE, 0);
            set(fm, p, SPR_X, rd16(fm, ROM_PIECE_X + 2 * c) << 16);
            set(fm, p, SPR_Y, rd16(fm, ROM_PIECE_Y + 2 * c) << 16);
            set(fm, p, SPR_COLOUR, PIECE_COLOUR);
            set(fm, p, OBJ_CONTACT_BITS, 0);
            set(fm, p, BOSS_SHOT_VY, rd32(fm, ROM_PIECE_VY + 4 * c));
            set(fm, p, BOSS_SHOT_VX, rd32(fm, ROM_PIECE_VX + 4 * c));
            set(fm, p, OBJ_SCRIPT, rd32(fm, ROM_PIECE_SCRIPTS + 4 * c));
            set(fm, p, OBJ_FRAME_INDEX, 0xFFFF);
            set(fm, p, OBJ_FRAME_DELAY, 0);
            zq_set_low16(&r->d[1], c);
            // With c = 2 the destination comes from 0x0B98F0 + 8 = 0x0B98F8, and the x word from
            // 0x0B9930 + 4 = 0x0B9934.
            const uint32_t destination = rd32(fm, ROM_PIECE_DESTINATIONS + 4 * c);
            zq_push32(fm, r, PIECE_MAP);
            zq_push16(fm, r, PIECE_MAP_ATTRIBUTE);
            zq_push32(fm, r, destination);
            if (zq_call(fm, r, COPY_RETURN, Zq_01B434_copy) < 0) return -1;
            // Drops the map, attribute and destination: 4 + 2 + 4 bytes.
            r->a[7] += 10;
            r->a[0] = destination;
            if (gm_gated_sound(fm, r, SOUND_RETURN, PIECE_SOUND) < 0) return -1;
            set(fm, p, OBJ_FRAME_INDEX, 0xFFFF);
            set(fm, p, OBJ_FRAME_DELAY, 0);
            zq_push32(fm, r, p);
            if (zq_call(fm, r, ANIMATION_RETURN, Zq_0431AE) < 0) return -1;
            r->a[7] += 4;
            // The count rises only after the copy, sound and animation calls have succeeded, so an
            // early -1 leaves the index unchanged.
            wr16(fm, GM_BOSS_PIECE_COUNT, c + 1);
        }
    }
    // The mask must equal the one saved, and A7 must be back where the save left it, which is why
    // each call's arguments are dropped first.
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
