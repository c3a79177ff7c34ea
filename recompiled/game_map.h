// The game program's memory map: addresses of its variables, tables and pools, and the byte offsets
// and sizes of its records. The records are big-endian bytes on the 68000 bus, so routines address
// them as base + offset through rd8..wr32; no host struct is ever laid over game memory.
#pragma once

#include "recompiled/zq_field.h"

#include <cstdint>

// A5 holds the game's globals base from start-up on.
constexpr uint32_t GM_A5 = 0x408000;

// The game addresses its globals as d16(A5): a signed 16-bit displacement reaches
// 0x400000-0x40FFFF. gm_a5_offset(0x404D9D) == -0x3263 names the same byte as A5-0x3263.
constexpr int32_t gm_a5_offset(uint32_t addr) {
    return static_cast<int32_t>(addr - GM_A5);
}
constexpr bool gm_a5_reachable(uint32_t addr) {
    return addr >= GM_A5 - 0x8000u && addr <= GM_A5 + 0x7FFFu;
}
// The address of d16(A5); the displacement is taken as the instruction's signed word.
constexpr uint32_t gm_a5_addr(int32_t disp) {
    return GM_A5 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(disp)));
}

// The main-CPU map as the game uses it.
constexpr uint32_t GM_ROM_BASE = 0x000000;
constexpr uint32_t GM_ROM_END = 0x200000;
constexpr uint32_t GM_WRAM_BASE = 0x400000;
constexpr uint32_t GM_WRAM_SIZE = 0x20000; // mirrored once up to 0x43FFFF
constexpr uint32_t GM_PALETTE_BASE = 0x440000;
constexpr uint32_t GM_PORT_BASE = 0x4A0000;
constexpr uint32_t GM_SPRITE_RAM = 0x600000;
constexpr uint32_t GM_PLAYFIELD_RAM = 0x610000;
constexpr uint32_t GM_TEXT_RAM = 0x61C000;
constexpr uint32_t GM_CHAR_RAM = 0x61E000;
constexpr uint32_t GM_LINE_RAM = 0x620000;
constexpr uint32_t GM_PIVOT_RAM = 0x630000;
constexpr uint32_t GM_VIDEO_CTRL = 0x660000;
constexpr uint32_t GM_SHARED_RAM = 0xC00000;
constexpr uint32_t GM_SHARED_RAM_SIZE = 0x800;

// ---- Records shared by several groups of routines --------------------------------------------------

// sprite_header_t: the first 20 bytes of every record of a registered table.
constexpr Field<uint8_t> SPR_FLAGS{0};           // byte
constexpr Field<uint32_t> SPR_HEAD{0};           // long: flags, misc, status and facing, cleared together
constexpr Field<uint16_t> SPR_FLAGS_AND_MISC{0}; // word: flags and misc, cleared together
constexpr Field<uint8_t> SPR_MISC{1};            // byte: low nibble the mover's result bits
constexpr Field<uint8_t> SPR_STATUS{2};          // byte
constexpr Field<uint8_t> SPR_FACING{3};          // byte
constexpr Field<uint16_t> SPR_SPRITE{4};         // word: bits 13-15 definition table, 0-12 entry
constexpr Field<uint32_t> SPR_X{6};              // long, 16.16
constexpr Field<uint32_t> SPR_Y{10};             // long, 16.16
// Most code reads only the integer word of a position.
constexpr Field<uint16_t> SPR_X_INT{6};
constexpr Field<uint16_t> SPR_X_FRAC{8};
constexpr Field<uint16_t> SPR_Y_INT{10};
constexpr Field<uint8_t> SPR_Y_INT_LOW{11}; // byte: the low byte of the y word (an 8-bit rise test)
constexpr Field<uint16_t> SPR_Y_FRAC{12};
constexpr Field<uint8_t> SPR_COLOUR{14};
constexpr Field<uint8_t> SPR_TABLE_BYTE{15};
constexpr Field<uint16_t> SPR_ATTR{16};     // word: zoom
constexpr Field<uint8_t> SPR_ATTR_HIGH{16}; // byte: vertical shrink
constexpr Field<uint8_t> SPR_ATTR_LOW{17};  // byte: horizontal shrink
constexpr Field<uint16_t> SPR_DEPTH{18};    // word: sort key
constexpr uint32_t SPR_HEADER_SIZE = 20;

constexpr uint8_t SPR_FLAG_LIVE = 0x80;
constexpr uint8_t SPR_FLAG_FRAME_MIRRORED = 0x10;
constexpr uint8_t SPR_FLAG_ZOOMED = 0x08;
constexpr uint8_t SPR_FLAG_VISIBLE = 0x04;
constexpr uint8_t SPR_FLAG_DRAWN_MIRRORED = 0x02;
constexpr uint8_t SPR_FLAG_FRAME_FLAG = 0x01;
// The sprite list takes a record when both of these are set.
constexpr uint8_t SPR_FLAGS_DRAWN = SPR_FLAG_LIVE | SPR_FLAG_VISIBLE;

// The record's flags byte as the sprite list tests it: live and visible.
constexpr bool gm_drawn(uint8_t flags) {
    return (flags & SPR_FLAGS_DRAWN) == SPR_FLAGS_DRAWN;
}

// The object mover's result bits in misc; the low nibble is cleared before each move test.
constexpr uint8_t SPR_MISC_STOPPED_V = 0x01;
constexpr uint8_t SPR_MISC_STOPPED_H = 0x02;
constexpr uint8_t SPR_MISC_STOPPED_RIGHT = 0x04;
constexpr uint8_t SPR_MISC_STOPPED_LEFT = 0x08;
constexpr uint8_t SPR_MISC_MOVE_RESULT = 0x0F;

constexpr uint8_t SPR_STATUS_SCRIPT_END = 0x80;
constexpr uint8_t SPR_STATUS_NO_MOVE_TEST = 0x40;
constexpr uint8_t SPR_STATUS_CEILING = 0x01;
constexpr uint8_t SPR_STATUS_LANDED = 0x02;
// Cleared before each move test.
constexpr uint8_t SPR_STATUS_MOVE_RESULT = SPR_STATUS_CEILING | SPR_STATUS_LANDED;
constexpr uint8_t SPR_FACING_DIRECTION = 0x01;
constexpr uint8_t SPR_FACING_HIT = 0x10;
constexpr uint8_t SPR_FACING_WRAPPED = 0x20;
constexpr uint8_t SPR_FACING_NO_WRAP = 0x40;

// Animation frame words: bit 15 mirrored (negate first), bit 14 the frame flag, the rest the code.
// The code is the negated value with only bit 14 cleared, so 0x8000 (its own negation) keeps bit 15.
constexpr uint16_t GM_FRAME_MIRRORED = 0x8000;
constexpr uint16_t GM_FRAME_FLAG = 0x4000;
constexpr uint16_t GM_FRAME_CODE_MASK = static_cast<uint16_t>(~GM_FRAME_FLAG);
constexpr uint16_t GM_FRAME_END = 0; // ends the script

struct gm_frame_t {
    uint8_t flags; // SPR_FLAG_FRAME_MIRRORED and SPR_FLAG_FRAME_FLAG as the frame sets them
    uint16_t code; // the sprite word
};
constexpr gm_frame_t gm_frame_decode(uint16_t word) {
    const bool mirrored = (word & GM_FRAME_MIRRORED) != 0;
    const uint16_t v = mirrored ? static_cast<uint16_t>(0u - word) : word;
    const uint8_t flags = static_cast<uint8_t>((mirrored ? SPR_FLAG_FRAME_MIRRORED : 0) |
                                               ((v & GM_FRAME_FLAG) ? SPR_FLAG_FRAME_FLAG : 0));
    return {flags, static_cast<uint16_t>(v & GM_FRAME_CODE_MASK)};
}
// The bits of flags an animation step replaces with the frame's.
constexpr uint8_t SPR_FLAGS_OF_FRAME = SPR_FLAG_FRAME_MIRRORED | SPR_FLAG_FRAME_FLAG;

// display_record_t: a sprite header and 12 bytes of the owner's.
constexpr uint32_t DISPLAY_RECORD_SIZE = 32;

// object_t (64 bytes).
// Plorbs, shots and the effects of plorbs keep their owning player at +21; the word there is the
// owner byte with the byte after it.
constexpr Field<uint8_t> OBJ_OWNER{21};        // byte
constexpr Field<uint16_t> OBJ_OWNER_WORD{21};  // word
constexpr Field<uint16_t> OBJ_MOVE_KIND{22};   // word
constexpr Field<uint8_t> OBJ_HITBOX{24};       // byte
constexpr Field<uint16_t> OBJ_HITBOX_WORD{24}; // word: the hit-box index in both bytes
constexpr Field<uint32_t> OBJ_POS2_X{26};      // long
constexpr Field<uint32_t> OBJ_POS2_Y{30};      // long
constexpr Field<int16_t> OBJ_POS2_X_INT{26};
constexpr Field<uint16_t> OBJ_POS2_X_FRAC{28};
constexpr Field<int16_t> OBJ_POS2_Y_INT{30};
constexpr Field<uint16_t> OBJ_POS2_Y_FRAC{32};
constexpr Field<uint16_t> OBJ_EFFECT_CODE{34}; // word
// The contact cases at +34 of every shot-pool record, shots and effects alike (bits 0-2 the player
// case, 3-5 the enemy case): a byte of its own.
constexpr Field<uint8_t> OBJ_CONTACT_BITS{34};
constexpr Field<uint8_t> OBJ_EFFECT_KIND{36};   // byte
constexpr Field<uint8_t> OBJ_EFFECT_FLAGS{37};  // byte
constexpr Field<uint16_t> OBJ_EFFECT_TIMER{38}; // word
constexpr Field<uint16_t> OBJ_EFFECT_PARAM{
    44}; // word: an effect's set-up parameter (a countdown for some kinds)
constexpr uint8_t OBJ_EFFECT_FLAG_ANIMATE = 0x08;
constexpr uint8_t OBJ_EFFECT_FLAG_ONE_SHOT = 0x01;
constexpr uint8_t OBJ_EFFECT_HITBOX = 0x17;    // in both +24 and +25 of a new effect
constexpr Field<uint32_t> OBJ_PARENT{48};      // long
constexpr Field<uint32_t> OBJ_SCRIPT{56};      // long
constexpr Field<uint16_t> OBJ_FRAME_DELAY{60}; // signed word
constexpr Field<uint16_t> OBJ_FRAME_INDEX{62}; // signed word
constexpr uint32_t OBJECT_SIZE = 64;
// Plorbs, shots and the effects of the shot pool: the kind given at creation (plorbs 3, or 34 when
// created floating; shots and effects the low byte of their method number) and the routine the
// object driver runs for the record every frame.
constexpr Field<uint8_t> OBJ_KIND{20};     // byte
constexpr Field<uint32_t> OBJ_ROUTINE{52}; // long
// A plorb's own fields, and the flight speed that plorbs and plain shots share.
constexpr Field<uint32_t> OBJ_HELD_ENEMY{34};   // long: the enemy caught in the plorb, 0 none
constexpr Field<uint8_t> OBJ_CONTACT_COUNT{40}; // byte
constexpr Field<uint8_t> OBJ_DRIFT_BITS{41};    // byte: current fields (low nibble), separation (high)
constexpr Field<uint8_t> OBJ_PUSH{42}; // byte: bits 6-7 direction (3 none), bits 4-5 the pushing player
constexpr Field<uint8_t> OBJ_PLORB_STATE{43};   // byte: the branch of the plorb routine
constexpr Field<uint32_t> OBJ_FLIGHT_SPEED{44}; // long, 16.16, signed: the horizontal flight step
// Status-panel objects use these in place of the effect and script fields.
constexpr Field<uint16_t> OBJ_PANEL_TIMER{28};  // word
constexpr Field<uint32_t> OBJ_PANEL_SCRIPT{30}; // long
constexpr Field<uint16_t> OBJ_PANEL_INDEX{34};  // word
constexpr Field<uint16_t> OBJ_PANEL_DELAY{36};  // word

// actor_t (128 bytes).
constexpr Field<uint16_t> ACT_MOVE_KIND{22};    // word
constexpr Field<uint8_t> ACT_HITBOX{24};        // byte
constexpr Field<uint16_t> ACT_HITBOX_WORD{24};  // word: two hit-box index bytes
constexpr Field<uint32_t> ACT_TARGET_POS_X{26}; // long
constexpr Field<uint32_t> ACT_TARGET_POS_Y{30}; // long
constexpr Field<uint16_t> ACT_TARGET_POS_X_INT{26};
constexpr Field<uint16_t> ACT_TARGET_POS_X_FRAC{28};
constexpr Field<uint16_t> ACT_TARGET_POS_Y_INT{30};
constexpr Field<uint16_t> ACT_TARGET_POS_Y_FRAC{32};
constexpr Field<uint32_t> ACT_ANIM_TABLE{34};            // long
constexpr Field<uint32_t> ACT_ANIM_SCRIPT{38};           // long
constexpr Field<uint32_t> ACT_ANIM_CURSOR{42};           // long
constexpr Field<uint16_t> ACT_ANIM_DELAY{46};            // word
constexpr Field<uint32_t> ACT_ANIM_DELAY_AND_NUMBER{46}; // long: anim_delay and anim_number, cleared together
constexpr Field<uint16_t> ACT_ANIM_NUMBER{48};           // word
constexpr Field<uint32_t> ACT_BEHAVIOUR_TABLE{50};       // long
constexpr Field<uint32_t> ACT_BEHAVIOUR{54};             // long
constexpr Field<uint32_t> ACT_FRAME_ROUTINE{58};         // long, 0 = none
constexpr Field<uint16_t> ACT_BEHAVIOUR_NUMBER{62};      // word
constexpr Field<uint16_t> ACT_CLASS{76};                 // word
constexpr Field<uint16_t> ACT_KIND{78};                  // word: the enemy kind, an index of the kind table
constexpr uint32_t ACT_STATE = 96;                       // bytes +96 to +117
// Players: the two walk indexes of the state, whose sum is the player's character; the second is
// its character base (the icon colour, the plorbs' colour and script row).
constexpr Field<uint16_t> ACT_CHARACTER_OFFSET{102};
constexpr Field<uint16_t> ACT_CHARACTER_BASE{110};
constexpr Field<uint16_t> ACT_SHOT_KIND{108};   // players: signed word, -1 cannot fire
constexpr Field<uint8_t> ACT_FLAGS2{118};       // byte
constexpr Field<uint16_t> ACT_FLAGS2_WORD{118}; // word: flags2 and the byte after it, cleared at set-up
// Enemies: the two timing periods, reloaded from the ROM period tables B and A; players keep their
// index in the second word.
constexpr Field<uint16_t> ACT_PERIOD_B{120};
constexpr Field<uint16_t> ACT_PERIOD_A{122};
constexpr Field<uint16_t> ACT_PLAYER_INDEX{122}; // word (players)
constexpr Field<uint32_t> ACT_TARGET{124};       // long
constexpr uint32_t ACTOR_SIZE = 128;
constexpr uint32_t ACT_BEHAVIOUR_COUNT = 5; // behaviour numbers 0-4

// actor_t fields of the behaviour code (jumps and falls) and of the enemy driver.
constexpr Field<int32_t> ACT_VSPEED{64};           // 16.16: vertical speed of a jump or fall
constexpr Field<uint16_t> ACT_JUMP_HEIGHT{72};     // y word at the jump start
constexpr Field<uint8_t> ACT_JUMP_HEIGHT_LOW{73};  // the rise test reads only this byte of it
constexpr Field<uint8_t> ACT_JUMP_CURVE{80};       // nonzero: the class's list of speeds; 0: gravity
constexpr Field<uint8_t> ACT_JUMP_DIR{82};         // direction at the jump start: 1, 0 or 0xFF
constexpr Field<uint8_t> ACT_STEER{83};            // current steering: 1, 0 or 0xFF
constexpr Field<uint16_t> ACT_START_BEHAVIOUR{84}; // the kind initialiser's behaviour, for restarts
constexpr Field<uint16_t> ACT_CURVE_INDEX{86};     // next entry of the jump speed list
// 0 none, 1 caught in a plorb, 2 and 3 knocked out, 4 stopped by a freeze; the driver treats 5 as 0.
constexpr Field<uint16_t> ACT_HIT_KIND{88};
constexpr Field<uint16_t> ACT_BONUS_CODE{92};
// Enemies: the kind byte from the kind lookup (or the variant), the colour the driver gives back.
constexpr Field<uint8_t> ACT_KIND_BYTE{94};

// display_cell_t (10 bytes).
constexpr Field<uint32_t> CELL_IMAGE{0};
constexpr Field<uint32_t> CELL_PLACEMENT{4};
constexpr Field<uint16_t> CELL_POSITION{8};
constexpr Field<uint8_t> CELL_ATTRIBUTE{9};
constexpr uint32_t DISPLAY_CELL_SIZE = 10;

// ---- The registered record tables and their pools --------------------------------------------------

constexpr uint32_t GM_TABLE_KIND_PRIORITY = 0x00020003;
constexpr uint32_t GM_DISPLAY_TABLE = 0x400E48;
constexpr uint32_t GM_DISPLAY_COUNT = 88;
constexpr uint32_t GM_OBJECT_TABLE = 0x401948;
constexpr uint32_t GM_OBJECT_COUNT = 160;
constexpr uint32_t GM_PLORB_POOL = 0x401948; // view: records 0-23, the start of object_table
constexpr uint32_t GM_PLORB_COUNT = 24;
constexpr uint32_t GM_SHOT_POOL = 0x401F48; // records 24-67
constexpr uint32_t GM_SHOT_COUNT = 44;
constexpr uint32_t GM_EFFECT_POOL = 0x402A48; // records 68-139
constexpr uint32_t GM_EFFECT_COUNT = 72;
constexpr uint32_t GM_SPECIAL_POOL = 0x403C48; // records 140-159
constexpr uint32_t GM_SPECIAL_COUNT = 20;
constexpr uint32_t GM_ACTOR_TABLE = 0x404148;
constexpr uint32_t GM_ACTOR_COUNT = 20;
constexpr uint32_t GM_ENEMY_TABLE = 0x404148; // view: actors 0-15, the start of actor_table
constexpr uint32_t GM_ENEMY_COUNT = 16;
constexpr uint32_t GM_PLAYER_TABLE = 0x404948; // actors 16-19
constexpr uint32_t GM_PLAYER_COUNT = 4;
constexpr uint32_t GM_PANEL_TABLE = 0x404B48;
constexpr uint32_t GM_PANEL_COUNT = 16;

// Records by index; the pools are ranges of these indexes.
constexpr uint32_t gm_display_record(uint32_t index) {
    return GM_DISPLAY_TABLE + index * DISPLAY_RECORD_SIZE;
}
constexpr uint32_t gm_panel_record(uint32_t index) {
    return GM_PANEL_TABLE + index * DISPLAY_RECORD_SIZE;
}
constexpr uint32_t gm_object(uint32_t index) {
    return GM_OBJECT_TABLE + index * OBJECT_SIZE;
}
constexpr uint32_t gm_actor(uint32_t index) {
    return GM_ACTOR_TABLE + index * ACTOR_SIZE;
}
constexpr uint32_t GM_PLORB_FIRST = 0;
constexpr uint32_t GM_SHOT_FIRST = 24;
constexpr uint32_t GM_EFFECT_FIRST = 68;
constexpr uint32_t GM_SPECIAL_FIRST = 140;
constexpr uint32_t GM_PLAYER_FIRST = 16; // actor index of player 1

// Display records the game uses by address.
constexpr uint32_t GM_DISPLAY_RECORD_4 = 0x400EC8;
constexpr uint32_t GM_DISPLAY_RECORD_48 = 0x401448;
constexpr uint32_t GM_DISPLAY_RECORD_49 = 0x401468;
constexpr uint32_t GM_DISPLAY_RECORD_50 = 0x401488; // the first of the title pages' records

// ---- Tables in the game ROM ------------------------------------------------------------------------
// The sprite-definition pointer list at 0x0EECBC is GM_ROM_SPRITE_DEF_TABLES of gm_sprite_list.h.

constexpr uint32_t GM_ROM_HITBOX_TABLE = 0x016B72;      // the collision test's boxes by hit-box index
constexpr uint32_t GM_ROM_MOVER_JUMP_TABLE = 0x015114;  // the object mover's cases by move_kind
constexpr uint32_t GM_ROM_CLASS_SPEED_TABLE = 0x01BCE0; // by enemy class (and speed_class)
constexpr uint32_t GM_ROM_CLASS_METHOD_TABLE = 0x0426DE;
constexpr uint32_t GM_ROM_SOUND_TABLE = 0x0E8000;        // sound entry table: long per sound code
constexpr uint32_t GM_ROM_SOUND_LIMIT = 0x0E8340;        // signed word: the highest valid sound code
constexpr uint32_t GM_ROM_INPUT_CHANNEL_INIT = 0x0EDD74; // 80 bytes: the four input records' start values
constexpr uint32_t GM_ROM_INPUT_CHANNEL_INIT_SIZE = 80;
constexpr uint32_t GM_ROM_REGION_WORD = 0x0FFFFE;      // last word of the program ROM: regional variants
constexpr uint32_t GM_ROM_SINE = 0x005D16;             // 256 signed words by angle byte
constexpr uint32_t GM_ROM_PATTERN_POINTERS = 0x00257A; // longs, 24 bytes per map_draw_row
// Line-RAM row word per screen orientation: the word at + 2 x screen_flip as a signed word (0x0064D2
// when flipped).
constexpr uint32_t GM_ROM_FLIP_ROW_WORD = 0x0064D4;
constexpr uint32_t GM_ROM_REGION_3_SWITCH = 0x00033C;    // long: nonzero, region 3's own sign and title
constexpr uint32_t GM_ROM_WALK_SCRIPTS = 0x018590;       // + 32 class + 4 speed: walk animation scripts
constexpr uint32_t GM_ROM_PLAYER_PALETTES = 0x01988C;    // 128 bytes per colour set
constexpr uint32_t GM_ROM_CLASS_JUMP_SPEED = 0x01BD68;   // longs by class: jump speed, 16.16, negative up
constexpr uint32_t GM_ROM_CLASS_JUMP_SPEED_B = 0x01BDAC; // longs by class: the twin jump start's speeds
constexpr uint32_t GM_ROM_BEHAVIOUR_ANIM = 0x01BE98;     // words by behaviour number
constexpr uint32_t GM_ROM_BEHAVIOUR_MOVE = 0x01BEA2; // words by behaviour number, 0xFFFF keeps the move kind
constexpr uint32_t GM_ROM_TILE_PATTERNS = 0x021254;
constexpr uint32_t GM_BLANK_DIGIT_IMAGE = 0x065860;      // the blank digit's image
constexpr uint32_t GM_ROM_ITEM_TABLE = 0x0AAA60;         // 8 bytes per effect code: word +6 the item type
constexpr uint32_t GM_ROM_TARGET_PLAYERS = 0x0C9B78;     // 4 longs: actor_t of players 0-3
constexpr uint32_t GM_ROM_HP_BAR_SCALE_WORDS = 0x0D17C2; // words by hp_bar_scale
constexpr uint32_t GM_ROM_LINE_SECTION_BITS = 0x0EE170;  // word per line-RAM section
constexpr uint32_t GM_ROM_GLYPHS = 0x0F5480;             // character images, 0x1001 words

// An optional RAM copy of the sound entry table, used when its tag is present.
constexpr uint32_t GM_SOUND_COPY_TAG = 0x418000; // the four bytes "KORV"
constexpr uint32_t GM_SOUND_COPY_TAG_VALUE = 0x4B4F5256;
constexpr uint32_t GM_SOUND_COPY_LETTER = 0x418004; // the byte 'O'
constexpr uint8_t GM_SOUND_COPY_LETTER_VALUE = 'O';
constexpr uint32_t GM_SOUND_COPY_TABLE = 0x418008;

// ---- Code sets the routines pass to each other -----------------------------------------------------

// Sound codes: 139 passes every mute gate; player 2's sound is player 1's plus 32.
constexpr uint16_t GM_SOUND_CODE_ALWAYS = 139;
constexpr uint16_t GM_SOUND_CODE_PLAYER_STEP = 32;
constexpr uint16_t GM_MUSIC_NONE = 0xFFFF;

// Command bytes of sound_cmd_t and the total length (length byte included) the game gives each.
constexpr uint8_t GM_SOUND_CMD_START = 0x81;     // 03 81 ch
constexpr uint8_t GM_SOUND_CMD_RELEASE = 0x82;   // 03 82 ch
constexpr uint8_t GM_SOUND_CMD_STOP = 0x86;      // 04 86 ch p
constexpr uint8_t GM_SOUND_CMD_SECOND = 0x88;    // 04 88 ch q
constexpr uint8_t GM_SOUND_CMD_MUSIC_END = 0x89; // 07 89 ch p1 p2 p3 00
constexpr uint8_t GM_SOUND_CMD_PARAM = 0x8C;     // 06 8C ch n 04 v
constexpr uint8_t GM_SOUND_CMD_GRID_A = 0x8D;    // 06 8D row col p q
constexpr uint8_t GM_SOUND_CMD_GRID_B = 0x8E;    // 06 8E row col p q
constexpr uint8_t GM_SOUND_CMD_GRID = 0x8F;      // 05 8F row col v
// 0 for a byte the game never sends.
constexpr uint32_t gm_sound_cmd_length(uint8_t cmd) {
    switch (cmd) {
        case GM_SOUND_CMD_START:
        case GM_SOUND_CMD_RELEASE: return 3;
        case GM_SOUND_CMD_STOP:
        case GM_SOUND_CMD_SECOND: return 4;
        case GM_SOUND_CMD_GRID: return 5;
        case GM_SOUND_CMD_PARAM:
        case GM_SOUND_CMD_GRID_A:
        case GM_SOUND_CMD_GRID_B: return 6;
        case GM_SOUND_CMD_MUSIC_END: return 7;
        default: return 0;
    }
}

// Bytes queued in serial_ring; every message ends with GM_SERIAL_END.
constexpr uint8_t GM_SERIAL_COIN = 0xE4;
constexpr uint8_t GM_SERIAL_SERVICE_CREDIT = 0xE5;
constexpr uint8_t GM_SERIAL_MESSAGE_A = 0xA0; // + n
constexpr uint8_t GM_SERIAL_MESSAGE_B = 0xA8; // + n
constexpr uint8_t GM_SERIAL_GAME_OVER = 0xB8; // + player
constexpr uint8_t GM_SERIAL_FLUSH = 0xE1;
constexpr uint8_t GM_SERIAL_LINE_RESET = 0xE0;
constexpr uint8_t GM_SERIAL_END = 0xFF;

// The HUD number routine's cases 0-10 (above 10 it bails); effect codes the allocator takes.
constexpr uint32_t GM_HUD_NUMBER_CASE_MAX = 10;
constexpr uint32_t GM_EFFECT_CODE_LIMIT = 333; // codes below this

// ---- Stage map --------------------------------------------------------------------------------------

// A zero cell is solid, a nonzero cell open. Screen row r and column c (8-pixel units) address the
// cell at GM_STAGE_MAP_ORIGIN + 36r + c; stage_map itself covers rows 2-27 and columns 2-37.
constexpr uint32_t GM_STAGE_MAP_ROW_BYTES = 36;
constexpr uint32_t GM_STAGE_MAP_ROWS = 26;
constexpr uint32_t GM_STAGE_MAP_ORIGIN = 0x4074DE;
constexpr uint32_t GM_STAGE_MAP_FIRST_ROW = 2;
constexpr uint32_t GM_STAGE_MAP_LAST_ROW = 27;
constexpr uint32_t GM_STAGE_MAP_FIRST_COLUMN = 2;
constexpr uint32_t GM_STAGE_MAP_LAST_COLUMN = 37;
constexpr uint32_t gm_stage_cell(uint32_t row, uint32_t column) {
    return GM_STAGE_MAP_ORIGIN + GM_STAGE_MAP_ROW_BYTES * row + column;
}

// ---- Shared variables ------------------------------------------------------------------------------
constexpr uint32_t GM_SCREEN_FLIP = 0x400000;  // word: 0xFFFF when the picture is drawn flipped, 0 otherwise
constexpr uint32_t GM_CURRENT_TASK = 0x400018; // long: address of the running task's task_t record
constexpr uint32_t GM_TASK_TABLE = 0x40001C;   // 16 x task_t: the kernel's 16 cooperative task records
constexpr uint32_t GM_TASK_INDEX = 0x400122;   // word: index of the running task
constexpr uint32_t GM_TASK_ID = 0x400123;      // byte: id byte of the running task
constexpr uint32_t GM_COIN_INHIBIT = 0x40019E; // byte: no recompiled routine writes it
constexpr uint32_t GM_EEPROM_IMAGE = 0x4001A0; // 64 words: RAM copy of the 64-word serial EEPROM
constexpr uint32_t GM_GAME_SETTINGS =
    0x4001AA; //  word  word 5 of eeprom_image: bit 15 clear = flipped screen, bit 14 demo sounds, bit 13
              //  player entry option, bits 2-5 coin and start options
constexpr uint32_t GM_CREDITS = 0x400222;        // word: the common credit counter
constexpr uint32_t GM_COIN_UNITS = 0x40022C;     // word: coins counted toward the next credit
constexpr uint32_t GM_CREDIT_PRICE = 0x40025A;   // word: price of a start in coin units
constexpr uint32_t GM_CREDIT_PRICE_B = 0x40025C; // word: the first word of coin rate A
constexpr uint32_t GM_SCROLL_X = 0x40027C;       // 5 longs: layer x scroll positions
constexpr uint32_t GM_SCROLL_Y = 0x400290;       // 5 longs: layer y scroll positions
constexpr uint32_t GM_DEFERRED_COPY_TABLE =
    0x4002A4; // 64 x deferred_copy_t: deferred-copy slots queued by A-line service 0x1F
constexpr uint32_t GM_TIMER_TABLE = 0x4006A4;   // 8 x timer_slot_t: timer slots
constexpr uint32_t GM_INPUT_CHANNEL = 0x4006E4; // 4 x input_channel_t: four 20-byte input records initialised
                                                // at start-up from 80 bytes of ROM at 0x0EDD74
constexpr uint32_t GM_INPUT_CHANNEL_SIZE = 20;
constexpr uint32_t GM_INPUT_CHANNEL_COUNT = 4;
constexpr uint32_t GM_INPUT_PLAYER_1 = 0x4006E4; // view: record 0 of input_channel
constexpr uint32_t GM_INPUT_PLAYER_2 = 0x4006F8;
constexpr uint32_t GM_SPRITE_TABLE_REGISTRY =
    0x400764; // 8 x sprite_table_desc_t: descriptors of the sprite tables registered by A-line service 0x23
constexpr uint32_t GM_SOUND_TABLE_PTR = 0x400CB8; // long: address of the sound entry table
constexpr uint32_t GM_SOUND_MUTE = 0x400CBC; //  byte  nonzero: the sound request refuses every code but 139
constexpr uint32_t GM_SOUND_MODE =
    0x400CBD; // byte: 2 = the sound request ignores everything, 1 = only codes with bit 15 clear, 0 = normal
constexpr uint32_t GM_SOUND_PENDING = 0x400CC0; // 128 bytes, one per channel 0-127: the sound request
                                                // Zq_0F42E6 stores there the channel byte of a sound entry
constexpr uint32_t GM_SOUND_CMD = 0x400D40;     // sound_cmd_t: build buffer of one sound command
constexpr uint32_t GM_SERIAL_RING = 0x400D54;   // 128 bytes: serial output byte ring
constexpr uint32_t GM_SERIAL_RING_SIZE = 128;
constexpr uint32_t GM_SERIAL_WRITE_INDEX = 0x400DD6; // word
constexpr uint32_t GM_SERIAL_READ_INDEX = 0x400DD8;  // word
constexpr uint32_t GM_SERIAL_DIGITS =
    0x400DDA; // bytes: decimal digit buffer filled by the number-to-digits routine for serial messages
constexpr uint32_t GM_SOUND_CHANNEL_GRID = 0x400E08; // 32 words: 4 x 8 grid of channel words
constexpr uint32_t GM_SOUND_GRID_VALUE = 0x400DE8;   // 32 bytes: the value to send per element
// Grid element e = 8 * (row - 1) + column, rows 1-4 and columns 1-8.
constexpr uint32_t gm_sound_grid_element(uint32_t row, uint32_t column) {
    return 8 * (row - 1) + column;
}
constexpr uint32_t gm_sound_grid_word(uint32_t element) {
    return GM_SOUND_CHANNEL_GRID - 2 + 2 * element;
}
constexpr uint32_t gm_sound_grid_value(uint32_t element) {
    return GM_SOUND_GRID_VALUE - 1 + element;
}
constexpr uint32_t GM_LAST_SOUND = 0x404D4C;   // word: last sound code passed to the muting sound wrappers
constexpr uint32_t GM_JOIN_REQUEST = 0x404D6C; // 2 bytes: per-player join flags
constexpr uint32_t GM_PLAYER_STATE = 0x404D80; // 4 bytes: per-player state byte
constexpr uint32_t GM_GAME_VARIANT =
    0x404D8E; // word: bit 0 selects the alternate stage maps and is stored with each high-score entry
constexpr uint32_t GM_GAME_MODE = 0x404D95; // byte: 2 while a game is being played
constexpr uint8_t GM_GAME_MODE_PLAYING = 2;
constexpr uint8_t GM_PLAYER_IN_PLAY = 2;             // player_state
constexpr uint32_t GM_CREDIT_BLINK_TIMER = 0x404D96; // byte: set to 120 when credits change
constexpr uint32_t GM_JOIN_ENABLE = 0x404D9D;        // byte: nonzero while players may join
constexpr uint32_t GM_XORSHIFT_STATE = 0x407506;     // long: state of the xorshift random generator
constexpr uint32_t GM_STAGE_MAP_HEADER = 0x407520;   // 8 bytes: header of the current stage map
constexpr uint32_t GM_STAGE_MAP = 0x407528;          // 26*36 bytes: stage map cells, rows of 36 bytes
constexpr uint32_t GM_ROUND_COUNTER = 0x4080F4;      // word: number drawn
constexpr uint32_t GM_STAGE_AREA = 0x4080F6;         // word: stage group index
constexpr uint32_t GM_STAGE_NUMBER = 0x4080F8;       // word: stage number within stage_area
constexpr uint32_t GM_ROUND_NUMBER = 0x408104;       // word: round number word
constexpr uint32_t GM_SCENE_LAYER_TABLE = 0x408106;  // 4 bytes[10]: 4 rows of 10 bytes
constexpr uint32_t GM_SCENE_LAYER_PTR = 0x408150;   // long: pointer set by scene set-ups and read by 0x00EBA0
constexpr uint32_t GM_PLAY_TIME = 0x408164;         // 2 longs: per-player frame counters while in play
constexpr uint32_t GM_PANEL_STATE = 0x408184;       // 2 words: per-player panel state words
constexpr uint32_t GM_RASTER_PHASE = 0x4081A8;      // word: phase of the scroll/raster state machine
constexpr uint32_t GM_MAP_DRAW_ROW = 0x4081AC;      // word: row parameter of the stage map drawing
constexpr uint32_t GM_SPEED_CLASS = 0x4081C8;       // word: index into the class speed table
constexpr uint32_t GM_STAGE_NUMBER_PREV = 0x4081E2; // word: stage number of the previous round
constexpr uint32_t GM_STAGE_TUNE = 0x4081E6;        // word: music code of the current stage
constexpr uint32_t GM_ROUND_PARAMS = 0x4081EA; // 6 words: round parameter words loaded from ROM by 0x00B2E8
constexpr uint32_t GM_ROUND_EVENT_FLAG = 0x4081FB; // byte: set by item and boss code, cleared by the round
                                                   // bonus code, tested by the round clear sequence
constexpr uint32_t GM_ROUND_SETTING = 0x408207;    // byte: selects the round parameter set
constexpr uint32_t GM_DEMO_SOUND_OFF = 0x40821C;   // byte: 0xFF when demo sounds are off
constexpr uint32_t GM_TOP_SCORE = 0x408220;        // long: top score shown in the HUD
constexpr uint32_t GM_PLAYER_SCORE = 0x408230;     // 2 longs: per-player score
constexpr uint32_t GM_TOP_SCORE_STAGE = 0x408240;  // word: stage word of the top score
constexpr uint32_t GM_PLAYER_ITEM_BITS =
    0x40824A; // rows of 8 bytes: per-player rows of 8 bytes cleared on player entry and by Zq_0D1D58
constexpr uint32_t GM_PLAYER_LIVES = 0x408272;        // 4 bytes: per-player lives
constexpr uint32_t GM_PLAYER_ITEM_FLAGS = 0x408276;   // 4 bytes: per-player flag bytes
constexpr uint32_t GM_ENEMY_VARIANT_COUNT = 0x40832A; // byte: count tested
constexpr uint32_t GM_ENEMY_VARIANT =
    0x40832B; // 25 bytes: per-kind byte table read by the enemy initialisers
constexpr uint32_t GM_SCREEN_RESET_FLAG = 0x408344;  // byte: cleared by the screen set-ups
constexpr uint32_t GM_PLAYER_PANEL_TIMER = 0x40849C; // 2 words: per-player countdowns
constexpr uint32_t GM_MUSIC_CURRENT = 0x40A0C4;      // word: music code now playing
constexpr uint32_t GM_MUSIC_REQUEST = 0x40A0C8;      // word: music code requested
constexpr uint32_t GM_JINGLE_CODE =
    0x40A284; // word: sound code played by 0x0469A4 when jingle_delay runs out
constexpr uint32_t GM_JINGLE_DELAY = 0x40A286; // word: countdown
constexpr uint32_t GM_ROUND_PLAYER_BITS =
    0x40EA62; // byte: one bit per player, cleared on player entry and by the round bonus code
constexpr uint32_t GM_BONUS_SPAWN_COUNT = 0x40ECE2; // byte: count of bonus effect spawns in the round
constexpr uint32_t GM_ITEM_TAKEN_FLAGS =
    0x40ECEE; // 2 bytes: set to 0xFF by item pick-ups, cleared by the effect-set spawner 0x0B0A10
constexpr uint32_t GM_STAGE_ALT_FLAG = 0x40ECF2; // byte: with stage_area 16 selects alternative tables
constexpr uint32_t GM_BONUS_STATE_FLAG =
    0x40ECF3; // byte: cleared by the round bonus code, read by the per-frame enemy manager
constexpr uint32_t GM_ITEM_COUNTER = 0x40ED0B; // byte: counted down by item pick-ups
constexpr uint32_t GM_EFFECT_COUNTER =
    0x40ED2C; // word: rotating 7-bit counter advanced by every effect allocation
constexpr uint32_t GM_RANK_LEVEL = 0x40ED3C;         // word: difficulty rank
constexpr uint32_t GM_RANK_COUNTER = 0x40ED3E;       // word: difficulty counter 0-31
constexpr uint32_t GM_RANK_TIMER = 0x40ED40;         // word: timer set at round start from ROM tables
constexpr uint32_t GM_RANK_FLAG = 0x40ED43;          // byte: round-state byte written by 0x0B2C24
constexpr uint32_t GM_ENEMY_ROUND_TAG = 0x40ED47;    // word[]: per-enemy words set from round_counter on hits
constexpr uint32_t GM_ZOOM_SCROLL_OFFSET = 0x40ED5C; // word: added to playfield 4 y scroll during play
constexpr uint32_t GM_ZOOM_PARAM = 0x40ED68;         // word: zoom parameter of the line-RAM zoom set-up
constexpr uint32_t GM_HISCORE_SCORE = 0x40ED6C;      // 6 longs: high-score table scores
constexpr uint32_t GM_HISCORE_STAGE = 0x40EDA4;      // 6 words: high-score table stage words
// byte: set to 1 once the name entry has redrawn the entered names; the players' entry slots
// themselves are the bytes after it (GM_HISCORE_ENTRY_SLOT + p)
constexpr uint32_t GM_HISCORE_PLAYER_SLOT = 0x40EDC7;
constexpr uint32_t GM_BONUS_SELECT_FLAG =
    0x40EEC2; // byte: cleared by the bonus selection, set by an enemy manager
constexpr uint32_t GM_TARGET_STATE = 0x40EEC5;        // byte: enemy-targeting state flags
constexpr uint32_t GM_TARGET_PLAYER_FLAGS = 0x40EED0; // 4 bytes: per-player targeting flags
constexpr uint32_t GM_TARGET_REQUEST =
    0x40EED5; // byte: set by player movement, consumed by the enemy manager
constexpr uint32_t GM_BOSS_HIT_POINTS = 0x40EF0C; // word: boss hit points

// ---- Kernel: tasks, interrupt entry, random numbers ------------------------------------------------

constexpr uint32_t GM_CPU_METER_FLAG = 0x400004;  // byte: nonzero writes the task markers
constexpr uint32_t GM_AUX_HOOK = 0x40000C;        // long
constexpr uint32_t GM_VBLANK_HOOK = 0x400010;     // long: called by the interrupt entry when nonzero
constexpr uint32_t GM_KERNEL_SAVED_SP = 0x400014; // long: A7 of the scheduler's caller
constexpr uint32_t GM_RANDOM_STATE = 0x40011C;    // long
constexpr uint32_t GM_RANDOM_S1 = 0x40011C;       // word: view of the high word of random_state
constexpr uint32_t GM_RANDOM_S2 = 0x40011E;       // word: view of the low word of random_state
constexpr uint32_t GM_KERNEL_SAVED_SR = 0x400120; // word
constexpr uint32_t GM_FRAME_FLAGS_WORD = 0x400124;
constexpr uint32_t GM_FRAME_DONE_COUNT = 0x400128;
constexpr uint32_t GM_SET_PARAM_ACK = 0x40012A;
constexpr uint32_t GM_SET_PARAM_VALUE = 0x40012C;
constexpr uint32_t GM_FRAME_COUNTER = 0x400130;
constexpr uint32_t GM_VIDEO_UPDATE_OFF = 0x400132; // byte
constexpr uint32_t GM_FRAME_BUSY = 0x400135;       // byte
constexpr uint32_t GM_IRQ_ENABLE_FLAG = 0x400136;  // byte
constexpr uint32_t GM_FRAME_REQUEST = 0x400137;    // byte

// task_t (16 bytes, record n at GM_TASK_TABLE + 16n; a task's id is its index).
constexpr Field<uint8_t> TASK_FLAGS{0};    // byte
constexpr Field<uint8_t> TASK_OWNER{1};    // byte: id of the creator
constexpr Field<uint16_t> TASK_COUNTER{2}; // word: creation parameter, then passes left to sleep
constexpr Field<uint32_t> TASK_SAVED_SP{4};
constexpr uint32_t TASK_SIZE = 16;
constexpr uint32_t TASK_COUNT = 16;
constexpr uint8_t TASK_FLAG_USED = 0x80;
constexpr uint8_t TASK_FLAG_SUSPENDED = 0x04;
constexpr uint8_t TASK_FLAG_SLEEPING = 0x02;
// A waiting task's context: D1-D7 and A1-A6, then the resume address.
constexpr uint32_t TASK_CONTEXT_LONGS = 13;

// ROM: long n the initial stack top of slot n, long n+1 the lowest its saved A7 may reach.
constexpr uint32_t GM_TASK_STACK_TABLE = 0x0E97CE;
// ROM longs that switch the per-task palette markers on, and the marker colours.
constexpr uint32_t GM_ROM_MARKER_SWITCH_A = 0x000300;
constexpr uint32_t GM_ROM_MARKER_SWITCH_B = 0x000308;
constexpr uint32_t GM_ROM_TASK_MARKERS = 0x0E9662;
constexpr uint32_t GM_PALETTE_MARKER = 0x4403BC;
// Where a task whose entry routine returns lands.
constexpr uint32_t GM_TASK_EXIT = 0x0E98E0;

// ---- Kernel heap -----------------------------------------------------------------------------------

constexpr uint32_t GM_HEAP_BASE = 0x410000; // the sentinel header
constexpr uint32_t GM_HEAP_LIMIT = 0x413FFF;
// heap_block_t (16-byte header in front of the data).
constexpr Field<uint32_t> HEAP_PREV{0};
constexpr Field<uint32_t> HEAP_SIZE{4};
constexpr Field<uint32_t> HEAP_NEXT{8};
constexpr Field<uint16_t> HEAP_OWNER{12};           // word: task_index of the allocating task
constexpr Field<uint32_t> HEAP_OWNER_AND_SPARE{12}; // long: the owner word and the word after it
constexpr uint32_t HEAP_HEADER_SIZE = 16;
constexpr uint32_t HEAP_SENTINEL_SIZE = 32;

// ---- Timers and deferred copies (the parts the kernel touches) ---------------------------------------

constexpr uint32_t DEFERRED_COPY_SIZE = 16;
constexpr uint32_t DEFERRED_COPY_COUNT = 64;
constexpr Field<uint8_t> DEFERRED_COPY_OWNER{1};
constexpr uint32_t TIMER_SLOT_SIZE = 8;
constexpr uint32_t TIMER_SLOT_COUNT = 8;
constexpr Field<uint8_t> TIMER_SLOT_OWNER{1};

// ---- Input channels -----------------------------------------------------------------------------------

// input_channel_t (20 bytes, record n at GM_INPUT_CHANNEL + 20n; records 0 and 1 are the players).
// The control bytes: bits 0-3 directions, 4-6 buttons 1-3, bit 7 start (1 = held).
constexpr Field<uint8_t> INCH_NOW{0};
constexpr Field<uint8_t> INCH_PREVIOUS{1};   // now of the previous update
constexpr Field<uint8_t> INCH_PRESSED{2};    // bits that became 1
constexpr Field<uint8_t> INCH_RELEASED{3};   // bits that became 0
constexpr Field<uint8_t> INCH_REPEAT{4};     // pressed bits, and the held bits of a group at its repeat ticks
constexpr Field<uint8_t> INCH_DIR_ROTATE{5}; // the direction port is rotated right by this many bits
constexpr Field<uint8_t> INCH_BUTTON_ROTATE{6}; // the same for the button port
constexpr Field<uint8_t> INCH_FIRST_DELAY{7};   // frames from a change to the first repeat tick
constexpr Field<uint8_t> INCH_INTERVAL{8};      // frames between later repeat ticks
constexpr Field<uint8_t> INCH_DIR_COUNTER{9};
constexpr Field<uint8_t> INCH_BUTTON_COUNTER{10};
constexpr Field<uint8_t> INCH_START_ROTATE{11}; // the start port bit rotated into bit 0 is the start button
constexpr Field<uint32_t> INCH_DIR_PORT{12};    // long: where the direction byte is read
constexpr Field<uint32_t> INCH_BUTTON_PORT{16}; // long: where the button byte is read
constexpr uint32_t INPUT_CHANNEL_SIZE = 20;
constexpr uint32_t INPUT_CHANNEL_COUNT = 4;

// ---- A-line service calls ----------------------------------------------------------------------------

constexpr uint32_t GM_ALINE_EPILOGUE = 0x0EA2DA;    // the handler's epilogue, the services' return address
constexpr uint16_t GM_ALINE_FORMAT_VECTOR = 0x0028; // format 0, vector 10
constexpr uint16_t GM_ALINE_NUMBER_MASK = 0x7F;
// Frame offsets from the service's A6.
constexpr int32_t ALINE_PARAM = 12;
constexpr int32_t ALINE_FORMAT_VECTOR = 10;
constexpr int32_t ALINE_RETURN_PC = 6;
constexpr int32_t ALINE_SR = 4;
constexpr int32_t ALINE_SAVED_A0 = -4;
constexpr int32_t ALINE_SAVED_D0 = -8;
constexpr int32_t ALINE_EPILOGUE = -12;

// ---- Variables of the game groups that several groups share ------------------------------------------

// A view is a second name for bytes that another name already covers; each says what it views.
constexpr uint32_t GM_GAME_TICK = 0x400002;         // word: the game's own frame counter
constexpr uint32_t GM_GAME_TICK_LOW = 0x400003;     // byte: view of the low byte of game_tick
constexpr uint32_t GM_GAME_SETTINGS_LOW = 0x4001AB; // byte: view of the low byte of game_settings
// Views of single entries of scroll_x and scroll_y: the long, or its integer word.
constexpr uint32_t GM_SCROLL_X2_INT = 0x400284;       // word: view of the integer word of scroll_x[2]
constexpr uint32_t GM_SCROLL_X3_INT = 0x400288;       // word: view of the integer word of scroll_x[3]
constexpr uint32_t GM_SCROLL_Y1 = 0x400294;           // long: view of scroll_y[1]
constexpr uint32_t GM_SCROLL_Y1_INT = 0x400294;       // word: view of the integer word of scroll_y[1]
constexpr uint32_t GM_SCROLL_Y3 = 0x40029C;           // long: view of scroll_y[3]
constexpr uint32_t GM_SCROLL_Y3_INT = 0x40029C;       // word: view of the integer word of scroll_y[3]
constexpr uint32_t GM_TEXT_CURSOR = 0x400758;         // long: text RAM address of the next character
constexpr uint32_t GM_SPRITE_BANK_LOW = 0x400C70;     // 2 longs: per bank, the lowest entry used last frame
constexpr uint32_t GM_SPRITE_CONTROL_WORD = 0x400C78; // word: 0x2100 when screen_flip is set, else 0x0100
constexpr uint32_t GM_ROUND_DATA_PTR = 0x408154;      // long: the current stage record
constexpr uint32_t GM_PLORB_PUSH_LIMIT = 0x408158; // long: push distance factor, the spawn accumulators' step
constexpr uint32_t GM_ITEM_VALUE_HISTORY = 0x408160; // 4 bytes: the last three item values, newest in byte 2
constexpr uint32_t GM_FREEZE_TIMER = 0x4081B0;       // word
constexpr uint32_t GM_ROUND_TIMER = 0x4081B4;        // word: round countdown (its reload word follows)
constexpr uint32_t GM_PLAYER_TIMER = 0x4081B8;       // 2 x (countdown, reload) words: per-player countdowns
constexpr uint32_t GM_ROUND_FRAMES = 0x4081E4;       // word: frames counted while task 6 is free
constexpr uint32_t GM_ROUND_OVER_FLAG = 0x4081F6;    // byte: set 400 frames after the enemies are gone
constexpr uint32_t GM_ENEMIES_GONE_FLAG = 0x4081F7;  // byte: no live enemy left, or the clear has started
constexpr uint32_t GM_ENEMY_HOLD_FLAG = 0x4081F9;    // byte: stops enemies that have a behaviour
constexpr uint32_t GM_HUD_ENABLED = 0x4081FA;        // byte: 0 during the screen reset, 1 at its end
constexpr uint32_t GM_ENEMY_STALL_FLAG = 0x4081FD;   // byte
constexpr uint32_t GM_SHOT_KEEP_FLAG = 0x408203;     // byte: nonzero: no special shots handed out, no reload
// byte: armed by the stage lookup with the stage's special spawn code in the byte after it; both
// nonzero make the plorb spawner's forced choice
constexpr uint32_t GM_STAGE_SPECIAL_ARMED = 0x408208;
constexpr uint32_t GM_PLAYER_BURST_COUNT = 0x408224; // byte per player: plorbs burst in the current chain
constexpr uint32_t GM_PLAYER_KO_COUNT = 0x40822C;    // byte per player: enemies knocked out in the chain
constexpr uint32_t GM_PLAYER_STAGE = 0x408242;   // word per player: the stage word that goes with a top score
constexpr uint32_t GM_PLAYER_ABILITY = 0x40824E; // bytes, + p + 8r for rows 0-3: effective ability levels
constexpr uint32_t GM_PLAYER_BLINK = 0x40826E;   // byte per player (4 bytes)
constexpr uint32_t GM_PLAYER_SPECIAL_SHOTS = 0x408282; // byte per player: special shots left
constexpr uint32_t GM_PLAYER_HIT_GUARD = 0x40829E;     // byte per player
constexpr uint32_t GM_ENEMY_HELD_PLORB = 0x4082A4;     // long per enemy: the plorb holding it
constexpr uint32_t GM_PLORB_LIVE_COUNT = 0x40835A; // word: plorb_count, the plorbs created and not converted
constexpr uint32_t GM_PLORB_RING = 0x40835C;       // 4 longs: floating-created plorbs
constexpr uint32_t GM_PLORB_RING_INDEX = 0x40836C; // word
constexpr uint32_t GM_PLORB_ATTR_LO_TIMER = 0x408432; // byte per plorb: 10 when pushed
constexpr uint32_t GM_PLORB_ATTR_HI_TIMER = 0x40844A; // byte per plorb: 10 when bounced on
// byte: bonus spawns owed: the knock-out sound check adds to it, the plorb spawner's bonus rule
// counts it down
constexpr uint32_t GM_BONUS_SPAWNS_LEFT = 0x40848F;
constexpr uint32_t GM_KO_SOUND_TIMER = 0x40A1D6;   // word: knock-out tick countdown
constexpr uint32_t GM_BUTTON_HOLD_LONG = 0x40A1E8; // byte per player: fire held 120 frames
constexpr uint32_t GM_FADE_LEVEL = 0x40E982;       // word: cross-fade level 0-256
constexpr uint32_t GM_FADE_ACTIVE = 0x40E98A;      // byte: nonzero while the cross-fade runs
// byte: bit 0 side sprites placed, bit 1 cross-fade done, bit 2 scroll follow stopped, bit 3 scroll-out
// pending
constexpr uint32_t GM_TITLE_FLAGS = 0x40E98C;
// byte: bit 0 the round is cleared, bit 1 a bonus signal is pending, bits 4-5 and 6-7 side markers
constexpr uint32_t GM_ROUND_END_BITS = 0x40EA61;
// byte: nonzero: a pending bonus signal is given; cleared at game over
constexpr uint32_t GM_BONUS_SIGNAL_ENABLE = 0x40EA64;
// byte: 255 once a player has fallen; the two-stages bonus needs it 0 (or the byte 0x408206 set)
constexpr uint32_t GM_PLAYER_FELL_FLAG = 0x40EA66;
// The round's condition counters: a condition's counter is the byte or word at GM_PLAY_STATS plus its
// offset. GM_PLAY_STATS_WALK views the word counter at offset 0, counted for every walking frame.
constexpr uint32_t GM_PLAY_STATS = 0x40EA68;
constexpr uint32_t GM_PLAY_STATS_WALK = 0x40EA68;   // word
constexpr uint32_t GM_BONUS_OBJECT_A = 0x40EC9C;    // long
constexpr uint32_t GM_BONUS_OBJECT_B = 0x40ECA0;    // long
constexpr uint32_t GM_ITEMS_OFF_FLAG = 0x40ECE4;    // byte: nonzero: no pick-ups, timed items vanish
constexpr uint32_t GM_BONUS_OBJECT_FLAG = 0x40ECE6; // byte: a bonus object is out
constexpr uint32_t GM_BONUS_FLASH_TIMER = 0x40ECF1; // signed byte: counted down to -1
// 2 x 16 bytes, by the owner's bit 0; a repeated stage clears them as 8 longs
constexpr uint32_t GM_HOMING_COUNTER_TABLE = 0x40ED0C;
// The zoom words of playfield 4: the origin is the centre less the integer word of scroll_x[3], and
// less 1 and the integer word of scroll_y[3].
constexpr uint32_t GM_ZOOM_ORIGIN_X = 0x40ED60;     // word
constexpr uint32_t GM_ZOOM_ORIGIN_Y = 0x40ED62;     // word
constexpr uint32_t GM_ZOOM_CENTRE_X = 0x40ED64;     // word: 43, or -299 on a flipped screen
constexpr uint32_t GM_ZOOM_CENTRE_Y = 0x40ED66;     // word: 34, or -193 on a flipped screen
constexpr uint32_t GM_GAMEOVER_AREA = 0x40EDB0;     // word per player: stage_area at game over
constexpr uint32_t GM_GAMEOVER_STAGE = 0x40EDB4;    // word per player: stage_number at game over
constexpr uint32_t GM_SHOT_SPREAD_LEVEL = 0x40EEF6; // byte: aggression 0-31, also the aimed fan's index
// The boss hit-point bar.
constexpr uint32_t GM_HP_BAR_STATE = 0x40EF0E;   // byte: +1 when grown to the hit points, +1 when emptied
constexpr uint32_t GM_HP_BAR_TIMER = 0x40EF0F;   // byte: countdown of the growth
constexpr uint32_t GM_HP_BAR_CELL = 0x40EF10;    // long: playfield address of the cell drawn
constexpr uint32_t GM_HP_BAR_HALF = 0x40EF14;    // byte: 1 while that cell shows the half image
constexpr uint32_t GM_HP_BAR_COUNT = 0x40EF16;   // byte: halves drawn
constexpr uint32_t GM_BAR_SWEEP_DONE = 0x40EF17; // byte: set by the sweep object at its end
constexpr uint32_t GM_HP_BAR_SCALE = 0x40EF1A;   // byte: shift count of the bar value

// ---- Palette RAM areas several groups write --------------------------------------------------------

constexpr uint32_t GM_PALETTE_SCENE_COLOURS = 0x440800; // screen colour blocks, the title cross-fade
constexpr uint32_t GM_PALETTE_BLOCK_AREA = 0x444000;    // the scenes' palette blocks, 512-colour transfer
constexpr uint32_t GM_PALETTE_PLAYERS = 0x445000;       // 256 bytes per player
constexpr uint32_t GM_PALETTE_EFFECT_FADE = 0x446A80;   // the 96-colour fades of effects and bosses
