// Special-plorb method: a chain of linked pieces, once per player and round. The base record takes
// the chain's id; the method call of the game then makes up to ten pieces behind it and a head,
// each pointing at the record before it.
#include "recompiled/plorbs_shots/gm_class_method.h"
#include "recompiled/plorbs_shots/gm_plorb_effects.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_DN(3, 4) | ZQ_A0 | ZQ_A3;
constexpr uint32_t ALLOC_RETURN = 0x0B16B0;
constexpr uint32_t SPAWN_RETURN = 0x0B1770;
constexpr uint32_t SOUND_RETURN = 0x0B17A6;
constexpr uint32_t SOUND = 113;
constexpr uint16_t SPRITE = 0x449;
constexpr uint32_t GRID = 0xFFF8;
constexpr uint8_t CLASS_SAME_STAGE = 16;
constexpr uint8_t CLASS_NEW_STAGE = 18;
constexpr uint32_t PIECE_METHOD = 15;
constexpr uint32_t HEAD_METHOD = 16;

// The two routines a method call from inside the chain may reach.
constexpr uint32_t PIECES_BODY = 0x0B1A44;
constexpr uint32_t HEAD_BODY = 0x0B1AF2;
constexpr uint16_t PIECES_SAVED = ZQ_DN(0, 4) | ZQ_A0 | ZQ_A3;
constexpr uint16_t HEAD_SAVED = ZQ_DN(0, 3) | ZQ_A0 | ZQ_A3;
constexpr uint32_t PIECES_ALLOC_RETURN = 0x0B1A5E;
constexpr uint32_t PIECES_SPAWN_RETURN = 0x0B1AE8;
constexpr uint32_t HEAD_ALLOC_RETURN = 0x0B1B00;
constexpr uint16_t HEAD_SPRITE = 0x443;
constexpr uint32_t PIECES = 10;

int32_t spawn_chain_effect(native_mem_t* fm, native_regs_t* r, uint32_t source, uint32_t parent,
                           uint32_t method, uint32_t return_pc);

constexpr int MOST_NESTED_CALLS = 2;
thread_local int chain_depth = 0;
struct DepthGuard {
    DepthGuard() { chain_depth++; }
    ~DepthGuard() { chain_depth--; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// A linked record carries the chain's id and bit 6 of status and facing.
void link_to(native_mem_t* fm, uint32_t o) {
    set(fm, o, PFX_CHAIN_ID, rd8(fm, PFX_CHAIN_ID_COUNTER));
    set(fm, o, SPR_STATUS, get(fm, o, SPR_STATUS) | PFX_BIT6);
    set(fm, o, SPR_FACING, get(fm, o, SPR_FACING) | PFX_BIT6);
}

// ... and follows its parent: the parent's address, and bit 1 of the flags copied from it.
void follow(native_mem_t* fm, uint32_t o, uint32_t parent) {
    set(fm, o, PFX_FOLLOWS, parent);
    set(fm, o, PFX_STATE_WORD, 0);
    set(fm, o, SPR_FLAGS,
        (get(fm, o, SPR_FLAGS) & ~SPR_FLAG_DRAWN_MIRRORED) |
            (get(fm, parent, SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED));
}

// The pieces: ten records, each following the one made before it (a failed allocation leaves the
// next one following the same record); then the head behind the last.
int32_t pieces_body(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, PIECES_SAVED);
    r->a[0] = a.l(PFX_ARG_PLORB);
    r->d[2] = a.l(PFX_ARG_DATA);
    zq_set_low8(&r->d[3], a.b(PFX_ARG_METHOD + 1));
    for (uint32_t n = PIECES; n-- > 0;) {
        zq_set_low16(&r->d[1], n);
        if (!pfx_allocate(fm, r, PIECES_ALLOC_RETURN)) continue;
        const uint32_t o = r->a[3], parent = r->a[0];
        link_to(fm, o);
        set(fm, o, OBJ_HITBOX_WORD, 0x1717);
        set(fm, o, OBJ_MOVE_KIND, 0);
        set(fm, o, OBJ_ROUTINE, r->d[2]);
        set(fm, o, OBJ_KIND, r->d[3] & 0xFF);
        uint8_t hit_class = 0;
        if (n > 5) {
            zq_set_low16(&r->d[4], rd16(fm, GM_STAGE_NUMBER));
            if (rd16(fm, GM_STAGE_NUMBER) != rd16(fm, GM_STAGE_NUMBER_PREV)) hit_class = CLASS_NEW_STAGE;
        }
        set(fm, o, OBJ_CONTACT_BITS, hit_class);
        follow(fm, o, parent);
        set(fm, o, PFX_MOTION_A_LONG, 0);
        set(fm, o, SPR_X, get(fm, parent, SPR_X));
        set(fm, o, SPR_Y, get(fm, parent, SPR_Y));
        set(fm, o, PFX_MOTION_A, 1);
        r->a[0] = o;
    }
    zq_set_low16(&r->d[1], 0xFFFF);
    if (spawn_chain_effect(fm, r, r->a[3], r->a[0], HEAD_METHOD, PIECES_SPAWN_RETURN) < 0) return -1;
    zq_restore(fm, r, PIECES_SAVED);
    zq_rts(r);
    return 0;
}

int32_t head_body(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, HEAD_SAVED);
    r->a[0] = a.l(PFX_ARG_PLORB);
    if (pfx_allocate(fm, r, HEAD_ALLOC_RETURN)) {
        const uint32_t o = r->a[3], parent = r->a[0];
        link_to(fm, o);
        set(fm, o, OBJ_HITBOX_WORD, 0);
        set(fm, o, OBJ_MOVE_KIND, 0);
        set(fm, o, OBJ_ROUTINE, a.l(PFX_ARG_DATA));
        set(fm, o, OBJ_KIND, a.b(PFX_ARG_METHOD));
        set(fm, o, OBJ_CONTACT_BITS, 0);
        set(fm, o, PFX_STATE_WORD, 0);
        set(fm, o, PFX_FOLLOWS, parent);
        set(fm, o, SPR_SPRITE, HEAD_SPRITE);
        set(fm, o, PFX_MOTION_A, 1);
        set(fm, o, PFX_MOTION_B_WORD, 0);
        follow(fm, o, parent);
        set(fm, o, SPR_X, get(fm, parent, SPR_X));
        set(fm, o, SPR_Y, get(fm, parent, SPR_Y));
    }
    zq_restore(fm, r, HEAD_SAVED);
    zq_rts(r);
    return 0;
}

// The pieces always call the head's row: a table that names the pieces there would recurse until
// the stack ran out. The game's own table nests two calls deep; anything deeper bails.
int32_t nested(native_mem_t* fm, native_regs_t* r, native_routine_fn body) {
    if (chain_depth >= MOST_NESTED_CALLS) return -1;
    const DepthGuard guard;
    return body(fm, r);
}
int32_t pieces_nested(native_mem_t* fm, native_regs_t* r) {
    return nested(fm, r, pieces_body);
}
int32_t head_nested(native_mem_t* fm, native_regs_t* r) {
    return nested(fm, r, head_body);
}
// A method call from inside the chain runs only the two chain bodies.
const zq_target_t CHAIN_BODIES[] = {zq_target(PIECES_BODY, pieces_nested), zq_target(HEAD_BODY, head_nested)};

// The class method call for parent at the source record's position, without argument words.
int32_t spawn_chain_effect(native_mem_t* fm, native_regs_t* r, uint32_t source, uint32_t parent,
                           uint32_t method, uint32_t return_pc) {
    return class_method_call(fm, r, return_pc, method, parent, get(fm, source, SPR_X), get(fm, source, SPR_Y),
                             CHAIN_BODIES);
}

} // namespace

int32_t Zq_0B168C(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    pfx_count(fm, PFX_COUNTER_CHAIN);
    const uint32_t owner = a.w(PFX_ARG_OWNER);
    zq_set_low16(&r->d[0], owner);
    const uint8_t bit = static_cast<uint8_t>(1u << (owner & 7));
    if (!(rd8(fm, GM_ROUND_PLAYER_BITS) & bit)) {
        const uint32_t plorb = a.l(PFX_ARG_PLORB);
        r->a[0] = plorb;
        if (pfx_allocate(fm, r, ALLOC_RETURN)) {
            const uint32_t o = r->a[3];
            const uint32_t id = (rd8(fm, PFX_CHAIN_ID_COUNTER) + 1) & 15;
            wr8(fm, PFX_CHAIN_ID_COUNTER, id);
            set(fm, o, PFX_CHAIN_ID, id);
            set(fm, o, SPR_STATUS, get(fm, o, SPR_STATUS) | PFX_BIT6);
            set(fm, o, OBJ_HITBOX_WORD, 0x1717);
            set(fm, o, OBJ_MOVE_KIND, 0);
            set(fm, o, OBJ_ROUTINE, a.l(PFX_ARG_DATA));
            set(fm, o, OBJ_KIND, a.b(PFX_ARG_METHOD + 1));
            set(fm, o, OBJ_CONTACT_BITS,
                rd16(fm, GM_STAGE_NUMBER) != rd16(fm, GM_STAGE_NUMBER_PREV) ? CLASS_NEW_STAGE
                                                                            : CLASS_SAME_STAGE);
            set(fm, o, PFX_STATE_WORD, 0);
            set(fm, o, PFX_MOTION_A, 1);
            set(fm, o, PFX_MOTION_B_WORD, 0);
            set(fm, o, SPR_SPRITE, SPRITE);
            set(fm, o, OBJ_OWNER, owner);
            wr8(fm, GM_ROUND_PLAYER_BITS, rd8(fm, GM_ROUND_PLAYER_BITS) | bit);
            if (!(get(fm, plorb, SPR_FACING) & PFX_PLORB_FACING_RIGHT)) {
                set(fm, o, SPR_FLAGS, get(fm, o, SPR_FLAGS) | SPR_FLAG_DRAWN_MIRRORED);
                set(fm, o, PFX_MOTION_B, 1);
            }
            const uint32_t px = get(fm, plorb, SPR_X_INT), py = get(fm, plorb, SPR_Y_INT);
            set(fm, o, SPR_X_INT, (px & GRID) | 4);
            set(fm, o, SPR_Y_INT, py | 7);
            zq_set_low16(&r->d[0], py & GRID);
            if (spawn_chain_effect(fm, r, o, o, PIECE_METHOD, SPAWN_RETURN) < 0) return -1;
            // The carry of the last allocation is the method's answer; the sound does not change it.
            const uint32_t carry = r->sr & CC_C;
            if (gm_gated_sound(fm, r, SOUND_RETURN, SOUND) < 0) return -1;
            zq_cc_put(r, CC_C, carry);
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
