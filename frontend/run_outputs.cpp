// The files of a run compared as files, and standard output checked at its end.
#include "frontend/run_outputs.h"

#include "board/file_replace.h"
#include "board/visible_text.h"
#include "frontend/file_save.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace {

// What a write to a name, or to an open descriptor, would reach. A file that exists is its inode;
// a name not taken yet is the name in its folder, the folder known by its inode where it exists.
struct FileIdentity {
    bool exists = false;
    bool shared = false; // a character device, a folder, or nothing at all: never one file with another
    dev_t dev = 0;
    ino_t ino = 0;
    bool folder_exists = false; // for a name not taken yet: dev and ino are its folder's
    std::string name;           // and this its name there
    std::string path;           // where even the folder is missing: the absolute path
};

// Marks the file st describes as existing, or as shared when no write could ever meet another.
void set_file(FileIdentity* id, const struct stat& st) {
    id->exists = true;
    id->shared = S_ISCHR(st.st_mode) || S_ISDIR(st.st_mode);
    id->dev = st.st_dev;
    id->ino = st.st_ino;
}

FileIdentity identify(const RunFile& file) {
    FileIdentity id;
    struct stat st;
    if (file.fd >= 0) {
        // A closed descriptor is no file: nothing is written there to meet another.
        if (fstat(file.fd, &st) == 0)
            set_file(&id, st);
        else
            id.shared = true;
        return id;
    }
    if (stat(file.path.c_str(), &st) == 0) {
        set_file(&id, st);
        return id;
    }
    // Links that go round in circles are left as they are: the write is refused for them later.
    std::string target;
    if (!kz_replace_target(file.path.c_str(), &target)) target = file.path;
    // A name not taken yet: the folder the write would create it in, and its name there. The
    // folder is known by its inode, as another path may lead to it (a bind mount, a link).
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    id.name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (stat(folder.c_str(), &st) == 0) {
        id.folder_exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    // When even the folder is missing the path is only made absolute, so that two spellings of it
    // still meet.
    namespace fs = std::filesystem;
    std::error_code ec;
    id.path = fs::absolute(fs::path(target), ec).lexically_normal().string();
    return id;
}

bool same_file(const RunFile& a, const RunFile& b) {
    const FileIdentity x = identify(a), y = identify(b);
    if (x.shared || y.shared) return false;
    if (x.exists || y.exists) return x.exists && y.exists && x.dev == y.dev && x.ino == y.ino;
    if (x.folder_exists || y.folder_exists)
        return x.folder_exists && y.folder_exists && x.dev == y.dev && x.ino == y.ino && x.name == y.name;
    return x.path == y.path;
}

} // namespace

bool qv_same_file(const std::string& a, const std::string& b) {
    return same_file({"", a}, {"", b});
}

std::string qv_file_clash(const std::vector<RunFile>& files) {
    for (size_t later = 1; later < files.size(); later++)
        for (size_t earlier = 0; earlier < later; earlier++)
            if (same_file(files[earlier], files[later]))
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
