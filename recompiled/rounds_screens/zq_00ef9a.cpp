// Channel-grid flush and music stop: every sounding grid element is switched off, then the music
// is stopped through the demo-sound gate. The music request comes after the ring writes, which a
// bail cannot take back; the one step of it that can bail, the stop of a playing tune whose sound
// entry has a type the stop does not know, is judged before the flush writes anything.
#include "recompiled/sound_serial/gm_music.h"
#include "recompiled/rounds_screens/gm_rounds.h"
#include "recompiled/sound_serial/gm_sound.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

#include <utility>

namespace {
constexpr uint32_t FLUSH_RETURN = 0x00EFA0;
constexpr uint32_t WRITER_RETURN = 0x0F460A;
constexpr uint32_t MUSIC_RETURN = 0x00EFBA;
constexpr uint16_t FLUSH_SAVED = ZQ_DN(0, 4) | ZQ_AN(0, 3);
// What the flush and the stop's own pushes write before the stop reads the tune's entry: the grid,
// the command buffer, and the stack down to the ring writer's return address.
constexpr uint32_t GRID_FIRST = SND_GRID_VALUES + 1;
constexpr uint32_t GRID_END = SND_GRID_WORDS + 2 * (SND_GRID_ROWS * SND_GRID_COLUMNS + 1);
constexpr uint32_t CMD_LENGTH = 5;
constexpr uint32_t STACK_WRITTEN = 44;

bool overlaps(uint32_t at, uint32_t length, uint32_t first, uint32_t end) {
    return at < end && first < at + length;
}

// True when the music stop would bail. An entry the flush itself rewrites cannot be judged from
// here, so it counts as one that bails: the game's code then runs the whole routine.
bool music_stop_bails(native_mem_t* fm, const native_regs_t* r) {
    if (!gm_demo_sound_gate_open(fm)) return false;
    const bool at_once = rd8s(fm, GM_GAME_MODE) < GM_GAME_MODE_PLAYING ||
                         (rd16(fm, MUSIC_HOLD) == 0 && rd8(fm, MUSIC_GAP) == 0);
    const uint32_t current = rd16(fm, MUSIC_CURRENT);
    // The request is cleared first, so with no tune playing nothing starts either.
    if (!at_once || current == MUSIC_NONE) return false;
    const uint32_t slot = rd32(fm, GM_SOUND_TABLE_PTR) + 4 * current;
    const uint32_t entry = rd32(fm, slot);
    for (const auto& [at, length] : {std::pair{slot, 4u}, std::pair{field_addr(entry, SND_ENTRY_TYPE), 1u}}) {
        if (overlaps(at, length, GRID_FIRST, GRID_END) ||
            overlaps(at, length, GM_SOUND_CMD, GM_SOUND_CMD + CMD_LENGTH) ||
            overlaps(at, length, r->a[7] - STACK_WRITTEN, r->a[7]))
            return true;
    }
    return get(fm, entry, SND_ENTRY_TYPE) > SND_TYPE_NONE;
}
} // namespace

int32_t Zq_00EF9A(native_mem_t* fm, native_regs_t* r) {
    if (music_stop_bails(fm, r)) return -1;
    zq_push32(fm, r, FLUSH_RETURN);
    zq_save(fm, r, FLUSH_SAVED);
    r->a[1] = SND_RING;
    zq_set_low16(&r->d[1], snd_position(fm));
    for (uint32_t row = 1; row <= SND_GRID_ROWS; row++) {
        for (uint32_t column = 1; column <= SND_GRID_COLUMNS; column++) {
            const int32_t e = snd_grid_element(row, column);
            const uint32_t value = rd8(fm, snd_grid_value(e));
            if (rd16(fm, snd_grid_word(e)) == 0 || value == 0) continue;
            wr16(fm, snd_grid_word(e), 0);
            wr8(fm, snd_grid_value(e), 0);
            r->a[3] = snd_grid_word(e);
            uint32_t at = GM_SOUND_CMD;
            for (uint32_t b : {CMD_LENGTH, uint32_t(SND_CMD_GRID_OFF), row, column, value}) wr8(fm, at++, b);
            r->a[2] = GM_SOUND_CMD + CMD_LENGTH;
            if (zq_call(fm, r, WRITER_RETURN, Zq_0F4238) < 0) return -1;
        }
    }
    snd_publish(fm, r);
    zq_restore(fm, r, FLUSH_SAVED);
    r->a[7] += 4;
    if (gm_demo_gated_music(fm, r, MUSIC_RETURN, MUSIC_NONE) < 0) return -1;
    // The game's code leaves here by a jump that returns through our caller: the hook pops the
    // return address of a routine that ends with its stack and pc as it found them.
    return 0;
}
