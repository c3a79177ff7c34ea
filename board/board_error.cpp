// Error text for the board core's operations that can fail.
#include "board/board_error.h"

#include <cstdarg>
#include <cstdio>

void vexa_set_error(char* buf, size_t size, const char* fmt, ...) {
    if (!buf || size == 0) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, size, fmt, ap);
    va_end(ap);
}
