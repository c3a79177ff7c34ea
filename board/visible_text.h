// The one way a message shows a text the user gave (a file name, a typed value): as given, but an
// empty text as '' and a control character as its C escape, cut when long, so that every message
// stays one visible line. The board's messages quote the ROM set's path with it, the front end's
// every name and value.
#pragma once

#include <cstddef>
#include <string>

// An empty text as '', a text with a blank at either end between single quotes, a control
// character (a line feed, a tab, any byte below 0x20 and 0x7F) as its C escape (\n, \t, \x01). A
// text of more than KZ_VISIBLE_MAX bytes shows its first KZ_VISIBLE_MAX (fewer when that would
// split a UTF-8 character), then "...".
constexpr size_t KZ_VISIBLE_MAX = 80;
std::string kz_visible(const std::string& text);
// The text between single quotes, escaped and cut as kz_visible does; an empty text gives ''.
std::string kz_quoted(const std::string& text);
// The same escapes without the rule for an empty text or the cut, for a text the message puts in
// quotes and shows whole.
std::string kz_escaped(const std::string& text);
