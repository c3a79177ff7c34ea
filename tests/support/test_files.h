// Files as the program tests read them: a whole file, a little-endian long of a picture or sound
// header, and the temporaries a save may have left beside the file it replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qv_test_files {

// The whole file, or an empty text when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The little-endian long at byte `at` of s (a BMP or WAV header field).
inline uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// The saves name a temporary after the file, the process and a count, ending in ".tmp"
// ("a.ppm.PID-N.tmp"); where that name would be too long, a short one of its own in the same
// folder ("quillorvane-PID-N.tmp").

// The names in the folder of `file` that begin with its own name and a dot and end in ".tmp", and
// the short temporaries of that folder, which may belong to it.
inline std::vector<std::string> temporaries_beside(const std::filesystem::path& file) {
    std::vector<std::string> found;
    const std::string base = file.filename().string() + ".";
    const std::string own = "quillorvane-";
    auto starts = [](const std::string& n, const std::string& head) {
        return n.size() > head.size() + 4 && n.compare(0, head.size(), head) == 0 &&
               n.compare(n.size() - 4, 4, ".tmp") == 0;
    };
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string n = e.path().filename().string();
        if (starts(n, base) || starts(n, own)) found.push_back(n);
    }
    return found;
}

} // namespace qv_test_files
