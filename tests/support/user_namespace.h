// A user namespace as a user meets one: a rootless container, whose maps give the user's own ids
// to 0 and a range of subordinate ids to 1-65536 (written from outside, as newuidmap writes them),
// or a sandbox that maps only the user's own ids, as `unshare -r` makes one (setgroups denied, the
// maps written by the process itself). The body runs there as the namespace's root, with the host
// ids the test gives it; a case about ids a namespace does not map can only be seen so. Needs root
// outside, to take those host ids and write a wide map.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv_user_namespace {

// Who the body is on the host before it enters the namespace.
struct HostIds {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // its supplementary groups
};

// The two kinds of namespace.
struct Maps {
    std::string uid_map, gid_map; // "inside outside count" lines; empty: the host ids alone, to 0
};

// A rootless container's maps for a user of these ids: the user to 0, host ids from `first_sub`
// to 1-65536.
inline Maps container(const HostIds& ids, unsigned long first_sub) {
    const std::string sub = "1 " + std::to_string(first_sub) + " 65536\n";
    return {"0 " + std::to_string(ids.uid) + " 1\n" + sub, "0 " + std::to_string(ids.gid) + " 1\n" + sub};
}

inline bool write_text(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

// Runs body (returning a std::string) in a child of those host ids inside a namespace of its own
// with `maps`, and returns what it returned, or "skip " and why the namespace could not be made.
template <typename Body> std::string run_in(const HostIds& ids, const Maps& maps, Body body) {
    if (geteuid() != 0) return "skip taking other host ids needs root";
    int result[2], entered[2], mapped[2];
    if (pipe(result) != 0 || pipe(entered) != 0 || pipe(mapped) != 0) return "skip no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "skip no child";
    if (pid == 0) {
        close(result[0]);
        close(entered[0]);
        close(mapped[1]);
        auto say = [&](const std::string& s) {
            if (write(result[1], s.data(), s.size()) != ssize_t(s.size())) _exit(3);
            _exit(0);
        };
        if (setgroups(ids.groups.size(), ids.groups.data()) != 0 ||
            setresgid(ids.gid, ids.gid, ids.gid) != 0 || setresuid(ids.uid, ids.uid, ids.uid) != 0)
            say(std::string("skip cannot take the host ids: ") + std::strerror(errno));
        // A process that changed its ids is not dumpable, and its own files of /proc are then
        // root's: the user could not write its own maps, as `unshare -r` does.
        prctl(PR_SET_DUMPABLE, 1);
        if (unshare(CLONE_NEWUSER) != 0) say(std::string("skip unshare: ") + std::strerror(errno));
        if (maps.uid_map.empty()) {
            if (!write_text("/proc/self/setgroups", "deny") ||
                !write_text("/proc/self/uid_map", "0 " + std::to_string(ids.uid) + " 1") ||
                !write_text("/proc/self/gid_map", "0 " + std::to_string(ids.gid) + " 1"))
                say(std::string("skip own id maps: ") + std::strerror(errno));
        } else {
            char done = 0;
            if (write(entered[1], "e", 1) != 1 || read(mapped[0], &done, 1) != 1 || done != 'm')
                say("skip the maps were not written");
        }
        say(body());
    }
    close(result[1]);
    close(entered[1]);
    close(mapped[0]);
    std::string why;
    if (!maps.uid_map.empty()) {
        char e = 0;
        if (read(entered[0], &e, 1) == 1) {
            const std::string at = "/proc/" + std::to_string(pid);
            if (!write_text(at + "/uid_map", maps.uid_map) || !write_text(at + "/gid_map", maps.gid_map))
                why = std::string("skip wide id maps: ") + std::strerror(errno);
            else if (write(mapped[1], "m", 1) != 1)
                why = "skip no pipe";
        }
    }
    close(entered[0]);
    close(mapped[1]);
    std::string seen;
    char buf[512];
    for (ssize_t n; (n = read(result[0], buf, sizeof buf)) > 0;) seen.append(buf, size_t(n));
    close(result[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!why.empty()) return why;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + std::to_string(status);
    return seen;
}

} // namespace qv_user_namespace
