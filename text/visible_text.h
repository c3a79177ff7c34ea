// The one way a message shows a text the user or the system gave (a file name, a typed value, a
// driver's name): as given, but an empty text as '' and whatever a terminal would act on or could
// not show as an escape, cut when long, so that every message stays one visible line and each
// shown text reads back as one text only. The board's messages quote the ROM set's path with it,
// the front end's every name and value.
#pragma once

#include <cstddef>
#include <string>

// An empty text as '', a text with a blank or a single quote at either end between single quotes
// (so a shown text that starts and ends with a quote is always a quoted one), and these escapes:
//   a backslash                               \\  (so that the escapes below read one way)
//   a line feed, a carriage return, a tab     \n \r \t
//   any other byte below 0x20, and 0x7F       \xNN (\x01, \x1b, \x7f)
//   a C1 control, U+0080 to U+009F            \u0080 to \u009f (the character, not its two bytes
//                                             C2 80 to C2 9F, which are valid UTF-8)
//   a byte that is not part of valid UTF-8    \xNN, each byte on its own (a stray continuation
//                                             byte, an overlong form, a surrogate, a code point
//                                             above U+10FFFF, a sequence cut short, the bytes
//                                             0xC0, 0xC1 and 0xF5 to 0xFF)
// Every other character, of one byte or of several UTF-8 bytes, is shown as it is. Hex digits
// are lower case. A text of more than QV_VISIBLE_MAX bytes shows its first QV_VISIBLE_MAX, fewer
// only by the bytes of one whole UTF-8 character that the cut would split, then "...".
constexpr size_t QV_VISIBLE_MAX = 80;
std::string qv_visible(const std::string& text);
// Where a text is cut to show at most `max` of its bytes: its whole length when it is no longer,
// else `max`, less only the bytes of one whole UTF-8 character that a cut there would split.
size_t qv_cut_length(const std::string& text, size_t max);
// The text between single quotes, escaped and cut as qv_visible does; an empty text gives ''.
std::string qv_quoted(const std::string& text);
// The same escapes without the rule for an empty text or the cut, for a text the message puts in
// quotes and shows whole.
std::string qv_escaped(const std::string& text);
