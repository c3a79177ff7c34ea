// The files of a run compared as files, and standard output checked at its end.
#include "frontend/run_outputs.h"

#include "bezel/bezel_art.h"
#include "files/same_file.h"
#include "text/visible_text.h"
#include "text/file_messages.h"
#include "frontend/options.h"
#include "frontend/process/stop_signals.h"
#include "frontend/version.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool same_file(const RunFile& a, const RunFile& b) {
    return qv_same_written_file({a.path, a.fd}, {b.path, b.fd});
}

bool there_as(const char* name, bool* regular) {
    struct stat st;
    const bool there = stat(name, &st) == 0;
    *regular = there && S_ISREG(st.st_mode);
    return there;
}

// What the player keeps between runs, as files a run that does not save them reads: a picture or
// WAV written over one would lose the player's settings or the machine's EEPROM. A name there that
// is no regular file holds nothing kept and is never saved into.
void add_kept_files(std::vector<RunFile>* files) {
    for (const char* kept : {QV_SETTINGS_FILE, QV_EEPROM_FILE}) {
        bool regular = false;
        if (there_as(kept, &regular) && regular) files->push_back(qv_read_file(kept, kept));
    }
}

} // namespace

RunFile qv_read_file(const std::string& role, const std::string& path) {
    RunFile file{role, path};
    file.written = false;
    return file;
}

std::string qv_file_clash(const std::vector<RunFile>& files) {
    // Two names not there yet may be compared by a probe made in their folder, which a stop takes
    // away as it does the writer's temporaries.
    const StopCleanup cleanup;
    for (size_t later = 1; later < files.size(); later++)
        for (size_t earlier = 0; earlier < later; earlier++)
            if ((files[earlier].written || files[later].written) && same_file(files[earlier], files[later]))
                return files[later].role + " names the same file as " + files[earlier].role + ": " +
                       qv_visible(files[later].path);
    return std::string();
}

std::string qv_file_clash_with(const RunFile& file, const std::vector<RunFile>& files) {
    const StopCleanup cleanup;
    // A probe is made under the first name: the one this caller is about to write, never a file
    // of the run that another thread may be saving.
    for (const RunFile& other : files)
        if ((other.written || file.written) && same_file(file, other))
            return file.role + " names the same file as " + other.role + ": " + qv_visible(file.path);
    return std::string();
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
                files.push_back(qv_read_file("the bezel art " + qv_visible(path), path));
        }
    return files;
}

std::vector<RunFile> qv_preview_files(const std::string& picture, const std::string& rom,
                                      const std::string& base) {
    std::vector<RunFile> files;
    if (!rom.empty()) files.push_back(qv_read_file("the ROM set", rom));
    add_kept_files(&files);
    const std::vector<RunFile> art = qv_bezel_art_files(base);
    files.insert(files.end(), art.begin(), art.end());
    files.push_back({"the picture", picture});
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
    if (cl.headless) {
        add_kept_files(&files);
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
