// Named test programs assembled at build time: a flat binary in which each program starts with
// two ILLEGAL words (0x4AFC 0x4AFC), its NUL-terminated name padded to a word, then its words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace cpu_test {

using program_map_t = std::map<std::string, std::vector<uint16_t>>;

// Reads the binary at `path`; an unreadable or malformed file gives what was read before it.
inline program_map_t load_named_programs(const char* path) {
    program_map_t progs;
    FILE* f = std::fopen(path, "rb");
    if (!f) return progs;
    std::vector<uint8_t> bytes;
    int ch;
    while ((ch = std::fgetc(f)) != EOF) bytes.push_back((uint8_t)ch);
    std::fclose(f);
    auto word = [&](size_t i) { return (uint16_t)(bytes[i] << 8 | bytes[i + 1]); };
    auto marker = [&](size_t i) {
        return i + 4 <= bytes.size() && word(i) == 0x4AFC && word(i + 2) == 0x4AFC;
    };
    size_t i = 0;
    while (i + 4 <= bytes.size()) {
        if (!marker(i)) return progs;
        i += 4;
        std::string name;
        while (i < bytes.size() && bytes[i]) name += (char)bytes[i++];
        i = (i + 2) & ~(size_t)1; // past the NUL, to the next word
        std::vector<uint16_t> words;
        while (i + 2 <= bytes.size() && !marker(i)) {
            words.push_back(word(i));
            i += 2;
        }
        progs[name] = words;
    }
    return progs;
}

} // namespace cpu_test
