// Two names of one file, known by the inode of the file or of its folder, and where inodes differ
// by what the folder itself says of the two spellings.
#include "files/same_file.h"

#include "files/file_replace.h"
#include "files/temporaries_list.h"
#include "text/visible_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a write to a name, or to an open descriptor, would reach. A file that exists is its inode;
// a name not taken yet is the name in its folder, the folder known by its inode where it exists.
struct FileIdentity {
    bool exists = false;
    bool shared = false; // a character device, a folder, or nothing at all: never one file with another
    dev_t dev = 0;
    ino_t ino = 0;
    bool folder_exists = false; // for a name not taken yet: dev and ino are its folder's
    std::string folder;         // the folder of the final target (empty for a descriptor)
    std::string name;           // and its name there
    std::string path;           // where even the folder is missing: the absolute path
};

// Marks the file st describes as existing, or as shared when no write could ever meet another.
void set_file(FileIdentity* id, const struct stat& st) {
    id->exists = true;
    id->shared = S_ISCHR(st.st_mode) || S_ISDIR(st.st_mode);
    id->dev = st.st_dev;
    id->ino = st.st_ino;
}

void split(const std::string& target, std::string* folder, std::string* name) {
    const size_t slash = target.rfind('/');
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    *name = slash == std::string::npos ? target : target.substr(slash + 1);
}

// A name not taken yet: the folder a write would create it in, and its name there. The folder is
// known by its inode, as another path may lead to it (a bind mount, a link).
void name_in_folder(const std::string& target, FileIdentity* id) {
    struct stat st;
    split(target, &id->folder, &id->name);
    if (stat(id->folder.c_str(), &st) == 0) {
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

// The file a write to the name reaches, through its links. Links that go round in circles are left
// as they are: the write is refused for them later.
std::string final_target(const std::string& path) {
    std::string target;
    return qv_replace_target(path.c_str(), &target) ? target : path;
}

FileIdentity identify(const qv_written_file_t& file) {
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
        split(final_target(file.path), &id.folder, &id.name);
        return id;
    }
    name_in_folder(final_target(file.path), &id);
    return id;
}

// Whether two entries of one folder could be one file by all the system says of them but the
// inode: a file system that ignores case through FUSE gives each spelling of a name an inode of
// its own, and the rest of what it says of them is the entry's.
bool alike(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_mode == b.st_mode && a.st_nlink == b.st_nlink &&
           a.st_uid == b.st_uid && a.st_gid == b.st_gid && a.st_rdev == b.st_rdev && a.st_size == b.st_size &&
           a.st_blocks == b.st_blocks && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the names `a` and `b`, both there in `folder` and of different inodes, reach one entry,
// as the folder's listing says: a name is the entry listed under exactly its spelling; a name the
// folder finds but does not list so (a file system that ignores case) reaches an entry listed
// under another spelling, which is the one whose status is the name's. Two names listed as they
// are spelt are two entries.
bool listed_as_one(const std::string& folder, const std::string& a, const std::string& b) {
    const int at = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return false;
    struct stat sa, sb;
    // Whatever the listing says, the names can only meet in an entry whose status is both of
    // theirs: two names whose status differs in more than the inode (another size, another change
    // time) are two files, known from the two looks alone. Only names alike in all else (two
    // spellings of one entry, or two files made empty in one tick) need the listing, so that a
    // folder of many files is not read for every name there that is another file.
    if (fstatat(at, a.c_str(), &sa, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstatat(at, b.c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0 || !alike(sa, sb)) {
        close(at);
        return false;
    }
    // A folder that cannot be read cannot be asked; its names are then as many files as they
    // are spellings, which is what a file system that keeps case says of them.
    const int fd = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(at);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0) close(fd);
        return false;
    }
    bool a_listed = false, b_listed = false;
    while (const dirent* e = readdir(dir)) {
        a_listed = a_listed || a == e->d_name;
        b_listed = b_listed || b == e->d_name;
    }
    if (a_listed && b_listed) {
        closedir(dir);
        return false;
    }
    // A spelling not listed: the entries it may reach, by their status, read in a second pass
    // only here, as a file system that keeps case lists every name that is there.
    std::set<std::string> a_reaches, b_reaches;
    rewinddir(dir);
    while (const dirent* e = readdir(dir)) {
        const std::string entry = e->d_name;
        struct stat se;
        if (entry == "." || entry == ".." || fstatat(fd, e->d_name, &se, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (alike(se, sa)) a_reaches.insert(entry);
        if (alike(se, sb)) b_reaches.insert(entry);
    }
    closedir(dir);
    if (a_listed) a_reaches = {a};
    if (b_listed) b_reaches = {b};
    // The one prediction left: where two entries have all the same status but the inode (two
    // empty files made in one tick), the listing cannot say which of them an unlisted spelling
    // reaches, and nothing else a reader may ask tells them apart. The names are then taken as
    // one, since a run refused is mended by another name while a file written over is lost.
    for (const std::string& entry : a_reaches)
        if (b_reaches.count(entry)) return true;
    return false;
}

// Whether two folders that exist are one: the same inode, or entries of one parent folder that it
// takes as one (each spelling of a folder through FUSE has an inode of its own too).
bool one_folder(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
    if (sa.st_dev != sb.st_dev) return false;
    char* ra = realpath(a.c_str(), nullptr);
    char* rb = realpath(b.c_str(), nullptr);
    const std::string real_a = ra ? ra : "", real_b = rb ? rb : "";
    std::free(ra);
    std::free(rb);
    if (real_a.empty() || real_b.empty() || real_a == "/" || real_b == "/") return false;
    std::string parent_a, name_a, parent_b, name_b;
    split(real_a, &parent_a, &name_a);
    split(real_b, &parent_b, &name_b);
    if (!one_folder(parent_a, parent_b)) return false;
    return name_a == name_b || listed_as_one(parent_a, name_a, name_b);
}

// Whether two names not taken yet in one folder are one name to it: a probe made exclusively
// under the first spelling, looked for under the second, and removed again. It is listed with the
// writer's temporaries, so that a stop takes it away too.
bool probed_as_one(const std::string& folder, const std::string& a, const std::string& b) {
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // A probe made in a folder marked append-only could never be removed; the names are then as
    // many files as they are spellings.
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes & sx.stx_attributes_mask & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE))) {
        close(fd);
        return false;
    }
    int error = 0;
    const int slot = qv_temps_make_listed(fd, a.c_str(), &error);
    // Where the folder takes no new file, neither can the run make either name there: its check
    // before the first write says so, and the answer here does not matter.
    if (slot < 0) {
        close(fd);
        return false;
    }
    struct stat st;
    const bool found = fstatat(fd, b.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (qv_temps_remove_listed(slot, &error) != 0)
        std::fprintf(stderr, "quillorvane: cannot remove %s, made empty to compare names: %s\n",
                     qv_visible(folder + "/" + a).c_str(), std::strerror(error));
    close(fd);
    return found;
}

} // namespace

bool qv_same_written_file(const qv_written_file_t& a, const qv_written_file_t& b) {
    const FileIdentity x = identify(a), y = identify(b);
    if (x.shared || y.shared) return false;
    if (x.exists && y.exists) {
        if (x.dev == y.dev && x.ino == y.ino) return true;
        // Different inodes of one file system may still be one entry, where the file system takes
        // two spellings of a name as one; a descriptor has no name to ask about.
        if (x.dev != y.dev || x.folder.empty() || y.folder.empty()) return false;
        if (!one_folder(x.folder, y.folder)) return false;
        return x.name == y.name || listed_as_one(x.folder, x.name, y.name);
    }
    // A folder that took the two names as one would have found the one not there under the other.
    if (x.exists || y.exists) return false;
    if (x.folder_exists || y.folder_exists) {
        if (!x.folder_exists || !y.folder_exists) return false;
        if (!one_folder(x.folder, y.folder)) return false;
        return x.name == y.name || probed_as_one(x.folder, x.name, y.name);
    }
    return x.path == y.path;
}

bool qv_same_file(const std::string& a, const std::string& b) {
    return qv_same_written_file({a}, {b});
}

std::string qv_written_name_key(const std::string& path) {
    FileIdentity id;
    name_in_folder(final_target(path), &id);
    if (id.folder_exists) return std::to_string(id.dev) + ":" + std::to_string(id.ino) + "/" + id.name;
    return id.path;
}
