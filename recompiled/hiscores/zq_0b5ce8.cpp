// The name-entry screen: music, playfields and scene, the countdown, then the screen objects of
// the title and of each entering player with his entry drawn. The game's code goes on with a word
// pushed on a stack the hook cannot hand back, so the routine is left to the interpreter; its work
// is Zq_0B5CE8_body and Zq_0B5D2C.
#include "recompiled/hiscores/gm_name_entry.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {
constexpr uint32_t MUSIC_RETURN = 0x0B5D02;
constexpr uint32_t CLEAR_RETURN = 0x0B5D08;
constexpr uint32_t SCENE_RETURN = 0x0B5D14;
constexpr uint32_t OBJECTS = 0x0B5D2C; // the HUD number returns into the screen objects
constexpr uint32_t TITLE_RETURN = 0x0B5D4A;
constexpr uint32_t PLAYER_RETURN = 0x0B5D82;
constexpr uint32_t ENTRY_RETURN = 0x0B5DA4;
constexpr uint32_t DRAW_RETURN = 0x0B5DD4;
constexpr uint32_t TITLES = 3;
constexpr uint32_t PUSHED_WORD = 2;
// Where the register saves of the last object's allocation lie below the final A7.
constexpr uint32_t SCRATCH_D0 = 40;
constexpr uint32_t SCRATCH_D1 = 36;
} // namespace

int32_t Zq_0B5D2C(native_mem_t* fm, native_regs_t* r) {
    r->a[7] += 4; // the HUD number's two words
    for (uint32_t i = TITLES; i-- > 0;) {
        zq_set_low16(&r->d[0], i);
        zq_set_low16(&r->d[1], rd16(fm, GM_NAME_ENTRY_TITLE_Y + 2 * i));
        if (effect_allocate(fm, r, TITLE_RETURN, GM_NAME_ENTRY_OBJECT, GM_NAME_ENTRY_OBJECT_X,
                            r->d[1] & 0xFFFF))
            set(fm, r->a[3], SPR_SPRITE, rd16(fm, GM_NAME_ENTRY_TITLE_SPRITE + 2 * i));
    }
    const uint32_t players = rd8(fm, GM_HISCORE_RANKING_PLAYERS);
    for (uint32_t p = 2; p-- > 0;) {
        zq_set_low16(&r->d[0], p);
        if ((players & (1u << p)) == 0) continue;
        zq_set_low16(&r->d[1], rd16(fm, GM_NAME_ENTRY_PLAYER_Y + 2 * p));
        wr16(fm, GM_NAME_ENTRY_STATE + 2 * p, GM_NAME_ENTRY_CHOOSING);
        if (effect_allocate(fm, r, PLAYER_RETURN, GM_NAME_ENTRY_OBJECT, GM_NAME_ENTRY_OBJECT_X,
                            r->d[1] & 0xFFFF))
            set(fm, r->a[3], SPR_SPRITE, rd16(fm, GM_NAME_ENTRY_PLAYER_SPRITE + 2 * p));
        zq_set_low16(&r->d[1], r->d[1] + GM_NAME_ENTRY_ROW_GAP);
        if (!effect_allocate(fm, r, ENTRY_RETURN, GM_NAME_ENTRY_OBJECT, GM_NAME_ENTRY_OBJECT_X,
                             r->d[1] & 0xFFFF))
            continue;
        const uint32_t slot = rd8(fm, GM_HISCORE_ENTRY_SLOT + p) & 15;
        zq_set_low16(&r->d[1], slot);
        if (slot != 0) {
            wr8(fm, GM_NAME_ENTRY_CURSOR + p, 0);
            r->a[0] = rd32(fm, GM_NAME_ENTRY_SLOT_RECORD + 4 * slot);
            wr32(fm, GM_NAME_ENTRY_RECORD_PTR + 4 * p, r->a[0]);
            zq_set_low16(&r->d[6], slot - 1);
            const uint32_t d0 = r->d[0], d1 = r->d[1], a3 = r->a[3], d6 = r->d[6];
            if (zq_call(fm, r, DRAW_RETURN, Zq_0B66D8) < 0) return -1;
            r->d[0] = d0;
            r->d[1] = d1;
            r->a[3] = a3;
            r->d[6] = d6;
        }
        set(fm, r->a[3], SPR_SPRITE, rd16(fm, GM_NAME_ENTRY_SLOT_SPRITE + 2 * slot));
    }
    zq_push16(fm, r, PUSHED_WORD);
    return 0;
}

int32_t Zq_0B5CE8_body(native_mem_t* fm, native_regs_t* r) {
    if (gm_demo_gated_music(fm, r, MUSIC_RETURN, GM_NAME_ENTRY_MUSIC) < 0) return -1;
    if (zq_call(fm, r, CLEAR_RETURN, Zq_01B3E0) < 0) return -1;
    r->a[0] = GM_RANKING_SCENE;
    if (zq_call(fm, r, SCENE_RETURN, Zq_00CFE6) < 0) return -1;
    wr16(fm, GM_NAME_ENTRY_COUNTDOWN, GM_NAME_ENTRY_SECONDS << 8);
    wr8(fm, GM_HISCORE_PLAYER_SLOT, 0);

    const uint32_t d0 = r->d[0], d1 = r->d[1];
    zq_push16(fm, r, GM_NAME_ENTRY_SECONDS);
    zq_push16(fm, r, GM_NAME_ENTRY_HUD_CASE);
    zq_set_low16(&r->d[0], GM_NAME_ENTRY_HUD_CASE);
    r->d[1] = GM_NAME_ENTRY_SECONDS;
    const uint32_t step_d0 = r->d[0], step_d1 = r->d[1];
    if (zq_call(fm, r, OBJECTS, Zq_00606A) < 0) return -1;
    r->d[0] = d0;
    r->d[1] = d1;
    if (Zq_0B5D2C(fm, r) < 0) return -1;
    wr32(fm, r->a[7] - SCRATCH_D0, step_d0 & 0xFFFF0000u);
    wr32(fm, r->a[7] - SCRATCH_D1,
         (step_d1 & 0xFFFF0000u) | ((rd16(fm, GM_NAME_ENTRY_PLAYER_Y) + GM_NAME_ENTRY_ROW_GAP) & 0xFFFF));
    return 0;
}

int32_t Zq_0B5CE8(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
