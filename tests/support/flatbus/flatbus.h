// A flat 16 MB big-endian test bus for the 68000-family interpreter. Addresses wrap at 24 bits.
// It counts bus calls and can log them, so tests can check access order and sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum { FLATBUS_SIZE = 1 << 24, FLATBUS_MASK = FLATBUS_SIZE - 1 };

struct flatbus_access_t {
    uint32_t address;
    uint32_t value;
    uint8_t size; // 8, 16 or 32
    bool write;
};

// The bus memory (FLATBUS_SIZE bytes).
uint8_t* flatbus_ram(void);
// Zeroes the memory and clears the log.
void flatbus_clear(void);
// Logging of every bus call (off by default: the benchmark runs without it).
void flatbus_log_enable(bool on);
const std::vector<flatbus_access_t>& flatbus_log(void);
void flatbus_log_clear(void);

// Host-side access that bypasses the log.
uint8_t flatbus_peek8(uint32_t a);
uint16_t flatbus_peek16(uint32_t a);
uint32_t flatbus_peek32(uint32_t a);
void flatbus_poke8(uint32_t a, uint8_t v);
void flatbus_poke16(uint32_t a, uint16_t v);
void flatbus_poke32(uint32_t a, uint32_t v);
// Copies big-endian words into memory at a.
void flatbus_load_words(uint32_t a, const uint16_t* words, size_t count);
