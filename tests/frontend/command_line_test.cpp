// The program's command line end to end: frame counts read whole, every word used or named, what
// the mode that runs does not use named, and each message one visible line.
#include "support/program_run.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using namespace qv_program_run;
using qv_test_files::slurp;

namespace {

// A windowed run that ends by itself after a picture of its menu.
const char* const WINDOWED =
    "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software KZ_MENU_SHOT=shot.bmp";

} // namespace

// A frame count that is not whole digits within what the run counts is refused as a word is,
// quoting what was typed, before anything is written.
TEST_F(Program, FrameCountsAreReadWhole) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--headless 1e3 a.ppm", "quillorvane: --headless needs a frame count, not 1e3"},
        {"--headless 10x a.ppm", "quillorvane: --headless needs a frame count, not 10x"},
        {"--headless 3.5 a.ppm", "quillorvane: --headless needs a frame count, not 3.5"},
        {"--headless 99999999999 a.ppm",
         "quillorvane: --headless needs a frame count of at most 2147483647, not 99999999999"},
        {"--headless 99999999999 a.ppm --wav s.wav",
         "quillorvane: --headless needs a frame count of at most 2147483647, not 99999999999"},
    };
    for (const Case& c : cases) {
        // A count misread as a large number would run for hours: the timeout ends it.
        const RunResult r = run(dir, "timeout 60", "'" + idle_set() + "' " + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, std::string(c.message) + "\n") << c.args;
        EXPECT_EQ(files_in(dir), std::set<std::string>{}) << c.args;
    }
}

// A tool mode ends the program before a headless run: the run it replaces is named, and its
// picture is not written; the tool still does its work and ends with status 0.
TEST_F(Program, ToolModeNamesTheRunItReplaces) {
    const RunResult preview = run(dir, "SDL_VIDEODRIVER=dummy", "--bezel-preview b.bmp --headless 10 p.ppm");
    EXPECT_EQ(preview.status, 0) << preview.err;
    EXPECT_TRUE(said_once(preview.err, "quillorvane: --headless 10 p.ppm: not run; --bezel-preview ends the "
                                       "program first"));
    EXPECT_EQ(files_in(dir), std::set<std::string>{"b.bmp"});
    const RunResult list = run(dir, "SDL_VIDEODRIVER=dummy", "--list-renderers --headless 10 p.ppm");
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(said_once(list.err, "quillorvane: --headless 10 p.ppm: not run; --list-renderers ends the "
                                    "program first"));
    EXPECT_EQ(list.out.rfind("video driver: dummy\n", 0), 0u) << list.out;
    EXPECT_FALSE(fs::exists(dir / "p.ppm"));
}

// A windowed run writes none of a headless run's files: each such option is named once, and the
// run goes on.
TEST_F(Program, WindowedRunNamesTheHeadlessOptions) {
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\n";
    const RunResult r = run(dir, WINDOWED,
                            "'" + idle_set() +
                                "' --wav one.wav --wav two.wav --press 5:1-2 --press bad --native-report "
                                "--native-profile-out p.tsv --with-menu");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"quillorvane: --wav is for a headless run; ignored",
                             "quillorvane: --press is for a headless run; ignored",
                             "quillorvane: --native-report is for a headless run; ignored",
                             "quillorvane: --native-profile-out is for a headless run; ignored",
                             "quillorvane: --with-menu is for --bezel-preview; ignored"})
        EXPECT_TRUE(said_once(r.err, line));
    EXPECT_EQ(r.err.find("--press bad"), std::string::npos) << "the holds of an unused option are not read";
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"eeprom.nv", "settings.ini", "shot.bmp"}));
}

// A headless run names the window's options, the words it does not use and the values a later
// one replaced, and writes only the last WAV.
TEST_F(Program, HeadlessRunNamesWhatItDoesNotUse) {
    const RunResult r =
        run(dir, "",
            "'" + idle_set() +
                "' --headless 2 out.ppm 2x --handheld --renderer software --wav one.wav --wav "
                "two.wav extra other.zip --press 5:1-2junk --native-verify --native-force");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line :
         {std::string("quillorvane: --headless scale 2x: text after the number; scale 2 used"),
          std::string("quillorvane: --handheld is for a windowed run; ignored"),
          std::string("quillorvane: --renderer is for a windowed run; ignored"),
          std::string("quillorvane: --wav one.wav: replaced by the later --wav; ignored"),
          std::string("quillorvane: extra: not an option or a ROM set; ignored"),
          "quillorvane: other.zip: only the first ROM set, " + idle_set() + ", is loaded; ignored",
          std::string("quillorvane: --press 5:1-2junk: text after the last number; 5:1-2 used"),
          std::string("quillorvane: --native-force is not used in verify mode; ignored")})
        EXPECT_TRUE(said_once(r.err, line));
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"out.ppm", "two.wav"}));
    EXPECT_EQ(slurp(dir / "out.ppm").substr(0, 11), "P6\n640 448\n") << "the scale's number is used";
}

// Two words typed apart are two lines, also where one is the other between typed quotes: a word
// that starts or ends with a quote is shown quoted, so neither reads as the other and the second
// is not taken for a line already said.
TEST_F(Program, WordsThatDifferOnlyByQuotesAreEachNamed) {
    const RunResult r =
        run(dir, "", "'" + idle_set() + "' --headless 2 out.ppm 1 \" x\" \"' x'\" \"\" \"''\"");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"quillorvane: ' x': not an option or a ROM set; ignored",
                             "quillorvane: '' x'': not an option or a ROM set; ignored",
                             "quillorvane: '': not an option or a ROM set; ignored",
                             "quillorvane: '''': not an option or a ROM set; ignored"})
        EXPECT_TRUE(said_once(r.err, line)) << line << "\n" << r.err;
}

// Only a verify run verifies routines, so only it writes a profile: any other headless run names
// the option and leaves a profile of that name as it was.
TEST_F(Program, ProfileIsWrittenByAVerifyRunAlone) {
    const std::string good = "# addr\tstatus\tavg_cycles\tverified\tmismatches\tname\n"
                             "000464\tclean\t22624\t300\t0\tZq 0x000464\n"
                             "000976\tclean\t40\t300\t0\tZq 0x000976\n";
    const std::string ignored = "quillorvane: --native-profile-out is for a --native-verify run; ignored";
    struct Case {
        const char* args; // before the ROM set
        bool written;
    } cases[] = {
        {"--native-profile-out good.tsv --headless 5 x.ppm", false},
        {"--interpreter --native-profile-out good.tsv --headless 5 x.ppm", false},
        {"--native-verify --interpreter --native-profile-out good.tsv --headless 5 x.ppm", false},
        {"--native-verify --native-profile-out good.tsv --headless 5 x.ppm", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::ofstream(dir / "good.tsv") << good;
        const RunResult r = run(dir, "", std::string(c.args) + " '" + idle_set() + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(files_in(dir), (std::set<std::string>{"good.tsv", "x.ppm"}));
        if (c.written) {
            EXPECT_EQ(r.err.find("--native-profile-out"), std::string::npos) << r.err;
            EXPECT_EQ(
                slurp(dir / "good.tsv").rfind("# addr\tstatus\tavg_cycles\tverified\tmismatches\tname\n", 0),
                0u);
            EXPECT_NE(slurp(dir / "good.tsv"), good) << "the verify run's profile was not written";
        } else {
            EXPECT_TRUE(said_once(r.err, ignored));
            EXPECT_EQ(slurp(dir / "good.tsv"), good) << "the profile was written over";
        }
    }
}

// A ROM set's name must contain ".zip": a word that names a file is told so. The set the program
// then finds is loaded as before, and when there is none the line comes before "ROM not found".
TEST_F(Program, RomSetWithoutZipIsTold) {
    std::ofstream(dir / "brokenset") << "mine";
    const std::string hint = "quillorvane: brokenset: not an option or a ROM set; a ROM set's name must "
                             "contain \".zip\"; ignored";
    const RunResult none = run(dir, "", "brokenset --headless 0 out.ppm");
    EXPECT_EQ(none.status, 1);
    const size_t at = none.err.find(hint + "\n");
    EXPECT_NE(at, std::string::npos) << none.err;
    EXPECT_GT(none.err.find("Quillorvane: ROM not found."), at) << none.err;
    fs::copy_file(idle_set(), dir / "vindaroq.zip");
    const RunResult other = run(dir, "", "brokenset SET.ZIP --headless 0 out.ppm");
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_TRUE(said_once(other.err, hint));
    EXPECT_TRUE(said_once(other.err,
                          "quillorvane: SET.ZIP: not an option or a ROM set; a ROM set's name must "
                          "contain \".zip\"; ignored"));
    EXPECT_TRUE(fs::exists(dir / "out.ppm"));
}

// Every message that quotes a value is one line of visible text: a line feed escaped, a long
// value cut.
TEST_F(Program, MessagesAreOneVisibleLine) {
    const std::string junk(100000, 'x');
    const RunResult r = run(dir, "",
                            "'" + idle_set() +
                                "' --headless 0 out.ppm --native-profile \"$(printf 'a\\nb')\" --press "
                                "5:1-2" +
                                junk);
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_TRUE(said_once(r.err, "cannot read profile a\\nb: No such file or directory"));
    EXPECT_TRUE(said_once(r.err, "quillorvane: --press 5:1-2" + std::string(75, 'x') +
                                     "...: text after the last number; 5:1-2 used"));
    size_t start = 0, longest = 0;
    for (size_t nl = r.err.find('\n'); nl != std::string::npos; start = nl + 1, nl = r.err.find('\n', start))
        longest = std::max(longest, nl - start);
    EXPECT_LT(longest, 300u) << "a line of " << longest << " characters";
}

// The same hold given twice, in one "--press" list or in two, is one line, as every other
// repeated word is.
TEST_F(Program, ARepeatedHoldIsNamedOnce) {
    for (const char* presses : {"--press x,x", "--press x --press x", "--press x,x --press x"}) {
        const RunResult r = run(dir, "", "--headless 5 p.ppm '" + idle_set() + "' " + presses);
        EXPECT_EQ(r.status, 0) << presses << "\n" << r.err;
        EXPECT_TRUE(said_once(r.err, "quillorvane: --press x is not a hold K:FIRST-LAST; ignored"))
            << presses;
    }
}

// A ROM set's name is shown in the visible form: a C1 control in it (CSI, U+009B, which a terminal
// acts on as on ESC [) is escaped, whether the set cannot be opened or lacks a file.
TEST_F(Program, RomSetNameWithAC1ControlIsEscaped) {
    std::vector<crcpack_entry_t> short_set = romset_fixture::good_set();
    short_set.pop_back();
    fs::copy_file(romset_fixture::write_zip(short_set, "short.zip"), dir / "short\xc2\x9b[2J.zip");
    struct Case {
        const char* name;
        const char* line; // the first line of the board's message
    } cases[] = {
        {"gone\xc2\x9b[2J.zip", "Quillorvane: cannot open zip 'gone\\u009b[2J.zip' (libzip 9): No such file"},
        {"short\xc2\x9b[2J.zip", "Quillorvane: in short\\u009b[2J.zip:"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(dir, "", std::string("'") + c.name + "' --headless 0 out.ppm");
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_TRUE(said_once(r.err, c.line)) << c.name;
        EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
    }
}

// SDL's error text quotes the driver asked for as it was given: the program's line shows it in the
// visible form, one line.
TEST_F(Program, DriverNamesInSdlsErrorsAreEscaped) {
    const RunResult list = run(dir, "SDL_VIDEODRIVER=\"$(printf 'du\\nmmy\\033[2J')\"", "--list-renderers");
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err, "SDL_Init failed: du\\nmmy\\x1b[2J not available\n");
    // A sound driver SDL does not have: however the run goes on, its line is one line.
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\n";
    const RunResult sound = run(dir,
                                "SDL_VIDEODRIVER=dummy KZ_RENDERER=software KZ_MENU_SHOT=shot.bmp "
                                "SDL_AUDIODRIVER=\"$(printf 'no\\nsuch\\033[2J')\" timeout 120",
                                "'" QV_TESTROM_ZIP "'");
    EXPECT_NE(sound.err.find("Audio target 'no\\nsuch\\x1b[2J' not available"), std::string::npos)
        << sound.err;
    EXPECT_EQ(sound.err.find('\x1b'), std::string::npos) << sound.err;
    EXPECT_EQ(sound.err.find("\nsuch"), std::string::npos) << sound.err;
}

// The side-panel art found in the program's own folder is named with its path, which holds the
// folder's name whatever it is: an escape sequence and a line feed there are shown escaped.
TEST_F(Program, ThePathOfTheArtIsShownInTheVisibleForm) {
    const RunResult art = run(dir, "SDL_VIDEODRIVER=dummy", "--bezel-preview art.bmp");
    ASSERT_EQ(art.status, 0) << art.err;
    const fs::path folder = dir / "art\x1b[2J\nhere";
    fs::create_directory(folder);
    fs::copy_file(QV_PROGRAM, folder / "quillorvane");
    fs::permissions(folder / "quillorvane", fs::perms::owner_all);
    fs::copy_file(dir / "art.bmp", folder / "bezel-left.bmp");
    fs::create_directory(dir / "run");
    const std::string cmd = "cd '" + (dir / "run").string() + "' && SDL_VIDEODRIVER=dummy '" +
                            (folder / "quillorvane").string() + "' --bezel-preview b.bmp >out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    const std::string err = slurp(dir / "run" / "err.txt");
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << err;
    EXPECT_TRUE(
        said_once(err, "bezel art: " + dir.string() + "/art\\x1b[2J\\nhere/bezel-left.bmp (1280x720)"));
}

// A "--press" value that is a comma list holds each of its items, as KZ_PRESS does: on the open
// test set, whose picture counts coins and starts, it shows what the same holds given one by one
// show, and not what its first hold alone shows.
TEST_F(Program, PressCommaListHoldsEveryItem) {
    if (!fs::exists(QV_TESTROM_ZIP)) GTEST_SKIP() << "no test ROM set at " << QV_TESTROM_ZIP;
    auto picture = [&](const std::string& holds) {
        const RunResult r = run(dir, "", "'" QV_TESTROM_ZIP "' --headless 100 p.ppm " + holds);
        EXPECT_EQ(r.status, 0) << holds << "\n" << r.err;
        EXPECT_EQ(r.err.find("; ignored"), std::string::npos) << holds << "\n" << r.err;
        return slurp(dir / "p.ppm");
    };
    const std::string list = picture("--press 5:10-12,1:20-22");
    const std::string apart = picture("--press 5:10-12 --press 1:20-22");
    const std::string coin = picture("--press 5:10-12");
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list == apart) << "the list's second hold did not reach the board";
    EXPECT_TRUE(apart != coin) << "the start makes no difference to the picture";
}

// A hold's frame beyond the int range the holds are counted in is named with the hold used, as
// text after its last number is; the largest int is read whole.
TEST_F(Program, HoldFramesBeyondTheIntRangeAreNamed) {
    const std::string range = " is out of range (-2147483648 to 2147483647); ";
    struct Case {
        const char* hold;
        std::string line; // empty: nothing said of it
    } cases[] = {
        {"5:60-99999999999", "--press 5:60-99999999999: frame 99999999999" + range + "5:60-2147483647 used"},
        {"5:-99999999999-10",
         "--press 5:-99999999999-10: frame -99999999999" + range + "5:-2147483648-10 used"},
        {"5:60-99999999999999999999x",
         "--press 5:60-99999999999999999999x: frame 99999999999999999999" + range + "5:60-2147483647 used"},
        {"5:60-2147483647", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        const RunResult r = run(dir, "", "'" + idle_set() + "' --headless 2 p.ppm --press " + c.hold);
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.line.empty())
            EXPECT_EQ(r.err.find("--press"), std::string::npos) << r.err;
        else
            EXPECT_TRUE(said_once(r.err, "quillorvane: " + c.line));
    }
}
