// The two files a run keeps ("settings.ini", "eeprom.nv") when it finds one it cannot read whole:
// named at start with the reason, and put aside before a save replaces it (the file a symbolic
// link names, beside that file, with the link kept), once; where it cannot be put aside it is not
// saved over, with the reason and status 1. A run that saves nothing keeps nothing aside.
#include "frontend/menu.h"
#include "files/old_file.h"
#include "frontend/settings.h"

#include "support/acl_files.h"
#include "support/program_run.h"
#include "support/special_files.h"
#include "support/test_files.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qv_program_run;
using qv_test_files::slurp;

namespace {

void spit(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file the test made unreadable, read back once its owner may read it again.
std::string read_anyway(const fs::path& p) {
    std::error_code ec;
    fs::permissions(p, fs::perms::owner_read, fs::perm_options::add, ec);
    return slurp(p);
}

// NAME.bad to NAME.bad.999: every name the old file could be put aside under.
void take_every_spare_name(const fs::path& file) {
    spit(file.string() + ".bad", "taken");
    for (int i = 1; i < 1000; i++) spit(file.string() + ".bad." + std::to_string(i), "taken");
}

std::string byte_pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = char(i * 13 + 7);
    return s;
}

const std::string BLANK_EEPROM(128, '\xFF');

// A file's owner, group and mode, shown as "UID:GID MODE" so that a failing case reads at a glance.
struct Attrs {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

Attrs attrs_of(const fs::path& p) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return {uid_t(-1), gid_t(-1), 0};
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

std::string shown(const Attrs& a) {
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %04o", unsigned(a.owner), unsigned(a.group), unsigned(a.mode));
    return text;
}

} // namespace

// A save that fails after the old file was put aside puts it back under its own name, and the
// next save puts it aside again; a save that went through leaves it aside for good.
TEST_F(Program, AFailedSavePutsTheOldFileBack) {
    const fs::path f = dir / "f";
    spit(f, "old");
    qv_old_file_t old{f.c_str(), true};
    char err[1024] = "";
    ASSERT_EQ(qv_put_old_file_aside(old, err, sizeof err), 0) << err;
    ASSERT_EQ(slurp(dir / "f.bad"), "old");
    qv_put_old_file_back(old); // the save failed
    EXPECT_EQ(slurp(f), "old");
    EXPECT_FALSE(fs::exists(dir / "f.bad"));
    EXPECT_TRUE(old.pending) << "the next save must put it aside again";
    // A second try that goes through: aside for good, and nothing is put back later.
    ASSERT_EQ(qv_put_old_file_aside(old, err, sizeof err), 0) << err;
    spit(f, "new");
    qv_old_file_saved(old);
    qv_put_old_file_back(old);
    EXPECT_EQ(slurp(f), "new");
    EXPECT_EQ(slurp(dir / "f.bad"), "old");
    EXPECT_FALSE(old.pending);
}

// What is put aside, under which name, and what stays where it was.
TEST_F(Program, AnOldFileIsPutAsideOnceUnderAFreeName) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make; // the folder, with the file "f" in it or not
        bool pending;
        int result;
        const char* err; // the reason on -1, DIR standing for the folder
        std::function<void(const fs::path&)> check;
    };
    const Case cases[] = {
        {"a plain file", [](const fs::path& d) { spit(d / "f", "old"); }, true, 0, "",
         [](const fs::path& d) {
             EXPECT_EQ(slurp(d / "f.bad"), "old");
             EXPECT_FALSE(fs::exists(d / "f"));
         }},
        {"NAME.bad there already",
         [](const fs::path& d) {
             spit(d / "f", "old");
             spit(d / "f.bad", "earlier");
         },
         true, 0, "",
         [](const fs::path& d) {
             EXPECT_EQ(slurp(d / "f.bad"), "earlier");
             EXPECT_EQ(slurp(d / "f.bad.1"), "old");
             EXPECT_FALSE(fs::exists(d / "f"));
         }},
        {"nothing pending", [](const fs::path& d) { spit(d / "f", "old"); }, false, 0, "",
         [](const fs::path& d) {
             EXPECT_EQ(slurp(d / "f"), "old");
             EXPECT_FALSE(fs::exists(d / "f.bad"));
         }},
        {"a link: the file it names, beside that file",
         [](const fs::path& d) {
             fs::create_directory(d / "store");
             spit(d / "store" / "f", "old");
             fs::create_symlink("store/f", d / "f");
         },
         true, 0, "",
         [](const fs::path& d) {
             EXPECT_EQ(slurp(d / "store" / "f.bad"), "old");
             EXPECT_FALSE(fs::exists(d / "store" / "f"));
             ASSERT_TRUE(fs::is_symlink(d / "f"));
             EXPECT_EQ(fs::read_symlink(d / "f"), "store/f");
             EXPECT_FALSE(fs::exists(fs::symlink_status(d / "f.bad")));
         }},
        {"a folder: left to the save", [](const fs::path& d) { fs::create_directory(d / "f"); }, true, 0, "",
         [](const fs::path& d) {
             EXPECT_TRUE(fs::is_directory(d / "f"));
             EXPECT_FALSE(fs::exists(d / "f.bad"));
         }},
        {"gone since the start", [](const fs::path&) {}, true, 0, "",
         [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "f.bad")); }},
        {"every name taken",
         [](const fs::path& d) {
             spit(d / "f", "old");
             take_every_spare_name(d / "f");
         },
         true, -1, "cannot keep the old DIR/f aside: DIR/f.bad to DIR/f.bad.999 are taken",
         [](const fs::path& d) {
             EXPECT_EQ(slurp(d / "f"), "old");
             EXPECT_EQ(slurp(d / "f.bad"), "taken");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d = dir / "case";
        fs::remove_all(d);
        fs::create_directory(d);
        c.make(d);
        const std::string path = (d / "f").string();
        qv_old_file_t old{path.c_str(), c.pending};
        char err[1024] = "";
        EXPECT_EQ(qv_put_old_file_aside(old, err, sizeof err), c.result);
        std::string want_err = c.err;
        for (size_t at; (at = want_err.find("DIR")) != std::string::npos;)
            want_err.replace(at, 3, d.string());
        EXPECT_EQ(std::string(err), want_err);
        EXPECT_EQ(old.pending, c.result != 0) << "what failed is tried again before a later save";
        c.check(d);
        // Once put aside, a later save just replaces the new file.
        if (c.result == 0 && !fs::is_directory(d / "f")) {
            spit(d / "f", "new");
            EXPECT_EQ(qv_put_old_file_aside(old, err, sizeof err), 0);
            EXPECT_EQ(slurp(d / "f"), "new");
        }
    }
}

// The menu's save items write "settings.ini" too: an old file the run could not read is put aside
// before the first of them, and not before the next, and the new file takes its mode; one that
// cannot be put aside, or a name that is no file, is not saved over, with the reason shown and the
// menu left open.
TEST_F(Program, TheMenuSavePutsTheOldSettingsAsideFirst) {
    const fs::path ini = dir / "settings.ini";
    spit(ini, "volume=7\nbezel=0\n");
    fs::permissions(ini, fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
    qv_old_file_t old{ini.c_str(), true};
    MenuUI m;
    m.settings_old = &old;
    m.tab = MenuUI::TAB_SYSTEM;
    m.item = 0; // "Save Settings & Resume"
    Settings s;
    s.volume = 40;
    EXPECT_TRUE(m.handle_key(SDLK_RETURN, s, ini.c_str()).close);
    EXPECT_EQ(slurp(dir / "settings.ini.bad"), "volume=7\nbezel=0\n");
    EXPECT_EQ(slurp(ini), s.to_text());
    EXPECT_EQ(shown(attrs_of(ini)), shown(Attrs{geteuid(), getegid(), 0660}))
        << "the old file's mode, readable by its owner";
    s.volume = 50;
    EXPECT_TRUE(m.handle_key(SDLK_RETURN, s, ini.c_str()).close);
    EXPECT_EQ(slurp(ini), s.to_text());
    EXPECT_EQ(slurp(dir / "settings.ini.bad"), "volume=7\nbezel=0\n");
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"settings.ini", "settings.ini.bad"}));

    // Every spare name taken: neither save item writes over the old file.
    const fs::path full = dir / "full";
    fs::create_directory(full);
    const fs::path ini2 = full / "settings.ini";
    spit(ini2, "volume=7\n");
    take_every_spare_name(ini2);
    qv_old_file_t stuck{ini2.c_str(), true};
    m.settings_old = &stuck;
    const MenuAction saved = m.handle_key(SDLK_RETURN, s, ini2.c_str());
    EXPECT_FALSE(saved.close);
    EXPECT_EQ(m.status, "cannot keep the old " + ini2.string() + " aside: " + ini2.string() + ".bad to " +
                            ini2.string() + ".bad.999 are taken; " + ini2.string() + " is not saved");
    m.item = 2; // "Quit Quillorvane"
    EXPECT_TRUE(m.handle_key(SDLK_RETURN, s, ini2.c_str()).quit);
    EXPECT_EQ(slurp(ini2), "volume=7\n");

    // A FIFO: neither save item writes into it (the test holds its other end, so a write would not
    // wait and would stay there).
    const fs::path fifo_ini = dir / "fifo.ini";
    const qv_special_files::Fifo fifo(fifo_ini);
    ASSERT_TRUE(fifo.ok());
    qv_old_file_t none{fifo_ini.c_str(), false};
    m.settings_old = &none;
    m.item = 0;
    EXPECT_FALSE(m.handle_key(SDLK_RETURN, s, fifo_ini.c_str()).close);
    EXPECT_EQ(m.status, "cannot save " + fifo_ini.string() + ": it is a FIFO, not a regular file");
    m.item = 2;
    EXPECT_TRUE(m.handle_key(SDLK_RETURN, s, fifo_ini.c_str()).quit);
    EXPECT_EQ(fifo.drain(), "");
}

namespace {

const std::string OLD_SETTINGS = "volume=7\nbezel=0\n";
const std::string UNWATCHED =
    "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software KZ_MENU_SHOT=shot.bmp";
const char* const SETTINGS_UNREAD =
    "cannot read settings.ini: Permission denied; starting with the default settings\n";
const char* const EEPROM_UNREAD = "cannot read eeprom.nv: Permission denied; starting with a blank EEPROM\n";

} // namespace

// Files the user may not read, in a folder the user may write, as an unprivileged user. Both are
// named at start; a windowed run puts them aside just before its saves, a headless run (which
// saves nothing) keeps them where they are.
TEST_F(Program, UnreadableFilesAreNamedAndNeverSavedOver) {
    const std::string why = qv_unprivileged::unavailable(QV_PROGRAM);
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string old_eeprom = byte_pattern(128);
    struct Case {
        const char* what;
        bool windowed;
        bool spares_taken; // every name settings.ini could be put aside under is taken
        int status;
        std::vector<std::string> lines;
        std::function<void(const fs::path&)> check;
    };
    const Case cases[] = {
        {"windowed",
         true,
         false,
         0,
         {SETTINGS_UNREAD, EEPROM_UNREAD, "the old eeprom.nv is kept as eeprom.nv.bad\n",
          "the old settings.ini is kept as settings.ini.bad\n"},
         [&](const fs::path& d) {
             EXPECT_EQ(read_anyway(d / "settings.ini.bad"), OLD_SETTINGS);
             EXPECT_EQ(read_anyway(d / "eeprom.nv.bad"), old_eeprom);
             const std::string ini = slurp(d / "settings.ini");
             EXPECT_EQ(ini.rfind("# Quillorvane settings\n", 0), 0u) << ini;
             EXPECT_NE(ini.find("\nvolume=100\n"), std::string::npos) << "the defaults the run used\n" << ini;
             EXPECT_TRUE(slurp(d / "eeprom.nv") == BLANK_EEPROM);
         }},
        {"headless",
         false,
         false,
         0,
         {SETTINGS_UNREAD, EEPROM_UNREAD},
         [&](const fs::path& d) {
             EXPECT_EQ(read_anyway(d / "settings.ini"), OLD_SETTINGS);
             EXPECT_EQ(read_anyway(d / "eeprom.nv"), old_eeprom);
             EXPECT_FALSE(fs::exists(d / "settings.ini.bad"));
             EXPECT_FALSE(fs::exists(d / "eeprom.nv.bad"));
         }},
        {"windowed, no name free to put settings.ini aside under",
         true,
         true,
         1,
         {SETTINGS_UNREAD, EEPROM_UNREAD, "the old eeprom.nv is kept as eeprom.nv.bad\n",
          "cannot keep the old settings.ini aside: settings.ini.bad to settings.ini.bad.999 are taken; "
          "settings.ini is not saved\n"},
         [&](const fs::path& d) {
             EXPECT_EQ(read_anyway(d / "settings.ini"), OLD_SETTINGS);
             EXPECT_EQ(slurp(d / "settings.ini.bad"), "taken");
             EXPECT_EQ(read_anyway(d / "eeprom.nv.bad"), old_eeprom);
             EXPECT_TRUE(slurp(d / "eeprom.nv") == BLANK_EEPROM) << "the other file is saved all the same";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d = dir / "run";
        fs::remove_all(d);
        fs::create_directory(d);
        fs::copy_file(idle_set(), d / "rom.zip");
        spit(d / "settings.ini", OLD_SETTINGS);
        spit(d / "eeprom.nv", old_eeprom);
        fs::permissions(d / "settings.ini", fs::perms::none);
        fs::permissions(d / "eeprom.nv", fs::perms::none);
        if (c.spares_taken) take_every_spare_name(d / "settings.ini");
        ASSERT_TRUE(qv_unprivileged::give(dir));
        const RunResult r = c.windowed ? run(d, qv_unprivileged::as_user() + UNWATCHED, "rom.zip")
                                       : run(d, qv_unprivileged::as_user(), "rom.zip --headless 1 out.ppm");
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.err.find(line), std::string::npos) << line << "in:\n" << r.err;
        if (!c.windowed) {
            EXPECT_EQ(r.err.find("kept"), std::string::npos) << r.err;
        }
        c.check(d);
    }
}

// An "eeprom.nv" that links to the file the saves go to: the file it names is put aside beside
// that file, and the save goes through the link, which stays one.
TEST_F(Program, ALinkedEepromFileStaysALink) {
    fs::create_directory(dir / "saves");
    const std::string old = byte_pattern(64);
    spit(dir / "saves" / "eeprom.nv", old);
    fs::create_symlink("saves/eeprom.nv", dir / "eeprom.nv");
    const RunResult r = run(dir, UNWATCHED, "'" + idle_set() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"eeprom.nv is 64 bytes, not 128: starting with a blank EEPROM\n",
                             "the old saves/eeprom.nv is kept as saves/eeprom.nv.bad\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "in:\n" << r.err;
    ASSERT_TRUE(fs::is_symlink(dir / "eeprom.nv"));
    EXPECT_EQ(fs::read_symlink(dir / "eeprom.nv"), "saves/eeprom.nv");
    EXPECT_EQ(slurp(dir / "saves" / "eeprom.nv.bad"), old);
    EXPECT_TRUE(slurp(dir / "saves" / "eeprom.nv") == BLANK_EEPROM);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"eeprom.nv", "saves", "settings.ini", "shot.bmp"}));
}

namespace {

// Another user and group than root's and nobody's, for a file root gives away.
constexpr uid_t OTHER_USER = 4321;
constexpr gid_t OTHER_GROUP = 8765;

} // namespace

// A file saved in place of one put aside takes that file's owner, group and mode, with reading
// and writing for its owner added where the old one lacked them, so that the next start reads it.
// The modes a user set on the file (a shared group's, a private one) outlive the save.
TEST_F(Program, AFileSavedInPlaceOfAnOldOneTakesItsOwnerGroupAndMode) {
    const bool root = geteuid() == 0;
    const std::string unprivileged = qv_unprivileged::unavailable(QV_PROGRAM);
    struct Case {
        const char* what;
        const char* file;  // the file put aside
        std::string bytes; // its contents: an eeprom.nv of the wrong size, or settings
        mode_t mode;       // its mode
        bool other_owner;  // given to another user and group first (as root)
        bool as_nobody;    // the run is made as an unprivileged user
        mode_t want_mode;  // the new file's
    };
    const Case cases[] = {
        {"a short eeprom.nv of mode 0600", "eeprom.nv", byte_pattern(64), 0600, false, false, 0600},
        {"a short eeprom.nv of another user and group", "eeprom.nv", byte_pattern(64), 0640, true, false,
         0640},
        {"a long eeprom.nv of mode 0440: writing added", "eeprom.nv", byte_pattern(200), 0440, false, false,
         0640},
        {"a settings.ini of mode 000, as nobody", "settings.ini", OLD_SETTINGS, 0, false, true, 0600},
        {"a settings.ini of mode 0260, as nobody", "settings.ini", OLD_SETTINGS, 0260, false, true, 0660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.other_owner && !root) {
            std::fprintf(stderr, "not run (giving a file away needs root): %s\n", c.what);
            continue;
        }
        if (c.as_nobody && !unprivileged.empty()) {
            std::fprintf(stderr, "not run (%s): %s\n", unprivileged.c_str(), c.what);
            continue;
        }
        const fs::path d = dir / "run";
        fs::remove_all(d);
        fs::create_directory(d);
        fs::copy_file(idle_set(), d / "rom.zip");
        const fs::path old = d / c.file;
        spit(old, c.bytes);
        if (c.as_nobody) {
            ASSERT_TRUE(qv_unprivileged::give(dir));
        }
        if (c.other_owner) {
            ASSERT_EQ(chown(old.c_str(), OTHER_USER, OTHER_GROUP), 0);
        }
        ASSERT_EQ(chmod(old.c_str(), c.mode), 0);
        const Attrs before = attrs_of(old);
        const RunResult r =
            run(d, (c.as_nobody ? qv_unprivileged::as_user() : std::string()) + UNWATCHED, "rom.zip");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string kept = std::string("the old ") + c.file + " is kept as " + c.file + ".bad\n";
        EXPECT_NE(r.err.find(kept), std::string::npos) << r.err;
        const Attrs now = attrs_of(old);
        EXPECT_EQ(shown(now), shown(Attrs{before.owner, before.group, c.want_mode}));
        EXPECT_EQ(shown(attrs_of(d / (std::string(c.file) + ".bad"))), shown(before))
            << "the old file as it was";
        EXPECT_EQ(read_anyway(d / (std::string(c.file) + ".bad")), c.bytes);
    }
    if (!root) GTEST_SKIP() << "the case of another user and group needs root";
    if (!unprivileged.empty()) GTEST_SKIP() << unprivileged;
}

// The file saved in place of one put aside takes its ACL too, in the windowed program itself: an
// eeprom.nv of the wrong size, nobody's and the group games', of mode 0604 with an entry for
// nobody, is followed by one with the same owner, group, mode and ACL, byte for byte as the system
// keeps it.
TEST_F(Program, AFileSavedInPlaceOfAnOldOneTakesItsACL) {
    if (geteuid() != 0) GTEST_SKIP() << "giving the file to nobody and the group games needs root";
    const passwd* nobody = getpwnam("nobody");
    const group* games = getgrnam("games");
    if (!nobody || !games) GTEST_SKIP() << "no user nobody or no group games here";
    fs::copy_file(idle_set(), dir / "rom.zip");
    const fs::path old = dir / "eeprom.nv";
    spit(old, byte_pattern(64));
    ASSERT_EQ(chown(old.c_str(), nobody->pw_uid, games->gr_gid), 0);
    const std::string why = qv_acl::set("-m u:nobody:rw-", old);
    if (!why.empty()) GTEST_SKIP() << why;
    // The mode's group bits are the ACL's mask.
    ASSERT_EQ(chmod(old.c_str(), 0604), 0);
    const Attrs before = attrs_of(old);
    const std::string acl = qv_acl::of(old);
    ASSERT_EQ(shown(before), shown(Attrs{nobody->pw_uid, games->gr_gid, 0604}));
    ASSERT_NE(acl, "") << "the file has an ACL of its own\n" << qv_acl::text(old);
    const RunResult r = run(dir, UNWATCHED, "rom.zip");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(said_once(r.err, "the old eeprom.nv is kept as eeprom.nv.bad"));
    EXPECT_TRUE(slurp(old) == BLANK_EEPROM);
    EXPECT_EQ(shown(attrs_of(old)), shown(before));
    EXPECT_EQ(qv_acl::of(old), acl) << "the new file:\n"
                                    << qv_acl::text(old) << "the old one:\n"
                                    << qv_acl::text(dir / "eeprom.nv.bad");
    EXPECT_EQ(slurp(dir / "eeprom.nv.bad"), byte_pattern(64));
    EXPECT_EQ(qv_acl::of(dir / "eeprom.nv.bad"), acl) << "the old file as it was";
}

namespace {

// The longest a run here may take before it counts as waiting on a file: timeout's status then.
const std::string WITHIN_A_MINUTE = "timeout -k 5 60 ";
bool timed_out(int status) {
    return status == 124 || status == 128 + SIGKILL;
}

} // namespace

// A settings.ini or eeprom.nv that is no regular file (a FIFO, a device node, or a link to one) is
// named at start with what it is and is not read: the run goes on with the defaults or a blank
// EEPROM. A windowed run does not save over it, says so and ends with status 1; a headless run
// saves nothing. The FIFO holds bytes and has a writer (the test), so a run that opened it to read
// would wait for its end for ever, and what a run wrote into it would stay there.
TEST_F(Program, ANameThatIsNoFileIsNamedAndNeverWaitedOn) {
    enum Make { FIFO, DEVICE, LINK_TO_FIFO };
    struct Case {
        const char* what;
        const char* file;
        Make make;
        bool windowed;
    };
    const Case cases[] = {
        {"a FIFO settings.ini, windowed", "settings.ini", FIFO, true},
        {"a FIFO settings.ini, headless", "settings.ini", FIFO, false},
        {"a FIFO eeprom.nv, windowed", "eeprom.nv", FIFO, true},
        {"a FIFO eeprom.nv, headless", "eeprom.nv", FIFO, false},
        {"a device eeprom.nv, windowed", "eeprom.nv", DEVICE, true},
        {"a device eeprom.nv, headless", "eeprom.nv", DEVICE, false},
        {"a settings.ini that links to a FIFO, windowed", "settings.ini", LINK_TO_FIFO, true},
    };
    std::string no_device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d = dir / "run";
        fs::remove_all(d);
        fs::create_directories(d / "store");
        fs::copy_file(idle_set(), d / "rom.zip");
        const bool settings = std::string(c.file) == "settings.ini";
        const std::string held = settings ? OLD_SETTINGS : byte_pattern(64); // a read would wait for more
        const fs::path node = c.make == LINK_TO_FIFO ? d / "store" / "saved" : d / c.file;
        std::unique_ptr<qv_special_files::Fifo> fifo;
        if (c.make == DEVICE) {
            no_device = qv_special_files::make_device(node);
            if (!no_device.empty()) continue;
        } else {
            fifo = std::make_unique<qv_special_files::Fifo>(node);
            ASSERT_TRUE(fifo->ok());
            ASSERT_TRUE(fifo->put(held));
            if (c.make == LINK_TO_FIFO) fs::create_symlink("store/saved", d / c.file);
        }
        const std::string kind = c.make == DEVICE ? "a character device" : "a FIFO";
        const RunResult r = c.windowed ? run(d, WITHIN_A_MINUTE + UNWATCHED, "rom.zip")
                                       : run(d, WITHIN_A_MINUTE, "rom.zip --headless 1 out.ppm");
        if (timed_out(r.status)) {
            ADD_FAILURE() << "the run waited on the " << c.file << "\n" << r.err;
            continue;
        }
        EXPECT_EQ(r.status, c.windowed ? 1 : 0) << r.err;
        const std::string named = std::string("cannot read ") + c.file + ": it is " + kind +
                                  ", not a regular file; starting with " +
                                  (settings ? "the default settings\n" : "a blank EEPROM\n");
        const std::string refused =
            std::string("cannot save ") + c.file + ": it is " + kind + ", not a regular file\n";
        EXPECT_NE(r.err.find(named), std::string::npos) << named << "in:\n" << r.err;
        if (c.windowed) {
            EXPECT_NE(r.err.find(refused), std::string::npos) << refused << "in:\n" << r.err;
        } else {
            EXPECT_EQ(r.err.find("cannot save"), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.err.find("kept as"), std::string::npos) << "nothing to put aside\n" << r.err;
        if (fifo) {
            EXPECT_TRUE(fifo->drain() == held)
                << "the FIFO holds what it held: nothing read, nothing written";
        }
        struct stat st {};
        ASSERT_EQ(stat(node.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.make == DEVICE ? S_IFCHR : S_IFIFO) << "the name is left as it was";
        if (c.make == LINK_TO_FIFO) {
            EXPECT_TRUE(fs::is_symlink(d / c.file));
        }
        // The other file is read and saved as ever.
        const fs::path other = d / (settings ? "eeprom.nv" : "settings.ini");
        EXPECT_EQ(fs::is_regular_file(other), c.windowed);
        if (c.windowed && settings) {
            EXPECT_TRUE(slurp(other) == BLANK_EEPROM);
        }
        if (c.windowed && !settings) {
            EXPECT_EQ(slurp(other).rfind("# Quillorvane settings\n", 0), 0u);
        }
    }
    if (!no_device.empty()) GTEST_SKIP() << no_device;
}

// The put-aside lines show a name as every message does: a link whose target has control
// characters in its name gives a line with them escaped, on one line.
TEST_F(Program, APutAsideLineShowsTheNameEscaped) {
    fs::create_directory(dir / "saves");
    const std::string target = "saves/ee\x01\tn\nv";
    spit(dir / target, byte_pattern(64));
    fs::create_symlink(target, dir / "eeprom.nv");
    const RunResult r = run(dir, UNWATCHED, "'" + idle_set() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string line = "the old saves/ee\\x01\\tn\\nv is kept as saves/ee\\x01\\tn\\nv.bad\n";
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "in:\n" << r.err;
    EXPECT_EQ(r.err.find("ee\x01"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(dir / (target + ".bad")), byte_pattern(64));

    // The line of a file put back after a failed save, and the reason one cannot be put aside.
    const fs::path odd = dir / "odd\x02\n";
    spit(odd, "old");
    qv_old_file_t old{odd.c_str(), true};
    char err[1024] = "";
    testing::internal::CaptureStderr();
    ASSERT_EQ(qv_put_old_file_aside(old, err, sizeof err), 0) << err;
    qv_put_old_file_back(old);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string shown_odd = dir.string() + "/odd\\x02\\n";
    EXPECT_EQ(said, "the old " + shown_odd + " is kept as " + shown_odd + ".bad\nthe old " + shown_odd +
                        " is put back\n");
    take_every_spare_name(odd);
    EXPECT_EQ(qv_put_old_file_aside(old, err, sizeof err), -1);
    EXPECT_EQ(std::string(err), "cannot keep the old " + shown_odd + " aside: " + shown_odd + ".bad to " +
                                    shown_odd + ".bad.999 are taken");
}
