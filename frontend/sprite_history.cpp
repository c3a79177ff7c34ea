// The sprite history.
#include "frontend/sprite_history.h"

#include "frontend/numbers.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Keeps sprite images in a ring: push moves head on and overwrites the oldest slot, and lagged
// counts back from head.
void SpriteHistory::push(const uint8_t* spr) {
    head = (head + 1) % SPRITE_HISTORY_SLOTS;
    std::memcpy(slots[head], spr, SPRITE_HISTORY_BYTES);
    if (!primed) {
        // Without this, a lag reaching back before the first push would show zeroed sprite RAM.
        for (auto& slot : slots) std::memcpy(slot, spr, SPRITE_HISTORY_BYTES);
        primed = true;
    }
}

const uint8_t* SpriteHistory::lagged(long lag) const {
    // Reduce first so that no lag can overflow the subtraction.
    long back = lag % SPRITE_HISTORY_SLOTS;
    // Head 1 and lag 3 give -2, which adding 4 turns into slot 2.
    long slot = ((head - back) % SPRITE_HISTORY_SLOTS + SPRITE_HISTORY_SLOTS) % SPRITE_HISTORY_SLOTS;
    return slots[slot];
}

long qv_sprite_lag() {
    std::vector<std::string> notes;
    const long lag = qv_env_long("KZ_SPRLAG", 1, LONG_MIN, LONG_MAX, &notes);
    qv_print_notes(notes);
    return lag;
}
