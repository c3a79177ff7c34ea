// A file's ACL as the tests look at it: the system's own bytes to compare, getfacl's text to show,
// and setfacl to give one.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/xattr.h>

namespace qv_acl {

// The file's access ACL as the system keeps it; empty for a file whose mode says it all.
inline std::string of(const std::filesystem::path& p) {
    char buf[1024];
    const ssize_t n = getxattr(p.c_str(), "system.posix_acl_access", buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// What a command printed on both streams, and whether it succeeded.
inline bool output_of(const std::string& cmd, std::string* said) {
    said->clear();
    FILE* f = popen((cmd + " 2>&1").c_str(), "r");
    if (!f) return false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) *said += line;
    return pclose(f) == 0;
}

// The ACL as getfacl prints it, ids as numbers, for a message.
inline std::string text(const std::filesystem::path& p) {
    std::string said;
    output_of("getfacl -cpn '" + p.string() + "'", &said);
    return said;
}

// Runs setfacl with these words on p: empty, or why it could not (no tool, no ACLs there).
inline std::string set(const std::string& words, const std::filesystem::path& p) {
    std::string said;
    if (output_of("setfacl " + words + " '" + p.string() + "'", &said)) return std::string();
    return "setfacl " + words + ": " + (said.empty() ? "cannot run" : said);
}

} // namespace qv_acl
