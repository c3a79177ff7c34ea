// Once the sprite list has ended, record 51 counts down on screen and then the title sprite drops.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {

// Title state 1, set by Zq_0A4FEE, keeps the routine active for the seven calls that Zq_0A5380
// loads into the countdown. The last of them moves the state on to 2, makes record 50 the dropping
// sprite chosen by region, and hands it to Zq_0A56CC through its bounce state, floor and delay.
uint32_t drop_sprite(native_mem_t* fm) {
    switch (rd16(fm, GM_ROM_REGION_WORD)) {
        case 2: return 3602;
        case 3: return rd32(fm, GM_ROM_REGION_3_SWITCH) != 0 ? 3605 : 3602;
        default: return 3599;
    }
}
} // namespace

int32_t Zq_0A55D0(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_A2);
    if (rd8(fm, GM_TITLE_STATE) == 1) {
        const uint32_t r51 = gm_display_record(51), r50 = gm_display_record(50);
        set(fm, r51, SPR_FLAGS, 0x84);
        const uint32_t was = get(fm, r51, TITLE_COUNTDOWN);
        set(fm, r51, TITLE_COUNTDOWN, was - 1);
        // The tests use the value before the decrement: from 7, the sprite changes on the fourth
        // call and the drop is set up on the seventh.
        if (was == 4) set(fm, r51, SPR_SPRITE, 3621);
        if (was == 1) {
            set(fm, r51, SPR_FLAGS_AND_MISC, 0);
            wr8(fm, GM_TITLE_STATE, 2);
            // Clearing the fade-done flag stops Zq_0A5676 from writing its path position over the
            // drop.
            wr8(fm, GM_TITLE_FLAGS,
                (rd8(fm, GM_TITLE_FLAGS) & ~uint32_t{TITLE_FLAG_FADE_DONE}) | TITLE_FLAG_SCROLL_OUT);
            set(fm, r50, SPR_SPRITE, drop_sprite(fm));
            set(fm, r50, SPR_X_INT, 160);
            set(fm, r50, SPR_Y_INT, 0xFFE0);
            set(fm, r50, SPR_COLOUR, rd8(fm, GM_TITLE_COLOURS + 2));
            set(fm, r50, SPR_DEPTH, 10);
            set(fm, r50, TITLE_BOUNCE_STATE, 1);
            set(fm, r50, TITLE_FLOOR, 208);
            wr16(fm, GM_TITLE_DROP_DELAY, 120);
        }
    }
    zq_restore(fm, r, ZQ_A2);
    zq_rts(r);
    return 0;
}
