// Colour longs and levels of the colour services.
#pragma once

#include <cstdint>

// Three 8-bit channels in bits 16-23, 8-15 and 0-7 of a colour long.
constexpr uint32_t GM_COLOUR_FULL_LEVEL = 256;

// One channel scaled by a level of 0-256, as the game multiplies and shifts.
constexpr uint32_t gm_scale_channel(uint32_t channel, uint32_t level) {
    return ((channel & 0xFF) * (level & 0xFFFF)) >> 8;
}
// A colour long scaled channel by channel; bits above a channel's eight are ORed into the next
// one up, as the game's OR of shifted parts leaves them.
constexpr uint32_t gm_scale_colour(uint32_t colour, uint32_t level) {
    return gm_scale_channel(colour >> 16, level) << 16 | gm_scale_channel(colour >> 8, level) << 8 |
           gm_scale_channel(colour, level);
}
