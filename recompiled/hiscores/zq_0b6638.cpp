// The ranking screen's loop: the effect driver once per pass until the timer has run out, or, in a
// game, until a player presses something once the first 30 frames are over. The game waits a frame
// between the passes, which one call cannot do, so the routine is left to the interpreter; its work
// is Zq_0B6638_body.
#include "recompiled/hiscores/gm_ranking_screen.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {
constexpr uint32_t DRIVER_RETURN = 0x0B6648;
constexpr uint32_t MUSIC_RETURN = 0x0B6690;
constexpr uint32_t MUSIC_STOP = 0xFFFF;
// The screen as the game sets it up runs 601 passes (timer 600 down to -1); a timer beyond that
// means corrupt RAM, and the loop bails rather than run up to 65536 passes.
constexpr uint32_t PASS_LIMIT = GM_RANKING_FRAMES + 1;
} // namespace

int32_t Zq_0B6638_body(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t pass = 0; pass < PASS_LIMIT; pass++) {
        wr16(fm, r->a[7] - 2, 1);
        zq_push32(fm, r, DRIVER_RETURN);
        if (Zq_0AB9D8(fm, r) < 0) return -1;
        const bool playing = rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING;
        if (playing && rd16s(fm, GM_RANKING_TIMER) < static_cast<int32_t>(GM_RANKING_INPUT_FROM)) {
            for (uint32_t p = 2; p-- > 0;) {
                zq_set_low16(&r->d[7], p);
                const uint32_t input = rd8(fm, GM_RANKING_REPEAT + GM_INPUT_CHANNEL_SIZE * p);
                r->d[1] = ((GM_INPUT_CHANNEL_SIZE * p) & 0xFFFFFF00u) | input;
                if (input == 0) continue;
                if (gm_demo_gated_music(fm, r, MUSIC_RETURN, MUSIC_STOP) < 0) return -1;
                zq_rts(r);
                return 0;
            }
        }
        const uint32_t n = rd16(fm, GM_RANKING_TIMER);
        wr16(fm, GM_RANKING_TIMER, n - 1);
        if (n == 0) {
            zq_rts(r);
            return 0;
        }
    }
    return -1;
}

int32_t Zq_0B6638(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
