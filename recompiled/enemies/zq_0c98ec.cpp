// Spawn of a special object: the lowest free record of the four is placed at a listed place with
// its intro state, gets the palette of its style and follows the given player; the first object
// of a phase also switches the music over and starts the phase countdown.
#include "recompiled/enemies/gm_enemy_manager.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_AN(0, 3) | ZQ_A6;
constexpr uint16_t SETUP_SAVED = ZQ_DN(0, 7) | ZQ_AN(0, 3);
constexpr uint16_t SETUP_OWN_SAVED = ZQ_D0 | ZQ_A0;
constexpr uint32_t SETUP_RETURN = 0x0C9944;
constexpr uint32_t MUSIC_STOP_RETURN = 0x0C998E;
constexpr uint32_t SOUND_RETURN = 0x0C99C8;
constexpr uint32_t PHASE_MUSIC_RETURN = 0x0C99F0;
constexpr uint32_t FADE_SINGLE_PC = 0x0BF920;
constexpr uint32_t FADE_FIRST_PC = 0x0BF94E;
constexpr uint32_t FADE_SECOND_PC = 0x0BF96E;
constexpr uint16_t FADE_STEP = 4; // each of the three step words of the fade
constexpr uint32_t FADE_PARAM_BYTES = 16;

constexpr uint32_t PLACE_MASK = 0x7F8;
constexpr uint8_t FLAGS_PLACED = 0x8C;
constexpr uint16_t SPRITE_PLACED = 10;
constexpr uint16_t SPRITE_INTRO = 20;
constexpr uint8_t COLOUR_INTRO = 118;
constexpr uint16_t HITBOX = 0x3939;
constexpr uint16_t DEPTH = 0xFE00;
constexpr uint32_t SPEED_START = 0x8000;
constexpr uint16_t PAUSE_START = 96;

int32_t fade(native_mem_t* fm, native_regs_t* r, uint32_t pc, uint32_t source, uint32_t dest) {
    zq_push32(fm, r, source);
    zq_push32(fm, r, dest);
    zq_push16(fm, r, GM_EMGR_PALETTE_COLOURS);
    for (int i = 0; i < 3; i++) zq_push16(fm, r, FADE_STEP);
    if (line_a_a01f(fm, r, pc) < 0) return -1;
    r->a[7] += FADE_PARAM_BYTES;
    return 0;
}

// The record's intro state and palette, as the game's set-up subroutine leaves them.
int32_t setup(native_mem_t* fm, native_regs_t* r, uint32_t o) {
    wr16(fm, o + 34, 0);
    set(fm, o, EMGR_SOBJ_TRAVELLED, 0);
    set(fm, o, EMGR_SOBJ_SPEED, 0);
    set(fm, o, EMGR_SOBJ_PAUSE, 0);
    set(fm, o, EMGR_SOBJ_PAUSE_RELOAD, 0);
    for (uint32_t b = 48; b <= 53; b++) wr8(fm, o + b, 0);
    set(fm, o, SPR_SPRITE, SPRITE_INTRO);
    set(fm, o, SPR_ATTR, 0);
    set(fm, o, SPR_COLOUR, COLOUR_INTRO);
    set(fm, o, OBJ_HITBOX_WORD, HITBOX);
    set(fm, o, SPR_DEPTH, DEPTH);
    set(fm, o, EMGR_SOBJ_SPEED, SPEED_START);
    set(fm, o, EMGR_SOBJ_PAUSE, PAUSE_START);
    set(fm, o, EMGR_SOBJ_PAUSE_RELOAD, PAUSE_START);
    set(fm, o, SPR_MISC, get(fm, o, SPR_MISC) | 0x80);
    if (rd8(fm, GM_EMGR_SPECIAL_STYLE) != 0) {
        const uint32_t s = rd32(fm, GM_EMGR_ROM_ROUND_PALETTES + 4 * rd16(fm, GM_ROUND_NUMBER));
        if (fade(fm, r, FADE_FIRST_PC, s, GM_EMGR_PALETTE_FIRST) < 0) return -1;
        if (fade(fm, r, FADE_SECOND_PC, s, GM_EMGR_PALETTE_SECOND) < 0) return -1;
    } else if (fade(fm, r, FADE_SINGLE_PC, GM_EMGR_ROM_DEFAULT_PALETTE, GM_EMGR_PALETTE_FIRST) < 0) {
        return -1;
    }
    return 0;
}

// The first object of a phase: the music now playing is saved, and on the same stage either the
// music stops or the stage's phase sound replaces it until the phase ends.
int32_t phase_music(native_mem_t* fm, native_regs_t* r) {
    if (!(rd8(fm, GM_TARGET_STATE) & GM_EMGR_STATE_PHASE)) {
        wr16(fm, GM_EMGR_MUSIC_SAVED, rd16(fm, GM_MUSIC_CURRENT));
        if (rd16(fm, GM_STAGE_NUMBER) == rd16(fm, GM_STAGE_NUMBER_PREV)) {
            if (rd8(fm, GM_EMGR_MUSIC_FLAG) != 0) {
                if (gm_demo_gated_music(fm, r, MUSIC_STOP_RETURN, GM_MUSIC_NONE) < 0) return -1;
            } else {
                const uint32_t c = rd16(fm, GM_EMGR_ROM_PHASE_SOUNDS + 2 * rd16(fm, GM_STAGE_AREA));
                if (gm_gated_sound(fm, r, SOUND_RETURN, c, GateClause::lets_139_through) < 0) return -1;
                wr16(fm, GM_EMGR_MUSIC_SAVED_CODE, rd16(fm, GM_MUSIC_CURRENT));
                wr16(fm, GM_MUSIC_CURRENT, GM_MUSIC_NONE);
            }
        }
    }
    if (gm_demo_gated_music(fm, r, PHASE_MUSIC_RETURN, GM_EMGR_PHASE_MUSIC) < 0) return -1;
    wr8(fm, GM_TARGET_STATE, rd8(fm, GM_TARGET_STATE) | GM_EMGR_STATE_PHASE);
    wr16(fm, GM_EMGR_MUSIC_TIMER, GM_EMGR_MUSIC_FRAMES);
    return 0;
}
} // namespace

int32_t Zq_0C98EC(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    uint32_t k = 0;
    while (k < GM_EMGR_SPECIAL_RECORDS && emgr_special_live(fm, k)) k++;
    if (k < GM_EMGR_SPECIAL_RECORDS) {
        const uint32_t o = emgr_special(k);
        const uint32_t place = r->a[2];
        set(fm, o, SPR_HEAD, 0);
        uint32_t flags = FLAGS_PLACED;
        set(fm, o, SPR_X_INT, (rd8(fm, place) * 8) & PLACE_MASK);
        set(fm, o, SPR_Y_INT, (rd8(fm, place + 1) * 8) & PLACE_MASK);
        if (rd8(fm, place + 2) != 0) flags |= SPR_FLAG_DRAWN_MIRRORED;
        set(fm, o, SPR_FLAGS, flags);
        set(fm, o, SPR_SPRITE, SPRITE_PLACED);
        set(fm, o, SPR_COLOUR, 0);

        zq_save(fm, r, SETUP_SAVED);
        zq_push32(fm, r, SETUP_RETURN);
        zq_save(fm, r, SETUP_OWN_SAVED);
        if (setup(fm, r, o) < 0) return -1;
        zq_restore(fm, r, SETUP_OWN_SAVED);
        zq_rts(r);
        zq_restore(fm, r, SETUP_SAVED);

        set(fm, o, EMGR_SOBJ_OWNER, r->d[5]);
        set(fm, o, EMGR_SOBJ_FOLLOW, r->a[1]);
        wr32(fm, GM_EMGR_SPECIAL_SLOTS + 4 * (k + 1), GM_EMGR_SPECIAL_ROUTINE);
        if (phase_music(fm, r) < 0) return -1;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
