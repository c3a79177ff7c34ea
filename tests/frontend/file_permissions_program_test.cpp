// What the program's saves are given, as a user meets them: in a folder with a default ACL, new
// files (picture, WAV, menu picture, settings.ini, eeprom.nv) have what the folder gives any new
// file and replaced ones keep their ACL; on an exFAT stick an unprivileged user saves as the
// shell would; root of a user namespace writes another user's file in a sticky folder straight in,
// in a rootless container too, where the file's owner is an id the namespace does not map; where the
// file system refuses chmod and chown, or answers yes and does nothing, every run saves its files
// and each keeps what it had, and a file put aside is saved again as a new file is saved there.
#include "support/acl_files.h"
#include "support/bindfs_mount.h"
#include "support/exfat_mount.h"
#include "support/program_run.h"
#include "support/system_answers.h"
#include "support/test_files.h"
#include "support/unprivileged.h"
#include "support/user_namespace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qv_program_run;

namespace {

// A windowed run that no one watches: SDL's dummy drivers, and a menu picture after which it ends.
const std::string UNWATCHED =
    "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software KZ_MENU_SHOT=shot.bmp";

mode_t mode_of(const fs::path& p) {
    struct stat st = {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Every file a run of the program saves.
const char* const SAVED[] = {"p.ppm", "a.wav", "shot.bmp", "settings.ini", "eeprom.nv"};

// A headless run saving the picture and the WAV, and a windowed one saving the menu picture,
// settings.ini and eeprom.nv, all in `folder`.
void save_everything(const fs::path& folder) {
    const RunResult headless = run(folder, "", "rom.zip --headless 30 p.ppm --wav a.wav");
    EXPECT_EQ(headless.status, 0) << headless.err;
    const RunResult windowed = run(folder, UNWATCHED, "rom.zip");
    EXPECT_EQ(windowed.status, 0) << windowed.err;
    EXPECT_EQ(windowed.err.find("cannot"), std::string::npos) << windowed.err;
}

} // namespace

// In a folder whose default ACL keeps others out (where touch makes 0660 files, the umask
// notwithstanding), every new save is 0660 with no ACL of its own; with an entry for a user, that
// user may write it. Saved over, a file with a user's entry keeps it, and its group class.
TEST_F(Program, SavesInAFolderWithADefaultACL) {
    const fs::path priv = dir / "priv";
    fs::create_directory(priv);
    const std::string why = qv_acl::set("-d -m u::rwx,g::rwx,o::---", priv);
    if (!why.empty()) GTEST_SKIP() << why;
    fs::copy_file(idle_set(), priv / "rom.zip");
    const mode_t saved_mask = umask(022);
    save_everything(priv);
    umask(saved_mask);
    for (const char* name : SAVED) {
        EXPECT_EQ(mode_of(priv / name), 0660u) << name;
        EXPECT_EQ(qv_acl::of(priv / name), "") << name << ":\n" << qv_acl::text(priv / name);
    }
    // Each old file is given a user's entry, then saved over.
    std::string before[std::size(SAVED)];
    for (size_t i = 0; i < std::size(SAVED); i++) {
        const fs::path p = priv / SAVED[i];
        ASSERT_EQ(chmod(p.c_str(), 0640), 0);
        ASSERT_EQ(qv_acl::set("-m u:nobody:rw-", p), "");
        before[i] = qv_acl::of(p);
        ASSERT_NE(before[i], "");
        const timespec long_ago[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), long_ago, 0), 0);
    }
    save_everything(priv);
    for (size_t i = 0; i < std::size(SAVED); i++) {
        const fs::path p = priv / SAVED[i];
        struct stat st = {};
        stat(p.c_str(), &st);
        EXPECT_GT(st.st_mtime, 946684800) << SAVED[i] << " was not saved";
        EXPECT_EQ(mode_of(p), 0660u) << SAVED[i]; // the mask rw- shows as the group's bits
        EXPECT_EQ(qv_acl::of(p), before[i]) << SAVED[i] << ":\n" << qv_acl::text(p);
    }
    EXPECT_EQ(files_in(priv),
              (std::set<std::string>{"rom.zip", "p.ppm", "a.wav", "shot.bmp", "settings.ini", "eeprom.nv"}));
}

// On exFAT mounted for every user, an unprivileged user's run saves a new picture and a WAV in
// place of an old file, as the shell writes files there.
TEST_F(Program, SavesOnAStickFormattedExFAT) {
    const std::string why = qv_unprivileged::unavailable(QV_PROGRAM);
    if (!why.empty()) GTEST_SKIP() << why;
    const fs::path stick = dir / "stick";
    qv_exfat::Mount mount(stick);
    if (!mount.ok()) GTEST_SKIP() << "no exFAT file system: " << mount.why();
    // The set stays beside the stick, which is small.
    fs::copy_file(idle_set(), dir / "rom.zip");
    ASSERT_EQ(chmod((dir / "rom.zip").c_str(), 0644), 0);
    std::ofstream(stick / "a.wav") << "old sound";
    ASSERT_EQ(qv_test_files::slurp(stick / "a.wav"), "old sound");
    chmod(dir.c_str(), 0755);
    const RunResult r = run(stick, qv_unprivileged::as_user(), "../rom.zip --headless 30 p.ppm --wav a.wav");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot"), std::string::npos) << r.err;
    EXPECT_EQ(qv_test_files::slurp(stick / "p.ppm").rfind("P6\n", 0), 0u);
    EXPECT_EQ(qv_test_files::slurp(stick / "a.wav").rfind("RIFF", 0), 0u);
    EXPECT_EQ(files_in(stick), (std::set<std::string>{"p.ppm", "a.wav"}));
}

// As `unshare -r` runs it, root of a user namespace that maps only the caller: another user's
// 666 file in a third user's sticky folder is written straight into, and the recording is kept.
TEST_F(Program, StickyFolderInAUserNamespace) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can leave files of other users in the folder";
    if (std::system("unshare -r true 2>/dev/null") != 0) GTEST_SKIP() << "unshare -r cannot run here";
    const fs::path st = dir / "st", f = st / "f";
    fs::create_directory(st);
    std::ofstream(f) << "old sound";
    ASSERT_EQ(chown(st.c_str(), 1000, 1000), 0);
    ASSERT_EQ(chmod(st.c_str(), 01777), 0);
    ASSERT_EQ(chown(f.c_str(), 1001, 1001), 0);
    ASSERT_EQ(chmod(f.c_str(), 0666), 0);
    fs::copy_file(idle_set(), dir / "rom.zip");
    struct stat before = {};
    stat(f.c_str(), &before);
    const RunResult r = run(dir, "unshare -r", "rom.zip --headless 30 p.ppm --wav st/f");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot"), std::string::npos) << r.err;
    struct stat after = {};
    stat(f.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced by another";
    EXPECT_EQ(after.st_uid, 1001u);
    EXPECT_EQ(qv_test_files::slurp(f).rfind("RIFF", 0), 0u);
    EXPECT_EQ(files_in(st), std::set<std::string>{"f"});
}

// In a rootless container (the user 4242 its root, subordinate ids its 1 to 65536), a WAV in
// another user's sticky folder, of a host user the namespace does not map and writable by the
// user's group: the check before the run passes, and so does the save at its end, which writes into
// the file; it keeps its owner (status 0).
TEST_F(Program, StickyFolderInARootlessContainer) {
    const qv_user_namespace::HostIds user = {4242, 4242, {}};
    const fs::path run_dir = dir / "run", st = run_dir / "st", f = st / "f.wav";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    fs::create_directories(st);
    ASSERT_EQ(chown(run_dir.c_str(), user.uid, user.gid), 0);
    fs::copy_file(idle_set(), run_dir / "rom.zip");
    ASSERT_EQ(chmod((run_dir / "rom.zip").c_str(), 0644), 0);
    ASSERT_EQ(chown(st.c_str(), 4244, 4244), 0);
    ASSERT_EQ(chmod(st.c_str(), 01777), 0);
    std::ofstream(f) << "old sound";
    ASSERT_EQ(chown(f.c_str(), 5000, user.gid), 0);
    ASSERT_EQ(chmod(f.c_str(), 0664), 0);
    struct stat before = {};
    stat(f.c_str(), &before);
    const std::string status =
        qv_user_namespace::run_in(user, qv_user_namespace::container(user, 200000), [&] {
            if (access(QV_PROGRAM, X_OK) != 0)
                return std::string("skip the program cannot be run by the user 4242");
            const RunResult r = run(run_dir, "", "rom.zip --headless 30 p.ppm --wav st/f.wav");
            return std::to_string(r.status);
        });
    if (status.compare(0, 5, "skip ") == 0) GTEST_SKIP() << status.substr(5);
    const std::string err = qv_test_files::slurp(run_dir / "err.txt");
    EXPECT_EQ(status, "0") << err;
    EXPECT_EQ(err.find("cannot"), std::string::npos) << err;
    struct stat after = {};
    stat(f.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced by another";
    EXPECT_EQ(after.st_uid, 5000u);
    EXPECT_EQ(after.st_gid, user.gid);
    EXPECT_EQ(qv_test_files::slurp(f).rfind("RIFF", 0), 0u);
    EXPECT_EQ(files_in(st), std::set<std::string>{"f.wav"});
}

namespace {

struct stat status_of(const fs::path& p) {
    struct stat st = {};
    stat(p.c_str(), &st);
    return st;
}

} // namespace

// A file system that refuses every chmod and chown and makes no unnamed file (an SFTP server that
// refuses setstat, bindfs --chmod-deny --chown-deny): every windowed run saves eeprom.nv and
// settings.ini, the first making them and the later ones writing into them, as root and as an
// unprivileged user; a headless run saves over its old picture.
TEST_F(Program, EveryRunSavesWhereTheFileSystemRefusesModes) {
    for (bool unprivileged : {false, true}) {
        const std::string as = unprivileged ? " as " + std::string(qv_unprivileged::USER) : " as root";
        if (unprivileged) {
            const std::string why = qv_unprivileged::unavailable(QV_PROGRAM);
            if (!why.empty()) GTEST_SKIP() << why;
        }
        const fs::path source = dir / (unprivileged ? "source-user" : "source-root"),
                       mounted = dir / (unprivileged ? "mounted-user" : "mounted-root");
        fs::create_directories(source);
        fs::copy_file(idle_set(), source / "rom.zip");
        std::ofstream(source / "p.ppm") << "old picture";
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        ASSERT_EQ(chmod((source / "rom.zip").c_str(), 0644), 0);
        if (unprivileged) {
            ASSERT_TRUE(qv_unprivileged::give(source));
        }
        const qv_bindfs::Mount mount(source, mounted, "--chmod-deny --chown-deny");
        if (!mount.ok()) GTEST_SKIP() << mount.why();
        const std::string user = unprivileged ? qv_unprivileged::as_user() : "";
        for (int i = 0; i < 2; i++) {
            const RunResult r = run(mounted, user + UNWATCHED, "rom.zip");
            EXPECT_EQ(r.status, 0) << "run " << i << as << ":\n" << r.err;
            EXPECT_EQ(r.err.find("cannot"), std::string::npos) << "run " << i << as << ":\n" << r.err;
            for (const char* name : {"eeprom.nv", "settings.ini"}) {
                EXPECT_EQ(mode_of(mounted / name), 0644u) << name << " after run " << i << as;
                EXPECT_GT(fs::file_size(mounted / name), 0u) << name << " after run " << i << as;
            }
            EXPECT_EQ(qv_test_files::slurp(mounted / "settings.ini").rfind("# Quillorvane settings", 0), 0u);
        }
        const RunResult headless = run(mounted, user, "rom.zip --headless 30 p.ppm");
        EXPECT_EQ(headless.status, 0) << as << ":\n" << headless.err;
        EXPECT_EQ(qv_test_files::slurp(mounted / "p.ppm").rfind("P6\n", 0), 0u) << as;
        EXPECT_EQ(files_in(mounted),
                  (std::set<std::string>{"rom.zip", "p.ppm", "shot.bmp", "settings.ini", "eeprom.nv"}))
            << as;
    }
}

// A file put aside (an eeprom.nv of the wrong size; a settings.ini its owner may not read) on a
// file system that refuses chmod and chown, or answers yes and does nothing, where the new file
// cannot be given what the old one had: the first windowed run keeps the old contents in NAME.bad
// and saves the new file as a new file is saved there, saying nothing else; the second says nothing
// of a bad file and saves again. As root and as an unprivileged user, over both.
TEST_F(Program, AFilePutAsideIsSavedAgainWhereModesCannotBeGiven) {
    const std::string OLD_EEPROM(64, '\x5a');
    const std::string OLD_SETTINGS = "volume=10\n";
    for (const char* options : {"--chmod-deny --chown-deny", "--chmod-ignore --chown-ignore"}) {
        for (bool unprivileged : {false, true}) {
            const std::string as = std::string(" on bindfs ") + options +
                                   (unprivileged ? " as " + std::string(qv_unprivileged::USER) : " as root");
            if (unprivileged) {
                const std::string why = qv_unprivileged::unavailable(QV_PROGRAM);
                if (!why.empty()) GTEST_SKIP() << why;
            }
            const std::string tag = std::string(unprivileged ? "user-" : "root-") +
                                    std::to_string(std::string(options).find("ignore") != std::string::npos);
            const fs::path source = dir / ("source-" + tag), mounted = dir / ("mounted-" + tag);
            fs::create_directories(source);
            fs::copy_file(idle_set(), source / "rom.zip");
            std::ofstream(source / "eeprom.nv", std::ios::binary) << OLD_EEPROM;
            ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
            ASSERT_EQ(chmod((source / "rom.zip").c_str(), 0644), 0);
            ASSERT_EQ(chmod((source / "eeprom.nv").c_str(), 0644), 0);
            // Root reads any file: only an unprivileged owner meets a settings.ini it may not read.
            if (unprivileged) {
                std::ofstream(source / "settings.ini") << OLD_SETTINGS;
                ASSERT_EQ(chmod((source / "settings.ini").c_str(), 0244), 0);
                ASSERT_TRUE(qv_unprivileged::give(source));
            }
            const qv_bindfs::Mount mount(source, mounted, options);
            if (!mount.ok()) GTEST_SKIP() << mount.why();
            const std::string user = unprivileged ? qv_unprivileged::as_user() : "";
            std::set<std::string> kept = {"rom.zip", "shot.bmp", "settings.ini", "eeprom.nv",
                                          "eeprom.nv.bad"};
            if (unprivileged) kept.insert("settings.ini.bad");
            for (int i = 0; i < 2; i++) {
                const std::string run_as = "run " + std::to_string(i) + as;
                const RunResult r = run(mounted, user + UNWATCHED, "rom.zip");
                EXPECT_EQ(r.status, 0) << run_as << ":\n" << r.err;
                EXPECT_EQ(r.err.find("cannot save"), std::string::npos) << run_as << ":\n" << r.err;
                EXPECT_EQ(r.err.find("put back"), std::string::npos) << run_as << ":\n" << r.err;
                if (i == 0) {
                    EXPECT_TRUE(said_once(r.err, "the old eeprom.nv is kept as eeprom.nv.bad")) << run_as;
                    if (unprivileged) {
                        EXPECT_TRUE(said_once(r.err, "the old settings.ini is kept as settings.ini.bad"))
                            << run_as;
                    }
                } else {
                    EXPECT_EQ(r.err.find(".bad"), std::string::npos) << run_as << ":\n" << r.err;
                    EXPECT_EQ(r.err.find("eeprom.nv is"), std::string::npos) << run_as << ":\n" << r.err;
                    EXPECT_EQ(r.err.find("cannot read"), std::string::npos) << run_as << ":\n" << r.err;
                }
                EXPECT_EQ(fs::file_size(mounted / "eeprom.nv"), 128u) << run_as;
                EXPECT_EQ(qv_test_files::slurp(mounted / "eeprom.nv.bad"), OLD_EEPROM) << run_as;
                EXPECT_EQ(qv_test_files::slurp(mounted / "settings.ini").rfind("# Quillorvane settings", 0),
                          0u)
                    << run_as;
                if (unprivileged) {
                    EXPECT_EQ(qv_test_files::slurp(source / "settings.ini.bad"), OLD_SETTINGS) << run_as;
                }
                EXPECT_EQ(files_in(mounted), kept) << run_as;
            }
        }
    }
}

// A file system that answers yes to chmod and chown and does nothing (bindfs --chmod-ignore
// --chown-ignore): a file saved over keeps its mode, another user's file saved by root keeps its
// owner and mode, and a new file has what a new file gets there, not the temporary's private mode.
TEST_F(Program, SavesWhereTheFileSystemIgnoresModes) {
    uid_t uid;
    gid_t gid;
    if (geteuid() != 0 || !qv_unprivileged::ids(&uid, &gid))
        GTEST_SKIP() << "only root can leave a file of the user " << qv_unprivileged::USER;
    const fs::path source = dir / "source", mounted = dir / "mounted";
    fs::create_directories(source);
    fs::copy_file(idle_set(), source / "rom.zip");
    std::ofstream(source / "settings.ini") << "volume=50\n";
    ASSERT_EQ(chown((source / "settings.ini").c_str(), uid, gid), 0);
    ASSERT_EQ(chmod((source / "settings.ini").c_str(), 0644), 0);
    std::ofstream(source / "p.ppm") << "old picture";
    ASSERT_EQ(chmod((source / "p.ppm").c_str(), 0640), 0);
    const qv_bindfs::Mount mount(source, mounted, "--chmod-ignore --chown-ignore");
    if (!mount.ok()) GTEST_SKIP() << mount.why();
    const mode_t saved_mask = umask(022);
    const RunResult windowed = run(mounted, UNWATCHED, "rom.zip");
    const RunResult headless = run(mounted, "", "rom.zip --headless 30 p.ppm");
    umask(saved_mask);
    EXPECT_EQ(windowed.status, 0) << windowed.err;
    EXPECT_EQ(windowed.err.find("cannot"), std::string::npos) << windowed.err;
    EXPECT_EQ(headless.status, 0) << headless.err;
    const struct stat settings = status_of(source / "settings.ini");
    EXPECT_EQ(settings.st_uid, uid);
    EXPECT_EQ(settings.st_mode & 07777, 0644u);
    EXPECT_EQ(qv_test_files::slurp(source / "settings.ini").rfind("# Quillorvane settings", 0), 0u);
    EXPECT_EQ(mode_of(source / "p.ppm"), 0640u);
    EXPECT_EQ(qv_test_files::slurp(source / "p.ppm").rfind("P6\n", 0), 0u);
    EXPECT_EQ(mode_of(source / "eeprom.nv"), 0644u) << "a new file";
    EXPECT_EQ(files_in(source),
              (std::set<std::string>{"rom.zip", "p.ppm", "shot.bmp", "settings.ini", "eeprom.nv"}));
}

// On a full disk that refuses chmod (a small tmpfs seen through bindfs --chmod-deny), a new picture
// whose temporary fits but whose copy under its own name does not: the disk's reason is said, and
// neither the picture nor its temporary is left.
TEST_F(Program, AFullDiskLeavesNoPartOfANewFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount a small disk";
    const fs::path disk_folder = dir / "disk", mounted = dir / "mounted";
    // Room for the picture's temporary (215,055 bytes) and less than as much again.
    const qv_answers::SmallDisk disk(disk_folder, "320k");
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const qv_bindfs::Mount mount(disk_folder, mounted, "--chmod-deny --chown-deny");
    if (!mount.ok()) GTEST_SKIP() << mount.why();
    fs::copy_file(idle_set(), dir / "rom.zip");
    const RunResult r = run(dir, "", "rom.zip --headless 30 mounted/new.ppm");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(said_once(r.err, "quillorvane: cannot write mounted/new.ppm: No space left on device"))
        << r.err;
    EXPECT_EQ(files_in(mounted), std::set<std::string>{});
}
