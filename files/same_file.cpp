// Two names of one file, known by the inode of the file or of its folder.
#include "files/same_file.h"

#include "files/file_replace.h"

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

// A name not taken yet: the folder a write would create it in, and its name there. The folder is
// known by its inode, as another path may lead to it (a bind mount, a link).
void name_in_folder(const std::string& target, FileIdentity* id) {
    struct stat st;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    id->name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (stat(folder.c_str(), &st) == 0) {
        id->folder_exists = true;
        id->dev = st.st_dev;
        id->ino = st.st_ino;
        return;
    }
    // When even the folder is missing the path is only made absolute, so that two spellings of it
    // still meet.
    namespace fs = std::filesystem;
    std::error_code ec;
    id->path = fs::absolute(fs::path(target), ec).lexically_normal().string();
}

FileIdentity identify(const kz_written_file_t& file) {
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
    name_in_folder(target, &id);
    return id;
}

} // namespace

bool kz_same_written_file(const kz_written_file_t& a, const kz_written_file_t& b) {
    const FileIdentity x = identify(a), y = identify(b);
    if (x.shared || y.shared) return false;
    if (x.exists || y.exists) return x.exists && y.exists && x.dev == y.dev && x.ino == y.ino;
    if (x.folder_exists || y.folder_exists)
        return x.folder_exists && y.folder_exists && x.dev == y.dev && x.ino == y.ino && x.name == y.name;
    return x.path == y.path;
}

bool kz_same_file(const std::string& a, const std::string& b) {
    return kz_same_written_file({a}, {b});
}

std::string kz_written_name_key(const std::string& path) {
    FileIdentity id;
    std::string target;
    if (!kz_replace_target(path.c_str(), &target)) target = path;
    name_in_folder(target, &id);
    if (id.folder_exists) return std::to_string(id.dev) + ":" + std::to_string(id.ino) + "/" + id.name;
    return id.path;
}
