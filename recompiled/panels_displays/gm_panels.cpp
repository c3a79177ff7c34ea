// The steps the status panels share, compiled once for all of them.
#include "recompiled/panels_displays/gm_panels.h"

// Runs one step of the script in the record at a6. The lowered delay is stored first, then the
// loop moves on while that delay is negative as a signed word, so one call can pass several pairs.
// Delay 3 is stored as 2 and lasts three steps; delay 0 becomes 0xFFFF and is passed at once.
int32_t panel_script_step(native_mem_t* fm, native_regs_t* r, uint32_t a6, bool markers) {
    uint32_t s = get(fm, a6, OBJ_PANEL_SCRIPT);
    r->a[0] = s;
    set(fm, a6, SPR_STATUS, get(fm, a6, SPR_STATUS) & ~PANEL_STATUS_ENDED);
    uint32_t delay = (get(fm, a6, OBJ_PANEL_DELAY) - 1) & 0xFFFF;
    set(fm, a6, OBJ_PANEL_DELAY, delay);
    for (int n = 0; static_cast<int16_t>(delay) < 0; n++) {
        if (n >= ZQ_WALK_LIMIT) return -1;
        // The 16-bit wrap turns PANEL_NO_INDEX into 0, so a restarted script begins at its first
        // pair.
        const uint32_t i = (get(fm, a6, OBJ_PANEL_INDEX) + 1) & 0xFFFF;
        zq_set_low16(&r->d[0], i);
        const uint32_t pair = s + 4 * static_cast<uint32_t>(static_cast<int16_t>(i));
        if (rd16(fm, pair) != 0) {
            set(fm, a6, OBJ_PANEL_INDEX, i);
            delay = (rd16(fm, pair + 2) - 1) & 0xFFFF;
            set(fm, a6, OBJ_PANEL_DELAY, delay);
            continue;
        }
        if (!markers) return -1;
        // The delay is still negative here, so after either kind of marker the loop goes round
        // again and tries pair 0. The ended bit lasts until the next step clears it.
        if (rd16(fm, pair + 2) != 0) {
            set(fm, a6, SPR_STATUS, get(fm, a6, SPR_STATUS) | PANEL_STATUS_ENDED);
        } else {
            s = pair + 4;
            set(fm, a6, OBJ_PANEL_SCRIPT, s);
            r->a[0] = s;
        }
        set(fm, a6, OBJ_PANEL_INDEX, PANEL_NO_INDEX);
    }
    return 0;
}

// Right after panel_restart the index is -1 and would read the word four bytes before the script,
// so a script step has to come first.
uint32_t panel_frame(native_mem_t* fm, uint32_t a6) {
    const int32_t i = get_signed(fm, a6, OBJ_PANEL_INDEX);
    return rd16(fm, get(fm, a6, OBJ_PANEL_SCRIPT) + 4 * static_cast<uint32_t>(i));
}

// Frames count from 1 in these tables: frame 1 reads the word at t, frame 3 the word at t + 4.
// Frame 0 is the script's marker value.
uint32_t panel_frame_sprite(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t tables) {
    const uint32_t f = panel_frame(fm, a6);
    const uint32_t t = rd32(fm, tables + 4 * static_cast<uint32_t>(panel_character(fm, a6)));
    set(fm, a6, SPR_SPRITE, rd16(fm, t + 2 * f - 2));
    zq_set_low16(&r->d[0], f);
    r->a[0] = t;
    r->a[1] = get(fm, a6, OBJ_PANEL_SCRIPT);
    return f;
}

void panel_place(native_mem_t* fm, uint32_t a6) {
    set(fm, a6, SPR_X_INT, get(fm, a6, PANEL_X_INT));
    set(fm, a6, SPR_Y_INT, get(fm, a6, PANEL_Y_INT));
}

void panel_second_sprite(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t child_k, uint32_t xy,
                         uint32_t sprites, uint32_t* mask) {
    const uint32_t f = panel_frame(fm, a6);
    const bool m = (get(fm, a6, SPR_FLAGS) & PANEL_FLAG_MIRRORED) != 0;
    const uint32_t child = panel_rec(a6, child_k);
    const uint32_t dx = rd16(fm, xy + 4 * f);
    set(fm, child, SPR_X_INT, get(fm, a6, PANEL_X_INT) + (m ? 0u - dx : dx));
    set(fm, child, SPR_Y_INT, get(fm, a6, PANEL_Y_INT) + rd16(fm, xy + 4 * f + 2));
    // The word's sign is a mirror flag and its magnitude the sprite number: 0xFFF0 means sprite
    // 0x0010, mirrored on an unmirrored panel. On a mirrored panel the two mirrorings cancel out
    // and it is drawn plain.
    const uint32_t w = rd16(fm, sprites + 2 * f);
    const bool neg = (w & 0x8000) != 0;
    const uint32_t abs_w = (neg ? 0u - w : w) & 0xFFFF;
    set(fm, child, SPR_SPRITE, abs_w);
    const bool drawn = neg != m;
    set(fm, child, SPR_FLAGS,
        (get(fm, child, SPR_FLAGS) & ~PANEL_FLAG_DRAWN_MIRRORED) | (drawn ? PANEL_FLAG_DRAWN_MIRRORED : 0));
    r->a[4] = child;
    r->a[0] = get(fm, a6, OBJ_PANEL_SCRIPT);
    zq_set_low16(&r->d[0], f);
    zq_set_low16(&r->d[1], abs_w);
    *mask = (m ? 0xFFFF0000u : 0) | (drawn ? 0xFFFFu : 0);
}

int32_t panel_palette(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p, uint32_t set) {
    constexpr uint32_t FADE_RETURN = 0x019882;
    constexpr uint32_t FACTOR = 4;
    zq_push16(fm, r, p);
    zq_push16(fm, r, set);
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_D0 | ZQ_D1);
    const int32_t s = static_cast<int16_t>(set & 0xFFFF), pl = static_cast<int16_t>(p & 0xFFFF);
    // One colour set takes 128 bytes and one player's palette block 256, so set 3 for player 1
    // copies from offset 384 to offset 256.
    zq_push32(fm, r, GM_ROM_PLAYER_PALETTES + static_cast<uint32_t>(128 * s));
    zq_push32(fm, r, GM_PALETTE_PLAYERS + static_cast<uint32_t>(256 * pl));
    zq_push16(fm, r, GM_PANEL_PALETTE_COLOURS);
    for (int k = 0; k < 3; k++) zq_push16(fm, r, FACTOR);
    if (line_a_a01f(fm, r, FADE_RETURN) < 0) return -1;
    // The two longs, the colour count and three factors make 16 bytes. They must go before the
    // restore, which expects the saved D0 and D1 on top.
    r->a[7] += 16;
    zq_restore(fm, r, ZQ_D0 | ZQ_D1);
    r->a[7] += 4 + 4;
    return 0;
}

// The next panel_script_step goes straight to pair 0, because the delay falls to -1 and the index
// wraps to 0.
void panel_restart(native_mem_t* fm, uint32_t a6, uint32_t script) {
    set(fm, a6, OBJ_PANEL_SCRIPT, script);
    set(fm, a6, OBJ_PANEL_DELAY, 0);
    set(fm, a6, OBJ_PANEL_INDEX, PANEL_NO_INDEX);
}

// A4 must hold the player's record on entry. The set-up routines pass the sum left in D0 to
// panel_palette as the colour set.
void panel_take_character(native_mem_t* fm, native_regs_t* r, uint32_t a6) {
    const uint32_t base = get(fm, r->a[4], ACT_CHARACTER_BASE);
    const uint32_t offset = get(fm, r->a[4], ACT_CHARACTER_OFFSET);
    set(fm, a6, PANEL_CHOICE, base);
    set(fm, a6, PANEL_OFFSET, offset);
    zq_set_low16(&r->d[1], offset);
    zq_set_low16(&r->d[0], base + offset);
}

// With region word 2, price 4 and 1 unit inserted read entry 3 of inserted_table, and no units
// read entry 4 of price_table. Otherwise a GM_CREDIT_PRICE_B of 1 gives single_word and other
// prices the first word of price_table.
uint32_t panel_coins_sign(native_mem_t* fm, uint32_t region_price, uint32_t inserted_table,
                          uint32_t price_table, uint32_t single_word) {
    constexpr uint32_t REGION_BY_COINS = 2;
    if (rd16(fm, GM_ROM_REGION_WORD) == REGION_BY_COINS) {
        const uint32_t price = rd16(fm, region_price);
        const uint32_t units = rd16(fm, GM_COIN_UNITS);
        if (units != 0)
            return rd16(fm, inserted_table +
                                2 * static_cast<uint32_t>(static_cast<int16_t>((price - units) & 0xFFFF)));
        return rd16(fm, price_table + 2 * static_cast<uint32_t>(static_cast<int16_t>(price)));
    }
    return rd16(fm, rd16(fm, GM_CREDIT_PRICE_B) == 1 ? single_word : price_table);
}

// Two lookups choose the label: the frame gives an action and the action a code long, which is
// compared with the codes in l. A hidden label returns early and keeps its old sprite, colour and
// position.
int32_t panel_label(native_mem_t* fm, native_regs_t* r, uint32_t a6, const panel_label_t& l) {
    constexpr uint32_t SIGN_RETURN_JOIN = 0x00D94E;
    constexpr uint32_t COINS_RETURN = 0x00E66C;
    constexpr uint32_t SIGN_RETURN_COUNT = 0x00E67C;
    constexpr uint32_t COUNT_NO_COINS_SPRITES = 0x00E6EC;
    constexpr uint32_t COUNT_COLOURS = 0x00E6E8;
    const uint32_t rec = panel_rec(a6, 1);
    const uint32_t f = panel_frame(fm, a6);
    r->a[4] = rec;
    r->a[0] = get(fm, a6, OBJ_PANEL_SCRIPT);
    zq_set_low16(&r->d[0], f);
    const uint8_t flags = get(fm, rec, SPR_FLAGS);
    set(fm, rec, SPR_FLAGS, l.first_shown ? (flags | PANEL_FLAG_VISIBLE) : (flags & ~PANEL_FLAG_VISIBLE));
    const uint32_t action = rd16(fm, l.actions + 2 * f);
    const uint32_t code = rd32(fm, l.codes + 4 * action);
    uint32_t sprite;
    if (code == l.hide_code) {
        panel_hide(fm, rec);
        return 0;
    } else if (code == l.fixed_code) {
        sprite = l.fixed_sprite;
    } else if (code == l.coins_code && !l.countdown) {
        // The return address goes just below A7 without moving it, where a real call would have
        // pushed it, and the work follows inline.
        wr32(fm, r->a[7] - 4, SIGN_RETURN_JOIN);
        sprite = panel_coins_sign(fm, GM_CREDIT_PRICE_B, 0x00D9F0, 0x00D9E8, 0x00D9E6);
    } else if (code == l.coins_code) {
        if (zq_call(fm, r, COINS_RETURN, Zq_0ED5CC) < 0) return -1;
        if ((r->d[0] & 0xFF) != 0) {
            wr32(fm, r->a[7] - 4, SIGN_RETURN_COUNT);
            sprite = panel_coins_sign(fm, GM_CREDIT_PRICE, 0x00E7C8, 0x00E7C0, 0x00E7BE);
        } else {
            sprite = rd16(fm, COUNT_NO_COINS_SPRITES + 2 * (r->d[7] & 0xFFFF));
        }
    } else {
        return -1;
    }
    set(fm, rec, SPR_SPRITE, sprite);
    if (l.countdown) set(fm, rec, SPR_COLOUR, rd8(fm, COUNT_COLOURS + get(fm, a6, PANEL_CHOICE)));
    set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) | PANEL_FLAG_VISIBLE);
    const bool m = (get(fm, a6, SPR_FLAGS) & PANEL_FLAG_MIRRORED) != 0;
    set(fm, rec, SPR_X_INT, get(fm, a6, PANEL_X_INT) + rd16(fm, m ? l.x_mirrored : l.x_normal));
    const uint32_t y = (get(fm, a6, PANEL_Y_INT) - GM_PANEL_LABEL_RISE) & 0xFFFF;
    set(fm, rec, SPR_Y_INT, y);
    r->d[0] = m ? 0xFFFFFFFFu : 0;
    zq_set_low16(&r->d[1], y);
    return 0;
}

// The step comes first so that the three routines after it draw the new frame. They find the
// record through A6, which must equal a6. Zq_00D88E overwrites D7 with mirror words, so the player
// number is lost there.
int32_t panel_join_frame(native_mem_t* fm, native_regs_t* r, uint32_t a6) {
    constexpr uint32_t STEP_RETURN = 0x00D758;
    wr32(fm, r->a[7] - 4, STEP_RETURN);
    if (panel_script_step(fm, r, a6, true) < 0) return -1;
    if (zq_call(fm, r, 0x00D75C, Zq_00D766) < 0) return -1;
    if (zq_call(fm, r, 0x00D760, Zq_00D88E) < 0) return -1;
    return zq_call(fm, r, 0x00D764, Zq_00D92C);
}

// The timer is tested after the decrement, so a timer of 3 gives three moves and the fourth call
// turns to sub-state 2 without drawing a frame.
int32_t panel_join_slide_in(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t p) {
    set(fm, a6, SPR_FLAGS, get(fm, a6, SPR_FLAGS) | PANEL_FLAG_VISIBLE);
    const uint32_t timer = (get(fm, a6, OBJ_PANEL_TIMER) - 1) & 0xFFFF;
    set(fm, a6, OBJ_PANEL_TIMER, timer);
    if (static_cast<int16_t>(timer) < 0) {
        wr8(fm, panel_sub_addr(p), 2);
        set(fm, a6, OBJ_PANEL_TIMER, PANEL_WAIT);
        panel_restart(fm, a6, GM_ROM_JOIN_SCRIPT_2);
        return 0;
    }
    // The position is 16.16 and the speed counts in 1/256, so speed 512 becomes 0x20000, two whole
    // units a frame.
    const uint32_t step = static_cast<uint32_t>(get(fm, a6, PANEL_SPEED) * 256);
    r->d[0] = step;
    set(fm, a6, PANEL_X, get(fm, a6, PANEL_X) + step);
    return panel_join_frame(fm, r, a6);
}

// Needs the player's record in A4 for panel_take_character. Records 0 and 1 start without the
// visible bit; the slide-in shows the first and the label the second.
int32_t panel_join_setup(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t p) {
    constexpr uint32_t PALETTE_RETURN = 0x00D60A;
    const uint32_t row = GM_ROM_JOIN_ROWS + 8 * p;
    r->a[0] = a6;
    set(fm, a6, PANEL_X, rd16(fm, row) << 16);
    set(fm, a6, PANEL_SPEED, rd16(fm, row + 2));
    set(fm, a6, OBJ_PANEL_TIMER, rd16(fm, row + 4));
    set(fm, a6, PANEL_Y, PANEL_Y_ROW << 16);
    panel_restart(fm, a6, GM_ROM_JOIN_SCRIPT_IN);
    panel_take_character(fm, r, a6);
    if (panel_palette(fm, r, PALETTE_RETURN, p, r->d[0]) < 0) return -1;
    const uint32_t choice = get(fm, a6, PANEL_CHOICE);
    const uint32_t r1 = panel_rec(a6, 1), r2 = panel_rec(a6, 2);
    set(fm, a6, SPR_FLAGS, 0x80 | panel_mirror(p, PANEL_FLAG_MIRRORED));
    set(fm, a6, SPR_COLOUR, rd8(fm, GM_ROM_JOIN_COLOUR_0 + p));
    set(fm, a6, SPR_DEPTH, 0x0400);
    set(fm, r1, SPR_FLAGS, 0x80);
    set(fm, r1, SPR_COLOUR, rd8(fm, GM_ROM_JOIN_COLOUR_1 + choice));
    set(fm, r1, SPR_DEPTH, 0x03FF);
    set(fm, r2, SPR_FLAGS, 0x84);
    set(fm, r2, SPR_COLOUR, 110);
    set(fm, r2, SPR_DEPTH, 0x0401);
    for (uint32_t k = 3; k < PANEL_RECORDS; k++) panel_hide(fm, panel_rec(a6, k));
    r->a[0] = panel_rec(a6, 7);
    // The sub-state is written before the slide-in, which moves it on to 2 at once if the ROM
    // timer is 0; the other order would undo that.
    wr8(fm, panel_sub_addr(p), 1);
    return panel_join_slide_in(fm, r, a6, p);
}

bool panel_choice_taken(native_mem_t* fm, uint32_t choice) {
    for (uint32_t q = 0; q < 2; q++)
        if (rd8(fm, GM_PLAYER_STATE + q) == GM_PLAYER_IN_PLAY &&
            get(fm, gm_actor(GM_PLAYER_FIRST + q), ACT_CHARACTER_BASE) == (choice & 0xFFFF))
            return true;
    return false;
}

// The lowered timer is stored before the timeout test and the new choice before the button test,
// so a bail leaves those values in the record.
int32_t panel_select_step(native_mem_t* fm, native_regs_t* r, uint32_t a6) {
    constexpr uint32_t SEL_STICK_SPRITES = 0x00E1C0;
    constexpr uint32_t SEL_SECONDS_SPRITES = 0x00E25A;
    constexpr uint32_t SEL_DISPLAY_RETURN = 0x00E188;
    constexpr uint32_t SEL_SECONDS_RETURN = 0x00E18C;
    const uint32_t p = r->d[7] & 0xFFFF;
    const uint32_t in = rd32(fm, GM_ROM_SELECT_INPUTS + 4 * p);
    r->d[1] = 0;
    const uint32_t timer = (get(fm, a6, PANEL_SELECT_TIMER) - 1) & 0xFFFF;
    set(fm, a6, PANEL_SELECT_TIMER, timer);
    if (timer & 0x8000) return -1;
    set(fm, panel_rec(a6, 2), SPR_SPRITE, rd16(fm, SEL_STICK_SPRITES + 2 * ((rd8(fm, in + 1) >> 2) & 3)));
    const uint32_t stick = rd8(fm, in + 2);
    const bool up = (stick & 0x08) != 0, down = (stick & 0x04) != 0;
    // Up adds 1 and down adds 0xFFFF, which is -1 in 16 bits; both or neither count as no move.
    const uint32_t dir = up == down ? 0 : (up ? 1u : 0xFFFFu);
    zq_set_low16(&r->d[2], dir);
    r->a[0] = in;
    uint32_t choice = get(fm, a6, PANEL_CHOICE);
    // Without stick movement the search goes upward, so a choice that has meanwhile been taken
    // gives way to the next free one.
    const uint32_t step = dir == 0 ? 1 : dir;
    if (dir != 0) choice = (choice + step) & (GM_PANEL_CHOICES - 1);
    // At most two choices are taken, so a free one is found within four steps.
    for (uint32_t n = 0; panel_choice_taken(fm, choice); n++) {
        if (n >= GM_PANEL_CHOICES) return -1;
        choice = (choice + step) & (GM_PANEL_CHOICES - 1);
    }
    set(fm, a6, PANEL_CHOICE, choice);
    zq_set_low16(&r->d[3], choice);
    if (rd8(fm, in) & 0x10) return -1;
    if (zq_call(fm, r, SEL_DISPLAY_RETURN, Zq_00E1CE) < 0) return -1;
    wr32(fm, r->a[7] - 4, SEL_SECONDS_RETURN);
    const uint32_t t = get(fm, a6, PANEL_SELECT_TIMER);
    const uint32_t secs = panel_rec(a6, 3);
    if (t & 0x8000) {
        set(fm, secs, SPR_SPRITE, rd16(fm, SEL_SECONDS_SPRITES));
        r->d[1] = 0;
    } else {
        set(fm, secs, SPR_SPRITE, rd16(fm, SEL_SECONDS_SPRITES + 2 * (t / 60)));
        // A timer of 150 gives 2 seconds in the low word and 30 left-over frames in the high word,
        // 0x001E0002.
        r->d[1] = (t % 60) << 16 | (t / 60);
    }
    return 0;
}
