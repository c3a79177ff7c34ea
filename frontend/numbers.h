// The front end's side of reading numbers: every number it takes from settings.ini, the command
// line or the environment goes through qv_read_long (text/number_text.h), and a value that was
// not read whole is named in one line, with the value the program goes on with. A line shows the
// typed value through qv_visible (text/visible_text.h).
#pragma once

#include "text/number_text.h"

#include <string>
#include <string_view>
#include <vector>

// The line that names a value not read whole, "" when it was: `shown` says whose value it is and
// shows it ("volume=5O", "KZ_CAPTURE_EVERY=1O", "--headless scale 2x"), `used` what the program
// uses instead ("5", "scale 2"). No number: "volume=loud is not a number; 100 used"; text after
// it: "volume=5O: text after the number; 5 used".
std::string qv_number_note(const std::string& shown, bool found, bool whole, const std::string& used);
// The same for a number as qv_read_long read it, which also names one beyond what a long holds,
// as `used` is then not the number typed ("KZ_SPRLAG=99999999999999999999 is out of range
// (-9223372036854775808 to 9223372036854775807); 9223372036854775807 used").
std::string qv_number_note(const std::string& shown, const qv_number_t& n, const std::string& used);
// " is out of range (LO to HI)", the words of those lines for a number beyond what holds it.
std::string qv_beyond(long lo, long hi);
// An environment variable read as a whole number, as atol reads it (no number is 0), then limited
// to lo..hi; `fallback` when it is unset. A value not read whole, or beyond a long, adds its line
// to `notes` when that is not null ("KZ_WRAM_EVERY=abc is not a number; 1 used").
long qv_env_long(const char* name, long fallback, long lo, long hi, std::vector<std::string>* notes);
// The same for a floating-point variable: true with its number in `out` when it is set and holds
// one that `accept` takes (finite, and whatever else the caller asks); else false and `out` is
// left as it was, the value the line names as used. A number read whole that is refused, or that
// a double cannot hold ("1e999", "1e-400"), is named with `range`, what the variable takes
// ("KZ_AUDIO_TARGET_MS=0 is out of range (finite, above 0); 80 used").
bool qv_env_double(const char* name, double* out, bool (*accept)(double), const char* range,
                   std::vector<std::string>* notes);
// Names KZ_VIDEO_THREADS and KZ_AUDIO_THREAD on standard error when a value is not read whole,
// with what the board video and the sound board make of it. They read the variables for
// themselves (the sound board as it is built, the video at its first frame), silently; the
// program names them once, before the board is built.
void qv_name_board_variables();
// The lines on standard error as the start-up's other notes are: "quillorvane: " and the line.
void qv_print_notes(const std::vector<std::string>& notes);
