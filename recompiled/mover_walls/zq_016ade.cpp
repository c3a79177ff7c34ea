// Collision test: whether the hit boxes of two sprite records overlap, answered as a word in the
// caller's result slot (1 overlap, 0 none). Arguments from entry A7 + 4: the result word, record B,
// record A.
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/zq.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_AN(0, 3);

// A record's integer position and the four edge offsets of its hit box, as 16-bit words.
struct box_t {
    uint32_t x, y, left, right, top, bottom;
};

// Each record picks its own pairs: the mirrored x pair when it is drawn mirrored, the second y pair
// when its frame flag is set.
box_t box_of(native_mem_t* fm, uint32_t record) {
    const uint32_t flags = get(fm, record, SPR_FLAGS);
    const uint32_t entry = GM_ROM_HITBOX_TABLE + HITBOX_ENTRY_SIZE * get(fm, record, OBJ_HITBOX);
    const uint32_t xs = entry + ((flags & SPR_FLAG_DRAWN_MIRRORED) ? HITBOX_X_MIRRORED : HITBOX_X);
    const uint32_t ys = entry + ((flags & SPR_FLAG_FRAME_FLAG) ? HITBOX_Y_FLAGGED : HITBOX_Y);
    return {get(fm, record, SPR_X_INT),
            get(fm, record, SPR_Y_INT),
            rd16(fm, xs),
            rd16(fm, xs + 2),
            rd16(fm, ys),
            rd16(fm, ys + 2)};
}

// The game compares edges by the sign of a word difference: touching edges (0) overlap, and so do
// boxes about 65,536 pixels apart, whose difference wraps round to a positive word.
bool edge_passes(uint32_t difference) {
    return (difference & 0x8000) == 0;
}

} // namespace

int32_t Zq_016ADE(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    a.set_w(4, 0);
    const box_t ra = box_of(fm, a.l(10));
    const box_t rb = box_of(fm, a.l(6));
    const bool overlap =
        edge_passes(ra.x + ra.right - rb.x - rb.left) && edge_passes(rb.x + rb.right - ra.x - ra.left) &&
        edge_passes(ra.y + ra.bottom - rb.y - rb.top) && edge_passes(rb.y + rb.bottom - ra.y - ra.top);
    if (overlap) a.set_w(4, 1);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
