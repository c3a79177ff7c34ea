// Reading numbers from settings, the command line and the environment: whole-text rules as the
// C library's atoi and atof read them, but with overflow clamped instead of undefined. A message
// shows a typed value through kz_visible (board/visible_text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Leading blanks, an optional sign and digits; text after the digits is ignored and no digits
// give 0. Values beyond the type's range become its nearest limit. A null text gives 0.
long qv_parse_long(const char* text);
int qv_parse_int(const char* text);
// Same rules for a floating-point number; false when the text holds none or it is not finite.
bool qv_parse_double(const char* text, double* out);
// An environment variable read as qv_parse_long, then limited to lo..hi; `fallback` when unset.
long qv_env_long(const char* name, long fallback, long lo, long hi);
// True when the text starts with a number as qv_parse_long reads one (blanks, an optional sign,
// at least one digit), so that its 0 is the user's and not the lack of a number.
bool qv_has_number(const char* text);
