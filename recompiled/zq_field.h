// A record field that carries its width. A field is read and written at the width its record gives
// it and at no other: `get(fm, enemy, ACT_HIT_KIND)` reads the word, and a byte access needs a
// field of its own (`Field<uint8_t>`), so a word field cannot be reached as a byte by mistake.
// A field has no conversion to an integer; where an address is needed (a test's changed range, a
// pointer the 68000 code keeps) `field_addr` gives it and `field_width` the bytes it covers.
#pragma once

#include "native/native_routine.h"

#include <cstdint>
#include <type_traits>

template <class T> struct Field {
    static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4),
                  "a field is a byte, a word or a long, signed or not");
    uint32_t off;
};

template <class T> constexpr uint32_t field_addr(uint32_t record, Field<T> f) {
    return record + f.off;
}
template <class T> constexpr uint32_t field_width(Field<T>) {
    return sizeof(T);
}

// The field's value as its type gives it: a signed field comes back sign-extended.
template <class T> T get(native_mem_t* fm, uint32_t record, Field<T> f) {
    const uint32_t a = record + f.off;
    if constexpr (sizeof(T) == 1) {
        return static_cast<T>(rd8(fm, a));
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(rd16(fm, a));
    } else {
        return static_cast<T>(rd32(fm, a));
    }
}

// Writes the low sizeof(T) bytes of v; the bytes around the field are left as they are.
template <class T> void set(native_mem_t* fm, uint32_t record, Field<T> f, uint32_t v) {
    const uint32_t a = record + f.off;
    if constexpr (sizeof(T) == 1) {
        wr8(fm, a, v & 0xFFu);
    } else if constexpr (sizeof(T) == 2) {
        wr16(fm, a, v & 0xFFFFu);
    } else {
        wr32(fm, a, v);
    }
}
