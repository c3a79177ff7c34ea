// Files without a name as the tests meet them: the ones a process holds in a folder (a save's
// temporary, made with O_TMPFILE), and a stand-in for a file system that makes none (FAT, exFAT
// through FUSE, NFS), where the saves fall back to named temporaries.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace qv_unnamed {

// Makes every request of this thread, and of the threads and processes it starts from now on, for
// a file without a name fail as a file system without them fails it (EOPNOTSUPP). Nothing else is
// refused. "" or why it cannot be done here; it cannot be undone.
inline std::string refuse() {
#if !defined(__x86_64__)
    return "the stand-in for such a file system is built for x86-64";
#else
    // The flags word: the third argument of openat, the second of open.
    constexpr unsigned OPENAT_FLAGS = offsetof(seccomp_data, args) + 2 * sizeof(__u64);
    constexpr unsigned OPEN_FLAGS = offsetof(seccomp_data, args) + 1 * sizeof(__u64);
    // O_TMPFILE is a bit of its own together with O_DIRECTORY, which a folder's open has alone.
    constexpr unsigned UNNAMED_BIT = O_TMPFILE & ~O_DIRECTORY;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 3, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, OPENAT_FLAGS),
        BPF_JUMP(BPF_JMP | BPF_JA, 1, 0, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, OPEN_FLAGS),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, UNNAMED_BIT, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog prog = {static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
        return std::string("no seccomp filter could be installed: ") + std::strerror(errno);
    return std::string();
#endif
}

// The names in /proc of the descriptors of process pid that hold a file of `folder` that has no
// name there ("/proc/PID/fd/N"), as the system shows them: the folder's name, "/#", the file's
// inode and " (deleted)".
inline std::vector<std::string> held_by(pid_t pid, const std::filesystem::path& folder) {
    std::vector<std::string> found;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    const std::string head = folder.string() + "/#", tail = " (deleted)";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
        char link[4096];
        const ssize_t n = readlink(e.path().c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        const std::string text(link, size_t(n));
        if (text.size() > head.size() + tail.size() && text.compare(0, head.size(), head) == 0 &&
            text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            found.push_back(e.path().string());
    }
    return found;
}

} // namespace qv_unnamed
