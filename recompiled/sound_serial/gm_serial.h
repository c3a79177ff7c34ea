// The one-way serial line the game drives bit by bit through the output port: the 128-byte queue of
// message bytes with its two indexes, the port shadow, the 10-bit frames, and the steps the message
// builders share.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>

constexpr uint32_t SER_RING_SIZE = 128;
constexpr uint32_t SER_PORT_SHADOW = 0x400DD4; // byte: bit 0 data, bit 1 clock
constexpr uint32_t SER_PORT = GM_PORT_BASE + 0x13;
constexpr uint32_t SER_DATA_BIT = 0x01;
constexpr uint32_t SER_CLOCK_BIT = 0x02;

// A frame: a 0 start bit, the 8 data bits from bit 0, a 1 stop bit, sent least significant first.
constexpr int SER_FRAME_BITS = 10;
constexpr uint32_t SER_STOP_BIT = 0x200;
// The raw values the line reset shifts out before its announcement.
constexpr uint32_t SER_RESET_IDLE = 1023;
constexpr uint32_t SER_RESET_BREAK = 1022;

// Message bytes.
constexpr uint32_t SER_MSG_FIRST_KIND = 0xA0;
constexpr uint32_t SER_MSG_SECOND_KIND = 0xA8;
constexpr uint32_t SER_MSG_FLUSH = 0xE1;
constexpr uint32_t SER_MSG_RESET = 0xE0;
constexpr uint32_t SER_MSG_END = 0xFF;

// The region word at the end of the game ROM.
constexpr uint32_t SER_FILL_ZERO = '0';

// Stack words of the number-to-digits routine, from its entry A7.
constexpr int32_t SER_DIGITS_VALUE = 4;
constexpr int32_t SER_DIGITS_BUFFER = 8;
constexpr int32_t SER_DIGITS_FILL = 12;
constexpr int32_t SER_DIGITS_WIDTH = 14;

// The index after i in the ring: 0 after 127.
inline uint32_t ser_next(uint32_t i) {
    return (i & 0xFFFF) == SER_RING_SIZE - 1 ? 0 : (i + 1) & 0xFFFF;
}
// A ring byte by its index word, which indexes as a signed word.
inline uint32_t ser_slot(uint32_t index) {
    return GM_SERIAL_RING + static_cast<uint32_t>(static_cast<int16_t>(index));
}

// The registers of a routine that gives back everything but the A7 it pops.
inline void ser_give_back(native_regs_t* r, const native_regs_t& entry) {
    const uint32_t a7 = r->a[7];
    *r = entry;
    r->a[7] = a7;
}

// One byte through the queue routine (pushed as a word, the byte in its high half); D0 = 1 when
// stored. `return_pc` lands in the dead stack below the caller's A7.
inline int32_t ser_queue(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t byte) {
    zq_push16(fm, r, (byte & 0xFF) << 8);
    if (zq_call(fm, r, return_pc, Zq_0F4F8A) < 0) return -1;
    r->a[7] += 2;
    return 0;
}

// A value through the number-to-digits routine into serial_digits.
inline int32_t ser_digits(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t value,
                          uint32_t width) {
    zq_push16(fm, r, width);
    zq_push16(fm, r, SER_FILL_ZERO);
    zq_push32(fm, r, GM_SERIAL_DIGITS);
    zq_push32(fm, r, value);
    if (zq_call(fm, r, return_pc, Zq_0F4FB4) < 0) return -1;
    r->a[7] += 12;
    return 0;
}

// Two characters of serial_digits packed into one byte: the first one's low nibble above the
// second one's distance from '0', in byte arithmetic.
inline uint32_t ser_pack(native_mem_t* fm, uint32_t at) {
    const uint32_t first = rd8(fm, at), second = rd8(fm, at + 1);
    return (((first & 0x0F) << 4) | ((second - '0') & 0xFF)) & 0xFF;
}

// A message of either kind: the header n, the first four digits of the (sign-extended) number
// packed into two bytes, the end byte. Full queues drop bytes and go on.
inline int32_t ser_message(native_mem_t* fm, native_regs_t* r, uint32_t entry, uint32_t header) {
    const native_regs_t saved = *r;
    const ZqArgs a(fm, r);
    if (ser_queue(fm, r, entry, header | a.b(4)) < 0) return -1;
    if (ser_digits(fm, r, entry, static_cast<uint32_t>(a.sw(6)), 4) < 0) return -1;
    if (ser_queue(fm, r, entry, ser_pack(fm, GM_SERIAL_DIGITS)) < 0) return -1;
    if (ser_queue(fm, r, entry, ser_pack(fm, GM_SERIAL_DIGITS + 2)) < 0) return -1;
    if (ser_queue(fm, r, entry, SER_MSG_END) < 0) return -1;
    ser_give_back(r, saved);
    zq_rts(r);
    return 0;
}
