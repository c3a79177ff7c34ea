// Error text for the board core's operations that can fail: one message into the caller's buffer.
#pragma once

#include <cstddef>

// Writes one printf-style message into buf (at most size bytes, always terminated); does nothing
// when buf is null or size is 0.
void vexa_set_error(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
