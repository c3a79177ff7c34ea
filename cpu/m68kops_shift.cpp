// The top-bit masks of the shift handlers, built at compile time.
#include "cpu/m68kinternal.h"

namespace {

template <typename T, int W> constexpr std::array<T, 65> top_bits() {
    std::array<T, 65> t{};
    const uint64_t all = (1ull << W) - 1;
    for (int k = 0; k <= 64; k++) t[(size_t)k] = k >= W ? (T)all : (T)(all & ~(all >> k));
    return t;
}

} // namespace

constinit const std::array<uint8_t, 65> m68ki_shift_8_table = top_bits<uint8_t, 8>();
constinit const std::array<uint16_t, 65> m68ki_shift_16_table = top_bits<uint16_t, 16>();
constinit const std::array<uint32_t, 65> m68ki_shift_32_table = top_bits<uint32_t, 32>();
