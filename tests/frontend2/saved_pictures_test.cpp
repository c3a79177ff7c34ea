// The pictures a windowed run saves on request (frame captures, the KZ_MENU_SHOT picture) under
// SDL's dummy drivers: one that cannot be saved is named with its file and reason, a folder that
// fails every frame is named once, the run ends with status 1, and the saves at exit still happen.
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        char tmpl[] = "/tmp/qv_saved_pictures_XXXXXX";
        const fs::path dir = mkdtemp(tmpl);
        fs::create_directory(dir / "caps");
        std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\nvolume=70\n";
        const int status = run_windowed(dir, c.env);
        const std::string err = slurp(dir / "err.txt");
        EXPECT_EQ(status, c.status) << err;
        for (const std::string& line : c.lines)
            EXPECT_EQ(count(err, line + "\n"), 1u) << line << "\nin:\n" << err;
        EXPECT_EQ(count(err, "cannot write"), c.lines.size()) << err;
        for (const std::string& p : c.pictures) EXPECT_TRUE(is_bmp(dir / p)) << p;
        for (const std::string& p : c.not_there) EXPECT_FALSE(fs::exists(dir / p)) << p;
        // Both files of the exit are saved whatever became of the pictures.
        EXPECT_EQ(slurp(dir / "settings.ini").rfind("# Quillorvane settings\n", 0), 0u);
        EXPECT_EQ(fs::file_size(dir / "eeprom.nv"), 128u);
        fs::remove_all(dir);
    }
}
