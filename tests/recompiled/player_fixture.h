// The player routines' tests share this: a machine whose sound table gives every code its own
// channel (so a sound shows as its code in the pending bytes), players put in play, and the check
// whether a routine of another group has become native.
#pragma once

#include "recompiled/players/gm_player.h"
#include "recompiled/sound_serial/gm_sound.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

namespace playerfix {

using namespace recfix;

constexpr uint32_t SOUND_TABLE = 0x0E8000;
constexpr uint32_t SOUND_ENTRIES = 0x0E9000;
constexpr uint32_t SOUND_CODES = 128;

struct PlayerMachine : Machine {
    PlayerMachine() {
        rom16(GM_ROM_SOUND_LIMIT, SOUND_CODES - 1);
        ram32(GM_SOUND_TABLE_PTR, SOUND_TABLE);
        for (uint32_t c = 0; c < SOUND_CODES; c++) {
            rom32(SOUND_TABLE + 4 * c, SOUND_ENTRIES + 4 * c);
            rom_bytes(SOUND_ENTRIES + 4 * c, {SND_TYPE_CHANNEL, c, 0});
        }
    }
    // Player p in play, its record live and visible with its number.
    uint32_t play(uint32_t p) {
        ram8(GM_PLAYER_STATE + p, GM_PLAYER_IN_PLAY);
        const uint32_t rec = player_record(p);
        ram8(field_addr(rec, SPR_FLAGS), PLAYER_FLAGS_START);
        ram16(field_addr(rec, ACT_PLAYER_INDEX), p);
        return rec;
    }
    bool sounded(uint32_t code) const { return peek8(GM_SOUND_PENDING + code) == code; }
};

// What the sound request may change in RAM besides the ring.
inline std::vector<ram_range_t> with_sound(std::vector<ram_range_t> v) {
    v.push_back({GM_SOUND_PENDING, 128});
    v.push_back({GM_SOUND_CMD, 20});
    return v;
}

// Whether a routine of another group is native yet: a bail stub bails on anything.
inline bool native(native_routine_fn fn, uint32_t entry) {
    PlayerMachine scratch;
    scratch.regs.a[6] = player_record(0);
    scratch.regs.a[0] = player_record(0);
    return scratch.call(fn, entry, {W(0), L(player_record(0))}) == 0;
}

} // namespace playerfix

namespace playerfix {

// Every hit box of the table is 16 x 16 pixels round the position unless a test shuts one off.
inline void boxes(Machine& m) {
    for (uint32_t i = 0; i < 256; i++)
        m.rom_words(0x016B72 + 16 * i, {0xFFF8, 8, 0xFFF8, 8, 0xFFF8, 8, 0xFFF8, 8});
}
// A box that never overlaps anything: its left edge lies right of its right edge by far.
inline void box_off(Machine& m, uint32_t index) {
    m.rom_words(0x016B72 + 16 * index, {0x2000, 0xE000, 0x2000, 0xE000, 0x2000, 0xE000, 0x2000, 0xE000});
}
inline void place(Machine& m, uint32_t rec, uint32_t x, uint32_t y) {
    m.ram16(field_addr(rec, SPR_X_INT), x);
    m.ram16(field_addr(rec, SPR_Y_INT), y);
}

} // namespace playerfix
