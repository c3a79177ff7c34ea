// The files of a run compared as files, and standard output checked at its end.
#include "frontend/run_outputs.h"

#include "bezel/bezel_art.h"
#include "board/file_replace.h"
#include "board/visible_text.h"
#include "frontend/file_save.h"
#include "frontend/options.h"
#include "frontend/version.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
    name_in_folder(target, &id);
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

RunFile qv_read_file(const std::string& role, const std::string& path) {
    RunFile file{role, path};
    file.written = false;
    return file;
}

std::string qv_file_clash(const std::vector<RunFile>& files) {
    for (size_t later = 1; later < files.size(); later++)
        for (size_t earlier = 0; earlier < later; earlier++)
            if ((files[earlier].written || files[later].written) && same_file(files[earlier], files[later]))
                return files[later].role + " names the same file as " + files[earlier].role + ": " +
                       kz_visible(files[later].path);
    return std::string();
}

std::string qv_file_clash_with(const RunFile& file, const std::vector<RunFile>& files) {
    for (const RunFile& other : files)
        if ((other.written || file.written) && same_file(other, file))
            return file.role + " names the same file as " + other.role + ": " + kz_visible(file.path);
    return std::string();
}

std::string qv_written_name_key(const std::string& path) {
    FileIdentity id;
    std::string target;
    if (!kz_replace_target(path.c_str(), &target)) target = path;
    name_in_folder(target, &id);
    if (id.folder_exists) return std::to_string(id.dev) + ":" + std::to_string(id.ino) + "/" + id.name;
    return id.path;
}

std::vector<RunFile> qv_bezel_art_files(const std::string& base) {
    // Every file of the search that is there is counted, not only the one that would load first: a
    // file that does not load now is passed over, and another that does may be read in its place.
    std::vector<RunFile> files;
    for (const char* name : {BEZEL_LEFT_ART, BEZEL_RIGHT_ART})
        for (const std::string& folder : bezel_art_folders(base.empty() ? nullptr : base.c_str())) {
            const std::string path = folder + name;
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                files.push_back(qv_read_file("the bezel art " + kz_visible(path), path));
        }
    return files;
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

std::vector<RunFile> qv_run_files(const CommandLine& cl, const std::string& rom, const std::string& base) {
    const NativeOptions& native = cl.native;
    std::vector<RunFile> files;
    // Standard output, which the report goes to, has no name of its own and so comes first.
    if (cl.headless && native.report) files.push_back({"standard output", "", STDOUT_FILENO});
    files.push_back(qv_read_file("the ROM set", rom));
    // The profile is read only where the native set-up takes one.
    if (native.enabled && !native.verify && native.has_profile)
        files.push_back(qv_read_file("--native-profile", native.profile));
    auto there_as = [](const char* name, bool* regular) {
        struct stat st;
        const bool there = stat(name, &st) == 0;
        *regular = there && S_ISREG(st.st_mode);
        return there;
    };
    if (cl.headless) {
        // What a later run keeps is read here too: a picture or WAV written over it would lose
        // the player's settings or the machine's EEPROM.
        for (const char* kept : {QV_SETTINGS_FILE, QV_EEPROM_FILE}) {
            bool regular = false;
            if (there_as(kept, &regular) && regular) files.push_back(qv_read_file(kept, kept));
        }
        files.push_back({"the picture", cl.run.ppm});
        if (cl.run.has_wav) files.push_back({"--wav", cl.run.wav});
        // Compared even outside verify mode, where it is not written: a command line that names
        // one file for it and another is a mistake either way.
        if (native.has_profile_out) files.push_back({"--native-profile-out", native.profile_out});
        return files;
    }
    const std::vector<RunFile> art = qv_bezel_art_files(base);
    files.insert(files.end(), art.begin(), art.end());
    // Saved at exit, over what they were or as new files; a name there that is no regular file is
    // never saved into.
    for (const char* kept : {QV_SETTINGS_FILE, QV_EEPROM_FILE}) {
        bool regular = false;
        if (!there_as(kept, &regular) || regular) files.push_back({kept, kept});
    }
    const char* shot = std::getenv("KZ_MENU_SHOT");
    if (shot && *shot) files.push_back({"KZ_MENU_SHOT", shot});
    return files;
}
