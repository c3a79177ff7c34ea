// Input holds by key: which active-low input bit each key of "--press" and KZ_PRESS holds.
#pragma once

#include <cstdint>

// "1" start 1, "2" start 2, "z" button 1, "x" button 2, "u" "d" "l" "r" player 1's joystick,
// "5" coin 1; other keys do nothing.
void qv_hold_key(char key, uint16_t* buttons, uint16_t* joy, uint8_t* coins);
