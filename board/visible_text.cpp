// Texts as messages show them.
#include "board/visible_text.h"

#include <cstdio>

namespace {

// The escaped text, cut as kz_visible cuts it.
std::string escaped_and_cut(const std::string& text) {
    if (text.size() <= KZ_VISIBLE_MAX) return kz_escaped(text);
    // The cut is made before the escapes, so it never splits one; a character of several UTF-8
    // bytes is kept whole or left out whole.
    size_t cut = KZ_VISIBLE_MAX;
    while (cut > KZ_VISIBLE_MAX - 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = KZ_VISIBLE_MAX; // no UTF-8 there
    return kz_escaped(text.substr(0, cut)) + "...";
}

} // namespace

std::string kz_visible(const std::string& text) {
    if (text.empty()) return "''";
    // A blank at either end would be lost between the message's own words: the text is quoted.
    if (text.front() == ' ' || text.back() == ' ') return kz_quoted(text);
    return escaped_and_cut(text);
}

std::string kz_quoted(const std::string& text) {
    return "'" + escaped_and_cut(text) + "'";
}

std::string kz_escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char esc[5];
                    std::snprintf(esc, sizeof esc, "\\x%02x", c);
                    out += esc;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}
