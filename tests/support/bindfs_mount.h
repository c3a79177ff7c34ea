// A folder seen through bindfs, a FUSE file system that shows another folder with rules of its own:
// one that refuses every chmod and chown (--chmod-deny --chown-deny, as an SFTP server refusing
// setstat does), or answers yes to them and does nothing (--chmod-ignore --chown-ignore). Like any
// FUSE mount it makes no unnamed file. Mounted for every user (allow_other) while the object lives.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

namespace qv_bindfs {

class Mount {
  public:
    // Shows `source` (made if missing) at `folder` (made if missing) with bindfs's `options`
    // ("--chmod-deny --chown-deny"). On failure nothing is mounted, and why() says what was missing.
    Mount(const std::filesystem::path& source, const std::filesystem::path& folder,
          const std::string& options)
        : folder_(folder) {
        if (geteuid() != 0) {
            why_ = "mounting a file system for every user needs root";
            return;
        }
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = std::string("no FUSE here: /dev/fuse: ") + std::strerror(errno);
            return;
        }
        if (access("/usr/bin/bindfs", X_OK) != 0) {
            why_ = "no /usr/bin/bindfs (the bindfs package)";
            return;
        }
        std::error_code ec;
        std::filesystem::create_directories(source, ec);
        std::filesystem::create_directories(folder_, ec);
        const std::string mount = "/usr/bin/bindfs " + options + " -o allow_other '" + source.string() +
                                  "' '" + folder_.string() + "' >/dev/null 2>&1";
        if (std::system(mount.c_str()) != 0) {
            why_ = "bindfs could not mount " + source.string();
            return;
        }
        mounted_ = true;
    }
    ~Mount() {
        if (mounted_ && umount2(folder_.c_str(), 0) != 0) umount2(folder_.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }

  private:
    std::filesystem::path folder_;
    std::string why_;
    bool mounted_ = false;
};

} // namespace qv_bindfs
