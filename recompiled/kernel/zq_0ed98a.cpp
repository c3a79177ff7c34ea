// The copy loop of the block copy: (D3 low word + 1) items of D4's low byte in size (2 words,
// 4 longs, anything else bytes) from A1 to A2, with the signed word strides D1 and D2 added after
// each item. A fill is a source stride of 0.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

int32_t Zq_0ED98A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t size = r->d[4] & 0xFF;
    const uint32_t src_stride = static_cast<uint32_t>(static_cast<int16_t>(r->d[1] & 0xFFFF));
    const uint32_t dst_stride = static_cast<uint32_t>(static_cast<int16_t>(r->d[2] & 0xFFFF));
    // A DBF loop: at most 65536 items.
    for (;;) {
        if (size == COPY_ITEM_WORD)
            wr16(fm, r->a[2], rd16(fm, r->a[1]));
        else if (size == COPY_ITEM_LONG)
            wr32(fm, r->a[2], rd32(fm, r->a[1]));
        else
            wr8(fm, r->a[2], rd8(fm, r->a[1]));
        r->a[1] += src_stride;
        r->a[2] += dst_stride;
        if (!zq_dbf(&r->d[3])) break;
    }
    zq_rts(r);
    return 0;
}
