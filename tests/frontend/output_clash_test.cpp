// No file a headless run writes may be another it writes, or the ROM set it reads: names compared
// as files (links followed, the same inode), devices exempt; and the program refusing such a run
// with one line before anything is written.
#include "files/file_replace.h"
#include "files/temporaries_list.h"
#include "files/same_file.h"
#include "frontend/run_outputs.h"
#include "support/exfat_mount.h"
#include "support/program_run.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qv_test_files::slurp;

class OutputClash : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_clash_XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directory(dir / "sub");
        std::ofstream(dir / "x") << "x";
        std::ofstream(dir / "y") << "y";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
};

// Makes a device node like /dev/null in the test's folder; false when this process may not.
bool make_null(const fs::path& p) {
    return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

} // namespace

TEST_F(OutputClash, NamesComparedAsFiles) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        std::string a, b; // under the test's folder
        bool same;
    } cases[] = {
        {"one name not taken yet", {}, "new", "new", true},
        {"the same name through ./", {}, "new", "./new", true},
        {"the same name through a folder and ..", {}, "new", "sub/../new", true},
        {"two names not taken yet", {}, "new", "other", false},
        {"two files", {}, "x", "y", false},
        {"a link and the file it names", [](const fs::path& d) { fs::create_symlink("x", d / "l"); }, "l",
         "x", true},
        {"a link whose target is not written yet, and that target",
         [](const fs::path& d) { fs::create_symlink("w.wav", d / "pic.ppm"); }, "pic.ppm", "w.wav", true},
        {"a chain of relative links from a folder",
         [](const fs::path& d) {
             fs::create_symlink("../m", d / "sub" / "l");
             fs::create_symlink("later", d / "m");
         },
         "sub/l", "later", true},
        {"a link to another file", [](const fs::path& d) { fs::create_symlink("y", d / "l"); }, "l", "x",
         false},
        {"a hard link", [](const fs::path& d) { fs::create_hard_link(d / "x", d / "h"); }, "h", "x", true},
        {"a FIFO named twice", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "f").c_str(), 0666), 0); }, "f",
         "./f", true},
        {"a folder named twice", {}, "sub", "./sub", false},
        {"a missing folder, spelt two ways", {}, "gone/new", "gone/./new", true},
        {"a missing folder, two names", {}, "gone/new", "gone/other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* n : {"l", "h", "f", "m", "sub/l"}) fs::remove(dir / n);
        if (c.prepare) c.prepare(dir);
        EXPECT_EQ(qv_same_file(at(c.a), at(c.b)), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(qv_same_file(at(c.b), at(c.a)), c.same) << c.b << " and " << c.a;
    }
}

// Any number of writers may share a device: one named twice, or reached through a link, is no
// clash.
TEST_F(OutputClash, DevicesAreNeverOneFile) {
    if (!make_null(dir / "null")) GTEST_SKIP() << "mknod: " << std::strerror(errno);
    fs::create_symlink("null", dir / "to_null");
    EXPECT_FALSE(qv_same_file(at("null"), at("null")));
    EXPECT_FALSE(qv_same_file(at("null"), at("to_null")));
    EXPECT_FALSE(qv_same_file(at("./null"), at("to_null")));
}

TEST_F(OutputClash, TheFirstClashIsNamed) {
    const RunFile rom = qv_read_file("the ROM set", at("x"));
    struct Case {
        const char* what;
        std::vector<RunFile> files;
        std::string line;
    } cases[] = {
        {"every file its own", {rom, {"the picture", at("a.ppm")}, {"--wav", at("b.wav")}}, ""},
        {"the picture over the ROM set",
         {rom, {"the picture", at("./x")}},
         "the picture names the same file as the ROM set: " + at("./x")},
        // Nothing is lost where neither file is written.
        {"two files only read are one",
         {rom,
          qv_read_file("--native-profile", at("./x")),
          qv_read_file("settings.ini", at("x")),
          {"the picture", at("a.ppm")}},
         ""},
        {"a written file after two read ones that are one",
         {rom, qv_read_file("--native-profile", at("./x")), {"the picture", at("sub/../x")}},
         "the picture names the same file as the ROM set: " + at("sub/../x")},
        {"a file read after the one written",
         {{"the picture", at("y")}, qv_read_file("the bezel art y", at("./y"))},
         "the bezel art y names the same file as the picture: " + at("./y")},
        {"three the same: the first pair",
         {rom, {"the picture", at("s")}, {"--wav", at("./s")}, {"--native-profile-out", at("s")}},
         "--wav names the same file as the picture: " + at("./s")},
        {"the last against the one before",
         {rom, {"the picture", at("a")}, {"--wav", at("s")}, {"--native-profile-out", at("sub/../s")}},
         "--native-profile-out names the same file as --wav: " + at("sub/../s")},
        {"a name shown visibly",
         {rom, {"the picture", at("a\nb")}, {"--wav", at("a\nb")}},
         "--wav names the same file as the picture: " + at("a\\nb")},
    };
    for (const Case& c : cases) EXPECT_EQ(qv_file_clash(c.files), c.line) << c.what;
}

// A file named as the run goes (a frame capture) against the files of the run: the first it is one
// file with, read or written.
TEST_F(OutputClash, ALaterFileIsComparedWithTheRunsFiles) {
    fs::create_symlink("x", dir / "f00003.bmp");
    const std::vector<RunFile> files = {
        qv_read_file("the ROM set", at("x")), {"settings.ini", at("y")}, {"KZ_MENU_SHOT", at("shot.bmp")}};
    struct Case {
        std::string name, line;
    } cases[] = {
        {at("f00000.bmp"), ""},
        {at("f00003.bmp"), "KZ_CAPTURE_DIR names the same file as the ROM set: " + at("f00003.bmp")},
        {at("sub/../y"), "KZ_CAPTURE_DIR names the same file as settings.ini: " + at("sub/../y")},
        {at("./shot.bmp"), "KZ_CAPTURE_DIR names the same file as KZ_MENU_SHOT: " + at("./shot.bmp")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv_file_clash_with({"KZ_CAPTURE_DIR", c.name}, files), c.line) << c.name;
    EXPECT_EQ(qv_file_clash_with(qv_read_file("read", at("x")), {files[0]}), "") << "both only read";
}

// Standard output is known by the file its descriptor reaches: a name of that file is the same
// file, a device is never, and the line names it as standard output.
TEST_F(OutputClash, AnOpenFileIsComparedByWhatItReaches) {
    std::ofstream(dir / "log") << "earlier lines\n";
    fs::create_symlink("log", dir / "to_log");
    const int log = open(at("log").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(log, 0) << std::strerror(errno);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const int null = make_null(dir / "null") ? open(at("null").c_str(), O_WRONLY) : -1;
    const std::string no_device = null < 0 ? std::strerror(errno) : "";
    struct Case {
        const char* what;
        int fd;
        std::string name;
        bool same;
    } cases[] = {
        {"a log and its name", log, at("log"), true},
        {"a log and its name through ./", log, at("./log"), true},
        {"a log and a link to it", log, at("to_log"), true},
        {"a log and another file", log, at("x"), false},
        {"a log and a name not taken yet", log, at("new"), false},
        {"a pipe and its name in /proc", pipe_ends[1], "/proc/self/fd/" + std::to_string(pipe_ends[1]), true},
        {"a pipe and a file", pipe_ends[1], at("x"), false},
        {"a device and its name", null, at("null"), false},
        {"a closed descriptor", 1000, at("x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fd < 0) continue; // no device node could be made
        const RunFile out{"standard output", "", c.fd};
        const std::string clash = qv_file_clash({out, {"the picture", c.name}});
        EXPECT_EQ(clash, c.same ? "the picture names the same file as standard output: " + c.name : "");
    }
    close(log);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    if (null >= 0) close(null);
    if (null < 0) GTEST_SKIP() << "the row of a device did not run: " << no_device;
}

namespace {

// A folder reachable under two paths: `b` is `a` mounted again (a bind mount), where the test may
// mount (as root); elsewhere the test is skipped. Unmounted whatever the test did.
class OutputClashBindMount : public OutputClash {
  protected:
    bool mounted = false;
    void SetUp() override {
        OutputClash::SetUp();
        fs::create_directory(dir / "a");
        fs::create_directory(dir / "b");
        mounted = mount(at("a").c_str(), at("b").c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (!mounted) GTEST_SKIP() << "no bind mount can be made here: " << std::strerror(errno);
    }
    void TearDown() override {
        if (mounted) umount2(at("b").c_str(), MNT_DETACH);
        OutputClash::TearDown();
    }
};

} // namespace

// A name not taken yet is known by its folder and its name, so two paths of one folder meet.
TEST_F(OutputClashBindMount, TwoPathsOfOneFolder) {
    std::ofstream(dir / "a" / "old") << "old";
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {"a/new", "b/new", true},    {"a/new", "b/./new", true}, {"a/old", "b/old", true},
        {"a/new", "b/other", false}, {"a/new", "new", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qv_same_file(at(c.a), at(c.b)), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(qv_same_file(at(c.b), at(c.a)), c.same) << c.b << " and " << c.a;
    }
}

namespace {

using namespace qv_program_run;

// Printed at frame 3600 with KZ_AUDIO_PENDING: its absence shows that no frame ran.
const char* const FRAME_3600 = "frame 3600: sound ring pending";

// What a folder holds: each name with what shows its contents, a link's target or the kind of node.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> seen;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n == "out.txt" || n == "err.txt") continue;
        const fs::file_status st = fs::symlink_status(e.path());
        if (fs::is_symlink(st))
            seen[n] = "link to " + fs::read_symlink(e.path()).string();
        else if (fs::is_regular_file(st)) {
            // Its size and a digest: a file the run wrote over may be megabytes of sound.
            const std::string bytes = slurp(e.path());
            seen[n] = "file of " + std::to_string(bytes.size()) + " bytes, digest " +
                      std::to_string(std::hash<std::string>{}(bytes));
        } else
            seen[n] = "node";
    }
    return seen;
}

void copy_set(const fs::path& to) {
    fs::copy_file(idle_set(), to);
}

std::string empty_file(const fs::path& p) {
    std::ofstream{p};
    return std::string();
}

// A profile of two routines, as a verify run writes one.
void write_profile(const fs::path& to) {
    std::ofstream(to) << "# addr\tstatus\tavg_cycles\tverified\tmismatches\tname\n"
                         "000464\tclean\t22624\t300\t0\tZq 0x000464\n"
                         "000976\tclean\t40\t300\t0\tZq 0x000976\n";
}

} // namespace

// The runs and their kin: each is refused before its first frame with one line naming both
// roles and the file, status 1, and the folder as it was.
TEST_F(Program, OutputsThatAreOneFileAreRefused) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        bool rom_argument; // the idle set first on the command line; else as the arguments say
        std::string args;
        std::string line; // the last line of standard error
    } cases[] = {
        {"picture and WAV",
         {},
         true,
         "--headless 3600 same.out --wav same.out",
         "quillorvane: --wav names the same file as the picture: same.out"},
        {"picture and WAV through ./",
         {},
         true,
         "--headless 3600 same.out --wav ./same.out",
         "quillorvane: --wav names the same file as the picture: ./same.out"},
        {"a picture that is a link to the WAV",
         [](const fs::path& d) {
             std::ofstream(d / "w.wav") << "old sound";
             fs::create_symlink("w.wav", d / "pic.ppm");
         },
         true, "--headless 3600 pic.ppm --wav w.wav",
         "quillorvane: --wav names the same file as the picture: w.wav"},
        {"a picture that is a link to a WAV not written yet",
         [](const fs::path& d) { fs::create_symlink("w.wav", d / "pic.ppm"); }, true,
         "--headless 3600 pic.ppm --wav w.wav",
         "quillorvane: --wav names the same file as the picture: w.wav"},
        {"picture, WAV and profile",
         {},
         true,
         "--headless 3600 same.out --wav same.out --native-profile-out same.out",
         "quillorvane: --wav names the same file as the picture: same.out"},
        {"WAV and profile",
         {},
         true,
         "--headless 3600 a.ppm --wav s.out --native-profile-out s.out",
         "quillorvane: --native-profile-out names the same file as --wav: s.out"},
        // The profile the run reads, with a header and two routine lines.
        {"profile output over the profile read", [](const fs::path& d) { write_profile(d / "mine.tsv"); },
         true, "--native-profile mine.tsv --native-profile-out mine.tsv --headless 3600 x.ppm",
         "quillorvane: --native-profile-out names the same file as --native-profile: mine.tsv"},
        {"picture over the profile read", [](const fs::path& d) { write_profile(d / "mine.tsv"); }, true,
         "--native-profile mine.tsv --headless 3600 ./mine.tsv",
         "quillorvane: the picture names the same file as --native-profile: ./mine.tsv"},
        {"WAV over the profile read, through a link",
         [](const fs::path& d) {
             write_profile(d / "mine.tsv");
             fs::create_symlink("mine.tsv", d / "s.wav");
         },
         true, "--native-profile mine.tsv --headless 3600 x.ppm --wav s.wav",
         "quillorvane: --wav names the same file as --native-profile: s.wav"},
        // Standard output (out.txt here) carries the report.
        {"picture on standard output with the report",
         {},
         true,
         "--headless 3600 /dev/stdout --native-report",
         "quillorvane: the picture names the same file as standard output: /dev/stdout"},
        {"WAV on standard output by its name",
         {},
         true,
         "--headless 3600 x.ppm --wav out.txt --native-report",
         "quillorvane: --wav names the same file as standard output: out.txt"},
        {"profile output on standard output",
         {},
         true,
         "--native-verify --headless 3600 x.ppm --native-profile-out /dev/stdout --native-report",
         "quillorvane: --native-profile-out names the same file as standard output: /dev/stdout"},
        {"the rom= setting's set as the WAV",
         [](const fs::path& d) {
             copy_set(d / "myset");
             std::ofstream(d / "settings.ini") << "rom=myset\n";
         },
         false, "--headless 3600 p.ppm --wav myset",
         "quillorvane: --wav names the same file as the ROM set: myset"},
        {"the command line's set through a link",
         [](const fs::path& d) {
             copy_set(d / "set.zip");
             fs::create_symlink("set.zip", d / "lnk.wav");
         },
         false, "set.zip --headless 3600 p.ppm --wav lnk.wav",
         "quillorvane: --wav names the same file as the ROM set: lnk.wav"},
        // The files a windowed run keeps, read by this run too.
        {"the picture over eeprom.nv",
         [](const fs::path& d) { std::ofstream(d / "eeprom.nv") << std::string(128, 'e'); }, true,
         "--headless 3600 eeprom.nv", "quillorvane: the picture names the same file as eeprom.nv: eeprom.nv"},
        {"the WAV over settings.ini through a link",
         [](const fs::path& d) {
             std::ofstream(d / "settings.ini") << "volume=7\n";
             fs::create_symlink("settings.ini", d / "s.wav");
         },
         true, "--headless 3600 p.ppm --wav s.wav",
         "quillorvane: --wav names the same file as settings.ini: s.wav"},
        {"the set found in the folder, hard-linked as the picture",
         [](const fs::path& d) {
             copy_set(d / "vindaroq.zip");
             fs::create_hard_link(d / "vindaroq.zip", d / "rom.ppm");
         },
         false, "--headless 3600 rom.ppm",
         "quillorvane: the picture names the same file as the ROM set: rom.ppm"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path here = dir / std::to_string(n++);
        fs::create_directory(here);
        if (c.prepare) c.prepare(here);
        const auto before = snapshot(here);
        const std::string rom = c.rom_argument ? "'" + idle_set() + "' " : "";
        RunResult r = run(here, "KZ_AUDIO_PENDING=1", rom + c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(last_line(r.err), c.line) << r.err;
        EXPECT_EQ(r.err.find("names the same file"), r.err.rfind("names the same file"))
            << "one line: " << r.err;
        EXPECT_EQ(r.err.find(FRAME_3600), std::string::npos) << "frames ran\n" << r.err;
        EXPECT_EQ(r.out, "") << "a refused run prints no report";
        EXPECT_EQ(snapshot(here), before) << "the folder changed";
    }
}

// Standard output however the shell gave it: a file it made, a log it appends to, a pipe. With the
// report it is one of the files compared; a device is not, and without the report nothing else is
// written there.
TEST_F(Program, StandardOutputIsOneOfTheFiles) {
    struct Case {
        const char* what;
        std::function<std::string(const fs::path&)> prepare; // why the row cannot run, or ""
        std::string args;
        std::string out; // the shell's redirection of standard output
        int status;
        std::string line; // the last line of standard error, "" for no clash
    } cases[] = {
        {"a file the shell made", [](const fs::path& d) { return empty_file(d / "both.out"); },
         "--headless 3600 /dev/stdout --native-report", ">both.out", 1,
         "quillorvane: the picture names the same file as standard output: /dev/stdout"},
        {"a log appended to",
         [](const fs::path& d) {
             std::ofstream(d / "log.txt") << "earlier lines\n";
             return std::string();
         },
         "--headless 3600 p.ppm --wav log.txt --native-report", ">>log.txt", 1,
         "quillorvane: --wav names the same file as standard output: log.txt"},
        {"a pipe", [](const fs::path& d) { return empty_file(d / "piped.out"); },
         "--headless 3600 /dev/stdout --native-report", "| cat >piped.out", 1,
         "quillorvane: the picture names the same file as standard output: /dev/stdout"},
        {"the ROM set appended to",
         [](const fs::path& d) {
             copy_set(d / "set.zip");
             return std::string();
         },
         "set.zip --headless 3600 p.ppm --native-report", ">>set.zip", 1,
         "quillorvane: the ROM set names the same file as standard output: set.zip"},
        {"no report", [](const fs::path& d) { return empty_file(d / "pic.ppm"); }, "--headless 1 /dev/stdout",
         ">pic.ppm", 0, ""},
        {"a device",
         [](const fs::path& d) {
             return make_null(d / "null") ? "" : std::string("mknod: ") + std::strerror(errno);
         },
         "--headless 1 null --native-report", ">null", 0, ""},
    };
    int n = 0;
    std::string not_run;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path here = dir / std::to_string(n++);
        fs::create_directory(here);
        const std::string why = c.prepare(here);
        if (!why.empty()) {
            not_run = std::string(c.what) + ": " + why;
            continue;
        }
        const auto before = snapshot(here);
        const bool own_set = c.args.rfind("set.zip", 0) == 0;
        const std::string rom = own_set ? "" : "'" + idle_set() + "' ";
        // The status and messages go beside the folder, which must stay as it was.
        const std::string status_file = (dir / "status.txt").string(), err_file = (dir / "err.txt").string();
        const std::string cmd = "cd '" + here.string() + "' && (KZ_AUDIO_PENDING=1 '" QV_PROGRAM "' " + rom +
                                c.args + " 2>'" + err_file + "'; echo $? >'" + status_file + "') " + c.out;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::string err = slurp(err_file);
        EXPECT_EQ(slurp(status_file), std::to_string(c.status) + "\n") << err;
        if (c.status == 1) {
            EXPECT_EQ(last_line(err), c.line) << err;
            EXPECT_EQ(err.find("names the same file"), err.rfind("names the same file"))
                << "one line: " << err;
            EXPECT_EQ(err.find(FRAME_3600), std::string::npos) << "frames ran\n" << err;
            EXPECT_EQ(snapshot(here), before) << "the folder changed";
        } else {
            EXPECT_EQ(err.find("names the same file"), std::string::npos) << err;
        }
    }
    if (!not_run.empty()) GTEST_SKIP() << "a row did not run: " << not_run;
}

// Two paths of one folder (a bind mount): a name not there yet under both is one file, and the
// run is refused before its first frame with the folder as it was.
TEST_F(OutputClashBindMount, RunRefused) {
    const auto before = snapshot(dir / "a");
    const qv_program_run::RunResult r = qv_program_run::run(
        dir, "KZ_AUDIO_PENDING=1", "'" + idle_set() + "' --headless 3600 a/new.bin --wav b/new.bin");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(last_line(r.err), "quillorvane: --wav names the same file as the picture: b/new.bin") << r.err;
    EXPECT_EQ(r.err.find(FRAME_3600), std::string::npos) << "frames ran\n" << r.err;
    EXPECT_EQ(snapshot(dir / "a"), before) << "the folder changed";
}

// A device takes every output at once: the run goes ahead.
TEST_F(Program, ADeviceMayBeNamedMoreThanOnce) {
    if (!make_null(dir / "null")) GTEST_SKIP() << "mknod: " << std::strerror(errno);
    fs::create_symlink("null", dir / "to_null");
    RunResult r = run(dir, "",
                      "'" + idle_set() +
                          "' --native-verify --headless 1 null --wav ./null --native-profile-out to_null");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("names the same file"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
    struct stat st;
    ASSERT_EQ(stat((dir / "null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
}

namespace {

// A windowed run no one watches, under SDL's dummy drivers, and a time limit that fails a run
// which was not refused rather than keeping the suite.
const std::string WINDOW =
    "timeout -s KILL 120 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software";

// A small BMP, as panel art.
void write_art(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::string b(58, '\0');
    b[0] = 'B', b[1] = 'M', b[2] = 58, b[10] = 54, b[14] = 40, b[18] = 1, b[22] = 1, b[26] = 1, b[28] = 24;
    std::ofstream(p, std::ios::binary) << b;
}

} // namespace

// The files a run in a window writes under names known at start (settings.ini and eeprom.nv at
// exit, the menu shot) are compared with what it reads (the ROM set, the profile, the panel art)
// and with one another before the set is loaded: a clash refuses the run with one line, status 1,
// and the folder as it was. A run that was not refused would end by its menu shot, with status 0.
TEST_F(Program, AWindowedRunsFilesAreComparedBeforeItStarts) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        std::string env, args, line;
    } cases[] = {
        {"the menu shot over the ROM set",
         {},
         "KZ_MENU_SHOT=set.zip",
         "",
         "quillorvane: KZ_MENU_SHOT names the same file as the ROM set: set.zip"},
        {"the menu shot through a link to the ROM set",
         [](const fs::path& d) { fs::create_symlink("set.zip", d / "shot.bmp"); }, "KZ_MENU_SHOT=shot.bmp",
         "", "quillorvane: KZ_MENU_SHOT names the same file as the ROM set: shot.bmp"},
        {"eeprom.nv a link to the ROM set",
         [](const fs::path& d) { fs::create_symlink("set.zip", d / "eeprom.nv"); }, "KZ_MENU_SHOT=shot.bmp",
         "", "quillorvane: eeprom.nv names the same file as the ROM set: eeprom.nv"},
        {"settings.ini and eeprom.nv one file",
         [](const fs::path& d) {
             std::ofstream(d / "settings.ini") << "volume=7\n";
             fs::create_hard_link(d / "settings.ini", d / "eeprom.nv");
         },
         "KZ_MENU_SHOT=shot.bmp", "",
         "quillorvane: eeprom.nv names the same file as settings.ini: eeprom.nv"},
        {"the menu shot over settings.ini",
         [](const fs::path& d) { std::ofstream(d / "settings.ini") << "volume=7\n"; },
         "KZ_MENU_SHOT=settings.ini", "",
         "quillorvane: KZ_MENU_SHOT names the same file as settings.ini: settings.ini"},
        {"the menu shot as eeprom.nv, not there yet",
         {},
         "KZ_MENU_SHOT=./eeprom.nv",
         "",
         "quillorvane: KZ_MENU_SHOT names the same file as eeprom.nv: ./eeprom.nv"},
        {"settings.ini saved over the profile read",
         [](const fs::path& d) { write_profile(d / "settings.ini"); }, "KZ_MENU_SHOT=shot.bmp",
         "--native-profile settings.ini",
         "quillorvane: settings.ini names the same file as --native-profile: settings.ini"},
        {"the menu shot over the panel art", [](const fs::path& d) { write_art(d / "bezel-left.bmp"); },
         "KZ_MENU_SHOT=bezel-left.bmp", "",
         "quillorvane: KZ_MENU_SHOT names the same file as the bezel art bezel-left.bmp: bezel-left.bmp"},
        // settings.ini is read before the files are compared, but what it held is not said: here
        // that would be lines of the zip.
        {"settings.ini a hard link of the ROM set",
         [](const fs::path& d) { fs::create_hard_link(d / "set.zip", d / "settings.ini"); },
         "KZ_MENU_SHOT=shot.bmp", "",
         "quillorvane: settings.ini names the same file as the ROM set: settings.ini"},
        {"the menu shot over the art of assets/, through a link",
         [](const fs::path& d) {
             write_art(d / "assets" / "bezel-right.bmp");
             fs::create_symlink("assets/bezel-right.bmp", d / "shot.bmp");
         },
         "KZ_MENU_SHOT=shot.bmp", "",
         "quillorvane: KZ_MENU_SHOT names the same file as the bezel art assets/bezel-right.bmp: shot.bmp"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path here = dir / ("w" + std::to_string(n++));
        fs::create_directory(here);
        copy_set(here / "set.zip");
        if (c.prepare) c.prepare(here);
        const auto before = snapshot(here);
        RunResult r = run(here, WINDOW + " " + c.env, c.args + " set.zip");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(last_line(r.err), c.line) << r.err;
        EXPECT_EQ(r.err.find("video driver"), std::string::npos) << "the window opened\n" << r.err;
        EXPECT_EQ(r.err.find("settings.ini line"), std::string::npos) << "one line\n" << r.err;
        EXPECT_EQ(snapshot(here), before) << "the folder changed";
    }
}

// A frame capture or work-RAM dump whose name is a file the run reads, or one an earlier capture or
// dump was written to, is not written: its line is said, the other captures and dumps are written,
// and the run ends with status 1.
TEST_F(Program, ACaptureOrDumpOverAnotherFileIsNotWritten) {
    copy_set(dir / "set.zip");
    fs::create_directories(dir / "caps");
    fs::create_directories(dir / "dumps");
    fs::create_symlink("../set.zip", dir / "caps" / "f00002.bmp");
    fs::create_symlink("../set.zip", dir / "dumps" / "w_10.bin");
    // Capture 4 is written into f00006.bmp; capture 6 would then replace it.
    fs::create_symlink("f00006.bmp", dir / "caps" / "f00004.bmp");
    // A dump and a capture meet in one file, whichever comes first.
    fs::create_symlink("../caps/f00008.bmp", dir / "dumps" / "w_20.bin");
    const std::string set_before = slurp(dir / "set.zip");
    RunResult r = run(dir,
                      WINDOW + " KZ_MENU_SHOT=shot.bmp KZ_CAPTURE_DIR=caps KZ_CAPTURE_EVERY=1 "
                               "KZ_WRAM_DUMP=dumps/w KZ_WRAM_EVERY=10",
                      "set.zip");
    EXPECT_EQ(r.status, 1) << r.err;
    auto said = [&](const std::string& line) { return r.err.find("\n" + line + "\n") != std::string::npos; };
    EXPECT_TRUE(said("quillorvane: KZ_CAPTURE_DIR names the same file as the ROM set: caps/f00002.bmp"))
        << r.err;
    EXPECT_TRUE(said("quillorvane: KZ_WRAM_DUMP names the same file as the ROM set: dumps/w_10.bin"))
        << r.err;
    EXPECT_TRUE(said("quillorvane: KZ_CAPTURE_DIR names the same file as the capture caps/f00004.bmp: "
                     "caps/f00006.bmp"))
        << r.err;
    EXPECT_TRUE(
        said(
            "quillorvane: KZ_WRAM_DUMP names the same file as the capture caps/f00008.bmp: dumps/w_20.bin") ||
        said("quillorvane: KZ_CAPTURE_DIR names the same file as the dump dumps/w_20.bin: caps/f00008.bmp"))
        << r.err;
    EXPECT_EQ(slurp(dir / "set.zip"), set_before) << "the ROM set was written over";
    EXPECT_TRUE(fs::is_symlink(dir / "caps" / "f00002.bmp"));
    EXPECT_EQ(slurp(dir / "caps" / "f00006.bmp").size(), slurp(dir / "caps" / "f00003.bmp").size())
        << "capture 4 is kept where it went";
    EXPECT_TRUE(fs::exists(dir / "caps" / "f00001.bmp")) << "the other captures are written";
    EXPECT_TRUE(fs::exists(dir / "caps" / "f00003.bmp"));
    EXPECT_TRUE(fs::is_regular_file(dir / "dumps" / "w_30.bin")) << "the other dumps are written";
    EXPECT_TRUE(fs::exists(dir / "shot.bmp"));
}

// The bezel preview reads the panel art it draws with: its picture may not be written over it.
TEST_F(Program, ThePreviewIsNotWrittenOverThePanelArt) {
    fs::create_directories(dir / "run");
    write_art(dir / "run" / "bezel-left.bmp");
    write_art(dir / "assets" / "bezel-right.bmp");
    fs::create_symlink("../assets/bezel-right.bmp", dir / "run" / "p.bmp");
    struct Case {
        std::string args, line;
    } cases[] = {
        {"--bezel-preview bezel-left.bmp",
         "quillorvane: the picture names the same file as the bezel art bezel-left.bmp: bezel-left.bmp"},
        {"--bezel-preview p.bmp --with-menu",
         "quillorvane: the picture names the same file as the bezel art ../assets/bezel-right.bmp: p.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto before = snapshot(dir / "run");
        const auto art_before = snapshot(dir / "assets");
        RunResult r = run(dir / "run", WINDOW, c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(last_line(r.err), c.line) << r.err;
        EXPECT_EQ(snapshot(dir / "run"), before);
        EXPECT_EQ(snapshot(dir / "assets"), art_before);
    }
}

// Nor over what the player keeps, which the preview does not read: settings.ini, eeprom.nv and
// the ROM set the other modes would load, found as they find it.
TEST_F(Program, ThePreviewIsNotWrittenOverWhatThePlayerKeeps) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        std::string args, line;
    } cases[] = {
        {"settings.ini", [](const fs::path& d) { std::ofstream(d / "settings.ini") << "volume=7\n"; },
         "--bezel-preview settings.ini",
         "quillorvane: the picture names the same file as settings.ini: settings.ini"},
        {"eeprom.nv", [](const fs::path& d) { std::ofstream(d / "eeprom.nv") << std::string(128, 'e'); },
         "--bezel-preview eeprom.nv --with-menu",
         "quillorvane: the picture names the same file as eeprom.nv: eeprom.nv"},
        {"the set of rom=",
         [](const fs::path& d) {
             copy_set(d / "myset");
             std::ofstream(d / "settings.ini") << "rom=myset\n";
         },
         "--bezel-preview myset", "quillorvane: the picture names the same file as the ROM set: myset"},
        {"the set of the command line, hard-linked",
         [](const fs::path& d) {
             copy_set(d / "set.zip");
             fs::create_hard_link(d / "set.zip", d / "p.bmp");
         },
         "--bezel-preview p.bmp set.zip",
         "quillorvane: the picture names the same file as the ROM set: p.bmp"},
        {"the set found in roms/, through a link",
         [](const fs::path& d) {
             copy_set(d / "roms" / "vindaroq.zip");
             fs::create_symlink("roms/vindaroq.zip", d / "p.bmp");
         },
         "--bezel-preview p.bmp", "quillorvane: the picture names the same file as the ROM set: p.bmp"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path here = dir / ("p" + std::to_string(n++));
        fs::create_directory(here);
        fs::create_directory(here / "roms");
        c.prepare(here);
        const auto before = snapshot(here), roms_before = snapshot(here / "roms");
        RunResult r = run(here, WINDOW, c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(last_line(r.err), c.line) << r.err;
        EXPECT_EQ(snapshot(here), before) << "the folder changed";
        EXPECT_EQ(snapshot(here / "roms"), roms_before) << "roms/ changed";
    }
}

// Two names differing only in case are two files where the file system keeps case, whether they
// are there or not, and asking about names not there yet leaves nothing behind.
TEST_F(OutputClash, CaseMattersWhereTheFileSystemKeepsIt) {
    std::ofstream(dir / "Old.ppm") << "a";
    std::ofstream(dir / "old.ppm") << "a";
    const auto before = snapshot(dir);
    EXPECT_FALSE(qv_same_file(at("Old.ppm"), at("old.ppm")));
    EXPECT_FALSE(qv_same_file(at("Shot.ppm"), at("shot.ppm")));
    EXPECT_FALSE(qv_same_file(at("Sub/new"), at("sub/new")));
    EXPECT_EQ(snapshot(dir), before);
}

// A probe made under a name is listed as the writer's temporaries are: a stop takes it away.
TEST_F(OutputClash, AProbeIsTakenAwayAtAStop) {
    const int folder = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0) << std::strerror(errno);
    int error = 0;
    const int slot = qv_temps_make_listed(folder, "probe", &error);
    ASSERT_GE(slot, 0) << std::strerror(error);
    EXPECT_TRUE(fs::exists(dir / "probe"));
    EXPECT_LT(qv_temps_make_listed(folder, "probe", &error), 0) << "made exclusively";
    EXPECT_EQ(error, EEXIST);
    qv_temps_remove_all();
    EXPECT_FALSE(fs::exists(dir / "probe")) << "left by a stop";
    EXPECT_NE(qv_temps_remove_listed(slot, &error), 0);
    EXPECT_EQ(error, ENOENT);
    close(folder);
}

namespace {

// A stick formatted exFAT, through FUSE, as the working folder: each spelling of a name there has
// an inode of its own. The set is there as VINDAROQ.ZIP, which the search finds as vindaroq.zip;
// it is the open test set, which fits on the small stick.
class CaseBlindStick : public qv_program_run::Program {
  protected:
    std::unique_ptr<qv_exfat::Mount> mount;
    fs::path stick;
    void SetUp() override {
        Program::SetUp();
        stick = dir / "stick";
        mount = std::make_unique<qv_exfat::Mount>(stick);
        if (!mount->ok()) GTEST_SKIP() << "no exFAT file system through FUSE: " << mount->why();
    }
    void TearDown() override {
        mount.reset();
        Program::TearDown();
    }
};

} // namespace

// The runs: one spelling of a name written over the file another spelling names is
// refused before anything is written, status 1, the stick as it was.
TEST_F(CaseBlindStick, SpellingsOfOneNameAreOneFile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        std::string env, args, line;
    } cases[] = {
        {"the WAV over the set found as vindaroq.zip",
         {},
         "",
         "--headless 600 p.ppm --wav VINDAROQ.ZIP",
         "quillorvane: --wav names the same file as the ROM set: VINDAROQ.ZIP"},
        {"the picture over the set",
         {},
         "",
         "--headless 600 Vindaroq.Zip",
         "quillorvane: the picture names the same file as the ROM set: Vindaroq.Zip"},
        {"the menu shot over the set",
         {},
         WINDOW + " KZ_MENU_SHOT=VINDAROQ.ZIP",
         "",
         "quillorvane: KZ_MENU_SHOT names the same file as the ROM set: VINDAROQ.ZIP"},
        {"two outputs not there yet", [](const fs::path& d) { fs::copy_file(QV_TESTROM_ZIP, d / "set.zip"); },
         "", "--headless 5 Shot.ppm set.zip --wav shot.ppm",
         "quillorvane: --wav names the same file as the picture: shot.ppm"},
        {"one folder spelt two ways", [](const fs::path& d) { fs::create_directory(d / "Out"); }, "",
         "--headless 5 Out/a.ppm --wav OUT/a.ppm",
         "quillorvane: --wav names the same file as the picture: OUT/a.ppm"},
        {"settings.ini spelt otherwise",
         [](const fs::path& d) { std::ofstream(d / "settings.ini") << "volume=7\n"; }, "",
         "--headless 5 p.ppm --wav Settings.INI",
         "quillorvane: --wav names the same file as settings.ini: Settings.INI"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path here = stick / std::to_string(n++);
        fs::create_directory(here);
        fs::copy_file(QV_TESTROM_ZIP, here / "VINDAROQ.ZIP");
        if (c.prepare) c.prepare(here);
        const auto before = snapshot(here);
        RunResult r = run(here, c.env, c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(last_line(r.err), c.line) << r.err;
        EXPECT_EQ(snapshot(here), before) << "the stick changed";
    }
}

// Names that the stick takes as two are two files: the run writes both, each into the entry its
// spelling reaches (under the spelling given, as a rename there names it), and asking about them
// leaves nothing of its own.
TEST_F(CaseBlindStick, OtherNamesAreWritten) {
    struct Case {
        const char* what;
        std::string picture, sound;
        size_t entries; // VINDAROQ.ZIP, the two old files, and those the run adds
    } cases[] = {
        {"two files there, each spelt otherwise", "OLD.PPM", "old.wav", 3},
        {"two names not there yet", "Pic.ppm", "pic.wav", 5},
    };
    fs::copy_file(QV_TESTROM_ZIP, stick / "VINDAROQ.ZIP");
    std::ofstream(stick / "old.ppm") << "old picture";
    std::ofstream(stick / "Old.wav") << "old sound";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run(stick, "", "--headless 5 " + c.picture + " --wav " + c.sound);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("names the same file"), std::string::npos) << r.err;
        EXPECT_EQ(files_in(stick).size(), c.entries) << ::testing::PrintToString(files_in(stick));
        EXPECT_EQ(slurp(stick / c.picture).rfind("P6\n", 0), 0u);
        EXPECT_EQ(slurp(stick / c.sound).rfind("RIFF", 0), 0u);
    }
}
