// Running a command as an unprivileged user. The suite usually runs as root, who may read and
// write any file whatever its mode: a case about a file the user may not read or write can only
// fail when its command runs as somebody else. Such a case runs its command behind as_user() and
// says skipped, with unprivileged_unavailable()'s reason, where that cannot be done.
#pragma once

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qv_unprivileged {

// The user the commands run as when the suite runs as root.
inline const char* USER = "nobody";

// The words put before a shell command to run it as that user: empty when the suite already runs
// unprivileged.
inline std::string as_user() {
    if (geteuid() != 0) return std::string();
    return std::string("runuser -u ") + USER + " -- ";
}

// Empty when commands can run unprivileged and reach `program`; else why not, for GTEST_SKIP.
inline std::string unavailable(const std::string& program) {
    if (geteuid() != 0) return std::string();
    const std::string probe = "runuser -u " + std::string(USER) + " -- test -x '" + program + "' 2>/dev/null";
    if (std::system(probe.c_str()) != 0)
        return "cannot run '" + program + "' as the user " + USER +
               " (runuser missing, or the program is not "
               "reachable by that user)";
    return std::string();
}

// Hands a folder made by the test (and everything in it) to that user, so that the command may
// work in it as its owner would. Nothing to do when the suite runs unprivileged.
inline bool give(const std::filesystem::path& folder) {
    if (geteuid() != 0) return true;
    const std::string cmd = "chown -R " + std::string(USER) + ": '" + folder.string() + "'";
    return std::system(cmd.c_str()) == 0;
}

} // namespace qv_unprivileged
