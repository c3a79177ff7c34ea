// The ranking screen's start: playfields cleared, the scene set up, the six entries drawn, then the
// timer and the objects. The game's code goes on with a word pushed on a stack the hook cannot hand
// back, so the routine is left to the interpreter; its work is Zq_0B6572_body.
#include "recompiled/hiscores/gm_ranking_screen.h"

namespace {
constexpr uint32_t CLEAR_RETURN = 0x0B6578;
constexpr uint32_t SCENE_RETURN = 0x0B6584;
constexpr uint32_t ENTRIES_RETURN = 0x0B6588; // the entries return into the objects' code
} // namespace

int32_t Zq_0B6572_body(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, CLEAR_RETURN, Zq_01B3E0) < 0) return -1;
    r->a[0] = GM_RANKING_SCENE;
    if (zq_call(fm, r, SCENE_RETURN, Zq_00CFE6) < 0) return -1;
    if (zq_call(fm, r, ENTRIES_RETURN, Zq_0B66C0) < 0) return -1;
    if (Zq_0B6588(fm, r) < 0) return -1;
    zq_push16(fm, r, GM_RANKING_PUSHED_WORD);
    return 0;
}

int32_t Zq_0B6572(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
