// The bouncing title sprite: after its countdown it falls, touches the floor, rises and falls
// again, pulling playfields 2 and 4 along until they are in place; on its sixth touch it stops and
// the final tile map is drawn.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {

// Runs record 50 as a small state machine whose height and speed have 16 fraction bits. The delay
// set by Zq_0A55D0 runs out first; after that each call moves the sprite by the stored speed and
// only then changes the speed by gravity. While the sprite is low enough, a fall takes the same
// speed from both scroll positions and a rise gives it back, until the follow-stopped flag is set.
constexpr uint8_t STOPPED = 0, FALLING = 1, RISING = 2;
constexpr uint32_t STOP_SOUND = 118, STOP_RETURN = 0x0A583A;
constexpr uint32_t DROP_SOUND = 121, DROP_RETURN = 0x0A5876;
constexpr uint32_t TOUCH_SOUND = 111, TOUCH_RETURN = 0x0A579A;
constexpr int32_t PULL_BELOW = 0x30FFFF;     // the playfields follow once y is past this
constexpr int32_t FOLLOW_END = -0x600000;    // scroll_y[1] at which they stay
constexpr int32_t SCROLL_OUT_AT = -0x5E0000; // scroll_y[1] below which the scroll-out map is drawn
constexpr uint32_t GRAVITY = 0x8000;
constexpr uint32_t RISE_END = 0x10000;
constexpr uint32_t LAST_TOUCH = 5;
constexpr uint32_t LATER_FLOOR = 144;
constexpr uint32_t MAP_DESTINATION = 0x612114, MAP_ATTRIBUTE = 136;
constexpr uint32_t SCROLL_OUT_MAP = 0x084FC4, SCROLL_OUT_RETURN = 0x0A5740;
constexpr uint32_t FINAL_MAP = 0x0850E6, FINAL_RETURN = 0x0A5822;

int32_t done(native_regs_t* r) {
    zq_rts(r);
    return 0;
}

bool follow(native_mem_t* fm) {
    return (rd8(fm, GM_TITLE_FLAGS) & TITLE_FLAG_FOLLOW_STOPPED) == 0;
}

} // namespace

int32_t Zq_0A56CC(native_mem_t* fm, native_regs_t* r) {
    r->a[2] = GM_DISPLAY_RECORD_50;
    const uint32_t state = get(fm, GM_DISPLAY_RECORD_50, TITLE_BOUNCE_STATE);
    if (state == STOPPED) return done(r);
    const uint32_t delay = rd16(fm, GM_TITLE_DROP_DELAY);
    // A delay of 120 holds the sprite for 120 calls: DROP_SOUND is requested on the 91st, with 29
    // left, and STOP_SOUND on the 119th. The first move comes on the 121st.
    if (delay != 0) {
        const uint32_t now = delay - 1;
        wr16(fm, GM_TITLE_DROP_DELAY, now);
        if (now == 1) {
            zq_push16(fm, r, STOP_SOUND);
            if (zq_call(fm, r, STOP_RETURN, Zq_0F44B6) < 0) return -1;
            r->a[7] += 2;
        } else if (now == 29 && gm_gated_sound(fm, r, DROP_RETURN, DROP_SOUND) < 0) {
            return -1;
        }
        return done(r);
    }
    const uint32_t speed = get(fm, GM_DISPLAY_RECORD_50, TITLE_SPEED);
    if (state == RISING) {
        const uint32_t y = get(fm, GM_DISPLAY_RECORD_50, SPR_Y) - speed;
        set(fm, GM_DISPLAY_RECORD_50, SPR_Y, y);
        if (int32_t(y) > PULL_BELOW && follow(fm)) {
            const uint32_t y1 = rd32(fm, GM_SCROLL_Y1) + speed;
            wr32(fm, GM_SCROLL_Y1, y1);
            wr32(fm, GM_SCROLL_Y3, rd32(fm, GM_SCROLL_Y3) + speed);
            // The limit is -96 pixels. It is tested only on the way up, so a fall can pull the
            // scroll past it without ending the follow.
            if (int32_t(y1) >= FOLLOW_END)
                wr8(fm, GM_TITLE_FLAGS, rd8(fm, GM_TITLE_FLAGS) | TITLE_FLAG_FOLLOW_STOPPED);
        }
        // A speed that passes below zero is never under the unsigned limit: the game's sprite then
        // rises on for ever, as it does.
        const uint32_t slower = speed - GRAVITY;
        set(fm, GM_DISPLAY_RECORD_50, TITLE_SPEED, slower);
        // The speed is not cleared at the turn: a rise from 0x60000 lasts 11 calls and leaves
        // 0x8000, with which the fall begins.
        if (slower < RISE_END) set(fm, GM_DISPLAY_RECORD_50, TITLE_BOUNCE_STATE, FALLING);
        return done(r);
    }
    if (state != FALLING) return done(r);
    const uint32_t y = get(fm, GM_DISPLAY_RECORD_50, SPR_Y) + speed;
    set(fm, GM_DISPLAY_RECORD_50, SPR_Y, y);
    if (int32_t(y) > PULL_BELOW && follow(fm)) {
        const uint32_t y1 = rd32(fm, GM_SCROLL_Y1) - speed;
        wr32(fm, GM_SCROLL_Y1, y1);
        wr32(fm, GM_SCROLL_Y3, rd32(fm, GM_SCROLL_Y3) - speed);
        const uint32_t flags = rd8(fm, GM_TITLE_FLAGS);
        if ((flags & TITLE_FLAG_SCROLL_OUT) && int32_t(y1) < SCROLL_OUT_AT) {
            // With the flag cleared, the map is not drawn again on the next calls, while the
            // scroll is still below the limit.
            wr8(fm, GM_TITLE_FLAGS, flags & ~uint32_t(TITLE_FLAG_SCROLL_OUT));
            if (scene_tile_map(fm, r, SCROLL_OUT_RETURN, SCROLL_OUT_MAP, MAP_ATTRIBUTE, MAP_DESTINATION) < 0)
                return -1;
        }
    }
    const uint32_t faster = speed + GRAVITY;
    set(fm, GM_DISPLAY_RECORD_50, TITLE_SPEED, faster);
    const uint32_t y_int = y >> 16, floor = get(fm, GM_DISPLAY_RECORD_50, TITLE_FLOOR);
    zq_set_low16(&r->d[0], y_int);
    zq_set_low16(&r->d[1], floor);
    // The compare has to be signed: the drop starts at 0xFFE0, or -32, which unsigned would
    // already be past floor 208. Reaching the floor is not yet a touch: 208 falls on, 209 touches.
    if (int16_t(floor) >= int16_t(y_int)) return done(r);
    const uint32_t count = (get(fm, GM_DISPLAY_RECORD_50, TITLE_BOUNCE_COUNT) + 1) & 0xFF;
    set(fm, GM_DISPLAY_RECORD_50, TITLE_BOUNCE_COUNT, count);
    if (count == 1 && gm_gated_sound(fm, r, TOUCH_RETURN, TOUCH_SOUND) < 0) return -1;
    set(fm, GM_DISPLAY_RECORD_50, TITLE_FLOOR, LATER_FLOOR);
    r->d[0] = faster >> 2;
    // Three quarters of the speed is kept for the rise: 0x80000 loses 0x20000 and leaves 0x60000.
    r->d[1] = faster - r->d[0];
    // Neither outcome sets the height back to the floor, so the sprite stops or rises from
    // wherever the last step took it.
    if (count > LAST_TOUCH) {
        set(fm, GM_DISPLAY_RECORD_50, TITLE_BOUNCE_STATE, STOPPED);
        if (scene_tile_map(fm, r, FINAL_RETURN, FINAL_MAP, MAP_ATTRIBUTE, MAP_DESTINATION) < 0) return -1;
        return done(r);
    }
    set(fm, GM_DISPLAY_RECORD_50, TITLE_BOUNCE_STATE, RISING);
    set(fm, GM_DISPLAY_RECORD_50, TITLE_SPEED, r->d[1]);
    return done(r);
}
