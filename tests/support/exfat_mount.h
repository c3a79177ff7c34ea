// A small exFAT file system through FUSE, mounted as a shared stick usually is (by root, for every
// user, with every file open to all: umask=000,allow_other): a file system that keeps no modes or
// owners of its own, where the shell may write any file but no mode can be changed. It lives in an
// image file on a loop device while the object lives.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

namespace qv_exfat {

class Mount {
  public:
    // Mounts a fresh file system at `folder` (made if missing), its image beside it. On failure
    // nothing is left mounted, and why() says what was missing.
    explicit Mount(const std::filesystem::path& folder) : folder_(folder), image_(folder.string() + ".img") {
        if (geteuid() != 0) {
            why_ = "mounting a file system needs root";
            return;
        }
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = std::string("no FUSE here: /dev/fuse: ") + std::strerror(errno);
            return;
        }
        for (const char* tool : {"/usr/sbin/mkfs.exfat", "/usr/sbin/mount.exfat-fuse", "/usr/sbin/losetup"}) {
            if (access(tool, X_OK) != 0) {
                why_ = std::string("no ") + tool + " (the exfatprogs, exfat-fuse and mount packages)";
                return;
            }
        }
        std::filesystem::create_directories(folder_);
        const std::string make =
            "truncate -s 8M '" + image_ + "' && /usr/sbin/mkfs.exfat '" + image_ + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            why_ = "mkfs.exfat could not make an image";
            return;
        }
        // A loop device gives the FUSE driver the block device it asks for.
        const std::string attach = "/usr/sbin/losetup -f --show '" + image_ + "' 2>/dev/null";
        if (FILE* p = popen(attach.c_str(), "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, p)) loop_ = line;
            pclose(p);
        }
        while (!loop_.empty() && (loop_.back() == '\n' || loop_.back() == ' ')) loop_.pop_back();
        if (loop_.empty()) {
            why_ = "no loop device could be attached to the image";
            return;
        }
        const std::string mount = "/usr/sbin/mount.exfat-fuse -o umask=000,allow_other '" + loop_ + "' '" +
                                  folder_.string() + "' >/dev/null 2>&1";
        if (std::system(mount.c_str()) != 0) {
            why_ = "mount.exfat-fuse could not mount the image";
            detach();
            return;
        }
        mounted_ = true;
    }
    ~Mount() {
        if (mounted_ && umount2(folder_.c_str(), 0) != 0) umount2(folder_.c_str(), MNT_DETACH);
        detach();
        std::error_code ec;
        std::filesystem::remove(image_, ec);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }

  private:
    void detach() {
        if (loop_.empty()) return;
        const std::string cmd = "/usr/sbin/losetup -d '" + loop_ + "' 2>/dev/null";
        const int rc = std::system(cmd.c_str()); // a device still busy is let go when it is free
        (void)rc;
        loop_.clear();
    }
    std::filesystem::path folder_;
    std::string image_;
    std::string loop_;
    std::string why_;
    bool mounted_ = false;
};

} // namespace qv_exfat
