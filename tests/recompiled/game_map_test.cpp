// The game's memory map: its variables as the A5-relative displacements the game code uses, the
// record addresses, the frame word of animation scripts and the stage-map cells.
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// These tests pin the address arithmetic and small decoders of the memory map to literal values,
// so a changed constant or helper shows up here. The first test ties absolute addresses to
// displacements from A5, and the index test checks that the record tables follow one another
// without gaps. The remaining tests feed flag bytes, frame words and sound commands to pure
// helpers. A simulated machine is needed just once, to show that both address forms reach the same
// byte.
TEST(GameMap, ASharedVariableIsTheSameByteAbsoluteAndA5Relative) {
    // The displacements as the game's instructions carry them, against the absolute addresses.
    struct Case {
        uint32_t address;
        int32_t a5_disp;
        const char* name;
    };
    const Case cases[] = {
        {GM_SCREEN_FLIP, -0x8000, "screen_flip"},
        {GM_CURRENT_TASK, -0x7FE8, "current_task"},
        {GM_TASK_TABLE, -0x7FE4, "task_table"},
        {GM_TASK_INDEX, -0x7EDE, "task_index"},
        {GM_TASK_ID, -0x7EDD, "task_id"},
        {GM_COIN_INHIBIT, -0x7E62, "coin_inhibit"},
        {GM_EEPROM_IMAGE, -0x7E60, "eeprom_image"},
        {GM_GAME_SETTINGS, -0x7E56, "game_settings"},
        {GM_CREDITS, -0x7DDE, "credits"},
        {GM_COIN_UNITS, -0x7DD4, "coin_units"},
        {GM_CREDIT_PRICE, -0x7DA6, "credit_price"},
        {GM_CREDIT_PRICE_B, -0x7DA4, "credit_price_b"},
        {GM_SCROLL_X, -0x7D84, "scroll_x"},
        {GM_SCROLL_Y, -0x7D70, "scroll_y"},
        {GM_DEFERRED_COPY_TABLE, -0x7D5C, "deferred_copy_table"},
        {GM_TIMER_TABLE, -0x795C, "timer_table"},
        {GM_INPUT_CHANNEL, -0x791C, "input_channel"},
        {GM_SPRITE_TABLE_REGISTRY, -0x789C, "sprite_table_registry"},
        {GM_SOUND_TABLE_PTR, -0x7348, "sound_table_ptr"},
        {GM_SOUND_MUTE, -0x7344, "sound_mute"},
        {GM_SOUND_MODE, -0x7343, "sound_mode"},
        {GM_SOUND_PENDING, -0x7340, "sound_pending"},
        {GM_SOUND_CMD, -0x72C0, "sound_cmd"},
        {GM_SERIAL_RING, -0x72AC, "serial_ring"},
        {GM_SERIAL_DIGITS, -0x7226, "serial_digits"},
        {GM_SOUND_CHANNEL_GRID, -0x71F8, "sound_channel_grid"},
        {GM_LAST_SOUND, -0x32B4, "last_sound"},
        {GM_JOIN_REQUEST, -0x3294, "join_request"},
        {GM_PLAYER_STATE, -0x3280, "player_state"},
        {GM_GAME_VARIANT, -0x3272, "game_variant"},
        {GM_GAME_MODE, -0x326B, "game_mode"},
        {GM_CREDIT_BLINK_TIMER, -0x326A, "credit_blink_timer"},
        {GM_JOIN_ENABLE, -0x3263, "join_enable"},
        {GM_XORSHIFT_STATE, -0xAFA, "xorshift_state"},
        {GM_STAGE_MAP_HEADER, -0xAE0, "stage_map_header"},
        {GM_STAGE_MAP, -0xAD8, "stage_map"},
        {GM_ROUND_COUNTER, +0xF4, "round_counter"},
        {GM_STAGE_AREA, +0xF6, "stage_area"},
        {GM_STAGE_NUMBER, +0xF8, "stage_number"},
        {GM_ROUND_NUMBER, +0x104, "round_number"},
        {GM_SCENE_LAYER_TABLE, +0x106, "scene_layer_table"},
        {GM_SCENE_LAYER_PTR, +0x150, "scene_layer_ptr"},
        {GM_PLAY_TIME, +0x164, "play_time"},
        {GM_PANEL_STATE, +0x184, "panel_state"},
        {GM_RASTER_PHASE, +0x1A8, "raster_phase"},
        {GM_MAP_DRAW_ROW, +0x1AC, "map_draw_row"},
        {GM_SPEED_CLASS, +0x1C8, "speed_class"},
        {GM_STAGE_NUMBER_PREV, +0x1E2, "stage_number_prev"},
        {GM_STAGE_TUNE, +0x1E6, "stage_tune"},
        {GM_ROUND_PARAMS, +0x1EA, "round_params"},
        {GM_ROUND_EVENT_FLAG, +0x1FB, "round_event_flag"},
        {GM_ROUND_SETTING, +0x207, "round_setting"},
        {GM_DEMO_SOUND_OFF, +0x21C, "demo_sound_off"},
        {GM_TOP_SCORE, +0x220, "top_score"},
        {GM_PLAYER_SCORE, +0x230, "player_score"},
        {GM_TOP_SCORE_STAGE, +0x240, "top_score_stage"},
        {GM_PLAYER_ITEM_BITS, +0x24A, "player_item_bits"},
        {GM_PLAYER_LIVES, +0x272, "player_lives"},
        {GM_PLAYER_ITEM_FLAGS, +0x276, "player_item_flags"},
        {GM_ENEMY_VARIANT_COUNT, +0x32A, "enemy_variant_count"},
        {GM_ENEMY_VARIANT, +0x32B, "enemy_variant"},
        {GM_SCREEN_RESET_FLAG, +0x344, "screen_reset_flag"},
        {GM_PLAYER_PANEL_TIMER, +0x49C, "player_panel_timer"},
        {GM_MUSIC_CURRENT, +0x20C4, "music_current"},
        {GM_MUSIC_REQUEST, +0x20C8, "music_request"},
        {GM_JINGLE_CODE, +0x2284, "jingle_code"},
        {GM_JINGLE_DELAY, +0x2286, "jingle_delay"},
        {GM_ROUND_PLAYER_BITS, +0x6A62, "round_player_bits"},
        {GM_BONUS_SPAWN_COUNT, +0x6CE2, "bonus_spawn_count"},
        {GM_ITEM_TAKEN_FLAGS, +0x6CEE, "item_taken_flags"},
        {GM_STAGE_ALT_FLAG, +0x6CF2, "stage_alt_flag"},
        {GM_BONUS_STATE_FLAG, +0x6CF3, "bonus_state_flag"},
        {GM_ITEM_COUNTER, +0x6D0B, "item_counter"},
        {GM_EFFECT_COUNTER, +0x6D2C, "effect_counter"},
        {GM_RANK_LEVEL, +0x6D3C, "rank_level"},
        {GM_RANK_COUNTER, +0x6D3E, "rank_counter"},
        {GM_RANK_TIMER, +0x6D40, "rank_timer"},
        {GM_RANK_FLAG, +0x6D43, "rank_flag"},
        {GM_ENEMY_ROUND_TAG, +0x6D47, "enemy_round_tag"},
        {GM_ZOOM_SCROLL_OFFSET, +0x6D5C, "zoom_scroll_offset"},
        {GM_ZOOM_PARAM, +0x6D68, "zoom_param"},
        {GM_HISCORE_SCORE, +0x6D6C, "hiscore_score"},
        {GM_HISCORE_STAGE, +0x6DA4, "hiscore_stage"},
        {GM_HISCORE_PLAYER_SLOT, +0x6DC7, "hiscore_player_slot"},
        {GM_BONUS_SELECT_FLAG, +0x6EC2, "bonus_select_flag"},
        {GM_TARGET_STATE, +0x6EC5, "target_state"},
        {GM_TARGET_PLAYER_FLAGS, +0x6ED0, "target_player_flags"},
        {GM_TARGET_REQUEST, +0x6ED5, "target_request"},
        {GM_BOSS_HIT_POINTS, +0x6F0C, "boss_hit_points"},
        {GM_DISPLAY_TABLE, -0x71B8, "display_table"},
        {GM_OBJECT_TABLE, -0x66B8, "object_table"},
        {GM_ACTOR_TABLE, -0x3EB8, "actor_table"},
        {GM_PANEL_TABLE, -0x34B8, "panel_table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two helpers must be inverses. A5 works out as 0x408000, so displacement -0x8000 is
        // 0x400000 and +0xF4 is 0x4080F4.
        EXPECT_EQ(gm_a5_offset(c.address), c.a5_disp);
        EXPECT_EQ(gm_a5_addr(c.a5_disp), c.address);
        EXPECT_TRUE(gm_a5_reachable(c.address));
    }
    // A signed 16-bit displacement from 0x408000 spans 0x400000 to 0x40FFFF. The next two checks
    // sit at the edges: 0x3FFFFF is one byte below the window and 0x40FFFF is its last byte.
    EXPECT_FALSE(gm_a5_reachable(GM_HEAP_BASE));
    EXPECT_FALSE(gm_a5_reachable(0x3FFFFF));
    EXPECT_TRUE(gm_a5_reachable(0x40FFFF));
    // A displacement word above 0x7FFF reaches down from A5, as the instruction sign-extends it.
    EXPECT_EQ(gm_a5_addr(0xCD9D), GM_JOIN_ENABLE);

    // One byte through both forms on the bus.
    Machine m;
    // The write goes through one form and the read through the other, then the roles swap. The
    // second value differs from the first, so the last read cannot pass on what the first write
    // left behind.
    m.ram8(gm_a5_addr(-0x3263), 0x5A);
    EXPECT_EQ(m.peek8(GM_JOIN_ENABLE), 0x5Au);
    m.ram8(GM_JOIN_ENABLE, 0xA5);
    EXPECT_EQ(m.peek8(GM_A5 - 0x3263), 0xA5u);
}

// Both bit 7 and bit 2 of the flags must be set for a record to be drawn.
TEST(GameMap, TheSpriteListDrawsOnlyLiveVisibleRecords) {
    struct Case {
        uint8_t flags;
        bool drawn;
    };
    // 0x80 and 0x04 each lack one of the two bits. 0x7B has the other six set and still is not
    // drawn, while 0xFF shows that extra bits do no harm.
    const Case cases[] = {{0x84, true},  {0x80, false}, {0x04, false},
                          {0x00, false}, {0xFF, true},  {0x7B, false}};
    for (const Case& c : cases) {
        // The cast to int matters: a uint8_t would be streamed as a character instead of a hex
        // number.
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << int(c.flags));
        EXPECT_EQ(gm_drawn(c.flags), c.drawn);
    }
}

// A word with bit 15 set is negated and marked as mirrored; bit 14 of the result then gives the
// second flag and is removed from the code. Reading bit 14 before the negation would give the
// wrong flag.
TEST(GameMap, AFrameWordIsNegatedBeforeItsFlagAndCodeAreTaken) {
    struct Case {
        uint16_t word;
        uint8_t flags;
        uint16_t code;
    };
    // 0xC123 negates to 0x3EDD, where bit 14 is clear, so the second flag stays off although the
    // raw word has that bit set. 0x8005 goes the other way: it negates to 0x7FFB, which sets the
    // flag and leaves code 0x3FFB. A positive word such as 0x4123 just loses bit 14.
    const Case cases[] = {
        {0xC123, SPR_FLAG_FRAME_MIRRORED, 0x3EDD},
        {0x8005, SPR_FLAG_FRAME_MIRRORED | SPR_FLAG_FRAME_FLAG, 0x3FFB},
        {0x4123, SPR_FLAG_FRAME_FLAG, 0x0123},
        {0x0123, 0, 0x0123},
        {0xFFFF, SPR_FLAG_FRAME_MIRRORED, 0x0001},
        // 0x8000 is its own negation: bit 15 stays in the code, only bit 14 is cleared.
        {0x8000, SPR_FLAG_FRAME_MIRRORED, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame word 0x" << std::hex << c.word);
        const gm_frame_t f = gm_frame_decode(c.word);
        EXPECT_EQ(f.flags, c.flags);
        EXPECT_EQ(f.code, c.code);
        // Whatever the word, the decoder may report flags within this mask alone.
        EXPECT_EQ(f.flags & ~SPR_FLAGS_OF_FRAME, 0);
    }
}

// An index equal to a table's count gives the address just past its last record, which is where
// the next table starts. Changing a record size or a count therefore breaks the check at that
// boundary.
TEST(GameMap, RecordsAndCellsByIndex) {
    EXPECT_EQ(gm_display_record(4), GM_DISPLAY_RECORD_4);
    EXPECT_EQ(gm_display_record(48), GM_DISPLAY_RECORD_48);
    EXPECT_EQ(gm_display_record(49), GM_DISPLAY_RECORD_49);
    // 88 records of 32 bytes are 0xB00 bytes, and 0x400E48 + 0xB00 = 0x401948, the object table.
    EXPECT_EQ(gm_display_record(GM_DISPLAY_COUNT), GM_OBJECT_TABLE);
    EXPECT_EQ(gm_object(GM_SHOT_FIRST), GM_SHOT_POOL);
    EXPECT_EQ(gm_object(GM_EFFECT_FIRST), GM_EFFECT_POOL);
    EXPECT_EQ(gm_object(GM_SPECIAL_FIRST), GM_SPECIAL_POOL);
    // 160 records of 64 bytes are 0x2800 bytes, which leads from 0x401948 to 0x404148.
    EXPECT_EQ(gm_object(GM_OBJECT_COUNT), GM_ACTOR_TABLE);
    EXPECT_EQ(gm_actor(GM_PLAYER_FIRST), GM_PLAYER_TABLE);
    // 20 records of 128 bytes are 0xA00 bytes, which leads from 0x404148 to 0x404B48; 16 panel
    // records of 32 bytes then end at 0x404D48.
    EXPECT_EQ(gm_actor(GM_ACTOR_COUNT), GM_PANEL_TABLE);
    EXPECT_EQ(gm_panel_record(GM_PANEL_COUNT), 0x404D48u); // game state below A5 begins here

    // stage_map is the part of the screen grid from row 2, column 2 to row 27, column 37.
    EXPECT_EQ(gm_stage_cell(GM_STAGE_MAP_FIRST_ROW, GM_STAGE_MAP_FIRST_COLUMN), GM_STAGE_MAP);
    // Cells are one byte, and rows 2 to 27 by columns 2 to 37 make 26 rows of 36 bytes. The last
    // cell is at offset 26 * 36 - 1 = 935.
    EXPECT_EQ(gm_stage_cell(GM_STAGE_MAP_LAST_ROW, GM_STAGE_MAP_LAST_COLUMN),
              GM_STAGE_MAP + GM_STAGE_MAP_ROWS * GM_STAGE_MAP_ROW_BYTES - 1);
    // One row down in the same column is 36 bytes on.
    EXPECT_EQ(gm_stage_cell(3, 2), GM_STAGE_MAP + GM_STAGE_MAP_ROW_BYTES);

    // Sound grid element (row, column) and its value byte.
    EXPECT_EQ(gm_sound_grid_word(gm_sound_grid_element(1, 1)), GM_SOUND_CHANNEL_GRID);
    // Rows and columns count from 1, so (4, 8) is the last of 32 elements, number 31 from zero.
    // Its word lies at 31 * 2 = 62 bytes, and its value byte, in an array of single bytes, at 31.
    EXPECT_EQ(gm_sound_grid_word(gm_sound_grid_element(4, 8)), GM_SOUND_CHANNEL_GRID + 62);
    EXPECT_EQ(gm_sound_grid_value(gm_sound_grid_element(1, 1)), GM_SOUND_GRID_VALUE);
    EXPECT_EQ(gm_sound_grid_value(gm_sound_grid_element(4, 8)), GM_SOUND_GRID_VALUE + 31);
}

// The length depends on the command byte and does not grow with it: 0x8F takes 5 bytes but 0x89
// takes 7. The last two rows give 0, so code that steps by this length would not move on such a
// byte and has to handle it separately.
TEST(GameMap, SoundCommandLengths) {
    struct Case {
        uint8_t cmd;
        uint32_t length;
    };
    const Case cases[] = {{0x81, 3}, {0x82, 3}, {0x86, 4}, {0x88, 4}, {0x8F, 5}, {0x8C, 6},
                          {0x8D, 6}, {0x8E, 6}, {0x89, 7}, {0x80, 0}, {0x00, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << int(c.cmd));
        EXPECT_EQ(gm_sound_cmd_length(c.cmd), c.length);
    }
}

} // namespace
