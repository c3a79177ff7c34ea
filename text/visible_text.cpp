// Texts as messages show them.
#include "text/visible_text.h"

#include <cstdio>

namespace {

// The lead bytes of valid UTF-8 of two to four bytes, with the range its second byte must fall in;
// the bytes after the second are 0x80-0xBF. A lead byte outside the table (0xC0, 0xC1, 0xF5 and
// above) or a continuation byte 0x80-0xBF on its own starts no character.
struct Utf8Lead {
    unsigned char first, last; // the lead bytes of this row
    size_t length;             // bytes of the character
    unsigned char second_lo, second_hi;
};
constexpr Utf8Lead UTF8_LEADS[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF}, // a second byte below 0xA0 would be an overlong form
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, // 0xA0 and above would be a surrogate, U+D800 to U+DFFF
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, // below 0x90: overlong
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F}, // above 0x8F: past U+10FFFF
};

// The C1 controls U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F.
constexpr unsigned char C1_LEAD = 0xC2;
constexpr unsigned char C1_LAST = 0x9F;

// The bytes of the character that starts at text[at]: 1 for ASCII, 2 to 4 for valid UTF-8, 0 when
// the byte there starts no character.
size_t char_length(const std::string& text, size_t at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return 1;
    for (const Utf8Lead& lead : UTF8_LEADS) {
        if (c < lead.first || c > lead.last) continue;
        if (text.size() - at < lead.length) return 0;
        const unsigned char second = static_cast<unsigned char>(text[at + 1]);
        if (second < lead.second_lo || second > lead.second_hi) return 0;
        for (size_t k = 2; k < lead.length; k++)
            if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
        return lead.length;
    }
    return 0;
}

void add_hex(std::string& out, const char* form, unsigned value) {
    char esc[8];
    std::snprintf(esc, sizeof esc, form, value);
    out += esc;
}

// The escaped text, cut as qv_visible cuts it.
std::string escaped_and_cut(const std::string& text) {
    if (text.size() <= QV_VISIBLE_MAX) return qv_escaped(text);
    return qv_escaped(text.substr(0, qv_cut_length(text, QV_VISIBLE_MAX))) + "...";
}

} // namespace

std::string qv_visible(const std::string& text) {
    if (text.empty()) return "''";
    // A blank at either end would be lost between the message's own words: the text is quoted.
    // So is one that starts or ends with a quote, or it would read as the quoted form of another
    // (a typed '' as the empty text, ' x' as the blank and x): a shown text that starts and ends
    // with a quote is then always a quoted one.
    const auto edge = [](char c) { return c == ' ' || c == '\''; };
    if (edge(text.front()) || edge(text.back())) return qv_quoted(text);
    return escaped_and_cut(text);
}

size_t qv_cut_length(const std::string& text, size_t max) {
    if (text.size() <= max) return text.size();
    // The cut is made before the escapes, so it never splits one. It moves back only over a whole
    // character of several bytes that reaches past it: a byte that is no character is one unit of
    // its own and is never split.
    size_t cut = 0;
    while (cut < max) {
        const size_t n = char_length(text, cut);
        const size_t unit = n ? n : 1;
        if (cut + unit > max) break;
        cut += unit;
    }
    return cut;
}

std::string qv_quoted(const std::string& text) {
    return "'" + escaped_and_cut(text) + "'";
}

std::string qv_escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const size_t n = char_length(text, at);
        if (n == 0) {
            add_hex(out, "\\x%02x", c);
            at++;
            continue;
        }
        if (n == 1) {
            switch (c) {
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20 || c == 0x7F)
                        add_hex(out, "\\x%02x", c);
                    else
                        out += char(c);
            }
        } else if (c == C1_LEAD && static_cast<unsigned char>(text[at + 1]) <= C1_LAST) {
            // A terminal acts on a C1 control as on an escape sequence (0x9B is CSI).
            add_hex(out, "\\u%04x", static_cast<unsigned char>(text[at + 1]));
        } else {
            out.append(text, at, n);
        }
        at += n;
    }
    return out;
}
