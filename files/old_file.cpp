// Putting aside a file the run could not read whole before a save replaces it.
#include "files/old_file.h"

#include "files/file_replace.h"
#include "text/visible_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Names tried for the old file: NAME.bad, then NAME.bad.1 to NAME.bad.999.
constexpr int SPARE_NAMES = 1000;

std::string spare_name(const std::string& path, int i) {
    return path + (i == 0 ? ".bad" : ".bad." + std::to_string(i));
}

// Renames path to spare unless spare exists. 0, or the C library's reason.
int move_aside(const std::string& path, const std::string& spare) {
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, spare.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot refuse to replace by itself: look first.
    struct stat st;
    if (lstat(spare.c_str(), &st) == 0) return EEXIST;
    return std::rename(path.c_str(), spare.c_str()) == 0 ? 0 : errno;
}

} // namespace

int qv_put_old_file_aside(qv_old_file_t& old, char* err, size_t err_size) {
    if (!old.pending || !old.path) return 0;
    // A link is kept: what it names is the file a save replaces, so that is what is put aside.
    std::string target;
    errno = 0;
    if (!qv_replace_target(old.path, &target)) {
        const int why = errno ? errno : ELOOP;
        std::snprintf(err, err_size, "cannot keep the old %s aside: %s", qv_visible(old.path).c_str(),
                      std::strerror(why));
        return -1;
    }
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) {
        const int why = errno;
        if (why == ENOENT) {
            old.pending = false; // gone since the start: nothing left to keep
            return 0;
        }
        std::snprintf(err, err_size, "cannot keep the old %s aside: %s", qv_visible(target).c_str(),
                      std::strerror(why));
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        old.pending = false; // a save cannot replace it either
        return 0;
    }
    for (int i = 0; i < SPARE_NAMES; i++) {
        const std::string spare = spare_name(target, i);
        const int e = move_aside(target, spare);
        if (e == EEXIST) continue;
        // The file may have gone since it was looked at; one still there could not be moved (a
        // file of /proc through a link), and so is not saved over.
        struct stat still;
        const bool gone = e == ENOENT && lstat(target.c_str(), &still) != 0 && errno == ENOENT;
        if (e == 0 || gone) {
            old.pending = false;
            if (e == 0) {
                std::fprintf(stderr, "the old %s is kept as %s\n", qv_visible(target).c_str(),
                             qv_visible(spare).c_str());
                old.put_from = target;
                old.put_as = spare;
                // The file saved in its place has what it had, ACL included, where that can be
                // read; and its owner may read and write it, or the next run could not read it
                // either.
                if (!qv_perms_of_file(spare.c_str(), st, &old.attrs)) old.attrs.acl.clear();
                old.attrs.mode |= S_IRUSR | S_IWUSR;
            }
            return 0;
        }
        std::snprintf(err, err_size, "cannot keep the old %s aside as %s: %s", qv_visible(target).c_str(),
                      qv_visible(spare).c_str(), std::strerror(e));
        return -1;
    }
    std::snprintf(err, err_size, "cannot keep the old %s aside: %s to %s are taken",
                  qv_visible(target).c_str(), qv_visible(spare_name(target, 0)).c_str(),
                  qv_visible(spare_name(target, SPARE_NAMES - 1)).c_str());
    return -1;
}

void qv_put_old_file_back(qv_old_file_t& old) {
    if (old.put_as.empty()) return;
    // A failed save left nothing under the old name; should something be there after all, it is
    // not replaced, and the old file stays where it was said to be kept.
    if (move_aside(old.put_as, old.put_from) == 0) {
        std::fprintf(stderr, "the old %s is put back\n", qv_visible(old.put_from).c_str());
        old.pending = true;
    }
    qv_old_file_saved(old);
}

const qv_file_attrs_t* qv_old_file_attrs(const qv_old_file_t& old) {
    return old.put_as.empty() ? nullptr : &old.attrs;
}

void qv_old_file_saved(qv_old_file_t& old) {
    old.put_from.clear();
    old.put_as.clear();
}
