// Key holds.
#include "frontend/holds.h"

// Finds the key in a fixed table and clears its one bit in the chosen word, leaving the others
// alone, so calls add up: "5" turns coins 0xFE into 0xEE.
void qv_hold_key(char key, uint16_t* buttons, uint16_t* joy, uint8_t* coins) {
    static const struct {
        char key;
        int word; // 0 buttons, 1 joystick, 2 coins
        int bit;
    } table[] = {{'1', 0, 12}, {'2', 0, 13}, {'z', 0, 0}, {'x', 0, 1}, {'u', 1, 0},
                 {'d', 1, 1},  {'l', 1, 2},  {'r', 1, 3}, {'5', 2, 4}};
    for (const auto& t : table) {
        if (t.key != key) continue;
        if (t.word == 0) *buttons = uint16_t(*buttons & ~(1u << t.bit));
        if (t.word == 1) *joy = uint16_t(*joy & ~(1u << t.bit));
        if (t.word == 2) *coins = uint8_t(*coins & ~(1u << t.bit));
        return;
    }
}
