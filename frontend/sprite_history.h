// SpriteHistory: the last four frames' sprite RAM, so a picture can show the sprite list a few
// frames older than the rest of the video memory (the game builds it ahead of the display).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SPRITE_HISTORY_BYTES = 0x10000;
constexpr int SPRITE_HISTORY_SLOTS = 4;

struct SpriteHistory {
    uint8_t slots[SPRITE_HISTORY_SLOTS][SPRITE_HISTORY_BYTES] = {};
    int head = 0;        // slot written last
    bool primed = false; // every slot filled once

    // Stores the newest sprite RAM; the first call fills every slot.
    void push(const uint8_t* spr);
    // The image `lag` frames older than the newest: any lag picks one of the four slots
    // (0, 4, 8 ... the newest; 1 the frame before).
    const uint8_t* lagged(long lag) const;
};

// KZ_SPRLAG, or 1 when it is not set or holds no number. A value not read whole is named on
// standard error; a run reads it once, at its start.
long qv_sprite_lag();
