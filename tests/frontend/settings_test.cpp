// Settings: the file format, range checks, malformed files and safe saving.
#include "frontend/settings.h"

#include "support/special_files.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void spit(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/qv_settings_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Every field as one line, so a failing comparison shows what differed.
std::string dump(const Settings& s) {
    return s.to_text();
}

// The warnings of a load, one text, joined with "|".
std::string joined(const std::vector<std::string>& warnings) {
    std::string all;
    for (const std::string& w : warnings) all += (all.empty() ? "" : "|") + w;
    return all;
}

} // namespace

TEST(Settings, DefaultsAreWrittenInTheFileFormat) {
    Settings s;
    EXPECT_EQ(s.to_text(),
              "# Quillorvane settings\nrom=\nwindow_scale=3\nrender_scale=1\naspect=0\nlinear=0\n"
              "show_fps=0\nfullscreen=0\nvolume=100\nboost_db=18\naudio_remaster=1\nhd_textures=0\n"
              "bezel=1\nbezel_controls=1\nbezel_status=1\nscanlines=0\nrenderer=auto\n");
}

TEST(Settings, RoundTripThroughTheFile) {
    TempDir dir;
    Settings s;
    s.rom = "roms/my set=1.zip";
    s.window_scale = 5;
    s.render_scale = 4;
    s.aspect = 2;
    s.linear = true;
    s.show_fps = true;
    s.fullscreen = true;
    s.volume = 0;
    s.boost_db = 24;
    s.audio_remaster = false;
    s.hd_textures = true;
    s.bezel = false;
    s.bezel_controls = false;
    s.bezel_status = false;
    s.scanlines = 2;
    s.renderer = "opengl,,software";
    fs::path file = dir.path / "settings.ini";
    char err[256] = "";
    ASSERT_EQ(s.save(file.c_str(), err, sizeof err), 0) << err;
    Settings back;
    ASSERT_TRUE(back.load(file.c_str()));
    EXPECT_EQ(dump(back), dump(s));
    EXPECT_EQ(slurp(file), s.to_text());
    EXPECT_TRUE(qv_test_files::temporaries_beside(dir.path / "settings.ini").empty());
}

TEST(Settings, LinesAndValuesAsTheFileGivesThem) {
    struct Case {
        std::string text;
        std::function<bool(const Settings&)> check;
        const char* what;
    };
    const std::string long_rom = "rom=" + std::string(600, 'a') + "volume=5\n";
    const Case cases[] = {
        {"window_scale=0\n", [](const Settings& s) { return s.window_scale == 3; }, "window_scale 0 -> 3"},
        {"window_scale=8\n", [](const Settings& s) { return s.window_scale == 8; }, "window_scale 8 kept"},
        {"render_scale=9\n", [](const Settings& s) { return s.render_scale == 1; }, "render_scale 9 -> 1"},
        {"render_scale=4\n", [](const Settings& s) { return s.render_scale == 4; }, "render_scale 4 kept"},
        {"volume=-5\n", [](const Settings& s) { return s.volume == 100; }, "volume -5 -> 100"},
        {"volume=150\n", [](const Settings& s) { return s.volume == 100; }, "volume 150 -> 100"},
        {"volume=0\n", [](const Settings& s) { return s.volume == 0; }, "volume 0 kept"},
        {"boost_db=30\n", [](const Settings& s) { return s.boost_db == 18; }, "boost 30 -> 18"},
        {"boost_db=-1\n", [](const Settings& s) { return s.boost_db == 18; }, "boost -1 -> 18"},
        {"scanlines=3\n", [](const Settings& s) { return s.scanlines == 0; }, "scanlines 3 -> 0"},
        {"aspect=-1\n", [](const Settings& s) { return s.aspect == 0; }, "aspect -1 -> 0"},
        {"aspect=2\n", [](const Settings& s) { return s.aspect == 2; }, "aspect 2 kept"},
        {"bezel=0\nbezel=2\n",
         [](const Settings& s) { return s.bezel && s.to_text().find("\nbezel=1\n") != std::string::npos; },
         "bezel 2 reads true, writes 1"},
        // A value that holds no number takes the field's default, as one out of range does.
        {"linear=abc\n", [](const Settings& s) { return !s.linear; }, "no number: linear's default"},
        {"volume=loud\n", [](const Settings& s) { return s.volume == 100; }, "volume=loud is not silence"},
        {"volume=\n", [](const Settings& s) { return s.volume == 100; }, "volume= is not silence"},
        {"volume=x5\n", [](const Settings& s) { return s.volume == 100; }, "a digit after a word"},
        {"volume=-\n", [](const Settings& s) { return s.volume == 100; }, "a sign alone"},
        {"window_scale= \n", [](const Settings& s) { return s.window_scale == 3; }, "a blank alone"},
        {"boost_db=none\n", [](const Settings& s) { return s.boost_db == 18; }, "boost_db's default"},
        {"bezel=yes\n", [](const Settings& s) { return s.bezel; }, "bezel=yes keeps the bezel"},
        {"audio_remaster=\n", [](const Settings& s) { return s.audio_remaster; }, "empty switch: default"},
        {"bezel=0\n", [](const Settings& s) { return !s.bezel; }, "bezel=0 turns it off"},
        {"bezel= -0\n", [](const Settings& s) { return !s.bezel; }, "a number 0 is off"},
        {"volume=0\n", [](const Settings& s) { return s.volume == 0; }, "volume=0 is silence"},
        {"volume=loud\nvolume=40\n", [](const Settings& s) { return s.volume == 40; }, "last value wins"},
        {"volume=40\nvolume=loud\n", [](const Settings& s) { return s.volume == 100; },
         "last no-number wins"},
        {"rom=x.zip\nrom=\n", [](const Settings& s) { return s.rom.empty(); }, "rom= clears the path"},
        {"renderer=\n", [](const Settings& s) { return s.renderer.empty(); },
         "renderer= gives an empty list"},
        {"rom=a=b.zip\n", [](const Settings& s) { return s.rom == "a=b.zip"; }, "value keeps later ="},
        {"#volume=5\n", [](const Settings& s) { return s.volume == 100; }, "comment ignored"},
        {"volume 5\n", [](const Settings& s) { return s.volume == 100; }, "line without = ignored"},
        {"volume =5\n", [](const Settings& s) { return s.volume == 100; }, "key with blank ignored"},
        {"Volume=5\n", [](const Settings& s) { return s.volume == 100; }, "keys are case-sensitive"},
        {"volume=50\r\nrom=c.zip\r\n", [](const Settings& s) { return s.volume == 50 && s.rom == "c.zip"; },
         "CRLF"},
        // A carriage return alone ends a line as a line feed does: nothing after it is lost.
        {"window_scale=5\rvolume=40\rrom=d.zip\r",
         [](const Settings& s) { return s.window_scale == 5 && s.volume == 40 && s.rom == "d.zip"; },
         "CR line ends"},
        {"rom=e.zip\rvolume=30", [](const Settings& s) { return s.rom == "e.zip" && s.volume == 30; },
         "CR, then a last line without an end"},
        {"volume=10\r\rvolume=60\n\rbezel=0\r\n",
         [](const Settings& s) { return s.volume == 60 && !s.bezel; }, "CR, LF and CRLF mixed"},
        {"volume=20\nvolume=30\n", [](const Settings& s) { return s.volume == 30; }, "last duplicate wins"},
        {"volume=  42xyz\n", [](const Settings& s) { return s.volume == 42; }, "blanks and trailing text"},
        {"window_scale=+4\n", [](const Settings& s) { return s.window_scale == 4; }, "plus sign"},
        {"volume=99999999999999999999999\n", [](const Settings& s) { return s.volume == 100; }, "overflow"},
        {"volume=-99999999999999999999999\n", [](const Settings& s) { return s.volume == 100; }, "underflow"},
        {"window_scale=4294967298\n", [](const Settings& s) { return s.window_scale == 3; }, "no wrap to 2"},
        {"fullscreen=4294967296\n", [](const Settings& s) { return s.fullscreen; }, "large bool is true"},
        {long_rom, [](const Settings& s) { return s.volume == 100 && s.rom.size() == 608; },
         "a long line stays one line"},
        {"volume=77", [](const Settings& s) { return s.volume == 77; }, "last line without line feed"},
        {"\xEF\xBB\xBFvolume=33\n", [](const Settings& s) { return s.volume == 33; }, "byte-order mark"},
    };
    for (const Case& c : cases) {
        Settings s;
        s.load_text(c.text);
        EXPECT_TRUE(c.check(s)) << c.what << "\n" << dump(s);
    }
    // Embedded NUL: build that one with its real length.
    Settings s;
    s.load_text(std::string("rom=ab\0cd\nvolume=9\n", 19));
    EXPECT_EQ(s.rom, "ab");
    EXPECT_EQ(s.volume, 9);
}

TEST(Settings, BinaryJunkLeavesValidSettings) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 50; round++) {
        std::string junk;
        int n = int(rng() % 4000);
        for (int i = 0; i < n; i++) junk.push_back(char(rng() & 0xFF));
        if (round % 2) junk = "volume=" + junk + "\nwindow_scale=" + junk;
        Settings s;
        s.load_text(junk);
        EXPECT_TRUE(s.window_scale >= 1 && s.window_scale <= 8) << dump(s);
        EXPECT_TRUE(s.render_scale >= 1 && s.render_scale <= 4) << dump(s);
        EXPECT_TRUE(s.volume >= 0 && s.volume <= 100) << dump(s);
        EXPECT_TRUE(s.boost_db >= 0 && s.boost_db <= 24) << dump(s);
        EXPECT_TRUE(s.aspect >= 0 && s.aspect <= 2) << dump(s);
        EXPECT_TRUE(s.scanlines >= 0 && s.scanlines <= 2) << dump(s);
    }
}

// A file that is not there, or is there but cannot be read, changes nothing; the load says why,
// so that a file that is there is named and not saved over.
TEST(Settings, MissingOrUnreadableFileChangesNothing) {
    TempDir dir;
    fs::create_directory(dir.path / "folder.ini");
    fs::create_symlink("nowhere.ini", dir.path / "dangling.ini");
    struct Case {
        fs::path path;
        int error;
    } cases[] = {
        {"/nonexistent/settings.ini", ENOENT},
        {dir.path / "dangling.ini", ENOENT},
        {dir.path / "folder.ini", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Settings s;
        s.volume = 55; // not a default: a load must not run the range checks or reset it
        int error = -1;
        std::vector<std::string> warnings;
        EXPECT_FALSE(s.load(c.path.c_str(), &warnings, &error));
        EXPECT_EQ(error, c.error) << std::strerror(error);
        EXPECT_EQ(s.volume, 55);
        EXPECT_TRUE(warnings.empty());
    }
    // A file that was read says so.
    spit(dir.path / "good.ini", "volume=5\n");
    Settings s;
    int error = -1;
    EXPECT_TRUE(s.load((dir.path / "good.ini").c_str(), nullptr, &error));
    EXPECT_EQ(error, 0);
}

// A FIFO, a socket or a device in the file's place (or a link to one) is not opened: the load
// changes nothing and says what the name is, and the save does not write into it. The FIFO holds
// settings and has a writer, so a load that read it would take them, and one that waited for its
// end would wait for ever; what a save wrote into it would stay there.
TEST(Settings, ANameThatIsNoFileIsNeitherReadNorWrittenInto) {
    TempDir dir;
    const qv_special_files::WaitGuard guard(60);
    const std::string held = "volume=7\n";
    qv_special_files::Fifo fifo(dir.path / "fifo.ini");
    ASSERT_TRUE(fifo.ok());
    ASSERT_TRUE(fifo.put(held));
    fs::create_symlink("fifo.ini", dir.path / "link.ini");
    ASSERT_TRUE(qv_special_files::make_socket(dir.path / "socket.ini"));
    const std::string no_device = qv_special_files::make_device(dir.path / "device.ini");
    struct Case {
        const char* name;
        mode_t kind;
        const char* reason;
    } cases[] = {
        {"fifo.ini", S_IFIFO, "it is a FIFO, not a regular file"},
        {"link.ini", S_IFIFO, "it is a FIFO, not a regular file"},
        {"socket.ini", S_IFSOCK, "it is a socket, not a regular file"},
        {"device.ini", S_IFCHR, "it is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == S_IFCHR && !no_device.empty()) continue;
        const fs::path path = dir.path / c.name;
        Settings s;
        s.volume = 55;
        int error = -1;
        mode_t kind = 0;
        EXPECT_FALSE(s.load(path.c_str(), nullptr, &error, &kind));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(error, 0) << std::strerror(error);
        EXPECT_EQ(s.volume, 55);
        char err[128] = "";
        EXPECT_EQ(s.save(path.c_str(), err, sizeof err), -1);
        EXPECT_STREQ(err, c.reason);
        EXPECT_FALSE(fs::is_regular_file(path)) << "the name is left as it was";
        EXPECT_TRUE(qv_test_files::temporaries_beside(path).empty());
    }
    EXPECT_EQ(fifo.drain(), held) << "the FIFO holds what it held: nothing read, nothing written";
    // What the load found is said for a file and a folder too; nothing there is 0.
    spit(dir.path / "good.ini", "volume=5\n");
    fs::create_directory(dir.path / "folder.ini");
    for (const Case& c :
         {Case{"good.ini", S_IFREG, ""}, Case{"folder.ini", S_IFDIR, ""}, Case{"none.ini", 0, ""}}) {
        SCOPED_TRACE(c.name);
        Settings s;
        mode_t kind = S_IFSOCK;
        s.load((dir.path / c.name).c_str(), nullptr, nullptr, &kind);
        EXPECT_EQ(kind, c.kind);
    }
    if (!no_device.empty()) GTEST_SKIP() << no_device;
}

TEST(Settings, ResetKeepsTheRomPath) {
    Settings s;
    s.rom = "mine.zip";
    s.volume = 3;
    s.fullscreen = true;
    s.renderer = "software";
    s.reset_defaults();
    Settings expected;
    expected.rom = "mine.zip";
    EXPECT_EQ(dump(s), dump(expected));
}

TEST(Settings, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    Settings s;
    char err[256] = "";
    // Folder that does not exist: nothing is written.
    EXPECT_EQ(s.save((dir.path / "no" / "settings.ini").c_str(), err, sizeof err), -1);
    EXPECT_NE(std::string(err), "");
    // A folder where the file should be: the rename fails and the temporary goes away.
    fs::create_directory(dir.path / "settings.ini");
    EXPECT_EQ(s.save((dir.path / "settings.ini").c_str(), err, sizeof err), -1);
    EXPECT_TRUE(fs::is_directory(dir.path / "settings.ini"));
    EXPECT_TRUE(qv_test_files::temporaries_beside(dir.path / "settings.ini").empty());
    // A good save replaces an old file whole.
    fs::path file = dir.path / "other.ini";
    spit(file, std::string(10000, 'z'));
    ASSERT_EQ(s.save(file.c_str(), err, sizeof err), 0) << err;
    EXPECT_EQ(slurp(file), s.to_text());
}

TEST(Settings, SaveThroughALinkKeepsTheLinkAndThePermissions) {
    TempDir dir;
    fs::create_directory(dir.path / "config");
    const fs::path target = dir.path / "config" / "settings.ini";
    spit(target, "old\n");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("config/settings.ini", dir.path / "settings.ini");
    Settings s;
    s.volume = 37;
    char err[256] = "";
    ASSERT_EQ(s.save((dir.path / "settings.ini").c_str(), err, sizeof err), 0) << err;
    EXPECT_TRUE(fs::is_symlink(dir.path / "settings.ini"));
    EXPECT_EQ(slurp(target), s.to_text());
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(qv_test_files::temporaries_beside(target).empty());
}

TEST(Settings, HugeFileIsReadOnlyAsFarAsItsStart) {
    TempDir dir;
    fs::path file = dir.path / "settings.ini";
    std::string text = "volume=5\n" + std::string(3u << 20, 'x') + "\nvolume=6\n";
    spit(file, text);
    Settings s;
    std::vector<std::string> warnings;
    ASSERT_TRUE(s.load(file.c_str(), &warnings));
    EXPECT_EQ(s.volume, 5) << "lines past the first mebibyte are junk and not read";
    // The cut is named, with the file's whole size (9 + 3 MiB + 10 bytes).
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0], file.string() + " is 3145747 bytes; only its first 1 MiB is read");
}

// A file whose size says nothing of its length (a /proc file says 0 bytes) is named as longer than
// the limit, not by the size it shows.
TEST(Settings, AFileOfNoSizeReadPastTheLimitIsNamedSo) {
    TempDir dir;
    const fs::path file = dir.path / "settings.ini";
    fs::create_symlink("/proc/self/pagemap", file);
    FILE* probe = std::fopen(file.c_str(), "rb");
    char byte;
    const bool readable = probe && std::fread(&byte, 1, 1, probe) == 1;
    if (probe) std::fclose(probe);
    if (!readable) GTEST_SKIP() << "/proc/self/pagemap cannot be read here";
    Settings s;
    std::vector<std::string> warnings;
    ASSERT_TRUE(s.load(file.c_str(), &warnings));
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0], file.string() + " is more than 1 MiB; only its first 1 MiB is read");
}

TEST(Settings, LineCutByTheSizeLimitIsNotRead) {
    constexpr size_t limit = 1 << 20; // the reader's limit on a settings file
    struct Case {
        std::string tail; // placed so that the limit falls right after its first `inside` bytes
        size_t inside;
        int volume;
        const char* what;
        bool cut; // the file is longer than the limit: its cut is named
    } cases[] = {
        {"volume=50\n", 8, 20, "a line across the limit is not applied", true},
        {"volume=50\n", 9, 50, "a line whose line feed is the first byte past applies", true},
        {"volume=50\r", 9, 50, "a line whose carriage return is the first byte past applies", true},
        {"volume=50", 9, 50, "a file of the limit's size ends in a whole line", false},
    };
    TempDir dir;
    const fs::path file = dir.path / "settings.ini";
    for (const Case& c : cases) {
        // Comment lines fill the file up to where the tail starts.
        std::string text = "volume=20\n";
        const size_t start = limit - c.inside;
        while (text.size() < start) {
            const size_t n = std::min<size_t>(start - text.size(), 100);
            text += n == 1 ? std::string("\n") : "#" + std::string(n - 2, 'x') + "\n";
        }
        spit(file, text + c.tail);
        Settings s;
        std::vector<std::string> warnings;
        ASSERT_TRUE(s.load(file.c_str(), &warnings));
        EXPECT_EQ(s.volume, c.volume) << c.what;
        const std::string named = c.cut
                                      ? file.string() + " is " + std::to_string(text.size() + c.tail.size()) +
                                            " bytes; only its first 1 MiB is read"
                                      : "";
        EXPECT_EQ(warnings.empty() ? "" : warnings[0], named) << c.what;
    }
}

// Once at start the program names each line that is not blank, a comment or one of the keys
// followed by "=", and each value replaced by a default; every well-formed line is silent.
TEST(Settings, WhatIsNotReadIsNamed) {
    std::string junk;
    for (int i = 1; i <= 14; i++) junk += "junk" + std::to_string(i) + "\n";
    std::string named_junk;
    for (int i = 1; i <= 10; i++)
        named_junk += "settings.ini line " + std::to_string(i) + ": 'junk" + std::to_string(i) +
                      "' is not a setting; ignored|";
    struct Case {
        std::string text;
        std::string warnings; // joined with "|"
    } cases[] = {
        {Settings().to_text(), ""},
        {"# a comment\n\n   \n\t\r\n\r\nrom=\nrenderer=\nvolume=42xyz\nbezel=2\nvolume=0\n", ""},
        {"volume=loud\n", "settings.ini: volume=loud is not a number; 100 used"},
        {"volume=\n", "settings.ini: volume='' is not a number; 100 used"},
        {"bezel=yes\n", "settings.ini: bezel=yes is not a number; 1 used"},
        {"hd_textures=on\r\n", "settings.ini: hd_textures=on is not a number; 0 used"},
        {"volume = 50\n", "settings.ini line 1: 'volume = 50' is not a setting; ignored"},
        {"# c\n\n  \nvolume=5\r\nvolume = 50\r\n",
         "settings.ini line 5: 'volume = 50' is not a setting; ignored"},
        {"\xEF\xBB\xBFVolume=5\nnonsense\n", "settings.ini line 1: 'Volume=5' is not a setting; ignored|"
                                             "settings.ini line 2: 'nonsense' is not a setting; ignored"},
        {" #indented\n", "settings.ini line 1: ' #indented' is not a setting; ignored"},
        {"a\tb\x01"
         "c\x1b"
         "d\n",
         "settings.ini line 1: 'a\\tb\\x01c\\x1bd' is not a setting; ignored"},
        // Each carriage return alone ends a line; with a line feed after it the two end one line.
        {"window_scale=3\rvolume=loud\rnonsense\r",
         "settings.ini line 3: 'nonsense' is not a setting; ignored|settings.ini: volume=loud is not a "
         "number; 100 used"},
        {"x\r\ry\r\nz\n", "settings.ini line 1: 'x' is not a setting; ignored|settings.ini line 3: 'y' is "
                          "not a setting; ignored|settings.ini line 4: 'z' is not a setting; ignored"},
        {std::string(100, 'z') + "\n",
         "settings.ini line 1: '" + std::string(80, 'z') + "'... is not a setting; ignored"},
        // The cut leaves out a character it would split, and only that; a byte that is no UTF-8
        // character is one of its own.
        {std::string(79, 'z') + "\xC3\xA9zz\n",
         "settings.ini line 1: '" + std::string(79, 'z') + "'... is not a setting; ignored"},
        {std::string(80, 'z') + "\xFFzz\n",
         "settings.ini line 1: '" + std::string(80, 'z') + "'... is not a setting; ignored"},
        {std::string(79, 'z') + "\xFFzz\n",
         "settings.ini line 1: '" + std::string(79, 'z') + "\\xff'... is not a setting; ignored"},
        {junk, named_junk + "settings.ini: 4 more lines are not settings; ignored"},
        {"volume=150\n", "settings.ini: volume=150 is out of range 0-100; 100 used"},
        {"boost_db=-1\n", "settings.ini: boost_db=-1 is out of range 0-24; 18 used"},
        {"window_scale=4294967298\n", "settings.ini: window_scale=4294967298 is out of range 1-8; 3 used"},
        {"scanlines=3\naspect=-1\n", "settings.ini: aspect=-1 is out of range 0-2; 0 used|settings.ini: "
                                     "scanlines=3 is out of range 0-2; 0 used"},
        // A key given twice: the last value counts, and only it is judged.
        {"volume=loud\nvolume=50\n", ""},
        {"volume=150\nvolume=50\n", ""},
        {"volume=50\nvolume=loud\n", "settings.ini: volume=loud is not a number; 100 used"},
    };
    for (const Case& c : cases) {
        Settings s;
        std::vector<std::string> warnings;
        s.load_text(c.text, &warnings);
        EXPECT_EQ(joined(warnings), c.warnings) << c.text;
        for (const std::string& w : warnings) EXPECT_EQ(w.find('\n'), std::string::npos) << w;
    }
    // The warnings name the file that was read.
    TempDir dir;
    const fs::path file = dir.path / "settings.ini";
    spit(file, "volume=loud\n");
    Settings s;
    std::vector<std::string> warnings;
    ASSERT_TRUE(s.load(file.c_str(), &warnings));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], file.string() + ": volume=loud is not a number; 100 used");
    EXPECT_EQ(s.volume, 100);
}

// A number followed by other text is used as atoi reads it, and a save writes that number back;
// the load names the value once, with the number used, so that "0x10" muting the sound or "5O"
// giving 5 is not a silent surprise.
TEST(Settings, TextAfterANumberIsNamedWithTheNumberUsed) {
    struct Case {
        std::string text;
        std::string written; // the line a save writes
        std::string warning;
    };
    const Case cases[] = {
        {"volume=0x10\n", "volume=0", "settings.ini: volume=0x10: text after the number; 0 used"},
        {"volume=5O\n", "volume=5", "settings.ini: volume=5O: text after the number; 5 used"},
        {"volume=1e2\n", "volume=1", "settings.ini: volume=1e2: text after the number; 1 used"},
        {"volume=3.7\n", "volume=3", "settings.ini: volume=3.7: text after the number; 3 used"},
        {"window_scale=2x\n", "window_scale=2",
         "settings.ini: window_scale=2x: text after the number; 2 used"},
        {"bezel=1on\n", "bezel=1", "settings.ini: bezel=1on: text after the number; 1 used"},
        {"bezel=0ff\n", "bezel=0", "settings.ini: bezel=0ff: text after the number; 0 used"},
        {"scanlines=2 strong\n", "scanlines=2",
         "settings.ini: scanlines=2 strong: text after the number; 2 used"},
        // A blank after the number is text too; the value is quoted so that it shows.
        {"boost_db=6 \r\n", "boost_db=6", "settings.ini: boost_db='6 ': text after the number; 6 used"},
        // A NUL byte does not end the value: what follows it is text after the number.
        {std::string("volume=50\0text\n", 15), "volume=50",
         "settings.ini: volume=50\\x00text: text after the number; 50 used"},
        // Out of range with text after it: one line, the range's.
        {"volume=150x\n", "volume=100", "settings.ini: volume=150x is out of range 0-100; 100 used"},
        // Read whole: nothing to name.
        {"volume=  42\n", "volume=42", ""},
        {"window_scale=+4\n", "window_scale=4", ""},
    };
    for (const Case& c : cases) {
        Settings s;
        std::vector<std::string> warnings;
        s.load_text(c.text, &warnings);
        EXPECT_EQ(joined(warnings), c.warning) << c.text;
        EXPECT_NE(s.to_text().find("\n" + c.written + "\n"), std::string::npos) << c.text << "\n" << dump(s);
    }
}
