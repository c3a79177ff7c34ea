// Running a command as an unprivileged user. The suite usually runs as root, who may read and
// write any file whatever its mode: a case about a file the user may not read or write can only
// fail when its command runs as somebody else. Such a case runs its command behind as_user() and
// says skipped, with unprivileged_unavailable()'s reason, where that cannot be done.
#pragma once

#include "support/child_result.h"

#include <filesystem>
#include <string>
#include <grp.h>
#include <pwd.h>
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

// The ids of that user, when the suite runs as root and the user exists.
inline bool ids(uid_t* uid, gid_t* gid) {
    const passwd* pw = getpwnam(USER);
    if (!pw) return false;
    *uid = pw->pw_uid;
    *gid = pw->pw_gid;
    return true;
}

// Runs `body` in a child process as that user (as the suite's own user when it runs
// unprivileged) and returns what the body returned, or why it could not run.
template <typename Body> std::string in_child(Body body) {
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (geteuid() == 0 && !ids(&uid, &gid)) return "no such user";
    return qv_child::result_of([&] {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0))
            _exit(2);
        return body();
    });
}

} // namespace qv_unprivileged
