// Item objects: the set-up and its cases by item type, and the per-frame routines of the item
// kinds that collect nothing (movers, timers, blinks, the round-timer and music items).
#include "items_fixture.h"
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"

using namespace items_fix;

namespace {

// Differs from the sprite words the tests put in ROM, so a sprite of 0x0ABC afterwards can have
// come only from the item's own entry.
constexpr uint32_t LOOK = 0x0ABC;
constexpr uint32_t CODE = 0x21;

// ---- Set-up -----------------------------------------------------------------------------------------

TEST(ItemSetUp, DispatchesByType) {
    // The target is the address the jump table holds for the item's type. A result of -1 means the
    // routine hands the case back, and the expected fields after it are then not looked at.
    struct Case {
        const char* name;
        uint32_t target, animated, param;
        int32_t result;
        uint32_t kind, sprite, depth, y, misc;
    };
    // The sprites show which source was read: parameter 2 picks the third word of the kind 46
    // table, 0x4602, and parameter 3 the fourth word of the set piece table, 0x0103, with depth
    // 100 + 1928 + 3 = 2031. The static floor item takes the entry's look and moves y from 50 to
    // 55. The same target with an animated entry gives -1, so the choice depends on more than the
    // address.
    const Case cases[] = {
        {"kind 49", 0x0ABD60, 0, 0, 0, 49, 0, 1160, 50, 0x80},
        {"kind 46 by the parameter's sprite", 0x0ABD68, 0, 2, 0, 46, 0x4602, 1160, 50, 0x80},
        {"floor item with a static look", 0x0ABB4E, 0, 0, 0, 13, LOOK, 100, 55, 0},
        {"floor item animated", 0x0ABB4E, 1, 0, -1, 0, 0, 0, 0, 0},
        {"set piece by the parameter", 0x0ABD1A, 0, 3, 0, 1, 0x0103, 100 + 1928 + 3, 50, 0x80},
        {"a case it does not carry", 0x0ABD42, 0, 0, -1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        entry(m, CODE, c.animated, 0, LOOK, 6);
        // The jump table has one longword for each type. The entry is of type 6, so filling slot 6
        // alone, 24 bytes in, steers the dispatch to the row's target.
        m.rom32(0x0AC0AC + 4 * 6, c.target);
        m.rom_words(0x0AC31C, {0x4600, 0x4601, 0x4602});
        m.rom_words(0x0AC304, {0x0100, 0x0101, 0x0102, 0x0103});
        // The move kind starts at 7 so that clearing it shows, and the misc byte at 0 so that the
        // 0x80 some cases set stands out from the 0 the floor item leaves.
        item(m, CODE)
            .b(SPR_MISC, 0)
            .w(SPR_DEPTH, 100)
            .w(SPR_Y_INT, 50)
            .w(OBJ_EFFECT_PARAM, c.param)
            .w(OBJ_MOVE_KIND, 7);
        ASSERT_EQ(m.call(Zq_0ABA22, 0x0ABA22), c.result);
        // After -1 the item's state is not part of the check, so the remaining expectations apply
        // to the carried cases alone.
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A3, GM_ROM_ITEM_TABLE));
        // Only the low word is written: the high half 0xD0D0 is the filler from distinct_registers
        // and has to survive. D1 follows the same rule with the type, 6.
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | CODE));
        EXPECT_TRUE(m.reg(D1, 0xD0D00006));
        // The flags go from the 0x88 a fresh item has to 0x8C; bit 2 is the visible bit that the
        // blink test below toggles.
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_FLAGS), 0x8C));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_MOVE_KIND), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_HITBOX), 0x1717));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), c.kind));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_SPRITE), c.sprite));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_DEPTH), c.depth));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_Y_INT), c.y));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_MISC), c.misc));
        EXPECT_TRUE(kept_except(m, {A3, D0, D1, D2}));
        // The stack is allowed to change here because the dispatch may leave pushed values below
        // the stack pointer. Any write outside it and the item itself fails the test.
        EXPECT_TRUE(m.changed_only({stack(m), {ITEM, OBJECT_SIZE}}));
    }
}

// The static floor item uses its timer word as two separate bytes, 9 and 0, which read together as
// 0x0900. The old 0x1234 must be gone completely, since the colour step tests further down treat
// those bytes as a countdown and a step number.
TEST(ItemSetUp, FloorItemTimerBytes) {
    Machine m;
    distinct_registers(m);
    entry(m, CODE, 0, 0, LOOK, 6);
    m.rom32(0x0AC0AC + 4 * 6, 0x0ABB4E);
    item(m, CODE).w(OBJ_EFFECT_TIMER, 0x1234);
    ASSERT_EQ(m.call(Zq_0ABA22, 0x0ABA22), 0);
    EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), 0x0900));
    // The look arrives in the low word of D2 and the upper half is left alone, which is the form
    // the separately called cases below expect.
    EXPECT_TRUE(m.reg(D2, 0xD0D00000 | LOOK));
}

// The cases reached from the interpreted set-up: A3 the item table, D0 the code, D2 the look.
struct CaseRun {
    // One row runs one case directly, without the dispatch. The columns after the flash value are
    // the item's fields after the call, in the order flags, misc, status, kind, timer, depth, y,
    // sprite, hit box, colour.
    const char* name;
    native_routine_fn fn;
    uint32_t entry;
    // Goes into the bonus flash timer before the call. Among these rows it is non-zero only for
    // the kicked item.
    uint32_t flash;
    // Expected afterwards.
    uint32_t flags, misc, status, kind, timer, depth, y, sprite, hitbox, colour;
};

// Runs each case with a static entry and compares the whole item. Kind 99 and timer 0x7777 are
// starting values, so a row that still expects them says that its case leaves that field
// untouched.
TEST(ItemSetUpCases, StaticLooks) {
    constexpr uint32_t H = 0x1717, N = 0; // hit box set or left
    // The three kicked rows differ only in the flash timer: 3 makes the item visible with colour
    // 218, while 0 and 0x80 both leave it hidden with its old colour 9, so a byte with the top bit
    // set counts as no flash. Kinds 56 and 79 also end with the visible bit off and take no
    // sprite. Kind 16 is the row that clears the status byte.
    const CaseRun cases[] = {
        {"kicked item hidden", Zq_0ABA96, 0x0ABA96, 0, 0x88, 0, 0x40, 21, 900, 100, 50, LOOK, H, 9},
        {"kicked item in the flash", Zq_0ABA96, 0x0ABA96, 3, 0x8C, 0, 0x40, 21, 900, 100, 50, LOOK, H, 218},
        {"kicked item after the flash", Zq_0ABA96, 0x0ABA96, 0x80, 0x88, 0, 0x40, 21, 900, 100, 50, LOOK, H,
         9},
        {"kind 7", Zq_0ABAC8, 0x0ABAC8, 0, 0x8C, 0, 0x40, 7, 900, 1636, 50, LOOK, N, 9},
        {"kind 8", Zq_0ABAFA, 0x0ABAFA, 0, 0x8C, 0x80, 0x40, 8, 600, 4100, 55, LOOK, N, 9},
        {"lower, timer 600", Zq_0ABB86, 0x0ABB86, 0, 0x8C, 0, 0x40, 99, 600, 100, 55, LOOK, N, 9},
        {"kind 16", Zq_0ABC1E, 0x0ABC1E, 0, 0x8C, 0, 0x00, 16, 1800, 100, 50, LOOK, N, 9},
        {"kind 42", Zq_0ABD44, 0x0ABD44, 0, 0x8C, 0x80, 0x40, 42, 0, 100, 50, LOOK, H, 9},
        {"kind 56", Zq_0ABE2C, 0x0ABE2C, 0, 0x88, 0x80, 0x40, 56, 420, 100, 50, 0, N, 9},
        {"kind 79", Zq_0ABFD4, 0x0ABFD4, 0, 0x88, 0x80, 0x40, 79, 60, 100, 50, 0, N, 9},
        {"nothing", Zq_0ABD42, 0x0ABD42, 0, 0x8C, 0, 0x40, 99, 0x7777, 100, 50, 0, N, 9},
    };
    for (const CaseRun& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // This has to come first, because the registers the set-up would have passed on are then
        // written over its filler values.
        distinct_registers(m);
        m.regs.a[3] = GM_ROM_ITEM_TABLE;
        m.regs.d[0] = CODE;
        // The upper half is all ones so that a case that writes the whole of D2, or uses more than
        // its low word as the look, is noticed.
        m.regs.d[2] = 0xFFFF0000u | LOOK;
        entry(m, CODE, 0, 0, LOOK, 6);
        m.ram8(GM_BONUS_FLASH_TIMER, c.flash);
        // The item starts visible, with status 0x40 and colour 9, as if the common part of the
        // set-up had already run. Each case then changes only what its row lists.
        item(m, CODE, 99, 0, 0x7777)
            .b(SPR_FLAGS, 0x8C)
            .b(SPR_STATUS, 0x40)
            .w(SPR_DEPTH, 100)
            .w(SPR_Y_INT, 50)
            .b(SPR_COLOUR, 9);
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_FLAGS), c.flags));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_MISC), c.misc));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_STATUS), c.status));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), c.kind));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), c.timer));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_DEPTH), c.depth));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_Y_INT), c.y));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_SPRITE), c.sprite));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_HITBOX), c.hitbox));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_COLOUR), c.colour));
        // With an empty list no register may differ from its value at the call, so these cases
        // must restore whatever they use for themselves.
        EXPECT_TRUE(kept_except(m, {}));
        // Kind 56 is the one case here that also raises the round event flag. For the others the
        // allowed range has length 0, which permits no change at that address.
        const bool event = c.fn == Zq_0ABE2C;
        EXPECT_TRUE(m.ram8_is(GM_ROUND_EVENT_FLAG, event ? 1 : 0));
        EXPECT_TRUE(m.changed_only({stack(m), {ITEM, OBJECT_SIZE}, {GM_ROUND_EVENT_FLAG, event ? 1u : 0u}}));
    }
}

// The kicked item starts with a countdown of 5 in its parameter. By the steps tested in the
// KickedItem test below, it runs 5, 4, 3, 2, 1, 0, 0xFFFF over six frames, and a touch can kick
// the item from the seventh on.
TEST(ItemSetUpCases, KickedItemCountdown) {
    Machine m;
    m.regs.a[3] = GM_ROM_ITEM_TABLE;
    // distinct_registers is not used in this test, so the table and item pointers that the case
    // relies on are set by hand.
    m.regs.a[4] = ITEM;
    entry(m, 0, 0, 0, 0, 6);
    item(m, 0);
    ASSERT_EQ(m.call(Zq_0ABA96, 0x0ABA96), 0);
    EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_PARAM), 5));
}

// Code 234 leads to index 2, seen in D0, and the same index is used for both tables: the third
// word, 12, becomes the timer and the third longword, 0x00018000, the speed. Read as 16.16 fixed
// point that is 1.5 pixels a frame, the value the rising effect test below moves by.
TEST(ItemSetUpCases, TimedItemOfTheCode) {
    Machine m;
    distinct_registers(m);
    m.rom_words(0x0AC24C, {10, 11, 12});
    // This table lies directly before the word table: eight longwords from 0x0AC22C end at
    // 0x0AC24C, so an index above 7 would read the timer words as speeds.
    m.rom_longs(0x0AC22C, {0x100, 0x200, 0x00018000});
    // The index byte starts at 0x55 so that its reset to 0 can be told from a byte that was never
    // written.
    item(m, 234).w(OBJ_HITBOX_WORD, 0).b(ITEMS_INDEX_BYTE, 0x55);
    ASSERT_EQ(m.call(Zq_0ABC8C, 0x0ABC8C), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(D0, 0xD0D00002));
    EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), 12));
    EXPECT_TRUE(m.ram32_is(field_addr(ITEM, ITEMS_HSPEED), 0x00018000));
    EXPECT_TRUE(m.ram8_is(field_addr(ITEM, ITEMS_INDEX_BYTE), 0));
    EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), 2));
    EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_MISC), 0x80));
    EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_HITBOX), 0x1717));
    EXPECT_TRUE(kept_except(m, {D0}));
    // The stack is not among the allowed ranges, so this case must do its work without leaving
    // anything pushed there.
    EXPECT_TRUE(m.changed_only({{ITEM, OBJECT_SIZE}}));
}

// Animations 2 and 3 of the item table: one frame each, then the end.
constexpr uint32_t SCRIPT_2 = 0x0A7000, SCRIPT_3 = 0x0A7100;
// A script is a row of word pairs, sprite then delay, and a 0 where the next sprite would stand
// ends it. {0x0222, 9, 0} therefore shows sprite 0x0222 with a delay of 9 and then finishes. The
// different numbers in the two scripts tell the tests which one was started.
void item_animations(Machine& m) {
    m.rom32(ITEMS_ROM_ANIM_SCRIPTS + 4 * 2, SCRIPT_2);
    m.rom32(ITEMS_ROM_ANIM_SCRIPTS + 4 * 3, SCRIPT_3);
    m.rom_words(SCRIPT_2, {0x0222, 9, 0});
    m.rom_words(SCRIPT_3, {0x0333, 7, 0});
}

// The same cases with an animated entry: the look starts animation D2 (2) and takes its first
// step; the kind 51 and kind 14 starts take their animation from the parameter's table (3).
TEST(ItemSetUpCases, AnimatedLooksStartTheirAnimation) {
    // The animation column picks the script, sprite and delay that are expected, so those three
    // are not listed in each row.
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry;
        // Expected afterwards.
        uint32_t anim, flags, misc, status, kind, timer, depth, y, hitbox, d2;
    };
    // KEEP is the D2 the test passes in, upper half included. The rows that look up their own
    // animation expect 0xFFFF0003 instead, where only the low word was replaced.
    constexpr uint32_t H = 0x1717, N = 0, KEEP = 0xFFFF0002;
    // The fields agree with the static test where the same case appears: kind 7 still gets timer
    // 900 and depth 1636. The status starts at 0x80 here and must end at 0, or at 0x40 for kind
    // 14, so a start that left the old bit standing would show.
    const Case cases[] = {
        {"look of kind 7", Zq_0ABAC8, 0x0ABAC8, 2, 0x8C, 0, 0x00, 7, 900, 1636, 50, N, KEEP},
        {"look of the kicked item", Zq_0ABA96, 0x0ABA96, 2, 0x88, 0, 0x00, 21, 900, 100, 50, H, KEEP},
        {"kind 51 start", Zq_0ABDE2, 0x0ABDE2, 3, 0x8C, 0x80, 0x00, 51, 600, 100, 50, H, 0xFFFF0003},
        {"kind 14 start", Zq_0ABE4A, 0x0ABE4A, 3, 0x8C, 0x80, 0x40, 14, 0x7777, 100, 50, H, 0xFFFF0003},
        {"animation start", Zq_0ABE70, 0x0ABE70, 2, 0x8C, 0, 0x00, 99, 0x7777, 100, 50, N, KEEP},
        {"kind 6 with the bonus code's look", Zq_0ABB64, 0x0ABB64, 2, 0x8C, 0, 0x00, 6, 900, 100, 55, N,
         KEEP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        m.regs.a[3] = GM_ROM_ITEM_TABLE;
        m.regs.d[0] = 0xFFFF0000u | CODE;
        m.regs.d[2] = 0xFFFF0002u;
        // With the animated mark set, the entry's look is the number of an animation and not a
        // sprite; 2 leads to SCRIPT_2.
        entry(m, CODE, 1, 0, 2, 6);
        item_animations(m);
        m.rom_words(0x0AC29C, {3}); // kind 51 by parameter 0
        m.rom_words(0x0AC27C, {3}); // kind 14 by parameter 0
        // The bonus-code step of kind 6: the bonus code is the item's, of type 6, whose step does
        // nothing to the playfield.
        m.ram16(0x40EA50, CODE);
        // The step is looked up by the type less 8. Type 6 gives -2, and -2 times 4 bytes is the
        // slot 8 bytes before 0x0AF9AE, so the table is read below its base address.
        m.rom32(0x0AF9AE - 8, 0x0AF9AC);
        item(m, CODE, 99, 0, 0x7777)
            .b(SPR_FLAGS, 0x8C)
            .b(SPR_STATUS, 0x80)
            .w(SPR_DEPTH, 100)
            .w(SPR_Y_INT, 50)
            .b(SPR_COLOUR, 9);
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        // The script pointer, the sprite and the delay must all come from the same script. That
        // proves both that the right animation was chosen and that its first step ran in the same
        // call.
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, OBJ_SCRIPT), c.anim == 2 ? SCRIPT_2 : SCRIPT_3));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_SPRITE), c.anim == 2 ? 0x0222 : 0x0333));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_FRAME_INDEX), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_FRAME_DELAY), c.anim == 2 ? 9 : 7));
        // The item starts without effect flags, so the animate bit must be the only one set
        // afterwards.
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_FLAGS), ITEMS_FLAG_ANIMATE));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_FLAGS), c.flags));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_MISC), c.misc));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_STATUS), c.status));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), c.kind));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), c.timer));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_DEPTH), c.depth));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_Y_INT), c.y));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_HITBOX), c.hitbox));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_COLOUR), 9));
        EXPECT_TRUE(m.reg(D2, c.d2));
        // Kind 6 alone goes through the bonus-code step, which leaves its table index in the low
        // word of D1. For the other cases a changed D1 would be an error.
        if (c.fn == Zq_0ABB64) {
            EXPECT_TRUE(m.reg(D1, 0xD0D0FFFE)); // the code's type less 8
            EXPECT_TRUE(kept_except(m, {D1, D2}));
        } else {
            EXPECT_TRUE(kept_except(m, {D2}));
        }
        EXPECT_TRUE(m.changed_only({stack(m), {ITEM, OBJECT_SIZE}}));
        // Starting an animation is limited to memory: no hardware port may be written on the way.
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// The animation start sets the script from its first frame and runs one step; the step alone goes
// on from where the script stands.
TEST(ItemSetUpCases, AnimationStartAndStep) {
    {
        // The old delay of 5 and index of 6 must both be thrown away. If the delay stayed, the
        // first step would just count it down to 4 and the new sprite would not appear in this
        // call.
        Machine m;
        distinct_registers(m);
        m.regs.d[2] = 0xFFFF0003;
        item_animations(m);
        item(m, CODE).w(OBJ_FRAME_DELAY, 5).w(OBJ_FRAME_INDEX, 6).b(OBJ_EFFECT_FLAGS, 0x01);
        ASSERT_EQ(m.call(Zq_0ABE70, 0x0ABE70), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, OBJ_SCRIPT), SCRIPT_3));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_FRAME_INDEX), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_FRAME_DELAY), 7));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_SPRITE), 0x0333));
        // The animate bit, 0x08, is added to the 0x01 already there, so starting an animation
        // keeps the item's other effect flags.
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_FLAGS), 0x09));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, ITEM)); // the step's argument and return address
        // The return address lies below the argument because the argument is pushed first. These
        // leftovers on the stack are compared as well, so the pushes have to match in value and
        // order.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x0ABE90));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.changed_only({stack(m), {ITEM, OBJECT_SIZE}}));
    }
    struct Case {
        const char* name;
        uint32_t index, delay;
        // Expected afterwards.
        uint32_t index_after, delay_after, sprite, status;
    };
    // A running delay is only counted, 4 to 3. At delay 0 the index goes up first: 0xFFFF becomes
    // 0 and loads 0x0333 with delay 7. From index 0 the next frame is the 0 that ends the script,
    // so the sprite stays, the end bit is set and the index returns to 0xFFFF. A further step
    // would then begin again at the first frame.
    const Case cases[] = {{"the frame's delay runs", 0, 4, 0, 3, 0x0111, 0x00},
                          {"the next frame", 0xFFFF, 0, 0, 7, 0x0333, 0x00},
                          {"the end of the script", 0, 0, 0xFFFF, 0, 0x0111, SPR_STATUS_SCRIPT_END}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        item_animations(m);
        item(m, CODE)
            .l(OBJ_SCRIPT, SCRIPT_3)
            .w(OBJ_FRAME_INDEX, c.index)
            .w(OBJ_FRAME_DELAY, c.delay)
            .w(SPR_SPRITE, 0x0111);
        ASSERT_EQ(m.call(Zq_0ADA5A, 0x0ADA5A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_FRAME_INDEX), c.index_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_FRAME_DELAY), c.delay_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_SPRITE), c.sprite));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_STATUS), c.status));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x0ADA62));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.changed_only({stack(m), {ITEM, OBJECT_SIZE}}));
    }
}

// The two set-up cases the dispatch reaches natively, on their own: D2 = the parameter for kind 46.
TEST(ItemSetUpCases, KindsFortySixAndFortyNine) {
    // For kind 49 the sprite and D2 are expected unchanged, as that case does not look at the
    // parameter.
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, param;
        // Expected afterwards.
        uint32_t kind, sprite, d2;
    };
    // The parameter is a signed index of words. 0xFFFF is -1 and reads the word 2 bytes before the
    // table, 0x45FF; no range check stops it.
    const Case cases[] = {
        {"kind 49", Zq_0ABD60, 0x0ABD60, 2, 49, 0x1234, 0xD0D02222},
        {"kind 46, parameter 2", Zq_0ABD68, 0x0ABD68, 2, 46, 0x4602, 0xD0D00002},
        {"kind 46, parameter 0", Zq_0ABD68, 0x0ABD68, 0, 46, 0x4600, 0xD0D00000},
        {"kind 46, parameter -1 reads before the table", Zq_0ABD68, 0x0ABD68, 0xFFFF, 46, 0x45FF, 0xD0D0FFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        // The row is written from one word before the table, so that the entry for index -1 has a
        // known value too.
        m.rom_words(0x0AC31C - 2, {0x45FF, 0x4600, 0x4601, 0x4602});
        // Bit 0 of the misc byte is set beforehand. The result 0x81 shows that the 0x80 is added
        // to the byte and does not replace it.
        item(m, CODE).b(SPR_MISC, 0x01).w(SPR_DEPTH, 100).w(SPR_SPRITE, 0x1234).w(OBJ_EFFECT_PARAM, c.param);
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), c.kind));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_SPRITE), c.sprite));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_MISC), 0x81));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_HITBOX), 0x1717));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_DEPTH), 1160));
        EXPECT_TRUE(m.reg(D2, c.d2));
        EXPECT_TRUE(kept_except(m, {D2}));
        EXPECT_TRUE(m.changed_only({{ITEM, OBJECT_SIZE}}));
    }
}

// ---- Per-frame kinds -----------------------------------------------------------------------------

// A per-frame routine run on the item; true when it returned to its caller.
bool run(Machine& m, native_routine_fn fn, uint32_t entry_addr) {
    // The per-frame routines find their item through A4. Setting it here, right before the call,
    // lets tests that skip distinct_registers use the same helper.
    m.regs.a[4] = ITEM;
    return m.call(fn, entry_addr) == 0 && m.returned();
}

// An item of this kind lives as long as its script. Once the end bit is found in its status the
// item is freed; until then each call advances the animation by one step.
TEST(ItemKinds, PlaysOutThenFrees) {
    {
        Machine m;
        item(m, CODE, 14).b(SPR_STATUS, SPR_STATUS_SCRIPT_END);
        ASSERT_TRUE(run(m, Zq_0ACB0E, 0x0ACB0E));
        EXPECT_TRUE(m.ram32_is(ITEM, 0));
        // Freeing clears just the first longword of the item, which holds its flags. The rest of
        // the object keeps its old contents, so code that fills the slot again must set each field
        // it depends on.
        EXPECT_TRUE(m.changed_only({{ITEM, 4}}));
    }
    {
        Machine m;
        distinct_registers(m);
        item_animations(m);
        // Index 0xFFFF stands before the first frame, so this step loads 0x0222 with delay 9 and
        // the item has to stay in use.
        item(m, CODE, 14).l(OBJ_SCRIPT, SCRIPT_2).w(OBJ_FRAME_INDEX, 0xFFFF);
        ASSERT_TRUE(run(m, Zq_0ACB0E, 0x0ACB0E));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_FLAGS), 0x88)); // still live
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_SPRITE), 0x0222));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_FRAME_DELAY), 9));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x0ACB22));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.changed_only({stack(m), {ITEM, OBJECT_SIZE}}));
    }
}

// The item ignores touches while its countdown runs, disappears when the round is cleared, and
// otherwise turns into kind 24 when a player touches it, with its direction taken from that
// player's facing.
TEST(ItemKinds, KickedItem) {
    struct Case {
        const char* name;
        // In the effect flags bit 0 is the touch and bit 1 the number of the player who made it.
        // Bit 1 in the player's flags means facing left.
        uint32_t countdown, eflags, round_bits, player_flags;
        // Expected afterwards.
        uint32_t countdown_after, eflags_after, kind;
        uint32_t hspeed;
        bool freed;
    };
    // A touch during the countdown is dropped, 0x03 becoming 0x02, and is not saved for later. The
    // frame that takes the countdown from 0 to 0xFFFF does nothing else. With the countdown over,
    // a cleared round comes before a kick: that row has the touch bit set and is still freed.
    // Facing left gives a speed of +1 pixel, facing right -1.
    const Case cases[] = {
        {"touch during the countdown", 3, 0x03, 0, 0, 2, 0x02, 21, 0, false},
        {"countdown ends this frame", 0, 0x00, 0, 0, 0xFFFF, 0x00, 21, 0, false},
        {"round cleared", 0xFFFF, 0x01, 1, 0, 0xFFFF, 0x01, 21, 0, true},
        {"kicked by player 1 facing left", 0xFFFF, 0x01, 0, 0x82, 0xFFFF, 0x00, 24, 0x10000, false},
        {"kicked by player 2 facing right", 0xFFFF, 0x03, 0, 0x80, 0xFFFF, 0x02, 24, 0xFFFF0000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        // The routine gets the player's actor through this table, using the player number as
        // index.
        m.rom_longs(ITEMS_ROM_PLAYER_ACTORS, {GM_PLAYER_TABLE, GM_PLAYER_TABLE + ACTOR_SIZE});
        // The player of the touch is drawn as the table says; the other one the other way.
        const uint32_t kicker = (c.eflags & 2) ? GM_PLAYER_TABLE + ACTOR_SIZE : GM_PLAYER_TABLE;
        const uint32_t other = (c.eflags & 2) ? GM_PLAYER_TABLE : GM_PLAYER_TABLE + ACTOR_SIZE;
        m.ram8(kicker, c.player_flags);
        // The facing bit is flipped for the other player, so reading the wrong actor would give a
        // speed of the opposite sign.
        m.ram8(other, c.player_flags ^ 2);
        m.ram8(GM_ROUND_END_BITS, c.round_bits);
        // The colour of 5 and the move kind of 3 are there to be cleared by the kick, and the
        // visible bit is off so that the kick has to switch it on.
        item(m, CODE, 21, c.eflags)
            .b(SPR_FLAGS, 0x88)
            .b(SPR_COLOUR, 5)
            .w(OBJ_EFFECT_PARAM, c.countdown)
            .w(OBJ_MOVE_KIND, 3);
        ASSERT_TRUE(run(m, Zq_0ACA3C, 0x0ACA3C));
        if (c.freed) {
            EXPECT_TRUE(m.ram32_is(ITEM, 0));
            EXPECT_TRUE(m.changed_only({{ITEM, 4}}));
            continue;
        }
        // The speed longword begins where the parameter stood. After a kick the parameter
        // therefore reads as the upper half of the speed, 1 or 0xFFFF, and the countdown is gone.
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_PARAM),
                               c.kind == 24 ? c.hspeed >> 16 : c.countdown_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_FLAGS), c.eflags_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), c.kind));
        if (c.kind != 24) {
            EXPECT_TRUE(kept_except(m, {}));
            EXPECT_TRUE(m.changed_only(
                {{field_addr(ITEM, OBJ_EFFECT_PARAM), 2}, {field_addr(ITEM, OBJ_EFFECT_FLAGS), 1}}));
            continue;
        }
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, ITEMS_HSPEED), c.hspeed));
        // As signed 16.16 this is -4 pixels a frame. Added to y, as the falling debris below does
        // with its speed, it moves the item upwards.
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, ITEMS_VSPEED), 0xFFFC0000));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_MOVE_KIND), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_FLAGS), 0x8C));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_COLOUR), 0));
        EXPECT_TRUE(m.reg(D1, 0xD0D00000 | ((c.eflags >> 1) & 1)));
        EXPECT_TRUE(m.reg(A1, kicker));
        EXPECT_TRUE(kept_except(m, {D1, A1}));
        EXPECT_TRUE(m.changed_only({{ITEM, OBJECT_SIZE}}));
    }
}

// Three kinds follow each other: 46 slides in to x 148, 47 waits there and 48 slides out on the
// left. Each routine hands over by writing the next kind into the item.
TEST(ItemKinds, SlidingItem) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry_addr, delay, x, timer;
        // Expected afterwards.
        uint32_t delay_after, x_after, timer_after, kind_after;
        bool freed;
    };
    // Kind 46 changes over only when it lands exactly on 148. In steps of 2, 150 does so and sets
    // the timer to 240, but 147 goes to 145 and slides on, so the starting x must be even. The
    // timer gives way on the frame it is found at 0, so 240 lasts 241 frames. Kind 48 tests x
    // before moving: -199 still goes to -201, while -200 is freed.
    const Case cases[] = {
        {"46: start delay counts", Zq_0AD974, 0x0AD974, 0, 200, 7, 0xFFFF, 200, 7, 46, false},
        {"46: slides", Zq_0AD974, 0x0AD974, 0xFFFF, 200, 7, 0xFFFF, 198, 7, 46, false},
        {"46: reaches 148", Zq_0AD974, 0x0AD974, 0xFFFF, 150, 7, 0xFFFF, 148, 240, 47, false},
        {"46: already left of 148 keeps going", Zq_0AD974, 0x0AD974, 0xFFFF, 147, 7, 0xFFFF, 145, 7, 46,
         false},
        {"47: waits", Zq_0AD99C, 0x0AD99C, 0, 148, 1, 0, 148, 0, 47, false},
        {"47: timer out", Zq_0AD99C, 0x0AD99C, 0, 148, 0, 0, 148, 0xFFFF, 48, false},
        {"48: leaves", Zq_0AD9AA, 0x0AD9AA, 0, 148, 0, 0, 146, 0, 48, false},
        {"48: at -199 still moves", Zq_0AD9AA, 0x0AD9AA, 0, 0xFF39, 0, 0, 0xFF37, 0, 48, false},
        {"48: past -200 freed", Zq_0AD9AA, 0x0AD9AA, 0, 0xFF38, 0, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        const uint32_t kind = c.fn == Zq_0AD974 ? 46 : c.fn == Zq_0AD99C ? 47 : 48;
        // The item starts with the kind that belongs to the routine, so an unchanged kind in the
        // table means that no handover took place.
        item(m, CODE, kind, 0, c.timer).w(ITEMS_START_DELAY, c.delay).w(SPR_X_INT, c.x);
        ASSERT_TRUE(run(m, c.fn, c.entry_addr));
        EXPECT_TRUE(kept_except(m, {}));
        if (c.freed) {
            EXPECT_TRUE(m.ram32_is(ITEM, 0));
            EXPECT_TRUE(m.changed_only({{ITEM, 4}}));
            continue;
        }
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, ITEMS_START_DELAY), c.delay_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_X_INT), c.x_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), c.timer_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), c.kind_after));
        // The same ranges are allowed in each row that is not freed. Which of them really changed
        // is settled by the four exact comparisons before this.
        EXPECT_TRUE(m.changed_only({{field_addr(ITEM, SPR_X_INT), 2},
                                    {field_addr(ITEM, OBJ_EFFECT_KIND), 1},
                                    {field_addr(ITEM, OBJ_EFFECT_TIMER), 2},
                                    {field_addr(ITEM, ITEMS_START_DELAY), 2}}));
    }
    // This variant of the waiting kind has no timer to run out: it moves on to kind 48 as soon as
    // the high-score player slot is not 0.
    for (uint32_t slot : {0u, 1u}) {
        SCOPED_TRACE(slot);
        Machine m;
        item(m, CODE, 47);
        m.ram8(GM_HISCORE_PLAYER_SLOT, slot);
        ASSERT_TRUE(run(m, Zq_0AD9BC, 0x0AD9BC));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), slot ? 48 : 47));
    }
}

TEST(ItemKinds, RisingAndGrowingEffects) {
    {
        Machine m;
        distinct_registers(m);
        // y is 80.0 and the speed 1.5 in 16.16 fixed point. The routine subtracts the speed,
        // giving 78.5 or 0x004E8000, so a positive speed rises here.
        item(m, CODE, 9, 0, 1).l(SPR_Y, 0x00500000).l(ITEMS_HSPEED, 0x00018000);
        ASSERT_TRUE(run(m, Zq_0AC678, 0x0AC678));
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, SPR_Y), 0x004E8000));
        // All 32 bits of D0 are replaced by the speed, in contrast to the routines that write just
        // a word and keep the filler above it.
        EXPECT_TRUE(m.reg(D0, 0x00018000));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), 9));
        EXPECT_TRUE(kept_except(m, {D0}));
        EXPECT_TRUE(m.changed_only({{field_addr(ITEM, SPR_Y), 4}, {field_addr(ITEM, OBJ_EFFECT_TIMER), 2}}));
        // The next frame the timer was 0: kind 3.
        ASSERT_TRUE(run(m, Zq_0AC678, 0x0AC678));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), 3));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), 0xFFFF));
    }
    struct Case {
        uint32_t attr, after;
        bool freed;
    };
    // Each call adds 0x4040, which is 0x40 for both bytes of the word. 0xBFBF still fits, as
    // 0xFFFF. 0xBFC0 overflows to 0 and 0xC000 to 0x0040, and it is the overflow that frees the
    // item, not a result of zero.
    const Case cases[] = {
        {0x0000, 0x4040, false}, {0xBFBF, 0xFFFF, false}, {0xBFC0, 0x0000, true}, {0xC000, 0x0040, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.attr));
        Machine m;
        item(m, CODE).w(SPR_ATTR, c.attr);
        ASSERT_TRUE(run(m, Zq_0AC68E, 0x0AC68E));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_ATTR), c.after));
        // A live item's first longword is 0x88000000: the flags byte 0x88 followed by three zero
        // bytes.
        EXPECT_TRUE(m.ram32_is(ITEM, c.freed ? 0 : 0x88000000));
    }
}

TEST(ItemKinds, BlinkAndTimers) {
    // The visible bit toggles when the counting timer reaches a multiple of 16.
    for (uint32_t t : {14u, 15u, 0xFFFFu}) {
        SCOPED_TRACE(t);
        Machine m;
        distinct_registers(m);
        item(m, CODE, 0, 0, t).b(SPR_FLAGS, 0x8C);
        // From 14 the timer becomes 15 and nothing toggles. From 15 it becomes 16, and from 0xFFFF
        // it wraps to 0; both have zero low bits, so the visible bit goes off and the flags drop
        // from 0x8C to 0x88.
        ASSERT_TRUE(run(m, Zq_0AD85E, 0x0AD85E));
        const uint32_t next = (t + 1) & 0xFFFF;
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), next));
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | (next & 15)));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_FLAGS), (next & 15) ? 0x8C : 0x88));
        EXPECT_TRUE(kept_except(m, {D0}));
    }
    {
        Machine m;
        item(m, CODE, 0, 0, 2);
        ASSERT_TRUE(run(m, Zq_0ADB98, 0x0ADB98));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), 1));
        item(m, CODE, 0, 0, 0);
        // With the timer already at 0 the routine hands the case back with -1. It is called
        // directly because the run helper accepts a result of 0 only.
        EXPECT_EQ(m.call(Zq_0ADB98, 0x0ADB98), -1);
    }
}

TEST(ItemKinds, RoundTimerItem) {
    struct Case {
        const char* name;
        uint32_t off, timer;
        bool freed, ends_round;
        uint32_t timer_after;
    };
    // The items-off flag is tested before the timer, which is why that row keeps its 5. A timer of
    // 0 ends the round: it wraps to 0xFFFF, the item is freed, the end code becomes 18, and the
    // over flag and bit 0 of the end bits are set.
    const Case cases[] = {{"items off", 1, 5, true, false, 5},
                          {"counting", 0, 5, false, false, 4},
                          {"runs out", 0, 0, true, true, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        m.ram8(GM_ITEMS_OFF_FLAG, c.off);
        // Bit 6 is set beforehand to show that the end of the round adds its own bit, giving 0x41,
        // and keeps the ones already there.
        m.ram8(GM_ROUND_END_BITS, 0x40);
        item(m, CODE, 0, 0, c.timer);
        ASSERT_TRUE(run(m, Zq_0ADBB4, 0x0ADBB4));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.ram32_is(ITEM, c.freed ? 0 : 0x88000000));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), c.timer_after));
        EXPECT_TRUE(m.ram16_is(ITEMS_ROUND_END_CODE, c.ends_round ? 18 : 0));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_OVER_FLAG, c.ends_round ? 1 : 0));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_END_BITS, c.ends_round ? 0x41 : 0x40));
        EXPECT_TRUE(m.changed_only({{ITEM, 4},
                                    {field_addr(ITEM, OBJ_EFFECT_TIMER), 2},
                                    {ITEMS_ROUND_END_CODE, 2},
                                    {GM_ROUND_OVER_FLAG, 1},
                                    {GM_ROUND_END_BITS, 1}}));
    }
}

TEST(ItemKinds, MusicItem) {
    // MUSIC_GAP is set to 3 in the test so that the last change counts as still settling; the
    // second address is the byte that marks a request as waiting.
    constexpr uint32_t MUSIC_GAP = 0x40A1DC, MUSIC_CHANGE_PENDING = 0x40A1DD;
    struct Case {
        const char* name;
        uint32_t timer, demo_off, mode;
        bool freed, requested;
    };
    // In a game while the last change still settles, the request is left pending for the sequencer.
    const Case cases[] = {{"counting", 3, 0, 2, false, false},
                          {"runs out with demo sounds off", 0, 0xFF, 0, true, false},
                          {"runs out in a game: the change is left pending", 0, 0xFF, 2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_off);
        m.ram8(GM_GAME_MODE, c.mode);
        // This non-zero gap is what sends the request down the waiting path. The item passes its
        // parameter, 0x42, as the music to ask for.
        m.ram8(MUSIC_GAP, 3);
        item(m, CODE, 0, 0, c.timer).w(OBJ_EFFECT_PARAM, 0x0042);
        ASSERT_EQ(m.call(Zq_0AE450, 0x0AE450), 0);
        EXPECT_TRUE(m.returned());
        // The timer goes down in all three rows, even when it is found at 0, so the item that is
        // freed leaves 0xFFFF behind in this field.
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), (c.timer - 1) & 0xFFFF));
        EXPECT_TRUE(m.ram32_is(ITEM, c.freed ? 0 : 0x88000000));
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, c.requested ? 0x42 : 0));
        EXPECT_TRUE(m.ram8_is(MUSIC_CHANGE_PENDING, c.requested ? 1 : 0));
        EXPECT_TRUE(kept_except(m, {}));
        // While a change is waiting nothing may reach the hardware yet, and the rows without a
        // request must be silent as well.
        EXPECT_TRUE(m.port_writes().empty());
        if (c.requested) {
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0AE470)); // the request's return
            EXPECT_TRUE(m.changed_only({stack(m, 4),
                                        {ITEM, 4},
                                        {field_addr(ITEM, OBJ_EFFECT_TIMER), 2},
                                        {GM_MUSIC_REQUEST, 2},
                                        {MUSIC_CHANGE_PENDING, 1}}));
        } else {
            EXPECT_TRUE(m.changed_only({{ITEM, 4}, {field_addr(ITEM, OBJ_EFFECT_TIMER), 2}}));
        }
    }
}

// The colour steps of stage area 2: one row of four bytes while the stage runs on, another on a new
// stage; the low 4 bits pick the sprite.
void colour_step_rows(Machine& m) {
    // The two pointer tables have one longword for each stage area, and slot 2 matches the area
    // set at the end of this helper.
    m.rom32(0x0AF104 + 4 * 2, 0x0A8000);
    m.rom32(0x0AF084 + 4 * 2, 0x0A8100);
    // The low digits 1 to 4 here and 5 to 8 in the other row are all different, so a result names
    // both its row and its step. The high digits are there to be masked off.
    m.rom_bytes(0x0A8000, {0x31, 0x42, 0x53, 0x64});
    m.rom_bytes(0x0A8100, {0xF5, 0x06, 0x17, 0x28});
    // The sprite words count up with their index, so sprite 0x0703 means that colour number 3 was
    // used.
    for (uint32_t k = 0; k < 16; k++) m.rom16(0x0AF184 + 2 * k, 0x0700 + k);
    m.ram16(GM_STAGE_AREA, 2);
}

TEST(ItemColourStep, RowByStageAndStepByTheHighTimerByte) {
    struct Case {
        const char* name;
        uint32_t stage_prev, step;
        // Expected afterwards.
        uint32_t row, d5;
    };
    // The row depends on whether the stage number equals the previous one. Step 0xFE keeps its low
    // two bits, 2, and finds 0x53, so D5 gets 3. Step 0 on a new stage finds 0xF5, of which only
    // the 5 remains.
    const Case cases[] = {{"the stage runs on", 4, 1, 0x0A8000, 2},
                          {"a new stage", 3, 1, 0x0A8100, 6},
                          {"only the low two bits of the step", 4, 0xFE, 0x0A8000, 3},
                          {"only the low four bits of the byte", 3, 0, 0x0A8100, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        colour_step_rows(m);
        m.ram16(GM_STAGE_NUMBER, 4);
        m.ram16(GM_STAGE_NUMBER_PREV, c.stage_prev);
        item(m, CODE).b(ITEMS_TIMER_HI, c.step);
        ASSERT_EQ(m.call(Zq_0AF058, 0x0AF058), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A1, c.row));
        EXPECT_TRUE(m.reg(D5, 0xD0D00000 | c.d5));
        EXPECT_TRUE(kept_except(m, {A1, D5}));
        // The look-up is read-only: it answers in A1 and D5 and leaves the item, the stage numbers
        // and even the stack as they were.
        EXPECT_TRUE(m.changed_only({}));
    }
}

TEST(ItemColourStep, NextStepAndItsSprite) {
    struct Case {
        const char* name;
        uint32_t step;
        // Expected afterwards.
        uint32_t step_after, d5;
    };
    // The step goes up by one and is cut to two bits before it is used and stored. 0x86 becomes
    // 0x87 and then 3, which finds 0x64 and so colour 4; from 3 it wraps to 0 and finds 0x31,
    // colour 1.
    const Case cases[] = {
        {"steps on", 1, 2, 3}, {"wraps after the fourth", 3, 0, 1}, {"high bits dropped", 0x86, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        colour_step_rows(m);
        m.ram16(GM_STAGE_NUMBER, 4);
        m.ram16(GM_STAGE_NUMBER_PREV, 4);
        // The countdown byte starts at 0x55 and must come back as 9 in each row. This routine
        // therefore restarts the count whatever was left of it, and leaves it to its caller to
        // decide when a step is due.
        item(m, CODE).b(ITEMS_TIMER_LO, 0x55).b(ITEMS_TIMER_HI, c.step);
        ASSERT_EQ(m.call(Zq_0AF03A, 0x0AF03A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, ITEMS_TIMER_LO), 9));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, ITEMS_TIMER_HI), c.step_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_SPRITE), 0x0700 + c.d5));
        EXPECT_TRUE(m.reg(A1, 0x0A8000));
        EXPECT_TRUE(m.reg(D5, 0xD0D00000 | c.d5));
        // A1 and D5 hold the same kind of result as the row look-up tested above, and the call
        // made on the way leaves its return address on the stack.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0AF04E));
        EXPECT_TRUE(kept_except(m, {A1, D5}));
        EXPECT_TRUE(m.changed_only({stack(m, 4), {ITEM, OBJECT_SIZE}}));
    }
}

TEST(ItemKinds, FallingDebris) {
    struct Case {
        const char* name;
        uint32_t x, y, hspeed, vspeed;
        uint32_t x_after, y_after, vspeed_after;
        bool freed;
    };
    // The speed grows by 0x2000, an eighth of a pixel, before it is added: 0x10000 becomes 0x12000
    // and y moves by that much. 0x3F000 would pass 4 pixels a frame and is held at 0x40000. The
    // edges are tested after the move: x 336 stays and 337 is freed, as are x -17 and a y that
    // passes 241.
    const Case cases[] = {
        {"falls faster", 0x00640000, 0x00500000, 0x00010000, 0x00010000, 0x00650000, 0x00512000, 0x00012000,
         false},
        {"at top speed", 0x00640000, 0x00500000, 0, 0x0003F000, 0x00640000, 0x00540000, 0x00040000, false},
        {"right edge 336 stays", 0x014F0000, 0x00500000, 0x00010000, 0, 0x01500000, 0x00502000, 0x2000,
         false},
        {"past the right edge", 0x01500000, 0x00500000, 0x00010000, 0, 0, 0, 0, true},
        {"past the left edge", 0xFFF00000, 0x00500000, 0xFFFF0000, 0, 0, 0, 0, true},
        {"below the bottom", 0x00640000, 0x00F00000, 0, 0x00010000, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        item(m, CODE).l(SPR_X, c.x).l(SPR_Y, c.y).l(ITEMS_HSPEED, c.hspeed).l(ITEMS_VSPEED, c.vspeed);
        ASSERT_TRUE(run(m, Zq_0AE474, 0x0AE474));
        EXPECT_TRUE(m.ram32_is(ITEM, c.freed ? 0 : 0x88000000));
        if (c.freed) continue;
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, SPR_X), c.x_after));
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, SPR_Y), c.y_after));
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, ITEMS_VSPEED), c.vspeed_after));
    }
}

// The first part spawns a sparkle when the low three bits of the timer are 0, so 8 does and 9 does
// not. The second part frees the bonus objects that two pointers in RAM refer to.
TEST(ItemKinds, SparklesAndBonusObjects) {
    for (uint32_t t : {8u, 9u}) {
        SCOPED_TRACE(t);
        Machine m;
        distinct_registers(m);
        item(m, CODE, 0, 0, t).w(SPR_X_INT, 100).w(SPR_Y_INT, 60);
        ASSERT_TRUE(run(m, Zq_0ADE60, 0x0ADE60));
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | (t & 7)));
        // The effect pool is empty, so the sparkle must land in its first slot. It takes the
        // item's position, and its address comes back in A3.
        const uint32_t spawned = GM_EFFECT_POOL;
        if (t == 8) {
            EXPECT_TRUE(m.ram16_is(field_addr(spawned, OBJ_EFFECT_CODE), 326));
            EXPECT_TRUE(m.ram16_is(field_addr(spawned, SPR_X_INT), 100));
            EXPECT_TRUE(m.ram16_is(field_addr(spawned, SPR_Y_INT), 60));
            EXPECT_TRUE(m.reg(A3, spawned));
        } else {
            EXPECT_TRUE(kept_except(m, {D0}));
            // The routine reads the timer but does not count it, so on the seven frames out of
            // eight without a sparkle memory stays as it was.
            EXPECT_TRUE(m.changed_only({}));
        }
    }
    {
        Machine m;
        distinct_registers(m);
        // Both objects are live, but the second pointer is 0 and nothing refers to the second
        // object. It must survive, and the empty pointer must be passed over without a write.
        const uint32_t a = GM_SPECIAL_POOL, b = GM_SPECIAL_POOL + OBJECT_SIZE;
        m.ram32(a, 0x84000000);
        m.ram32(b, 0x84000000);
        m.ram32(GM_BONUS_OBJECT_A, a);
        m.ram32(GM_BONUS_OBJECT_B, 0);
        m.ram8(GM_BONUS_OBJECT_FLAG, 1);
        ASSERT_EQ(m.call(Zq_0AD67E, 0x0AD67E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.ram32_is(a, 0));
        EXPECT_TRUE(m.ram32_is(b, 0x84000000));
        EXPECT_TRUE(m.ram8_is(GM_BONUS_OBJECT_FLAG, 0));
        EXPECT_TRUE(m.changed_only({stack(m, 4), {a, 4}, {GM_BONUS_OBJECT_FLAG, 1}}));
    }
}

TEST(ItemKinds, PlayerMarksAndShots) {
    {
        Machine m;
        distinct_registers(m);
        m.rom_longs(ITEMS_ROM_PLAYER_ACTORS, {GM_PLAYER_TABLE, GM_PLAYER_TABLE + ACTOR_SIZE});
        // The low word picks the second player; the ones in the upper half must not disturb the
        // index.
        m.regs.d[0] = 0xFFFF0001;
        ASSERT_EQ(m.call(Zq_0ADD62, 0x0ADD62), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A0, GM_PLAYER_TABLE + ACTOR_SIZE));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_TABLE + ACTOR_SIZE + 102, 4));
        // The mark is one byte for each player, so the second player's lies one byte after the
        // base.
        EXPECT_TRUE(m.ram8_is(ITEMS_PLAYER_BONUS_MARK + 1, 1));
        EXPECT_TRUE(kept_except(m, {A0}));
        EXPECT_TRUE(
            m.changed_only({{GM_PLAYER_TABLE + ACTOR_SIZE + 102, 2}, {ITEMS_PLAYER_BONUS_MARK + 1, 1}}));
    }
    {
        Machine m;
        distinct_registers(m);
        // All eight words that an index cut to three bits can reach are filled with different
        // values, so the 17 stored in the actor shows that the last one was read.
        m.rom_words(0x0AEBE8, {10, 11, 12, 13, 14, 15, 16, 17});
        m.regs.d[1] = 0xFFFF0001;
        item(m, 243); // (243 - 244) AND 7 = 7
        ASSERT_TRUE(run(m, Zq_0AEBC6, 0x0AEBC6));
        EXPECT_TRUE(m.reg(A1, GM_PLAYER_TABLE + ACTOR_SIZE));
        EXPECT_TRUE(m.reg(D4, 0xD0D00007));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_TABLE + ACTOR_SIZE + 108, 17));
        // The item is used up in the same call that writes the player's word.
        EXPECT_TRUE(m.ram32_is(ITEM, 0));
        EXPECT_TRUE(kept_except(m, {A1, D4}));
        EXPECT_TRUE(m.changed_only({{ITEM, 4}, {GM_PLAYER_TABLE + ACTOR_SIZE + 108, 2}}));
    }
}

} // namespace
