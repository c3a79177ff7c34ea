// Carries out the deferred copies that are due (countdown 0), in slot order, and frees their slots.
// A slot copies exactly its count of items; the immediate copy copies one more.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

int32_t Zq_0ED8F6(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t n = 0; n < DEFERRED_COPY_COUNT; n++) {
        const uint32_t slot = GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n;
        if (get(fm, slot, DCOPY_ACTIVE) == 0 || get(fm, slot, DCOPY_COUNTDOWN) != 0) continue;
        // Everything is read before the copy, which may overwrite the table itself.
        const uint32_t src_stride = static_cast<uint32_t>(get(fm, slot, DCOPY_SRC_STRIDE));
        const uint32_t dst_stride = static_cast<uint32_t>(get(fm, slot, DCOPY_DST_STRIDE));
        const uint32_t size = get(fm, slot, DCOPY_ITEM_SIZE);
        const uint32_t count = get(fm, slot, DCOPY_COUNT);
        uint32_t src = get(fm, slot, DCOPY_SOURCE), dst = get(fm, slot, DCOPY_DEST);
        set(fm, slot, DCOPY_ACTIVE_AND_OWNER, 0);
        for (uint32_t i = 0; i < count; i++) {
            if (size == COPY_ITEM_WORD)
                wr16(fm, dst, rd16(fm, src));
            else if (size == COPY_ITEM_LONG)
                wr32(fm, dst, rd32(fm, src));
            else
                wr8(fm, dst, rd8(fm, src));
            src += src_stride;
            dst += dst_stride;
        }
    }
    zq_rts(r);
    return 0;
}
