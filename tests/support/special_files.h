// Names that are no regular file, made by a test in its own folder: a FIFO with bytes waiting in
// it, a socket, and a device node of the test's own (never the system's /dev/null or /dev/full).
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv_special_files {

// A FIFO the test holds open at both ends without waiting: opening it for reading or writing never
// waits, a reader of it waits for ever (the test's end stays open for writing), and whatever is
// written into it stays there for drain() to see.
class Fifo {
  public:
    explicit Fifo(const std::filesystem::path& path) {
        if (mkfifo(path.c_str(), 0644) == 0) fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~Fifo() {
        if (fd_ >= 0) close(fd_);
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;
    bool ok() const { return fd_ >= 0; }
    // Puts bytes in, to be read by whoever reads the FIFO.
    bool put(const std::string& bytes) const {
        return fd_ >= 0 && write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    // Everything in it now, taken out.
    std::string drain() const {
        std::string got;
        char buf[4096];
        ssize_t n;
        while (fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
        return got;
    }

  private:
    int fd_ = -1;
};

// Ends the test program (SIGALRM's own action) should a step it guards wait longer than the given
// seconds, so that a read that waits on a FIFO fails the run instead of keeping it for ever.
class WaitGuard {
  public:
    explicit WaitGuard(unsigned seconds) { alarm(seconds); }
    ~WaitGuard() { alarm(0); }
    WaitGuard(const WaitGuard&) = delete;
    WaitGuard& operator=(const WaitGuard&) = delete;
};

// A character device node with the numbers of the null device, in the test's folder: empty, or
// why it could not be made (a system that does not let the test make device nodes), to skip on.
inline std::string make_device(const std::filesystem::path& path) {
    if (mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0) return std::string();
    return "cannot make a device node " + path.string() + ": " + std::strerror(errno);
}

// A Unix socket bound to path; the name stays after the socket is closed.
inline bool make_socket(const std::filesystem::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof addr.sun_path) return false;
    std::strcpy(addr.sun_path, path.c_str());
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    const bool bound = bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(s);
    return bound;
}

} // namespace qv_special_files
