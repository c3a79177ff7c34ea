// Actor animation and behaviour: start animation with the players' walk scripts, the animation
// step and its frame words, set behaviour, the behaviour step (transition, walk, jump with its
// gravity, speed list, 8-bit rise test and steering, the frame-routine call), the jump start and
// the facing toward the target.
#include "recompiled/actors/gm_behaviour.h"
#include "recompiled/zq.h"
#include "native/kz_native_table.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

constexpr uint32_t ACTOR = 0x404148;
constexpr uint32_t PLAYER = 0x404948;
constexpr uint32_t ANIM_TABLE = 0x0A0000;
constexpr uint32_t SCRIPTS = 0x0A1000;
constexpr uint32_t BEHAVIOURS = 0x0A2000;
constexpr uint32_t CURVE_LIST = 0x0A4000;
// Stands for "no change expected" in the tables below: the check then uses the value from before
// the call. It works because no case expects this number as a real result.
constexpr uint32_t KEEP = 0xDEADBEEF;

// Linear search by entry address. A missing address gives nullptr, so the caller has to check the
// row before it uses its function.
const native_entry_t* table_row(uint32_t entry) {
    for (int i = 0; i < kz_native_count; i++)
        if (kz_native_table[i].addr == entry) return &kz_native_table[i];
    return nullptr;
}

// Scripts lie 0x40 bytes apart, so script(2) is 0x0A1080 and script(15) is 0x0A13C0, below the
// walk scripts the tests place at 0x0A1800 and 0x0A1900.
uint32_t script(uint32_t n) {
    return SCRIPTS + 0x40 * n;
}

// Gives the registers values that differ from one another (D1 is 0xD0D01111), so a register
// restored from the wrong slot shows up in the kept checks. A5 and the stack pointer A7 are left
// alone. A test that passes the actor in A0 or A6 must set that register after this call.
void distinct_registers(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 7; i++)
        if (i != 5) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
}

// The ROM tables of the five behaviours as a small game would have them: 0 idle (frame routine
// only), 1 walk, 2 jump, 3 fall, 4 idle; each starts animation 10 + n.
void behaviour_roms(Machine& m, bool with_routines) {
    for (uint32_t n = 0; n < 16; n++) m.rom32(ANIM_TABLE + 4 * n, script(n));
    // Without routines the table holds zeros, so setting a behaviour stores no frame routine and
    // the behaviour step has none to call.
    for (uint32_t n = 0; n < ACT_BEHAVIOUR_COUNT; n++)
        m.rom32(BEHAVIOURS + 4 * n, with_routines ? 0x0A3000 + 0x10 * n : 0);
    m.rom_words(GM_ROM_BEHAVIOUR_ANIM, {10, 11, 12, 13, 14});
    // 0xFFFF means the behaviour leaves the movement kind as it is. Behaviours 0 and 3 have it,
    // which is why setting behaviour 3 on a fresh actor keeps 0x66.
    m.rom_words(GM_ROM_BEHAVIOUR_MOVE, {0xFFFF, 0x21, 0x22, 0xFFFF, 0x24});
    m.rom_longs(GM_BHV_ROM_TRANSITION, {GM_BHV_TRANS_NONE, GM_BHV_TRANS_FALL_UNLESS_LANDED,
                                        GM_BHV_TRANS_LAND_OR_CEILING, GM_BHV_TRANS_LAND, GM_BHV_TRANS_NONE});
    // The last long is deliberately not a known motion, so a step in behaviour 4 must bail.
    m.rom_longs(GM_BHV_ROM_MOTION,
                {GM_BHV_MOTION_HOOK, GM_BHV_MOTION_WALK, GM_BHV_MOTION_JUMP, GM_BHV_MOTION_JUMP, 0x0BAD00});
    // Class 2 is the one the rows use; class -1 reads the long just before each table.
    m.rom32(GM_BHV_ROM_WALK_Y + 8, 0x00018000);
    // Class 0xFFFF has to be taken as a signed index: -1 x 4 reads this long, and y goes from
    // 0x00800000 to 0x00807000.
    m.rom32(GM_BHV_ROM_WALK_Y - 4, 0x00007000);
    // Speeds and positions are 16.16 fixed point: gravity is a quarter pixel per step, and the
    // jump speed below is -4 pixels per step.
    m.rom32(GM_BHV_ROM_GRAVITY + 8, 0x00004000);
    m.rom32(GM_ROM_CLASS_JUMP_SPEED + 8, 0xFFFC0000);
    // Full steering moves x by 1.125 pixels and half steering by 0x9000. A jump driven by a speed
    // list takes its sideways step from the next table instead.
    m.rom32(GM_BHV_ROM_JUMP_H + 8, 0x00012000);
    m.rom32(GM_BHV_ROM_JUMP_H_CURVE + 8, 0x00020000);
    m.rom32(GM_BHV_ROM_CURVE_LISTS + 8, CURVE_LIST);
    // Vertical speeds of -3, -2 and +1 pixels, one per step, picked by the actor's curve index.
    m.rom_longs(CURVE_LIST, {0xFFFD0000, 0xFFFE0000, 0x00010000});
    // Steering by 4 x (jump_dir & 3) + (steer & 3); index 7 (dir 1, steer 3) is not a case.
    for (uint32_t i = 0; i < 16; i++) m.rom32(GM_BHV_ROM_STEERING + 4 * i, GM_BHV_STEER_NONE);
    // Index 1 is direction 0 with steer 1. Left is stored as 0xFF, and 0xFF & 3 is 3, so left with
    // no steer gives index 12 and left with left gives 15.
    m.rom32(GM_BHV_ROM_STEERING + 4 * 1, GM_BHV_STEER_RIGHT_HALF);
    m.rom32(GM_BHV_ROM_STEERING + 4 * 4, GM_BHV_STEER_RIGHT_HALF);
    m.rom32(GM_BHV_ROM_STEERING + 4 * 5, GM_BHV_STEER_RIGHT);
    m.rom32(GM_BHV_ROM_STEERING + 4 * 12, GM_BHV_STEER_LEFT_HALF);
    m.rom32(GM_BHV_ROM_STEERING + 4 * 15, GM_BHV_STEER_LEFT);
    m.rom32(GM_BHV_ROM_STEERING + 4 * 7, 0);
    // The entry for character 0 at speed level 0, which the landing after a speed list picks up
    // because those fields are left at zero there.
    m.rom32(GM_ROM_WALK_SCRIPTS, 0x0A1800);
}

// The common starting state. Movement kind 0x66 and animation 0x55 appear in none of the ROM
// tables above, so a field that was written by mistake can be told from one left alone.
void actor(Machine& m, uint32_t a) {
    Record(m, a)
        .b(SPR_FLAGS, 0x84)
        .l(SPR_X, 0x00500000)
        .l(SPR_Y, 0x00800000)
        .w(ACT_MOVE_KIND, 0x66)
        .l(ACT_ANIM_TABLE, ANIM_TABLE)
        .w(ACT_ANIM_NUMBER, 0x55)
        .l(ACT_BEHAVIOUR_TABLE, BEHAVIOURS)
        .w(ACT_CLASS, 2);
}

TEST(StartAnimation, ScriptFromTheTableOrTheWalkScript) {
    // table_script is what the animation table holds for number n, and script is what must end up
    // in the actor. They differ when the table holds one of the two walk script markers, which
    // must be replaced by a script chosen by character and speed.
    struct Case {
        const char* name;
        uint32_t n, table_script, script;
    };
    // Character 1 + 2 = 3 and speed level 2 pick 0x018590 + 96 + 8.
    const Case cases[] = {{"a script of the table", 2, script(2), script(2)},
                          {"first walk script", 3, GM_BHV_WALK_SCRIPT_A, 0x0A1900},
                          {"second walk script", 9, GM_BHV_WALK_SCRIPT_B, 0x0A1900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        behaviour_roms(m, false);
        // Has to follow behaviour_roms, which fills the same table entry with script(n).
        m.rom32(ANIM_TABLE + 4 * c.n, c.table_script);
        // The offset is 3 x 32 for the character plus 2 x 4 for the speed level.
        m.rom32(GM_ROM_WALK_SCRIPTS + 96 + 8, 0x0A1900);
        actor(m, PLAYER);
        Record(m, PLAYER).w(ACT_CHARACTER_BASE, 1).w(ACT_CHARACTER_OFFSET, 2).w(ACT_PLAYER_INDEX, 1);
        // Non-zero leftovers, so the test sees that the cursor is moved to the new script and the
        // delay is cleared.
        Record(m, PLAYER).l(ACT_ANIM_CURSOR, 0x12345678).w(ACT_ANIM_DELAY, 7);
        // The speed level is one byte per player; player index 1 selects the second byte.
        m.ram8(GM_BHV_PLAYER_SPEED_LEVEL + 1, 2);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_01B308, 0x01B308, {W(c.n), L(PLAYER)}), 0);
        EXPECT_TRUE(m.ram16_is(field_addr(PLAYER, ACT_ANIM_NUMBER), c.n));
        EXPECT_TRUE(m.ram32_is(field_addr(PLAYER, ACT_ANIM_SCRIPT), c.script));
        EXPECT_TRUE(m.ram32_is(field_addr(PLAYER, ACT_ANIM_CURSOR), c.script));
        // With a delay of 0 the next animation step reads the first pair of the script at once
        // instead of counting down.
        EXPECT_TRUE(m.ram16_is(field_addr(PLAYER, ACT_ANIM_DELAY), 0));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, A0, A4, A6}));
        EXPECT_TRUE(m.saved_below({D0, A0, A6}));
        // The 12 actor bytes are script, cursor, delay and animation number. The 12 stack bytes
        // are the three saved registers, so the routine may use no other stack below its entry.
        EXPECT_TRUE(m.changed_only({{field_addr(PLAYER, ACT_ANIM_SCRIPT), 12}, {m.entry.a[7] - 12, 12}}));
    }
}

TEST(AnimationStep, FrameWordsDelaysAndTheEndMarker) {
    // Despite its name, shown is the second word of a frame pair, the delay. When the frame word
    // is 0, the end marker, follow takes that place and selects the follow-up. advance is how far
    // the cursor moves.
    struct Case {
        const char* name;
        uint32_t delay, frame, shown, cls, facing, follow;
        int32_t rc;
        uint32_t flags, sprite, delay_after, advance, status, script;
    };
    constexpr uint32_t CURSOR = 0x0A1100;
    // A negative frame word is negated first: 0x8005 becomes 0x7FFB, whose low 14 bits give sprite
    // 0x3FFB and whose bit 14 sets flag bit 0. Flag bit 4 remembers the mirroring, and flag bit 1
    // is that bit XOR the facing, so 0x90 becomes 0x93 with facing 0 and 0x91 with facing 1. Bit 1
    // is also refreshed on steps that read no new frame, as in the countdown from 0x90 to 0x92.
    // Status bit 7 is cleared except at the end marker.
    const Case cases[] = {
        {"counting down", 3, 0x0001, 0, 0, 0, 0, 0, 0x92, 0x1111, 2, 0, 0x40, KEEP},
        {"mirrored frame 0x8005", 0, 0x8005, 9, 0, 0, 0, 0, 0x93, 0x3FFB, 9, 4, 0x40, KEEP},
        {"mirrored frame facing the other way", 0, 0x8005, 9, 0, 1, 0, 0, 0x91, 0x3FFB, 9, 4, 0x40, KEEP},
        {"plain frame with the frame flag", 0, 0x4123, 0, 0, 1, 0, 0, 0x83, 0x0123, 0, 4, 0x40, KEEP},
        {"fast class halves the delay", 0, 0x0002, 9, 7, 0, 0, 0, 0x80, 0x0002, 5, 4, 0x40, KEEP},
        {"end marker goes on after it", 0, 0x0000, 0, 0, 0, 0, 0, 0x92, 0x1111, 0, 4, 0xC0, CURSOR + 4},
        {"unknown follow-up", 0, 0x0000, 0, 0, 0, 1, -1, 0x90, 0x1111, 0, 0, 0xC0, KEEP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_words(CURSOR, {c.frame, c.frame == 0 ? c.follow : c.shown});
        // Follow-up 0 continues with the pair after the marker, making CURSOR + 4 the new script.
        // Follow-up 1 points to an address the step does not handle, so it must bail.
        m.rom_longs(GM_BHV_ROM_FOLLOW_UP, {GM_BHV_FOLLOW_UP_NEXT, 0x01B3E0});
        Record(m, ACTOR)
            .b(SPR_FLAGS, 0x90)
            .b(SPR_STATUS, 0xC0)
            .b(SPR_FACING, c.facing)
            .w(SPR_SPRITE, 0x1111)
            .l(ACT_ANIM_SCRIPT, 0x0A1000)
            .l(ACT_ANIM_CURSOR, CURSOR)
            .w(ACT_ANIM_DELAY, c.delay)
            .w(ACT_CLASS, c.cls);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_01B34E, 0x01B34E, {L(ACTOR)}), c.rc);
        if (c.rc < 0) {
            // A bail must come before the first write, to the actor or to the stack, so that the
            // game's own code can run the step from an untouched state.
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.ram8_is(field_addr(ACTOR, SPR_FLAGS), c.flags));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, SPR_SPRITE), c.sprite));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_ANIM_DELAY), c.delay_after));
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_ANIM_CURSOR), CURSOR + c.advance));
        EXPECT_TRUE(m.ram8_is(field_addr(ACTOR, SPR_STATUS), c.status));
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_ANIM_SCRIPT), c.script == KEEP ? 0x0A1000 : c.script));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, A0, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, A0, A6}));
        // The allowance stops after script, cursor and delay, 10 bytes, because the step must not
        // touch the animation number that follows them. The 16 stack bytes are the four saved
        // registers.
        EXPECT_TRUE(
            m.changed_only({{ACTOR, 6}, {field_addr(ACTOR, ACT_ANIM_SCRIPT), 10}, {m.entry.a[7] - 16, 16}}));
    }
}

TEST(AnimationStep, APairWithDelayDShowsItsFrameForDPlusOneSteps) {
    struct Case {
        uint32_t cls, delay, steps;
    };
    // Reading a pair shows its frame and loads the delay, then each countdown step shows it once
    // more: delay 9 gives 1 + 9 = 10 steps. Class 7 halves 9 to 5, rounding up, which gives 6.
    const Case cases[] = {{0, 0, 1}, {0, 9, 10}, {7, 9, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        Machine m;
        m.rom_words(SCRIPTS, {0x0001, c.delay, 0x0002, 0});
        Record(m, ACTOR).l(ACT_ANIM_CURSOR, SCRIPTS).w(ACT_CLASS, c.cls);
        uint32_t steps = 0;
        // Frame 2 of the second pair ends the count. The limit of 20 steps keeps a stuck animation
        // from looping forever and makes it fail the count instead.
        for (int i = 0; i < 20 && m.peek16(field_addr(ACTOR, SPR_SPRITE)) != 2; i++) {
            // The same machine is called repeatedly, and the arguments are still on the stack
            // after a return, so the stack pointer is put back before the next call.
            m.regs.a[7] = STACK_TOP;
            ASSERT_EQ(m.call(Zq_01B34E, 0x01B34E, {L(ACTOR)}), 0);
            if (m.peek16(field_addr(ACTOR, SPR_SPRITE)) == 1) steps++;
        }
        EXPECT_EQ(steps, c.steps);
    }
}

TEST(SetBehaviour, RoutineAnimationAndMovementKind) {
    struct Case {
        uint32_t n, move_kind;
    };
    // Behaviour 3 has 0xFFFF in the movement table, so the actor's starting value 0x66 must
    // survive; the other two take their table word.
    const Case cases[] = {{1, 0x21}, {3, 0x66}, {4, 0x24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Machine m;
        behaviour_roms(m, true);
        actor(m, ACTOR);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_01BE54, 0x01BE54, {W(c.n), L(ACTOR)}), 0);
        // The same routine address goes into two fields, the behaviour and the frame routine.
        // Together with the behaviour number they make up the 10 bytes allowed from ACT_BEHAVIOUR
        // below.
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_BEHAVIOUR), 0x0A3000 + 0x10 * c.n));
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_FRAME_ROUTINE), 0x0A3000 + 0x10 * c.n));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_BEHAVIOUR_NUMBER), c.n));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_ANIM_NUMBER), 10 + c.n));
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_ANIM_CURSOR), script(10 + c.n)));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_MOVE_KIND), c.move_kind));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, A0, A4, A6}));
        EXPECT_TRUE(m.saved_below({D0, A0, A6}));
        EXPECT_TRUE(m.changed_only({{field_addr(ACTOR, ACT_MOVE_KIND), 2},
                                    {field_addr(ACTOR, ACT_ANIM_SCRIPT), 12},
                                    {field_addr(ACTOR, ACT_BEHAVIOUR), 10},
                                    {m.entry.a[7] - 34, 34}}));
    }
}

TEST(BehaviourStep, TransitionThenMotion) {
    // Inputs come first, then the results with the e_ prefix, which default to KEEP so that a case
    // names just what changes. Designated initialisers must follow the declaration order, so a new
    // field's position matters.
    struct Case {
        const char* name;
        // misc bit 1 reports a sideways stop; in status, bit 1 is landed and bit 0 is the ceiling.
        // Bit 2 of b15 skips a single y step of the walk and is cleared by it, so 0x05 becomes
        // 0x01. height is the y at which the jump began.
        uint32_t bnum = 0, status = 0, misc = 0, b15 = 0, curve = 0, vspeed = 0, y = 0x00800000,
                 height = 0x90;
        // dir is the direction chosen at the start of the jump and steer the current one, both
        // signed bytes. A sideways stop clears dir before steering is looked up, so dir 1 with
        // steer 1 drops to index 1 and moves x by half, to 0x00509000.
        uint32_t dir = 0, steer = 0, cindex = 0, frame = 0, cls = 2;
        bool fire = false; // fire pressed on the actor's input record
        int32_t rc = 0;
        // Animation 13 comes from setting behaviour 3, while animation 3 and movement kind 3 are
        // written by the motion once the speed is no longer negative. Off a ledge the transition
        // sets behaviour 3 first and the motion then replaces 13 with 3. In a jump that passes its
        // start height the order is reversed, so 13 remains.
        uint32_t e_bnum = KEEP, e_anim = KEEP, e_move = KEEP, e_y = KEEP, e_x = KEEP, e_vspeed = KEEP;
        uint32_t e_b15 = KEEP, e_dir = KEEP, e_cindex = KEEP, e_script = KEEP;
    };
    // Gravity is added before the move: 0xFFFC0000 + 0x4000 is 0xFFFC4000, which takes y from
    // 0x00800000 to 0x007C4000. A speed list replaces gravity: index 1 gives -2 pixels, and the
    // index moves on to 2. The start-height test uses y minus height as a signed byte. With height
    // 144, y 16 gives -128, still above, but y 15 gives -129, which wraps to +127 and counts as
    // below. Transitions run first, so a landing already takes its walking step of 0x18000 in the
    // same call.
    const Case cases[] = {
        {.name = "idle without a frame routine"},
        {.name = "walk steps y", .bnum = 1, .status = 0x02, .e_y = 0x00818000},
        {.name = "walk with class -1", .bnum = 1, .status = 0x02, .cls = 0xFFFF, .e_y = 0x00807000},
        {.name = "walk skips one y step", .bnum = 1, .status = 0x02, .b15 = 0x05, .e_b15 = 0x01},
        {.name = "walk off a ledge falls at once",
         .bnum = 1,
         .e_bnum = 3,
         .e_anim = 3,
         .e_move = 3,
         .e_y = 0x00804000,
         .e_vspeed = 0x4000},
        {.name = "rising jump steers right",
         .bnum = 2,
         .vspeed = 0xFFFC0000,
         .dir = 1,
         .steer = 1,
         .e_y = 0x007C4000,
         .e_x = 0x00512000,
         .e_vspeed = 0xFFFC4000},
        {.name = "half steer right",
         .bnum = 2,
         .vspeed = 0xFFFC0000,
         .dir = 1,
         .e_y = 0x007C4000,
         .e_x = 0x00509000,
         .e_vspeed = 0xFFFC4000},
        {.name = "steer left",
         .bnum = 2,
         .vspeed = 0xFFFC0000,
         .dir = 0xFF,
         .steer = 0xFF,
         .e_y = 0x007C4000,
         .e_x = 0x004EE000,
         .e_vspeed = 0xFFFC4000},
        {.name = "half steer left",
         .bnum = 2,
         .vspeed = 0xFFFC0000,
         .dir = 0xFF,
         .e_y = 0x007C4000,
         .e_x = 0x004F7000,
         .e_vspeed = 0xFFFC4000},
        {.name = "stopped sideways cancels the start direction",
         .bnum = 2,
         .misc = 0x02,
         .vspeed = 0xFFFC0000,
         .dir = 1,
         .steer = 1,
         .e_y = 0x007C4000,
         .e_x = 0x00509000,
         .e_vspeed = 0xFFFC4000,
         .e_dir = 0},
        {.name = "speed list",
         .bnum = 2,
         .curve = 1,
         .dir = 1,
         .steer = 1,
         .cindex = 1,
         .e_y = 0x007E0000,
         .e_x = 0x00520000,
         .e_vspeed = 0xFFFE0000,
         .e_cindex = 2},
        {.name = "top of the jump starts the descent animation",
         .bnum = 2,
         .vspeed = 0xFFFFC000,
         .e_anim = 3,
         .e_move = 3,
         .e_vspeed = 0},
        {.name = "back below the start height falls",
         .bnum = 2,
         .vspeed = 0x0000C000,
         .height = 0x80,
         .e_bnum = 3,
         .e_anim = 13,
         .e_move = 3,
         .e_y = 0x00810000,
         .e_vspeed = 0x10000},
        {.name = "129 pixels up counts as back at the start",
         .bnum = 2,
         .vspeed = 0xFFFEC000,
         .y = 0x00100000,
         .e_bnum = 3,
         .e_anim = 13,
         .e_y = 0x000F0000,
         .e_vspeed = 0xFFFF0000},
        {.name = "128 pixels up still rises",
         .bnum = 2,
         .vspeed = 0xFFFEC000,
         .y = 0x00110000,
         .e_y = 0x00100000,
         .e_vspeed = 0xFFFF0000},
        {.name = "landing walks with the walk animation",
         .bnum = 3,
         .status = 0x02,
         .e_bnum = 1,
         .e_anim = 1,
         .e_move = 0x21,
         .e_y = 0x00818000},
        {.name = "landing after a speed list takes the walk script",
         .bnum = 3,
         .status = 0x02,
         .curve = 1,
         .e_bnum = 1,
         .e_anim = 11,
         .e_move = 0x21,
         .e_y = 0x00818000,
         .e_script = 0x0A1800},
        {.name = "ceiling ends the rise",
         .bnum = 2,
         .status = 0x01,
         .vspeed = 0xFFFC0000,
         .dir = 1,
         .steer = 1,
         .e_bnum = 3,
         .e_anim = 4,
         .e_y = 0x007C4000,
         .e_x = 0x00512000,
         .e_vspeed = 0xFFFC4000},
        {.name = "landing wins over the ceiling",
         .bnum = 2,
         .status = 0x03,
         .e_bnum = 1,
         .e_anim = 1,
         .e_move = 0x21,
         .e_y = 0x00818000},
        {.name = "unknown transition", .bnum = 5, .rc = -1},
        {.name = "unknown motion", .bnum = 4, .rc = -1},
        {.name = "unknown steering", .bnum = 2, .vspeed = 0xFFFC0000, .dir = 1, .steer = 3, .rc = -1},
        {.name = "unknown frame routine", .frame = 0x0A3000, .rc = -1},
        // The jump frame routine leaves a fire press outside the fire pose to the game's code.
        {.name = "frame routine bails", .frame = 0x018D64, .fire = true, .rc = -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        behaviour_roms(m, false);
        actor(m, ACTOR);
        // These writes override the defaults from actor(), so this record has to be filled after
        // it.
        Record(m, ACTOR)
            .b(SPR_MISC, c.misc)
            .b(SPR_STATUS, c.status)
            .b(SPR_TABLE_BYTE, c.b15)
            .l(SPR_Y, c.y)
            .w(ACT_BEHAVIOUR_NUMBER, c.bnum)
            .l(ACT_FRAME_ROUTINE, c.frame)
            .l(ACT_ANIM_SCRIPT, 0x0A1F00)
            .w(ACT_CLASS, c.cls)
            .l(ACT_VSPEED.off, c.vspeed)
            .w(ACT_JUMP_HEIGHT.off, c.height)
            .b(ACT_JUMP_CURVE.off, c.curve)
            .b(ACT_JUMP_DIR.off, c.dir)
            .b(ACT_STEER.off, c.steer)
            .w(ACT_CURVE_INDEX.off, c.cindex);
        if (c.fire) {
            // The actor's target pointer is aimed at a small input record whose byte 2 holds the
            // buttons; 0x10 is fire.
            Record(m, ACTOR).l(ACT_TARGET, 0x400700);
            m.ram8(0x400700 + 2, 0x10);
        }
        distinct_registers(m);
        // Set after distinct_registers, which would otherwise overwrite it with a filler value.
        m.regs.a[0] = ACTOR;
        const int32_t rc = m.call(Zq_01BEAC, 0x01BEAC, {L(ACTOR)});
        ASSERT_EQ(rc, c.rc);
        // For a bail just the return code is checked; the state the step leaves behind is not
        // compared.
        if (rc < 0) continue;
        auto want = [](uint32_t e, uint32_t before) { return e == KEEP ? before : e; };
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_BEHAVIOUR_NUMBER), want(c.e_bnum, c.bnum)));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_ANIM_NUMBER), want(c.e_anim, 0x55)));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_MOVE_KIND), want(c.e_move, 0x66)));
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, SPR_Y), want(c.e_y, c.y)));
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, SPR_X), want(c.e_x, 0x00500000)));
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_VSPEED), want(c.e_vspeed, c.vspeed)));
        EXPECT_TRUE(m.ram8_is(field_addr(ACTOR, SPR_TABLE_BYTE), want(c.e_b15, c.b15)));
        EXPECT_TRUE(m.ram8_is(field_addr(ACTOR, ACT_JUMP_DIR), want(c.e_dir, c.dir)));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_CURVE_INDEX), want(c.e_cindex, c.cindex)));
        if (c.e_script != KEEP) {
            EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_ANIM_SCRIPT), c.e_script));
        }
        // The previous position is the one before the motion.
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_TARGET_POS_X), 0x00500000));
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_TARGET_POS_Y), c.y));
        // The step reads the sideways-stop bit but must not clear it, even when it cancels the
        // jump direction.
        EXPECT_TRUE(m.ram8_is(field_addr(ACTOR, SPR_MISC), c.misc));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0, A4, A6}));
        // The whole record is allowed because the fields that matter are checked one by one above.
        // The check guards the rest of RAM and limits the nested calls to 160 bytes of stack.
        EXPECT_TRUE(m.changed_only({{ACTOR, ACTOR_SIZE}, {m.entry.a[7] - 160, 160}}));
    }
}

TEST(JumpStart, SpeedDirectionAndTheJumpBehaviour) {
    // Right, straight up and left. The argument is a word but the actor keeps its low byte, so
    // 0xFFFF is stored as 0xFF.
    for (uint32_t d : {1u, 0u, 0xFFFFu}) {
        SCOPED_TRACE(d);
        Machine m;
        behaviour_roms(m, true);
        actor(m, ACTOR);
        // The curve index starts at 5 to show that it is reset, and misc starts at 0x01 to show
        // that bit 5 is added without losing the bits already there.
        Record(m, ACTOR).b(SPR_MISC, 0x01).w(ACT_CURVE_INDEX.off, 5).w(SPR_Y_INT, 0x0077);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_01C132, 0x01C132, {W(d), L(ACTOR)}), 0);
        EXPECT_TRUE(m.ram8_is(field_addr(ACTOR, SPR_MISC), 0x21));
        // The class 2 entry of the jump speed table, -4 pixels per step. No gravity is applied
        // yet; that happens in the behaviour step.
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_VSPEED), 0xFFFC0000));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_BEHAVIOUR_NUMBER), 2));
        EXPECT_TRUE(m.ram32_is(field_addr(ACTOR, ACT_FRAME_ROUTINE), 0x0A3020));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_ANIM_NUMBER), 12));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_MOVE_KIND), 0x22));
        // The integer part of y is recorded as the start height, which the behaviour step later
        // compares with y to decide when the jump becomes a fall.
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_JUMP_HEIGHT), 0x0077));
        EXPECT_TRUE(m.ram8_is(field_addr(ACTOR, ACT_JUMP_DIR), d & 0xFF));
        // Steering starts equal to the jump direction, so a sideways jump begins with the full
        // sideways step.
        EXPECT_TRUE(m.ram8_is(field_addr(ACTOR, ACT_STEER), d & 0xFF));
        EXPECT_TRUE(m.ram16_is(field_addr(ACTOR, ACT_CURVE_INDEX), 0));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A4, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, A6}));
        EXPECT_TRUE(m.changed_only({{field_addr(ACTOR, SPR_MISC), 1},
                                    {field_addr(ACTOR, ACT_MOVE_KIND), 2},
                                    {field_addr(ACTOR, ACT_ANIM_SCRIPT), 12},
                                    {field_addr(ACTOR, ACT_BEHAVIOUR), 10},
                                    {field_addr(ACTOR, ACT_VSPEED), 4},
                                    {field_addr(ACTOR, ACT_JUMP_HEIGHT), 2},
                                    {field_addr(ACTOR, ACT_JUMP_DIR), 2},
                                    {field_addr(ACTOR, ACT_CURVE_INDEX), 2},
                                    {m.entry.a[7] - 80, 80}}));
    }
}

TEST(FaceTarget, MirroredTowardATargetOnTheRight) {
    struct Case {
        const char* name;
        uint32_t x, target, flags, flags_after;
    };
    // Flag bit 1 is set when the target's x is greater and cleared when it is smaller; equal
    // values leave it alone. The comparison is signed and covers the full 32 bits, so 0xFFF00000
    // lies left of 0x00100000, and a half-pixel difference is enough to turn the actor.
    const Case cases[] = {{"target to the right", 0x00500000, 0x00600000, 0x80, 0x82},
                          {"target to the left", 0x00500000, 0x00400000, 0x82, 0x80},
                          {"negative x is left of the target", 0xFFF00000, 0x00100000, 0x80, 0x82},
                          {"same x keeps the facing", 0x00500000, 0x00500000, 0x82, 0x82},
                          {"same integer x, other fraction", 0x00508000, 0x00500000, 0x82, 0x80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        Record(m, ACTOR).b(SPR_FLAGS, c.flags).l(SPR_X, c.x).l(ACT_TARGET_POS_X, c.target);
        distinct_registers(m);
        // This routine takes the actor in A6 rather than on the stack, so the call below has no
        // arguments.
        m.regs.a[6] = ACTOR;
        ASSERT_EQ(m.call(Zq_01D31A, 0x01D31A), 0);
        EXPECT_TRUE(m.ram8_is(field_addr(ACTOR, SPR_FLAGS), c.flags_after));
        // D0 is not preserved: it comes back holding the actor's full x, fraction included.
        EXPECT_TRUE(m.reg(D0, c.x));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D1, A0, A6}));
        // One byte of the actor may change and no stack below the entry, so the routine saves no
        // registers there.
        EXPECT_TRUE(m.changed_only({{ACTOR, 1}}));
    }
}

// Through the rows of the native entry table, as the instruction hook calls them: each returns to
// its caller with the stack it was given.
TEST(ActorRoutines, TableRowsReturnToTheirCaller) {
    struct Case {
        uint32_t entry;
        std::vector<arg_t> args;
    };
    const Case cases[] = {{0x01B308, {W(2), L(ACTOR)}}, {0x01B34E, {L(ACTOR)}},
                          {0x01BE54, {W(1), L(ACTOR)}}, {0x01BEAC, {L(ACTOR)}},
                          {0x01C132, {W(1), L(ACTOR)}}, {0x01D31A, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.entry));
        Machine m;
        behaviour_roms(m, false);
        actor(m, ACTOR);
        // Chosen so that the routines take a plain path with these ROM tables: delay 3 makes the
        // animation step count down without reading a script, and a landed walker stays in
        // behaviour 1.
        Record(m, ACTOR).w(ACT_ANIM_DELAY, 3).w(ACT_BEHAVIOUR_NUMBER, 1).b(SPR_STATUS, SPR_STATUS_LANDED);
        // The rows differ in where they expect the actor, on the stack or in a register, so both
        // registers are set for every row.
        m.regs.a[0] = m.regs.a[6] = ACTOR;
        const native_entry_t* row = table_row(c.entry);
        // Must stop the test here, since the next call goes through the row's function pointer.
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(m.call(row->fn, c.entry, c.args), 0);
        EXPECT_TRUE(m.returned());
    }
}

} // namespace
