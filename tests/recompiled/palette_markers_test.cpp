// Palette cycles, the 32-colour transfer, the player markers, the hit overlays, the blinking sign and
// the one-line display routines.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/panels_displays/gm_palette_markers.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// The stack bytes a routine may leave below its entry A7 (pushes, frames, return addresses).
ram_range_t below(const Machine& m, uint32_t n) {
    // The range ends just under entry A7, so the return address and the caller's arguments, which
    // start at entry A7, stay outside it and a write over them still fails changed_only.
    return {m.entry.a[7] - n, n};
}
// The range spans the whole record, so bytes that expect_fade does not compare may change too.
ram_range_t dcopy_slot(uint32_t n) {
    return {GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n, DEFERRED_COPY_SIZE};
}
// A deferred copy queued by the fade service with the three factors 4.
void expect_fade(const Machine& m, uint32_t n, uint32_t source, uint32_t dest, uint32_t count) {
    // Here n is the place in the deferred-copy table, not the number of the palette cycle that
    // asked for the copy. With an empty table the first request lands in slot 0, the next in slot
    // 1.
    const uint32_t slot = GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n;
    // The long and the word after it are read together: bytes 3, 4 and 5 of the slot are the three
    // factors 4, and byte 0 holds 0xFF, the same value that the transfer test below uses to mark a
    // slot as taken.
    EXPECT_TRUE(m.ram32_is(slot, 0xFF000104));
    EXPECT_TRUE(m.ram16_is(slot + 4, 0x0404));
    EXPECT_TRUE(m.ram16_is(field_addr(slot, DCOPY_COUNT), count));
    EXPECT_TRUE(m.ram32_is(field_addr(slot, DCOPY_SOURCE), source));
    EXPECT_TRUE(m.ram32_is(field_addr(slot, DCOPY_DEST), dest));
}

TEST(SmallDisplays, EmptyAndOneLineRoutines) {
    // Each routine is paired with its entry address because the call needs both: the native
    // function and the address it stands for.
    const std::pair<native_routine_fn, uint32_t> empties[] = {{Zq_045D5E, 0x045D5E}, {Zq_046228, 0x046228}};
    for (auto [fn, entry] : empties) {
        Machine m;
        ASSERT_EQ(m.call(fn, entry), 0);
        EXPECT_TRUE(m.returned());
        // The empty list allows no RAM change at all, not even in the stack bytes under entry A7.
        EXPECT_TRUE(m.changed_only({}));
        EXPECT_TRUE(m.kept({D0, D1, A0, A6}));
    }
    {
        Machine m;
        // The value is chosen so that the added 0x8000 carries between the words: 0xC000 + 0x8000
        // overflows the low word and turns 0x0012 into 0x0013. An add on the low word alone would
        // leave 0x00124000.
        m.ram32(GM_SCROLL_X + 8, 0x0012C000);
        ASSERT_EQ(m.call(Zq_049B0A, 0x049B0A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(GM_SCROLL_X + 8, 0x00134000));
        EXPECT_TRUE(m.changed_only({{GM_SCROLL_X + 8, 4}}));
    }
    // One even and one odd tick: bit 0 picks the ROM byte, so 0x1234 gives 0x11 and 0x1235 gives
    // 0x22.
    for (uint32_t tick : {0x1234u, 0x1235u}) {
        Machine m;
        m.rom_bytes(GM_ROM_TICK_BYTES, {0x11, 0x22});
        m.ram16(GM_GAME_TICK, tick);
        // D0 starts with all bits set, so the later check for 0 or 1 also proves that the upper
        // bytes are cleared and not only the low one.
        m.regs.d[0] = 0xFFFFFFFF;
        ASSERT_EQ(m.call(Zq_0469E6, 0x0469E6), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, tick & 1));
        EXPECT_TRUE(m.ram8_is(GM_MARKER_TICK_BYTE, (tick & 1) ? 0x22 : 0x11));
        EXPECT_TRUE(m.changed_only({{GM_MARKER_TICK_BYTE, 1}}));
    }
}

TEST(PaletteCycles, ClearAndAppend) {
    {
        Machine m;
        m.ram16(GM_CYCLE_COUNT, 5);
        // The slot holds a value to show that clearing resets the count alone. The old slot
        // contents stay behind and stop mattering because the count no longer covers them.
        m.ram32(gm_cycle_slot(0), 0x12345678);
        ASSERT_EQ(m.call(Zq_045DD2, 0x045DD2), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_CYCLE_COUNT, 0));
        EXPECT_TRUE(m.changed_only({{GM_CYCLE_COUNT, 2}}));
    }
    constexpr uint32_t LIST = 0x0A0000;
    // The result is what the call returns: 0 when the native routine finished, -1 when it leaves
    // the work to the interpreter. For a -1 row count_after is not read.
    struct Case {
        const char* name;
        uint32_t count, entries;
        int32_t result;
        uint32_t count_after;
    };
    // The table holds 16 slots. A count of 16 on entry is a normal return that adds nothing, and
    // 14 + 2 just fits, but 15 + 2 would need a slot 16 and bails. The count 0xFFFF is -1 as a
    // signed word.
    const Case cases[] = {
        {"two entries after three slots", 3, 2, 0, 5},
        {"an empty list", 3, 0, 0, 3},
        {"a full table takes nothing", 16, 2, 0, 16},
        {"a list that fills the table exactly", 14, 2, 0, 16},
        {"a 17th slot is left to the interpreter", 15, 2, -1, 0},
        {"a negative count would index below the table", 0xFFFF, 1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_CYCLE_COUNT, c.count);
        // A list entry is six words, 12 bytes: period, length, then source and destination as two
        // words each. With e = 1 the source words 0x000B and 0x1001 must come out as the long
        // 0x000B1001.
        for (uint32_t e = 0; e < c.entries; e++)
            m.rom_words(LIST + 12 * e, {10 + e, 3 + e, 0x0B, 0x1000 + e, 0x44, 0x0200 + e});
        // Three different values let the later check catch a scratch register that is lost or
        // swapped with another.
        m.regs.d[0] = 0x11111111, m.regs.a[0] = 0x22222222, m.regs.a[1] = 0x33333333;
        ASSERT_EQ(m.call(Zq_045DDA, 0x045DDA, {L(LIST)}), c.result);
        // After a bail nothing else is compared, so these rows say nothing about what RAM or
        // registers hold at that point.
        if (c.result < 0) continue;
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 8); // return address and argument popped
        EXPECT_EQ(m.regs.pc, 0x045DDAu);
        EXPECT_TRUE(m.kept({D0, A0, A1}));
        EXPECT_TRUE(m.ram16_is(GM_CYCLE_COUNT, c.count_after));
        const uint32_t added = c.count_after - c.count;
        for (uint32_t e = 0; e < added; e++) {
            // New slots go behind those already counted: with count 3 the two entries fill slots 3
            // and 4.
            const uint32_t slot = gm_cycle_slot(c.count + e);
            EXPECT_TRUE(m.ram16_is(field_addr(slot, CYCLE_PERIOD), 10 + e));
            EXPECT_TRUE(m.ram16_is(field_addr(slot, CYCLE_LENGTH), 3 + e));
            EXPECT_TRUE(m.ram32_is(field_addr(slot, CYCLE_SOURCE), 0x000B1000 + e));
            EXPECT_TRUE(m.ram32_is(field_addr(slot, CYCLE_DEST), 0x00440200 + e));
            // This long takes in the tick and the index word behind it. Both must start at 0,
            // which makes the first run step the cycle at once.
            EXPECT_TRUE(m.ram32_is(field_addr(slot, CYCLE_TICK), 0));
        }
        // A slot is 16 bytes, 4 more than a list entry because of the tick and index, so two new
        // slots allow 32 bytes in one run. When nothing is added, no RAM change is accepted, stack
        // bytes included.
        EXPECT_TRUE(m.changed_only(
            added ? std::vector<ram_range_t>{{GM_CYCLE_COUNT, 2}, {gm_cycle_slot(c.count), 16 * added}}
                  : std::vector<ram_range_t>{}));
    }
}

TEST(PaletteCycles, Run) {
    struct Slot {
        uint32_t period, length, tick, index;
    };
    // Of the rows in after, the tick, index and length are used; the period is there only to keep
    // the same shape as the input. Fades lists cycle slots in the order in which their copies must
    // be queued.
    struct Case {
        const char* name;
        uint32_t count;
        std::vector<Slot> slots;
        int32_t result;
        std::vector<Slot> after;
        std::vector<uint32_t> fades; // slots that sent a fade, in order
    };
    // A tick above 0 only drops by one. At 0 it is reloaded with the period and the index moves
    // on: {5, 4, 0, 2} becomes tick 5, index 3, while index 3 would step to 4, equal to the
    // length, and so wraps to 0.
    const Case cases[] = {
        {"a running tick counts down", 1, {{5, 4, 3, 2}}, 0, {{5, 4, 2, 2}}, {}},
        {"a tick at 0 steps the index and fades", 1, {{5, 4, 0, 2}}, 0, {{5, 4, 5, 3}}, {0}},
        {"the index wraps round the length", 1, {{5, 4, 0, 3}}, 0, {{5, 4, 5, 0}}, {0}},
        {"a cycle of one colour keeps index 0 and still fades", 1, {{2, 1, 0, 0}}, 0, {{2, 1, 2, 0}}, {0}},
        {"slots run in order", 2, {{1, 2, 0, 0}, {7, 3, 0, 1}}, 0, {{1, 2, 1, 1}, {7, 3, 7, 2}}, {0, 1}},
        {"no slots", 0, {{5, 4, 0, 2}}, 0, {{5, 4, 0, 2}}, {}},
        {"a length of 0 is left to the interpreter", 1, {{5, 0, 0, 0}}, -1, {}, {}},
        {"more than 16 slots are left to the interpreter", 17, {}, -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_CYCLE_COUNT, c.count);
        for (uint32_t n = 0; n < c.slots.size(); n++) {
            const Slot& s = c.slots[n];
            // Source and destination depend on n, so a copy queued for the wrong slot or in the
            // wrong order shows up in expect_fade.
            Record(m, gm_cycle_slot(n))
                .w(CYCLE_PERIOD, s.period)
                .w(CYCLE_LENGTH, s.length)
                .l(CYCLE_SOURCE, 0x0B0000 + 0x100 * n)
                .l(CYCLE_DEST, 0x440400 + 0x40 * n)
                .w(CYCLE_TICK, s.tick)
                .w(CYCLE_INDEX, s.index);
        }
        m.regs.d[0] = 0x5555AAAA;
        // A0 gets a known value because it must survive the fade calls, whereas D0 and A1 are
        // expected to change.
        m.regs.a[0] = 0x00123456;
        ASSERT_EQ(m.call(Zq_045E14, 0x045E14), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        std::vector<ram_range_t> allowed{below(m, 64)};
        for (uint32_t n = 0; n < c.after.size(); n++) {
            EXPECT_TRUE(m.ram16_is(field_addr(gm_cycle_slot(n), CYCLE_TICK), c.after[n].tick));
            EXPECT_TRUE(m.ram16_is(field_addr(gm_cycle_slot(n), CYCLE_INDEX), c.after[n].index));
            // Four bytes cover the tick and index words. Period, length and both addresses lie
            // outside, so a run that altered them would fail.
            allowed.push_back({field_addr(gm_cycle_slot(n), CYCLE_TICK), 4});
        }
        for (uint32_t k = 0; k < c.fades.size(); k++) {
            const uint32_t n = c.fades[k];
            // The source moves by 4 bytes per index step while the destination stays put: slot 1
            // at new index 2 reads from 0x0B0100 + 8 = 0x0B0108. The count is the full length, not
            // the length less the index.
            expect_fade(m, k, 0x0B0000 + 0x100 * n + 4 * c.after[n].index, 0x440400 + 0x40 * n,
                        c.after[n].length);
            allowed.push_back(dcopy_slot(k));
        }
        if (!c.fades.empty()) {
            // A1 is left at the source base of the last slot that faded, without the index offset.
            // These register values are checked only when at least one fade was sent.
            EXPECT_TRUE(m.reg(A1, 0x0B0000 + 0x100 * c.fades.back()));
            EXPECT_TRUE(m.reg(D0, 0)); // the service's answer: queued
            EXPECT_TRUE(m.reg(A0, 0x00123456));
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(PaletteTransfer, ColourSetByVariant) {
    // Variants 2 and 3 are included to show that bit 0 alone decides: 2 acts like 0, and 3 like 1.
    for (uint32_t variant : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(variant);
        Machine m;
        m.ram16(GM_GAME_VARIANT, variant);
        // The low byte 0x15 sets the X, Z and C flags on entry, so the saved word 0x2400 proves
        // that the condition codes were dropped while the upper byte 0x24 was carried over.
        m.regs.sr = 0x2415;
        ASSERT_EQ(m.call(Zq_046590, 0x046590), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 0));
        expect_fade(m, 0, (variant & 1) ? GM_ROM_PALETTE_VARIANT : GM_ROM_PALETTE_NORMAL, 0x440800, 32);
        // The frame's SR: the caller's upper byte with the supervisor bit, no condition codes.
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 16 - 8, 0x2400));
        EXPECT_TRUE(m.changed_only({below(m, 64), dcopy_slot(0)}));
    }
    Machine m; // every deferred-copy slot taken: the answer is -1
    // A first byte of 0xFF marks a slot as taken; the rest of each record can stay as it is.
    for (uint32_t n = 0; n < DEFERRED_COPY_COUNT; n++) m.ram8(GM_DEFERRED_COPY_TABLE + 16 * n, 0xFF);
    // The call itself still succeeds with 0. A full table is reported to the emulated caller
    // through D0, unlike the -1 result that hands a routine to the interpreter.
    ASSERT_EQ(m.call(Zq_046590, 0x046590), 0);
    EXPECT_TRUE(m.reg(D0, 0xFFFFFFFF));
}

// ---- Player markers ---------------------------------------------------------------------------------

constexpr uint32_t KIND_UNKNOWN = 0x046000;

// The defaults describe player 1 in play and player 2 not, during a game, so a case names only
// what differs. Designated initialisers must follow this member order.
struct MarkerSetup {
    uint32_t mode = 2;
    uint32_t state[2] = {2, 0};
    uint32_t bits[2] = {0, 0};
    uint32_t behaviour = 1, anim = 0, player_flags = 0x84, tick = 0;
};

void marker_world(Machine& m, const MarkerSetup& s) {
    m.ram8(GM_GAME_MODE, s.mode);
    // Each field's table: value 0 -> nothing, 1 -> beside, 2 -> above, 3 -> unknown.
    for (const gm_marker_field_t& f : GM_MARKER_FIELDS)
        for (uint32_t v = 0; v < (1u << f.width); v++) {
            // The four kinds repeat through wider tables because only the low two bits of v choose
            // one. A 3-bit field with value 2 therefore means above, and so would value 6.
            const uint32_t k[] = {GM_MARKER_KIND_NONE, GM_MARKER_KIND_BESIDE, GM_MARKER_KIND_ABOVE,
                                  KIND_UNKNOWN};
            m.rom32(f.table + 4 * v, k[v & 3]);
        }
    m.rom16(GM_ROM_MARKER_X_MIRRORED, 0xFFF4); // -12
    m.rom16(GM_ROM_MARKER_X_NORMAL, 12);
    // Each entry repeats its index in both bytes, so k = 32 gives 0x2020 and a wrong table index
    // changes the resulting offset. From k = 128 on the words are negative when read as signed.
    for (uint32_t k = 0; k < 256; k++) m.rom16(GM_ROM_SINE + 2 * k, (k * 0x101) & 0xFFFF);
    m.ram16(GM_GAME_TICK, s.tick);
    for (uint32_t p = 0; p < 2; p++) {
        m.ram8(GM_PLAYER_STATE + p, s.state[p]);
        m.ram32(GM_MARKER_BITS + 4 * p, s.bits[p]);
        // Player 1 stands at x 100 and player 2 at 116. The y of 80.5 has a non-zero fraction so
        // that copying the fraction can be told from clearing it.
        Record(m, gm_actor(GM_PLAYER_FIRST + p))
            .b(SPR_FLAGS, s.player_flags)
            .l(SPR_X, 0x00640000 + 0x100000 * p)
            .l(SPR_Y, 0x00508000)
            .w(SPR_DEPTH, 0x0300)
            .w(ACT_ANIM_NUMBER, s.anim)
            .w(ACT_BEHAVIOUR_NUMBER, s.behaviour);
        // The records start at 0x8C, with bit 2 set. A hidden record must end at 0x88, which
        // proves that the routine visited it and cleared just that bit.
        for (uint32_t f = 0; f < GM_MARKER_PER_PLAYER; f++) m.ram8(gm_marker_record(p, f), 0x8C);
    }
    // 0xAAAA matches neither value that a shown marker writes, so finding it afterwards means that
    // no marker touched the word.
    m.ram16(GM_MARKER_SHADOW, 0xAAAA);
}

TEST(PlayerMarkers, Kinds) {
    // The field number counts from 0 within player 1's records. Sprite, position and flags are
    // read only for the shown record, so rows with field 6 leave them at 0.
    struct Case {
        const char* name;
        MarkerSetup s;
        int32_t result;
        uint32_t shown_field; // 6: none shown
        uint16_t sprite, x, y;
        uint8_t flags;
        uint32_t shadow;
    };
    // The top field takes bits 31 and 30, so 0x40000000 is value 1 (beside) and 0xC0000000 is
    // value 3 (unknown). A beside marker leaves shadow 0x0000, an above marker 0x4000.
    const Case cases[] = {
        {"beside, facing right", {.bits = {0x40000000, 0}}, 0, 0, 0x062A, 100 + 12, 0x50, 0x84, 0x0000},
        {"beside, mirrored: the offset and drawn-mirrored bit follow the player",
         {.bits = {0x40000000, 0}, .player_flags = 0x86},
         0,
         0,
         0x062A,
         100 - 12,
         0x50,
         0x86,
         0x0000},
        {"beside needs a behaviour", {.bits = {0x40000000, 0}, .behaviour = 0}, 0, 6, 0, 0, 0, 0, 0xAAAA},
        {"beside is hidden during animation 9",
         {.bits = {0x40000000, 0}, .anim = 9},
         0,
         6,
         0,
         0,
         0,
         0,
         0xAAAA},
        // Field 5 (bits 25-23) = 2; tick 45: w 5, k 32, sine word 0x2020 >> 13 = 1.
        {"above, wobbling", {.bits = {2u << 23, 0}, .tick = 45}, 0, 4, 0x0D6A, 101, 0x50 - 22, 0x84, 0x4000},
        // tick 0: k 0, sine 0.
        {"above at phase 0", {.bits = {2u << 21, 0}}, 0, 5, 0x0D6A, 100, 0x50 - 22, 0x84, 0x4000},
        {"above needs state 2", {.state = {3, 0}, .bits = {2u << 21, 0}}, 0, 6, 0, 0, 0, 0, 0xAAAA},
        {"a field of the none kind stays hidden", {.bits = {0, 0}}, 0, 6, 0, 0, 0, 0, 0xAAAA},
        {"an unknown kind is left to the interpreter", {.bits = {0xC0000000, 0}}, -1, 6, 0, 0, 0, 0, 0},
        {"outside a game every record is hidden",
         {.mode = 1, .bits = {0x40000000, 0}},
         0,
         6,
         0,
         0,
         0,
         0,
         0xAAAA},
        {"a player not in play is hidden",
         {.state = {1, 0}, .bits = {0x40000000, 0}},
         0,
         6,
         0,
         0,
         0,
         0,
         0xAAAA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        marker_world(m, c.s);
        ASSERT_EQ(m.call(Zq_045E74, 0x045E74), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        std::vector<ram_range_t> allowed{below(m, 4), {GM_MARKER_SHADOW, 2}};
        for (uint32_t p = 0; p < 2; p++)
            for (uint32_t f = 0; f < GM_MARKER_PER_PLAYER; f++) {
                const uint32_t rec = gm_marker_record(p, f);
                // Player 2 has state 0 in all of these cases, so its records must come out hidden
                // whatever player 1 does.
                if (p == 0 && f == c.shown_field) {
                    // The shown record takes over the player's flag byte: the starting 0x8C is
                    // replaced by 0x84, or by 0x86 for a mirrored player.
                    EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), c.flags));
                    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), c.sprite));
                    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X_INT), c.x));
                    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X_FRAC), 0));
                    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_Y_INT), c.y));
                    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_Y_FRAC), 0x8000));
                    EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), c.sprite == 0x0D6A ? 16 : 0));
                    // The marker's depth is one less than the player's 0x0300.
                    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_DEPTH), 0x02FF));
                    // A shown record may change in its first 20 bytes, a hidden one only in its
                    // flag byte, so stale position or sprite values have to be left alone there.
                    allowed.push_back({rec, 20});
                } else {
                    EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), 0x88));
                    allowed.push_back({rec, 1});
                }
            }
        EXPECT_TRUE(m.ram16_is(GM_MARKER_SHADOW, c.shadow));
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(PlayerMarkers, SecondPlayerUsesItsOwnRecordsAndShadowByte) {
    Machine m;
    // The roles are swapped: player 1 has state 0 and player 2 carries the beside bits.
    MarkerSetup s{.state = {0, 2}, .bits = {0, 0x40000000}};
    marker_world(m, s);
    ASSERT_EQ(m.call(Zq_045E74, 0x045E74), 0);
    const uint32_t rec = gm_marker_record(1, 0);
    EXPECT_EQ(rec, gm_display_record(34));
    EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), 0x84));
    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X_INT), 116 + 12));
    EXPECT_TRUE(m.ram16_is(GM_MARKER_SHADOW + 1, 0)); // the word at 0x404D92
    // The shadow words of the two players are one byte apart and overlap. The first byte belongs
    // to player 1's word alone, and it keeps its starting value because player 1 shows nothing
    // here.
    EXPECT_TRUE(m.ram8_is(GM_MARKER_SHADOW, 0xAA));
}

// ---- Hit overlays -----------------------------------------------------------------------------------

TEST(HitOverlays, ThreeKinds) {
    struct Kind {
        native_routine_fn fn;
        uint32_t entry, record, hit_kind, table;
    };
    // The record addresses are 0x40 apart, room for two 32-byte records per kind, one for each
    // player.
    const Kind kinds[] = {{Zq_0467E0, 0x0467E0, 0x401368, 6, 0x04684E},
                          {Zq_046866, 0x046866, 0x4013A8, 7, 0x0468DC},
                          {Zq_0468EE, 0x0468EE, 0x4013E8, 8, 0x046962}};
    // Here f is how far the animation cursor stands past the script start, in bytes. Placed means
    // that position, attribute, depth and colour were written; shown means that bit 2 of the flags
    // was set as well. A record can be placed and still hidden.
    struct Case {
        const char* name;
        uint32_t kind; // index into kinds
        uint32_t state, behaviour, hit, sprite, f;
        bool placed, shown;
    };
    // The frame number is f / 4, so f 20 picks table word 5, sprite 0x2005, and f 128 picks word
    // 32, 0x2020. For kind 7 sprite 0x1192 lies inside the pose and 0x1193 does not.
    const Case cases[] = {
        {"kind 6 shows the frame of f / 4", 0, 2, 0, 6, 0x1000, 20, true, true},
        {"kind 6 at f 0 is placed but hidden", 0, 2, 0, 6, 0x1000, 0, true, false},
        {"another hit kind", 0, 2, 0, 7, 0x1000, 20, false, false},
        {"a behaviour other than 0", 0, 2, 1, 6, 0x1000, 20, false, false},
        {"a player not in play", 0, 1, 0, 6, 0x1000, 20, false, false},
        {"kind 7 during its pose", 1, 2, 0, 7, 0x1192, 8, true, true},
        {"kind 7 outside its pose", 1, 2, 0, 7, 0x1193, 8, false, false},
        {"kind 8 below 132 bytes", 2, 2, 0, 8, 0x1000, 128, true, true},
        {"kind 8 disappears at 132 bytes", 2, 2, 0, 8, 0x1000, 132, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Kind& k = kinds[c.kind];
        Machine m;
        for (uint32_t i = 0; i < 64; i++) m.rom16(k.table + 2 * i, 0x2000 + i);
        for (uint32_t p = 0; p < 2; p++) {
            m.ram8(GM_PLAYER_STATE + p, p == 0 ? c.state : 0);
            Record(m, gm_actor(GM_PLAYER_FIRST + p))
                .w(SPR_SPRITE, c.sprite)
                .l(SPR_X, 0x00301234)
                .l(SPR_Y, 0x00405678)
                .l(ACT_ANIM_SCRIPT, 0x0C0000)
                .l(ACT_ANIM_CURSOR, 0x0C0000 + c.f)
                .w(ACT_BEHAVIOUR_NUMBER, c.behaviour)
                .w(ACT_HIT_KIND.off, c.hit);
            // The starting values differ from the expected ones, 0x84 or 0x80, 0, 511 and 0, so a
            // field that the routine skipped cannot pass by chance.
            Record(m, k.record + 32 * p)
                .b(SPR_FLAGS, 0x8D)
                .w(SPR_ATTR, 0x7777)
                .w(SPR_DEPTH, 0x1111)
                .b(SPR_COLOUR, 9);
        }
        ASSERT_EQ(m.call(k.fn, k.entry), 0);
        EXPECT_TRUE(m.returned());
        // The loop runs over both players even if neither qualifies: D0 ends at 2, and A6 and A4
        // point one record past the last player and the last overlay.
        EXPECT_TRUE(m.reg(D0, 2));
        EXPECT_TRUE(m.reg(A6, gm_actor(GM_PLAYER_FIRST + 2)));
        EXPECT_TRUE(m.reg(A4, k.record + 64));
        EXPECT_TRUE(m.ram8_is(field_addr(k.record, SPR_FLAGS), c.shown ? 0x84 : 0x80));
        EXPECT_TRUE(m.ram8_is(k.record + field_addr(32, SPR_FLAGS), 0x80));
        if (c.placed) {
            EXPECT_TRUE(m.ram32_is(field_addr(k.record, SPR_X), 0x00301234));
            EXPECT_TRUE(m.ram32_is(field_addr(k.record, SPR_Y), 0x00405678));
            EXPECT_TRUE(m.ram16_is(field_addr(k.record, SPR_ATTR), 0));
            EXPECT_TRUE(m.ram16_is(field_addr(k.record, SPR_DEPTH), 511));
            EXPECT_TRUE(m.ram8_is(field_addr(k.record, SPR_COLOUR), 0));
        }
        if (c.shown) {
            EXPECT_TRUE(m.ram16_is(field_addr(k.record, SPR_SPRITE), 0x2000 + c.f / 4));
        }
        // Without placement only the two flag bytes may change. With placement the first record
        // may change over 20 bytes, but player 2's still only in its flags.
        EXPECT_TRUE(m.changed_only(c.placed ? std::vector<ram_range_t>{{k.record, 20}, {k.record + 32, 1}}
                                            : std::vector<ram_range_t>{{k.record, 1}, {k.record + 32, 1}}));
    }
}

// ---- The blinking sign --------------------------------------------------------------------------------

TEST(BlinkingSign, Cases) {
    struct Case {
        const char* name;
        uint32_t mode, hud, off, switch_long, region, tick;
        bool shown;
        uint32_t f;
    };
    // Sprite 0 needs both region 3 and a non-zero switch long. The ticks probe the attribute
    // index: 0x25 >> 1 is 18, 0x3F >> 1 is 31, the last entry, and 0x40 >> 1 is 32, which wraps to
    // 0.
    const Case cases[] = {
        {"title, region 3 with the switch: sprite 0", 3, 1, 0, 1, 3, 0x0025, true, 0},
        {"switch long 0: sprite 1", 3, 1, 0, 0, 3, 0x0040, true, 1},
        {"another region: sprite 1", 3, 1, 0, 1, 2, 0x003F, true, 1},
        {"not the title mode", 2, 1, 0, 1, 3, 0, false, 0},
        {"score row off", 3, 0, 0, 1, 3, 0, false, 0},
        {"sign switched off", 3, 1, 1, 1, 3, 0, false, 0},
    };
    // This record is reached only through A4, which the routine takes from its caller, so the
    // address just has to lie apart from the sign's own record.
    constexpr uint32_t A4_RECORD = 0x401600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram8(GM_HUD_ENABLED, c.hud);
        m.ram8(GM_MARKER_SIGN_OFF, c.off);
        m.rom32(GM_ROM_REGION_3_SWITCH, c.switch_long);
        m.rom16(GM_ROM_REGION_WORD, c.region);
        m.rom_words(GM_ROM_SIGN_SPRITES, {0x0AA0, 0x0AA1});
        for (uint32_t i = 0; i < 32; i++) m.rom16(GM_ROM_SIGN_ATTRS + 2 * i, 0x0100 + i);
        m.ram16(GM_GAME_TICK, c.tick);
        // The flag byte goes from 0x87 to 0x83 in all of the cases, so bit 2 is cleared before the
        // conditions are looked at.
        m.ram8(GM_MARKER_SIGN_RECORD, 0x87);
        m.regs.a[4] = A4_RECORD;
        m.regs.d[0] = 0xFFFFFFFF;
        ASSERT_EQ(m.call(Zq_0466BE, 0x0466BE), 0);
        EXPECT_TRUE(m.returned());
        const uint32_t rec = GM_MARKER_SIGN_RECORD;
        EXPECT_TRUE(m.ram8_is(rec, 0x83));
        if (!c.shown) {
            // On the early exit D0 keeps its entry value and the record behind A4 is not written,
            // which the single allowed byte enforces.
            EXPECT_TRUE(m.reg(D0, 0xFFFFFFFF));
            EXPECT_TRUE(m.changed_only({{rec, 1}}));
            continue;
        }
        EXPECT_TRUE(m.ram8_is(A4_RECORD, 0x8C));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X_INT), 246));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_Y_INT), 222));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), 0x0AA0 + c.f));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), 6));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_DEPTH), 0xF830));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_ATTR), 0x0100 + ((c.tick >> 1) & 31)));
        // D0 is left holding the attribute index as a full long, with the ones it had on entry
        // cleared. The same attribute stays for two ticks, and the 32 entries repeat after 64.
        EXPECT_TRUE(m.reg(D0, (c.tick >> 1) & 31));
        EXPECT_TRUE(m.changed_only({{rec, 20}, {A4_RECORD, 1}, below(m, 4)}));
    }
}

} // namespace
