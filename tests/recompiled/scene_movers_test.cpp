// The scene routines: sound cues by frame, the heading mover and its edge reflection, the script
// stepper and the scroll-down of playfield 2 with its sounds.
#include "recompiled/scenes_title/gm_scene.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// Display records are 32 bytes apart, so the figures with addresses 0x401448 to 0x4014E8 later on
// are records 48 to 53. The sparkle mover test hides this constant with its own REC in the effect
// pool.
constexpr uint32_t REC = 0x401488; // display record 50

// A sound entry whose first command byte the request cannot take: the request bails on it.
void sound_request_bails(Machine& m, uint32_t code) {
    // The RAM pointer leads to a table of 4-byte pointers indexed by sound code, and the entry
    // leads to the command bytes. For code 131 the entry is at 0x0C0000 + 0x20C. Only that one
    // code is set up, so the caller must choose inputs that request exactly this sound.
    m.rom16(0x0E8340, 0x7FFF);
    m.ram32(GM_SOUND_TABLE_PTR, 0x0C0000);
    m.rom32(0x0C0000 + 4 * code, 0x0C1000);
    m.rom8(0x0C1000, 5);
}

// Closes the sound gate, which takes both the flag and game mode 0. A nonzero coin inhibit opens
// it again, as the cue cases show, so a test that needs silence must leave GM_COIN_INHIBIT at
// zero.
void demo_sounds_off(Machine& m) {
    m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
    m.ram8(GM_GAME_MODE, 0);
}

} // namespace

// Runs the cue routine once per case on a new Machine, so no sound state carries over. Only the
// low word of D7 counts as the frame: 0xABCD0000 is frame 0 and plays cue 132. The gate is tested
// with a frame that does have a cue, 210, so silence there can only come from the gate.
TEST(SceneCues, TheFrameWordPicksOneCueBehindTheGate) {
    struct Case {
        const char* name;
        uint32_t d7;
        bool demo_off, coin_inhibit;
        uint32_t code, request_return; // 0: no cue
    };
    const Case cases[] = {
        {"frame 0 plays only the last cue", 0xABCD0000, false, false, 132, 0x0A3D9C},
        {"frame 290", 290, false, false, 128, 0x0A3CB4},
        {"frame 150", 150, false, false, 130, 0x0A3D28},
        {"frame 100 plays none", 100, false, false, 0, 0},
        {"demo sounds off outside a game", 210, true, false, 0, 0},
        {"demo sounds off but coins inhibited", 210, true, true, 129, 0x0A3CEE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        if (c.demo_off) demo_sounds_off(m);
        m.ram8(GM_COIN_INHIBIT, c.coin_inhibit ? 1 : 0);
        // 7 is none of the expected codes, so a request that stores its code always shows up as a
        // change.
        m.ram16(GM_LAST_SOUND, 7);
        m.regs.d[7] = c.d7;
        ASSERT_EQ(m.call(Zq_0A3C7C, 0x0A3C7C), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D7, A0, A1, A2, A6}));
        if (c.code) {
            EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.code));
            // The caller pushes the code as a word and the call then pushes a 4-byte return
            // address, which puts them at -2 and -6 from the entry stack pointer. The return
            // address differs per cue, so it proves which call site made the request.
            EXPECT_EQ(m.peek16(m.entry.a[7] - 2), c.code);
            EXPECT_EQ(m.peek32(m.entry.a[7] - 6), c.request_return);
            // Pushed values stay in memory below the entry stack pointer after the return, so the
            // 64 bytes there are allowed to differ. A write anywhere else fails the case.
            EXPECT_TRUE(m.changed_only({{GM_LAST_SOUND, 2}, {m.entry.a[7] - 64, 64}}));
        } else {
            // With no cue, nothing may be left below the stack pointer either. The scroll routine
            // differs here: it pushes its code before the gate is tested.
            EXPECT_TRUE(m.changed_only({}));
        }
    }
}

// A call gives 0 when the routine ran through and -1 when it bailed. Frame 30 asks for sound 131,
// the one entry prepared to bail, and the caller has to hand the -1 on instead of carrying on.
TEST(SceneCues, ABailOfTheRequestIsPassedOn) {
    Machine m;
    sound_request_bails(m, 131);
    m.regs.d[7] = 30;
    EXPECT_EQ(m.call(Zq_0A3C7C, 0x0A3C7C), -1);
}

// Checks the position change, the registers left behind and the stack frame. For heading 16 at
// speed 80 the x factor 0x100 gives 0x100 x 80 x 4 = 0x14000, so x goes from 0x00100000 to
// 0x00114000, while the negative y factor takes y from 0x00200000 to 0x001EC000.
TEST(HeadingMover, MovesByTheVelocityOfHeadingAndSpeed) {
    // Heading h reads the factor pair at 0x0BE572 - 8h; the result is factor x speed x 4.
    struct Case {
        const char* name;
        uint32_t heading, speed, fx, fy, x, y;
    };
    const Case cases[] = {
        {"heading 16, speed 80", 16, 80, 0x00000100, 0xFFFFFF00, 0x00100000, 0x00200000},
        {"heading 0 moves by the last pair", 0, 3, 0x00001000, 0x00000002, 0xFFF00000, 0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The table is read backwards: heading 16 reads at 0x0BE572 - 0x80 = 0x0BE4F2, and heading
        // 0 reads the pair at the highest address. Each pair is the x factor followed by the y
        // factor, both longs.
        m.rom32(0x0BE572 - 8 * c.heading, c.fx);
        m.rom32(0x0BE572 - 8 * c.heading + 4, c.fy);
        Record(m, REC).l(SPR_X, c.x).l(SPR_Y, c.y).b(SCENE_HEADING, c.heading).w(SCENE_SPEED, c.speed);
        m.regs.a[2] = REC;
        ASSERT_EQ(m.call(Zq_0A41E0, 0x0A41E0), 0);
        EXPECT_TRUE(m.returned());
        // Unsigned arithmetic wraps modulo 2^32, which gives the same low 32 bits as a signed
        // product. The factor 0xFFFFFF00 therefore works as -0x100 without a cast.
        const uint32_t dx = c.fx * c.speed * 4, dy = c.fy * c.speed * 4;
        EXPECT_TRUE(m.reg(D0, dx));
        EXPECT_TRUE(m.reg(D1, dy));
        EXPECT_TRUE(m.kept({D2, D3, A0, A2}));
        EXPECT_TRUE(m.ram32_is(field_addr(REC, SPR_X), c.x + dx));
        EXPECT_TRUE(m.ram32_is(field_addr(REC, SPR_Y), c.y + dy));
        // The frame: heading, speed, x result, y result, then the return address into the mover.
        EXPECT_EQ(m.peek16(m.entry.a[7] - 2), c.heading);
        EXPECT_EQ(m.peek16(m.entry.a[7] - 4), c.speed);
        // Two words and two longs take 12 bytes, so the return address pushed after them lies at
        // -16.
        EXPECT_EQ(m.peek32(m.entry.a[7] - 16), 0x0A41FEu);
        EXPECT_TRUE(m.changed_only({{field_addr(REC, SPR_X), 8}, {m.entry.a[7] - 64, 64}}));
    }
}

// Covers the four edges with headings on both sides of each limit. At the top and bottom a turn
// gives 255 - heading, as in 200 to 55. At the sides the cases give 128 - heading for 16, 32 and
// 64, and 240 - heading for 160 and 224. Positions are signed words: 0xFFFF is y = -1 and 0xFFF0
// is x = -16. x = 320 and y = 256 still count as inside.
TEST(EdgeReflection, TurnsTheHeadingAtEachEdge) {
    struct Case {
        const char* name;
        uint32_t x, y, c, next; // next == c: no turn
    };
    const Case cases[] = {
        {"inside, above the top, heading 128 turns", 100, 0xFFFF, 128, 127},
        {"inside, above the top, heading 129 stays", 100, 0xFFFF, 129, 129},
        {"inside, below 256, heading 200 turns", 320, 257, 200, 55},
        {"inside, at 256, stays", 100, 256, 200, 200},
        {"inside, bottom, heading 127 stays", 100, 300, 127, 127},
        {"left of the screen, heading 160 (160-64 = 96) turns", 0xFFF0, 100, 160, 80},
        {"left of the screen, heading 32 (32-64 = 224) stays", 0xFFF0, 100, 32, 32},
        {"left of the screen, heading 64 turns to 64", 0xFFF0, 100, 64, 64},
        {"right of the screen, heading 32 turns", 321, 100, 32, 96},
        {"right of the screen, heading 16 of the table turns", 330, 100, 16, 112},
        {"right of the screen, heading 224 turns", 330, 100, 224, 16},
        {"right of the screen, heading 100 stays", 330, 100, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        Record(m, REC).w(SPR_X_INT, c.x).w(SPR_Y_INT, c.y).b(SCENE_HEADING, c.c);
        m.regs.a[2] = REC;
        // The seeds show how wide the register writes are: a turn replaces just the low byte of D0
        // and D1, and without a turn both must come back whole.
        m.regs.d[0] = 0x11111111;
        m.regs.d[1] = 0x22222222;
        ASSERT_EQ(m.call(Zq_0A4212, 0x0A4212), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(REC, SCENE_HEADING), c.next));
        // Heading 64 at the left edge turns into itself, so comparing the headings would miss it.
        // The routine still takes the turning path there and loads both registers, hence the extra
        // condition.
        const bool turned = c.next != c.c || (c.c == 64 && c.x == 0xFFF0);
        // On a turn D0 ends with the old heading in its low byte and D1 with the new one.
        EXPECT_TRUE(m.reg(D0, turned ? 0x11111100 | c.c : 0x11111111));
        EXPECT_TRUE(m.reg(D1, turned ? 0x22222200 | c.next : 0x22222222));
        EXPECT_TRUE(m.changed_only({{field_addr(REC, SCENE_HEADING), 1}}));
    }
}

// Each case makes one step from a chosen script state. An entry is four bytes: a sprite word, a
// frame count byte and a mirror byte, so the next entry is at offset + 4. An entry is left when
// the shown count equals its frame count; otherwise the count goes up by one and the sprite stays.
// The mirror byte drives bit 1 of the flags, 0x84 against 0x86.
TEST(ScriptStep, StepsEntriesRestartsAndAppliesHeightSteps) {
    // Plain: type 0, then entries (sprite, frames, mirror) from offset 2; -1 ends. Type 1: the
    // word 8 selects the height-step table, and the entries count from that word.
    constexpr uint32_t PLAIN = 0x0A6000, HEIGHT = 0x0A6100, STEPS = 0x0A6200;
    struct Case {
        const char* name;
        uint32_t script, offset, shown, step, flags, y;
        // d2 is the last script value the routine read: the frame count byte when the entry stays,
        // the sprite word when it moves on, or 0xFFFF when it met the end word.
        uint32_t sprite, offset_after, shown_after, step_after, flags_after, y_after, d2;
    };
    // In the third case offset 6 has frame count 0 and is used up at once. Offset 10 holds the end
    // word, so the script returns to offset 2 and the height step falls from 9 to 0. The fourth
    // case has shown 1 against a frame count of 0 and does not move on, because the test is for
    // equality.
    const Case cases[] = {
        {"frames not yet shown", PLAIN, 2, 0, 0, 0x84, 10, 0x0777, 2, 1, 0, 0x84, 10, 0x02},
        {"next entry, mirrored", PLAIN, 2, 2, 0, 0x84, 10, 0x0102, 6, 0, 0, 0x86, 10, 0x0102},
        {"the end word restarts", PLAIN, 6, 0, 9, 0x86, 10, 0x0101, 2, 0, 0, 0x84, 10, 0xFFFF},
        {"height step moves y", HEIGHT, 2, 1, 2, 0x84, 10, 0x0777, 2, 2, 4, 0x84, 8, 0x00},
        {"type 1 restarts from its own entries", HEIGHT, 2, 0, 2, 0x84, 10, 0x0301, 2, 0, 0, 0x86, 8, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine mm;
        mm.rom_words(PLAIN, {0, 0x0101, 0x0200, 0x0102, 0x0001, 0xFFFF, 0});
        mm.rom_words(HEIGHT, {1, 8, 0x0301, 0x0001, 0xFFFF});
        mm.rom32(GM_SCENE_HEIGHT_TABLES + 8, STEPS);
        // The step offset counts bytes, so offset 2 selects 0xFFFE, which is -2, and y goes from
        // 10 to 8. In the type 1 restart case y also becomes 8 although the step ends at 0: the
        // height step is applied with the old offset before the restart clears it.
        mm.rom_words(STEPS, {3, 0xFFFE});
        Record(mm, REC)
            .b(SPR_FLAGS, c.flags)
            .w(SPR_SPRITE, 0x0777)
            .w(SPR_Y_INT, c.y)
            .l(SCENE_SCRIPT, c.script)
            .w(SCENE_SCRIPT_OFFSET, c.offset)
            .b(SCENE_SCRIPT_SHOWN, c.shown)
            .w(SCENE_HEIGHT_STEP, c.step);
        mm.regs.a[2] = REC;
        mm.regs.d[2] = 0x12345678;
        ASSERT_EQ(mm.call(Zq_0A4810, 0x0A4810), 0);
        EXPECT_TRUE(mm.returned());
        EXPECT_TRUE(mm.ram16_is(field_addr(REC, SPR_SPRITE), c.sprite));
        EXPECT_TRUE(mm.ram16_is(field_addr(REC, SCENE_SCRIPT_OFFSET), c.offset_after));
        EXPECT_TRUE(mm.ram8_is(field_addr(REC, SCENE_SCRIPT_SHOWN), c.shown_after));
        EXPECT_TRUE(mm.ram16_is(field_addr(REC, SCENE_HEIGHT_STEP), c.step_after));
        EXPECT_TRUE(mm.ram8_is(field_addr(REC, SPR_FLAGS), c.flags_after));
        EXPECT_TRUE(mm.ram16_is(field_addr(REC, SPR_Y_INT), c.y_after));
        // A type 1 script has one extra word in front, so its base moves up by 2 and offset 2
        // means the first entry in both types.
        EXPECT_TRUE(mm.reg(A3, c.script == HEIGHT ? HEIGHT + 2 : PLAIN));
        // A frame count is loaded as a byte and keeps the upper 24 bits of D2, while a sprite or
        // end word is loaded as a word and keeps the upper 16. Values above 0xFF in the table mark
        // the word loads.
        const uint32_t d2 = c.d2 > 0xFF ? 0x12340000 | c.d2 : 0x12345600 | c.d2;
        EXPECT_TRUE(mm.reg(D2, d2));
        if (c.script == HEIGHT) {
            EXPECT_TRUE(mm.reg(A0, STEPS + 2));
        }
        EXPECT_TRUE(mm.changed_only({{REC, 32}}));
    }
}

// Type 2 is neither of the two handled types. The script address still reaches A3, but the record
// keeps its sprite, offset and counters, and the call counts as a normal return.
TEST(ScriptStep, AnUnknownTypeChangesNothing) {
    Machine m;
    m.rom_words(0x0A6000, {2, 0x0101, 0x0000});
    Record(m, REC).l(SCENE_SCRIPT, 0x0A6000).w(SCENE_SCRIPT_OFFSET, 2);
    m.regs.a[2] = REC;
    ASSERT_EQ(m.call(Zq_0A4810, 0x0A4810), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(A3, 0x0A6000));
    EXPECT_TRUE(m.changed_only({}));
}

// Each call adds 2 to the scroll word until it is 208. Arriving at 112 requests sound 155 and
// arriving at 176 requests 182. The end is not clamped: 207 is still below 208, so it moves on to
// 209. 0xFFE0 is -32 and must move too, although as an unsigned number it would lie far beyond the
// end.
TEST(ScrollDown, StepsToTheEndWithTwoSounds) {
    struct Case {
        const char* name;
        uint32_t y, y_after, code, request_return; // code 0: none
        bool demo_off;
    };
    const Case cases[] = {
        {"from 110: the first sound", 110, 112, 155, 0x0A42EA, false},
        {"to 176: the second sound", 174, 176, 182, 0x0A4326, false},
        {"between", 120, 122, 0, 0, false},
        {"negative", 0xFFE0, 0xFFE2, 0, 0, false},
        {"at 208 it stays", 208, 208, 0, 0, false},
        {"207 passes the end", 207, 209, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_SCROLL_Y1_INT, c.y);
        m.ram16(GM_LAST_SOUND, 7);
        ASSERT_EQ(m.call(Zq_0A42A4, 0x0A42A4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_SCROLL_Y1_INT, c.y_after));
        // Without a request the seed 7 must survive; this matters because the list of allowed
        // changes below includes GM_LAST_SOUND in every case.
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.code ? c.code : 7));
        if (c.code) {
            EXPECT_EQ(m.peek16(m.entry.a[7] - 2), c.code);
            EXPECT_EQ(m.peek32(m.entry.a[7] - 6), c.request_return);
        }
        EXPECT_TRUE(m.changed_only({{GM_SCROLL_Y1_INT, 2}, {GM_LAST_SOUND, 2}, {m.entry.a[7] - 64, 64}}));
    }
}

// The code word 155 is pushed before the gate is tested, so it remains below the stack pointer
// even when no sound is requested. The scroll itself still moves, and GM_LAST_SOUND is left out of
// the allowed changes to show that the request stored nothing.
TEST(ScrollDown, AClosedGateLeavesOnlyTheCodeWordAndABailIsPassedOn) {
    Machine m;
    demo_sounds_off(m);
    m.ram16(GM_SCROLL_Y1_INT, 110);
    m.ram16(GM_LAST_SOUND, 7);
    ASSERT_EQ(m.call(Zq_0A42A4, 0x0A42A4), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_EQ(m.peek16(m.entry.a[7] - 2), 155u);
    EXPECT_TRUE(m.changed_only({{GM_SCROLL_Y1_INT, 2}, {m.entry.a[7] - 2, 2}}));

    // The second half needs a new Machine because the gate is closed in the first one, and a
    // closed gate would keep the request from being reached and bailing.
    Machine b;
    sound_request_bails(b, 182);
    b.ram16(GM_SCROLL_Y1_INT, 174);
    EXPECT_EQ(b.call(Zq_0A42A4, 0x0A42A4), -1);
}

// ---- Sparkles, orbits and the flying figures ------------------------------------------------------

TEST(SparkleMover, FliesFadesAndEndsAtTheEdges) {
    // Coordinates are 16.16 fixed point. A sparkle lives while x is in -48.0 up to but not
    // including 368.0 and y in -48.0 up to but not including 272.0. If it lives, D0 ends with the
    // integer part of y in its high word and the new fade in its low byte, so y = 111 with fade 9
    // gives 0x006F0009. If it ends, D0 holds the coordinate that failed.
    struct Case {
        const char* name;
        uint32_t x, sx, y, sy, fade;
        bool kept;
        uint32_t d0; // the value left in D0
    };
    // 0x1700000 (368.0) is the first x that ends a sparkle, 0x1100000 (272.0) the first y.
    const Case cases[] = {
        {"inside, fading", 0x00A00000, 0x00018000, 0x00700000, 0xFFFF0000, 10, true, 0x006F0009},
        {"x at 367.0 stays", 0x016E0000, 0x00010000, 0x00100000, 0, 1, true, 0x00100000},
        {"x at 368.0 ends", 0x016F0000, 0x00010000, 0x00100000, 0, 1, false, 0x01700000},
        {"x at -48.0 stays", 0xFFD10000, 0xFFFF0000, 0x00100000, 0, 0, true, 0x00100000},
        {"x just below -48.0 ends", 0xFFD00000, 0xFFFFFFFF, 0x00100000, 0, 0, false, 0xFFCFFFFF},
        {"y at 271.0 stays", 0x00100000, 0, 0x010F0000, 0, 5, true, 0x010F0004},
        {"y at 272.0 ends", 0x00100000, 0, 0x010F0000, 0x00010000, 5, false, 0x01100000},
        {"y at -48.0 stays", 0x00100000, 0, 0xFFD00000, 0, 5, true, 0xFFD00004},
    };
    // Pool records are 64 bytes apart, unlike the 32-byte display records. Using the fourth one
    // shows that the routine walks past records that are not live.
    constexpr uint32_t REC = GM_EFFECT_POOL + 64 * 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        Record(m, REC)
            .b(SPR_FLAGS, 0x8C)
            .l(SPR_X, c.x)
            .l(SPR_Y, c.y)
            .b(SCENE_SPARKLE_FADE, c.fade)
            .l(SCENE_SPARKLE_SPEED_X, c.sx)
            .l(SCENE_SPARKLE_SPEED_Y, c.sy);
        // Bit 7 of the flags marks a live record. Here every other bit is set and x lies far
        // outside, so a test of the wrong bit would move or end this record.
        Record(m, REC + 64).b(SPR_FLAGS, 0x7F).l(SPR_X, 0x7FFF0000); // not live: left alone
        m.regs.d[0] = 0x12345678;
        ASSERT_EQ(m.call(Zq_09D95E, 0x09D95E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.reg(A6, 0x403C48));
        // Ending a sparkle clears only bit 7, so 0x8C becomes 0x0C and the other flags stay.
        EXPECT_TRUE(m.ram8_is(field_addr(REC, SPR_FLAGS), c.kept ? 0x8C : 0x0C));
        // x is tested and stored before y is looked at. D0 equal to the new x on an ended sparkle
        // means x failed and was not stored. When y fails, D0 holds the new y instead, and x has
        // already been written.
        const bool x_in = c.kept || int32_t(c.d0) != int32_t(c.x + c.sx);
        EXPECT_TRUE(m.ram32_is(field_addr(REC, SPR_X), x_in ? c.x + c.sx : c.x));
        EXPECT_TRUE(m.ram32_is(field_addr(REC, SPR_Y), c.kept ? c.y + c.sy : c.y));
        if (c.kept) {
            // The fade stops at 0 rather than wrapping to 255.
            const uint32_t fade = c.fade ? c.fade - 1 : 0;
            EXPECT_TRUE(m.ram8_is(field_addr(REC, SCENE_SPARKLE_FADE), fade));
            // The fade byte is copied into both halves of the attribute word: 9 becomes 0x0909.
            EXPECT_TRUE(m.ram16_is(field_addr(REC, SPR_ATTR), fade * 0x101));
        }
        EXPECT_TRUE(m.changed_only({{REC, 20}, {field_addr(REC, SCENE_SPARKLE_FADE), 1}}));
        // The loop counter word ends at -1, which is how a DBRA loop runs out, so the whole pool
        // was visited.
        EXPECT_EQ(m.regs.d[6] & 0xFFFF, 0xFFFFu);
    }
}

// D0 is only loaded while a live record is handled, so with an empty pool it keeps the caller's
// value.
TEST(SparkleMover, NoLiveRecordLeavesD0) {
    Machine m;
    m.regs.d[0] = 0x12345678;
    ASSERT_EQ(m.call(Zq_09D95E, 0x09D95E), 0);
    EXPECT_TRUE(m.reg(D0, 0x12345678));
    EXPECT_TRUE(m.changed_only({}));
}

// The timer goes 0, 96, 192 and back to 0, and a spawn is tried on the call that finds 192. The
// angle turns on every call, spawn or not. With a full pool the timer still returns to 0, so the
// next try comes three calls later.
TEST(SparkleEmitter, SpawnsOnEveryThirdCall) {
    struct Case {
        const char* name;
        uint32_t timer, timer_after;
        bool pool_full, spawn;
    };
    const Case cases[] = {{"timer 0", 0, 96, false, false},
                          {"timer 96", 96, 192, false, false},
                          {"timer 192 spawns", 192, 0, false, true},
                          {"timer 192, pool full", 192, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_SCENE_SPARKLE_ANGLE, 0x1900); // turns to 0x0100: angle byte 1
        m.ram16(GM_SCENE_SPARKLE_TIMER, c.timer);
        // Word 1 of each table belongs to angle byte 1. Speeds are three times the table word,
        // sign-extended: 0x0123 gives 0x369 for x, and 0xFFF0, which is -16, gives -48 or
        // 0xFFFFFFD0 for y.
        m.rom_words(GM_SCENE_SINE_A, {0, 0xFFF0});
        m.rom_words(GM_ROM_SINE, {0, 0x0123});
        // 72 live records fill the pool. With two taken, the search has to stop at index 2, which
        // is the record at offset 128 below.
        const uint32_t live = c.pool_full ? 72 : 2; // the first two records are taken
        for (uint32_t i = 0; i < live; i++) m.ram8(GM_EFFECT_POOL + 64 * i, 0x80);
        const uint32_t rec = GM_EFFECT_POOL + 128;
        // The old contents tell cleared fields from untouched ones: byte 1 and the table byte must
        // become 0, while the low words of x and y must survive.
        Record(m, rec).b(1, 0x55).l(SPR_X, 0x11112222).l(SPR_Y, 0x33334444).b(SPR_TABLE_BYTE, 9);
        m.regs.a[6] = 0x00ABCDEF;
        ASSERT_EQ(m.call(Zq_09D8AA, 0x09D8AA), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_SCENE_SPARKLE_ANGLE, 0x0100));
        EXPECT_TRUE(m.ram16_is(GM_SCENE_SPARKLE_TIMER, c.timer_after));
        // Without a spawn attempt there is no pool search, so A6 keeps the caller's value and the
        // stack stays unused. The 4 bytes allowed are the angle word and the timer word next to
        // it.
        if (c.timer != 192) {
            EXPECT_TRUE(m.reg(A6, 0x00ABCDEF));
            EXPECT_TRUE(m.changed_only({{GM_SCENE_SPARKLE_ANGLE, 4}}));
            continue;
        }
        const uint32_t frame = m.entry.a[7] - 16; // the search's frame and its saves stay below A7
        if (!c.spawn) {
            // A zero in A6 is how a failed search shows; no record may be written through it.
            EXPECT_TRUE(m.reg(A6, 0));
            EXPECT_TRUE(m.changed_only({{GM_SCENE_SPARKLE_ANGLE, 4}, {frame - 16, 32}}));
            continue;
        }
        EXPECT_TRUE(m.reg(A6, rec));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), 0x8C));
        EXPECT_TRUE(m.ram8_is(rec + 1, 0));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_ATTR), 0xEEEE));
        // 238 is 0xEE, the same byte that fills both halves of the attribute word, so a new
        // sparkle starts in the state the mover keeps up.
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SCENE_SPARKLE_FADE), 238));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_X), 0x00A02222)); // the fraction words are left
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_Y), 0x00704444));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), 0x505));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_TABLE_BYTE), 0));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SCENE_SPARKLE_SPEED_X), 3 * 0x123));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SCENE_SPARKLE_SPEED_Y), 0xFFFFFFD0));
        EXPECT_TRUE(m.reg(D1, 0xFFFFFFD0));
        EXPECT_EQ(m.regs.d[0] & 0xFFFF, 1u);
        EXPECT_TRUE(m.ram16_is(frame + 8, 2)); // the index of the record taken
        EXPECT_TRUE(m.changed_only({{GM_SCENE_SPARKLE_ANGLE, 4},
                                    {frame - 16, 32},
                                    {rec, 20},
                                    {field_addr(rec, SCENE_SPARKLE_FADE), 1},
                                    {field_addr(rec, SCENE_SPARKLE_SPEED_X), 8}}));
    }
}

// One call turns the shared angle by 0x200 and places the live ones of records 49 and 50 around
// their own centres. Here x takes its offset from GM_SCENE_SINE_A and y from GM_ROM_SINE, the
// reverse of the sparkle emitter. The offset is 3 x the signed table word >> 13: 0x4000 gives 6,
// 0xC000 gives -6 and 0x2000 gives 3.
TEST(OrbitStep, PlacesTheLiveFiguresAndStepsTheirLists) {
    constexpr uint32_t R49 = 0x401468, R50 = 0x401488, LIST = 0x0C2000;
    struct Case {
        const char* name;
        uint8_t flags49, flags50;
        uint32_t frame50, sprite50, frame50_after;
    };
    // The frame counts words in the list and is raised after use. Frame 1 shows 0x222 and leaves
    // 2; frame 2 finds the end word 0, shows 0x111 from the start and leaves 1.
    const Case cases[] = {{"both live", 0x84, 0x84, 1, 0x222, 2},
                          {"the list restarts at its end word", 0x84, 0x84, 2, 0x111, 1},
                          {"only record 50", 0, 0x84, 0, 0x111, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_words(LIST, {0x111, 0x222, 0});
        m.ram16(GM_SCENE_ORBIT_ANGLE, 0x03F0); // 0x05F0: byte 5, record 49 at 123
        m.rom16(GM_SCENE_SINE_A + 2 * 5, 0x4000);
        m.rom16(GM_ROM_SINE + 2 * 5, 0xC000);
        m.rom16(GM_SCENE_SINE_A + 2 * 123, 0x2000);
        m.rom16(GM_ROM_SINE + 2 * 123, 0);
        Record(m, R49)
            .b(SPR_FLAGS, c.flags49)
            .l(SCENE_ORBIT_LIST, LIST)
            .w(SCENE_ORBIT_CENTRE_X, 80)
            .w(SCENE_ORBIT_CENTRE_Y, 128);
        Record(m, R50)
            .b(SPR_FLAGS, c.flags50)
            .w(SCENE_ORBIT_FRAME, c.frame50)
            .l(SCENE_ORBIT_LIST, LIST)
            .w(SCENE_ORBIT_CENTRE_X, 240)
            .w(SCENE_ORBIT_CENTRE_Y, 128);
        ASSERT_EQ(m.call(Zq_09D9D0, 0x09D9D0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_SCENE_ORBIT_ANGLE, 0x05F0));
        EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_X_INT), 240 + 6)); // 3 x 0x4000 >> 13
        EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_Y_INT), 128 - 6)); // arithmetic shift
        EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_SPRITE), c.sprite50));
        EXPECT_TRUE(m.ram16_is(field_addr(R50, SCENE_ORBIT_FRAME), c.frame50_after));
        // D0 is left with the index of the word just shown, one less than the stored frame.
        EXPECT_EQ(m.regs.d[0] & 0xFFFF, c.frame50_after - 1);
        EXPECT_EQ(m.regs.d[1] & 0xFFFF, 122u);
        EXPECT_TRUE(m.reg(A0, LIST));
        EXPECT_TRUE(m.reg(A6, R50));
        // Record 49 joins the allowed changes only when it is live, so the last case also proves
        // that a record with clear flags is not written.
        std::vector<ram_range_t> changed = {
            {GM_SCENE_ORBIT_ANGLE, 2}, {R50 + 4, 8}, {field_addr(R50, SCENE_ORBIT_FRAME), 2}};
        if (c.flags49) {
            EXPECT_TRUE(m.ram16_is(field_addr(R49, SPR_X_INT), 80 + 3));
            EXPECT_TRUE(m.ram16_is(field_addr(R49, SPR_Y_INT), 128));
            EXPECT_TRUE(m.ram16_is(field_addr(R49, SPR_SPRITE), 0x111));
            changed.push_back({R49 + 4, 8});
            changed.push_back({field_addr(R49, SCENE_ORBIT_FRAME), 2});
        }
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// A restart on such a list would find the end word again and have no sprite to show, so the step
// gives up with -1.
TEST(OrbitStep, AListStartingWithItsEndWordBails) {
    Machine m;
    Record(m, 0x401468).b(SPR_FLAGS, 0x84).l(SCENE_ORBIT_LIST, 0x0C2000);
    EXPECT_EQ(m.call(Zq_09D9D0, 0x09D9D0), -1);
}

// All six records receive a sprite and a position, but only the first four receive a heading and a
// speed. Record 52 is filled beforehand to show that its colour, heading and speed survive the
// setup, so these must be set elsewhere if they matter. Its x of 0xFFB0 is -80, left of the
// screen.
TEST(SceneFigures, SetsUpRecords48To53FromTheTable) {
    Machine m;
    const uint32_t r52 = 0x4014C8;
    Record(m, r52).b(SPR_COLOUR, 7).b(SCENE_HEADING, 9).w(SCENE_SPEED, 11);
    ASSERT_EQ(m.call(Zq_0A408C, 0x0A408C), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(field_addr(0x401448, SPR_SPRITE), 0x0FE3));
    EXPECT_TRUE(m.ram16_is(field_addr(0x401448, SPR_Y_INT), 192));
    EXPECT_TRUE(m.ram8_is(field_addr(0x401468, SCENE_HEADING), 160));
    EXPECT_TRUE(m.ram16_is(field_addr(0x401488, SCENE_SPEED), 64));
    EXPECT_TRUE(m.ram16_is(field_addr(0x4014A8, SPR_SPRITE), 0x0FE2));
    EXPECT_TRUE(m.ram16_is(field_addr(r52, SPR_X_INT), 0xFFB0));
    EXPECT_TRUE(m.ram16_is(field_addr(0x4014E8, SPR_X_INT), 80));
    EXPECT_TRUE(m.ram8_is(field_addr(r52, SPR_COLOUR), 7));
    EXPECT_TRUE(m.ram8_is(field_addr(r52, SCENE_HEADING), 9));
    EXPECT_TRUE(m.ram16_is(field_addr(r52, SCENE_SPEED), 11));
    std::vector<ram_range_t> changed;
    // 0x401448 is record 48 and i steps through 48 to 53. The 8 bytes from the sprite word cover
    // the position as well, and the 4 bytes in the next loop cover heading and speed for 48 to 51.
    for (uint32_t i = 0; i < 6; i++) changed.push_back({0x401448 + field_addr(32 * i, SPR_SPRITE), 8});
    for (uint32_t i = 0; i < 4; i++) changed.push_back({0x401448 + field_addr(32 * i, SCENE_HEADING), 4});
    EXPECT_TRUE(m.changed_only(changed));
}
