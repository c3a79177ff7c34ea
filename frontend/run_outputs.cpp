// The files of a run compared as files, and standard output checked at its end.
#include "frontend/run_outputs.h"

#include "board/file_replace.h"
#include "board/visible_text.h"
#include "frontend/file_save.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace {

// What a name reaches: its inode when it exists, and the path a write to it ends at.
struct FileIdentity {
    bool exists = false;
    bool shared = false; // a character device or a folder: never one file with another name
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
};

// The real path of `name`, or "" when it cannot be had (the name or a folder on the way is
// missing, or it names an open file that has no path, such as a pipe).
std::string real_path(const std::string& name) {
    char resolved[PATH_MAX];
    return realpath(name.c_str(), resolved) ? std::string(resolved) : std::string();
}

FileIdentity identify(const std::string& name) {
    FileIdentity id;
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
        id.exists = true;
        id.shared = S_ISCHR(st.st_mode) || S_ISDIR(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    // Links that go round in circles are left as they are: the write is refused for them later.
    std::string target;
    if (!kz_replace_target(name.c_str(), &target)) target = name;
    id.path = real_path(target);
    if (!id.path.empty()) return id;
    // A name not taken yet: its folder's real path and its name. When even the folder is missing
    // the path is only made absolute, so that two spellings of it still meet.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path t = fs::path(target);
    const std::string folder = real_path(t.has_parent_path() ? t.parent_path().string() : ".");
    if (!folder.empty())
        id.path = (fs::path(folder) / t.filename()).string();
    else
        id.path = fs::absolute(t, ec).lexically_normal().string();
    return id;
}

} // namespace

bool qv_same_file(const std::string& a, const std::string& b) {
    const FileIdentity x = identify(a), y = identify(b);
    if (x.shared || y.shared) return false;
    if (x.exists && y.exists) return x.dev == y.dev && x.ino == y.ino;
    return x.path == y.path;
}

std::string qv_file_clash(const std::vector<RunFile>& files) {
    for (size_t later = 1; later < files.size(); later++)
        for (size_t earlier = 0; earlier < later; earlier++)
            if (qv_same_file(files[earlier].path, files[later].path))
                return files[later].role + " names the same file as " + files[earlier].role + ": " +
                       kz_visible(files[later].path);
    return std::string();
}

int qv_print_standard_output(const std::function<void()>& print) {
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const bool ignoring = sigaction(SIGPIPE, &ignore, &old) == 0;
    print();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (ignoring) sigaction(SIGPIPE, &old, nullptr);
    if (flushed && !std::ferror(stdout)) return 0;
    qv_say_cannot_write_errno("standard output", error);
    return 1;
}
