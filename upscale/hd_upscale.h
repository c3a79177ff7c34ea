// HD upscaler: pixel-art upscaling of a rendered frame by 2, 3 or 4 with xBR-style edge rules,
// shared out to short-lived worker threads that are joined before the call returns.
#pragma once

#include <cstddef>
#include <cstdint>

// Upscales a width x height frame of RGBA8888 pixels (R << 24 | G << 16 | B << 8 | A) by the
// scale, limited to 2..4, into dst, which is (width * s) pixels wide and (height * s) high for the
// limited scale s. dst_pixels is the capacity of dst in pixels: a destination too small for the
// limited scale is left untouched. Every destination pixel is written on success.
// Returns 0 when the frame was written, -1 when nothing was written (a null buffer, a size that
// is not positive, or a destination that is too small).
int kz_hd_upscale(const uint32_t* src, int width, int height, uint32_t* dst, int scale, size_t dst_pixels);
