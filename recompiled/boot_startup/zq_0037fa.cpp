// Display records from 48 on built from the ROM display list, up to its zero sprite word.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_0037FA(native_mem_t* fm, native_regs_t* r) {
    // Records 48 to 87 are all the display table has from there.
    constexpr uint32_t RECORDS_LEFT = GM_DISPLAY_COUNT - 48;
    r->a[6] = GM_DISPLAY_RECORD_48;
    r->a[0] = GS_DISPLAY_LIST;
    for (uint32_t n = 0;; n++) {
        const uint32_t sprite = rd16(fm, r->a[0]);
        zq_set_low16(&r->d[0], sprite);
        if (sprite == 0) break;
        if (n == RECORDS_LEFT) return -1; // no end marker within the table
        const uint32_t rec = r->a[6];
        set(fm, rec, SPR_FLAGS, 0x84);
        set(fm, rec, SPR_SPRITE, sprite);
        set(fm, rec, SPR_ATTR, 0);
        set(fm, rec, SPR_DEPTH, 0);
        set(fm, rec, SPR_X_INT, rd16(fm, r->a[0] + 2));
        set(fm, rec, SPR_Y_INT, rd16(fm, r->a[0] + 4));
        set(fm, rec, SPR_COLOUR, rd8(fm, r->a[0] + 7));
        r->a[0] += 8;
        r->a[6] += DISPLAY_RECORD_SIZE;
    }
    r->a[0] += 2;
    zq_tst<16>(r, 0);
    zq_rts(r);
    return 0;
}
