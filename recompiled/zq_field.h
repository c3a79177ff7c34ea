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

// The field's value as the accessors give it: zero-extended to 32 bits, or sign-extended for a
// signed field, so that a read through a field computes exactly what the byte-bus read did.
template <class T> auto get(native_mem_t* fm, uint32_t record, Field<T> f) {
    const uint32_t a = record + f.off;
    uint32_t v;
    if constexpr (sizeof(T) == 1) {
        v = rd8(fm, a);
    } else if constexpr (sizeof(T) == 2) {
        v = rd16(fm, a);
    } else {
        v = rd32(fm, a);
    }
    if constexpr (std::is_signed_v<T>) {
        return static_cast<int32_t>(static_cast<T>(v));
    } else {
        return v;
    }
}

// An unsigned field read as the 68000 code's signed view of the same bytes (a sign-extending move
// or a signed compare): the width stays the field's.
template <class T> int32_t get_signed(native_mem_t* fm, uint32_t record, Field<T> f) {
    static_assert(std::is_unsigned_v<T>, "a signed field is read with get");
    return static_cast<int32_t>(static_cast<std::make_signed_t<T>>(get(fm, record, f)));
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
