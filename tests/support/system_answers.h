// Stand-ins for what a system may answer a save: calls refused with a given error, or answered yes
// without being run (as a file system that ignores chmod and chown answers them), a small file
// system that fills up, and root without one of its capabilities. Each applies to the process
// that sets it up (fork one: qv_child::result_of), and none can be undone.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv_answers {

// Makes each of `calls` (system call numbers) of this process return -answer without being run,
// or 0 without being run where answer is 0. "" or why it cannot be done here.
inline std::string answer(std::initializer_list<unsigned> calls, int answer) {
#if !defined(__x86_64__)
    (void)calls;
    (void)answer;
    return "the stand-in is built for x86-64";
#else
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    const size_t n = calls.size();
    size_t i = 0;
    for (unsigned call : calls) filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, __u8(n - i++), 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(answer) & SECCOMP_RET_DATA)));
    sock_fprog prog = {static_cast<unsigned short>(filter.size()), filter.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
        return std::string("no seccomp filter could be installed: ") + std::strerror(errno);
    return std::string();
#endif
}

// Takes a capability out of this process's effective set, keeping the others.
inline bool drop_capability(int cap) {
    __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &head, data) != 0) return false;
    data[cap / 32].effective &= ~(1u << (cap % 32));
    return syscall(SYS_capset, &head, data) == 0;
}

// A tmpfs of `size` ("1m") mounted at `folder` (made if missing) while the object lives: a disk
// that fills up. why() says what was missing where none could be mounted.
class SmallDisk {
  public:
    SmallDisk(const std::filesystem::path& folder, const char* size) : folder_(folder) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0)
            why_ = std::string("no tmpfs could be mounted: ") + std::strerror(errno);
        else
            mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_ && umount2(folder_.c_str(), 0) != 0) umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }

  private:
    std::filesystem::path folder_;
    std::string why_;
    bool mounted_ = false;
};

} // namespace qv_answers
