// The chaser kind's behaviour steps: its fields and ROM tables. The steps themselves are the
// routines at 0x0D62F2-0x0D6B1E; the jump start and the map-cell reader are those of the enemy steps.
#pragma once

#include "recompiled/enemies/gm_enemy_steps.h"

#include <cstdint>

constexpr Field<uint8_t> CHASER_HEIGHT_INDEX{96}; // byte: selects the jump's steering word
constexpr Field<uint8_t> CHASER_BUMPS{98};        // byte: wall-bump counter, 0-2
constexpr Field<uint8_t> CHASER_STRENGTH{99};     // byte: selects the jump speed
constexpr Field<uint8_t> CHASER_FLAG_A{102};      // chase flags, cleared by a height difference
constexpr Field<uint8_t> CHASER_DIRECTION{104};   // byte: 0 = right
constexpr Field<uint8_t> CHASER_FLAG_B{108};
constexpr Field<uint8_t> CHASER_MOTION{109}; // byte: 1 once the target came close
constexpr Field<uint8_t> CHASER_LEVEL{111};  // byte: 1 while level with the target
constexpr uint32_t CHASER_MAX_BUMPS = 2;
constexpr uint32_t CHASER_CLOSE = 80; // pixels, on both axes
constexpr uint32_t CHASER_ATTACK_BEHAVIOUR = 4;
constexpr uint32_t GM_CHASER_ROM_LOWER_STRENGTH = 0x0D6A84; // bytes by the bump counter
constexpr uint32_t GM_CHASER_ROM_STEERING = 0x0D6AD2;       // words by the height index
constexpr uint32_t GM_CHASER_ROM_JUMP_SPEED = 0x0D6ABE;     // longs by the strength index
