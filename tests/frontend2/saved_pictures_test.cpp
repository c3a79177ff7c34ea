// The files a windowed run saves on request (frame captures, the KZ_MENU_SHOT picture, work-RAM
// dumps) under SDL's dummy drivers: one that cannot be saved is named with its file and reason, a
// folder that fails every frame is named once, the run ends with status 1, and the saves at exit
// still happen.
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qv_test_files::slurp;

// Runs the open test set in `dir` with the environment until the menu picture ends the run; its
// standard error in err.txt. The exit status, or -1 when it did not exit.
int run_windowed(const fs::path& dir, const std::string& env) {
    const std::string cmd =
        "cd '" + dir.string() + "' && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software " +
        env + " timeout -s KILL 120 '" QV_PROGRAM "' '" QV_TESTROM_ZIP "' >out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

bool is_bmp(const fs::path& p) {
    return slurp(p).rfind("BM", 0) == 0;
}

// The run's folder with the settings of a small window that ends at its menu picture.
fs::path run_folder() {
    char tmpl[] = "/tmp/qv_saved_files_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\nvolume=70\n";
    return dir;
}

// Both files of the exit are saved whatever became of the files asked for.
void expect_saved_at_exit(const fs::path& dir) {
    EXPECT_EQ(slurp(dir / "settings.ini").rfind("# Quillorvane settings\n", 0), 0u);
    EXPECT_EQ(fs::file_size(dir / "eeprom.nv"), 128u);
}

} // namespace

TEST(SavedPictures, APictureThatCannotBeSavedIsNamed) {
    struct Case {
        const char* what;
        const char* env;
        int status;
        std::vector<std::string> lines;  // on standard error, each once
        std::set<std::string> pictures;  // BMP files the run leaves (paths under its folder)
        std::set<std::string> not_there; // names that must not exist
    } cases[] = {
        {"the menu picture into a missing folder",
         "KZ_MENU_SHOT=missing/menu.bmp",
         1,
         {"quillorvane: cannot write missing/menu.bmp: No such file or directory"},
         {},
         {"missing"}},
        {"captures into a missing folder",
         "KZ_MENU_SHOT=menu.bmp KZ_CAPTURE_DIR=nocaps",
         1,
         {"quillorvane: cannot write nocaps/f00000.bmp: No such file or directory; later captures that fail "
          "so are not named"},
         {"menu.bmp"},
         {"nocaps"}},
        {"captures into a folder that exists",
         "KZ_MENU_SHOT=menu.bmp KZ_CAPTURE_DIR=caps KZ_CAPTURE_EVERY=50",
         0,
         {},
         {"menu.bmp", "caps/f00000.bmp", "caps/f00050.bmp"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = run_folder();
        fs::create_directory(dir / "caps");
        const int status = run_windowed(dir, c.env);
        const std::string err = slurp(dir / "err.txt");
        EXPECT_EQ(status, c.status) << err;
        for (const std::string& line : c.lines)
            EXPECT_EQ(count(err, line + "\n"), 1u) << line << "\nin:\n" << err;
        EXPECT_EQ(count(err, "cannot write"), c.lines.size()) << err;
        for (const std::string& p : c.pictures) EXPECT_TRUE(is_bmp(dir / p)) << p;
        for (const std::string& p : c.not_there) EXPECT_FALSE(fs::exists(dir / p)) << p;
        expect_saved_at_exit(dir);
        fs::remove_all(dir);
    }
}

// The work RAM is dumped every KZ_WRAM_EVERY frames of the board; the menu picture ends the run
// after some 90 of them.
TEST(SavedDumps, ADumpThatCannotBeWrittenIsNamed) {
    const std::string later = "; later dumps that fail so are not named";
    const std::string long_prefix = "dumps/" + std::string(1100, 'w');
    struct Case {
        const char* what;
        std::string env;
        std::function<void(const fs::path&)> prepare;
        int status;
        std::vector<std::string> lines; // ends of lines on standard error, each once
        std::set<std::string> dumps;    // dumps the run leaves, whole
        std::set<std::string> not_there;
    } cases[] = {
        {"into a missing folder",
         "KZ_WRAM_DUMP=nodumps/w KZ_WRAM_EVERY=10",
         [](const fs::path&) {},
         1,
         {"quillorvane: cannot write nodumps/w_10.bin: No such file or directory" + later},
         {},
         {"nodumps"}},
        // Two reasons, each named once with the first dump it failed; the dumps between are
        // written.
        {"two names that cannot be written",
         "KZ_WRAM_DUMP=dumps/w KZ_WRAM_EVERY=10",
         [](const fs::path& d) {
             fs::create_directories(d / "dumps" / "w_20.bin");
             fs::create_symlink("../gone/w.bin", d / "dumps" / "w_30.bin");
             fs::create_symlink("../gone/w.bin", d / "dumps" / "w_50.bin");
         },
         1,
         {"quillorvane: cannot write dumps/w_20.bin: Is a directory" + later,
          "quillorvane: cannot write dumps/w_30.bin: No such file or directory" + later},
         {"dumps/w_10.bin", "dumps/w_40.bin", "dumps/w_60.bin"},
         {"gone"}},
        // A name that does not fit is not cut into another one.
        {"a name too long",
         "KZ_WRAM_DUMP=" + long_prefix + " KZ_WRAM_EVERY=10",
         [](const fs::path& d) { fs::create_directory(d / "dumps"); },
         1,
         {": file name too long" + later},
         {},
         {}},
        {"into a folder that exists",
         "KZ_WRAM_DUMP=dumps/w KZ_WRAM_EVERY=30",
         [](const fs::path& d) { fs::create_directory(d / "dumps"); },
         0,
         {},
         {"dumps/w_30.bin", "dumps/w_60.bin"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = run_folder();
        c.prepare(dir);
        const int status = run_windowed(dir, "KZ_MENU_SHOT=menu.bmp " + c.env);
        const std::string err = slurp(dir / "err.txt");
        EXPECT_EQ(status, c.status) << err;
        for (const std::string& line : c.lines)
            EXPECT_EQ(count(err, line + "\n"), 1u) << line << "\nin:\n" << err;
        EXPECT_EQ(count(err, "cannot write"), c.lines.size()) << err;
        EXPECT_TRUE(is_bmp(dir / "menu.bmp")) << "the run went on to its menu picture";
        for (const std::string& p : c.dumps) EXPECT_EQ(slurp(dir / p).size(), 0x20000u) << p;
        for (const std::string& p : c.not_there) EXPECT_FALSE(fs::exists(dir / p)) << p;
        if (fs::is_directory(dir / "dumps")) {
            for (const auto& e : fs::directory_iterator(dir / "dumps"))
                EXPECT_EQ(e.path().extension(), ".bin") << "a temporary left: " << e.path();
        }
        expect_saved_at_exit(dir);
        fs::remove_all(dir);
    }
}
