// What the program prints on standard output (the native-code report of a headless run, the
// renderer list) reaches it or is said to be lost: status 1 with the reason.
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

using namespace qv_program_run;

TEST_F(Program, StandardOutputThatCannotBeWrittenIsSaid) {
    // Device nodes of the test's own, as /dev/full and /dev/null are.
    if (mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0 ||
        mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod: " << std::strerror(errno);
    const std::string LOST = "quillorvane: cannot write standard output: No space left on device";
    struct Case {
        bool rom; // the idle set first on the command line
        const char* args;
        const char* out; // where standard output goes
        int status;
        const char* line;            // the last line of standard error, "" for no such line
        std::set<std::string> files; // written besides the two nodes
    } cases[] = {
        {false, "--list-renderers", "full", 1, LOST.c_str(), {}},
        {false, "--list-renderers", "null", 0, "", {}},
        // The other files of the run are written all the same.
        {true, "--headless 2 a.ppm --wav a.wav --native-report", "full", 1, LOST.c_str(), {"a.ppm", "a.wav"}},
        {true, "--headless 2 a.ppm --wav a.wav --native-report", "null", 0, "", {"a.ppm", "a.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " > " + c.out);
        const std::string args = (c.rom ? "'" + idle_set() + "' " : std::string()) + c.args;
        const std::string env = "SDL_VIDEODRIVER=dummy";
        const std::string cmd =
            "cd '" + dir.string() + "' && " + env + " '" QV_PROGRAM "' " + args + " >" + c.out + " 2>err.txt";
        const int rc = std::system(cmd.c_str());
        const int status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        const std::string err = qv_test_files::slurp(dir / "err.txt");
        EXPECT_EQ(status, c.status) << err;
        if (*c.line)
            EXPECT_EQ(last_line(err), c.line) << err;
        else
            EXPECT_EQ(err.find("standard output"), std::string::npos) << err;
        std::set<std::string> files = c.files;
        files.insert({"full", "null"});
        EXPECT_EQ(files_in(dir), files);
        for (const std::string& f : c.files) EXPECT_GT(fs::file_size(dir / f), 0u) << f;
        for (const std::string& f : c.files) fs::remove(dir / f);
    }
}

// A reader that has gone away: the write fails and is named like any other, rather than the
// process ending by SIGPIPE, so the headless run still writes the profile that comes after the
// report.
TEST_F(Program, AReaderThatWentAwayIsSaid) {
    struct Case {
        bool rom;
        std::vector<std::string> args;
        std::set<std::string> files; // written by the run
    } cases[] = {
        {false, {"--list-renderers"}, {}},
        {true,
         {"--native-verify", "--headless", "2", "a.ppm", "--native-report", "--native-profile-out", "p.tsv"},
         {"a.ppm", "p.tsv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> words = {QV_PROGRAM};
        if (c.rom) words.push_back(idle_set());
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string err_path = (dir / "err.txt").string();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[0]); // nobody reads
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            signal(SIGPIPE, SIG_DFL);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            dup2(fds[1], 1);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        const std::string err = qv_test_files::slurp(err_path);
        ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << WTERMSIG(st) << "\n" << err;
        EXPECT_EQ(WEXITSTATUS(st), 1) << err;
        EXPECT_EQ(last_line(err), "quillorvane: cannot write standard output: Broken pipe") << err;
        EXPECT_EQ(files_in(dir), c.files);
        for (const std::string& f : c.files) fs::remove(dir / f);
    }
}

// A program started with standard output or error closed (`>&-`, `2>&-`): what it prints there is
// said to be lost, never written into a file it opens after (the picture, the WAV, a socket of
// SDL's), which would take the stream's number otherwise.
TEST_F(Program, AClosedStandardStreamIsNoFileOfTheRun) {
    const std::string LOST = "quillorvane: cannot write standard output: Bad file descriptor";
    struct Case {
        const char* env;
        std::string args;
        const char* redirect;
        int status;
        const char* line; // the last line of standard error, "" where standard error is closed
    } cases[] = {
        {"", "--list-renderers", ">&- 2>err.txt", 1, LOST.c_str()},
        {"", "'" + idle_set() + "' --headless 2 a.ppm --wav a.wav --native-report", ">&- 2>err.txt", 1,
         LOST.c_str()},
        {"KZ_MENU_SHOT=/dev/stdout SDL_AUDIODRIVER=dummy", "'" + idle_set() + "'", ">&- 2>err.txt", 1,
         "quillorvane: cannot write /dev/stdout: Bad file descriptor"},
        // The notice and every line of standard error would go into the first file opened.
        {"", "'" + idle_set() + "' --headless 2 a.ppm --wav a.wav --press bad", ">out.txt 2>&-", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + " " + c.redirect);
        for (const char* f : {"a.ppm", "a.wav", "err.txt"}) fs::remove(dir / f);
        const std::string cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy " + c.env +
                                " '" QV_PROGRAM "' " + c.args + " " + c.redirect;
        const int rc = std::system(cmd.c_str());
        const std::string err = qv_test_files::slurp(dir / "err.txt");
        EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, c.status) << err;
        if (*c.line) {
            EXPECT_EQ(last_line(err), c.line) << err;
        }
        if (c.args.find("a.wav") == std::string::npos) continue;
        // Both files are whole and hold nothing but themselves.
        const std::string ppm = qv_test_files::slurp(dir / "a.ppm"),
                          wav = qv_test_files::slurp(dir / "a.wav");
        EXPECT_EQ(ppm.substr(0, 11), "P6\n320 224\n");
        EXPECT_EQ(ppm.size(), size_t(11 + 4 + 320 * 224 * 3));
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        const uint32_t riff = uint32_t(uint8_t(wav[4])) | uint32_t(uint8_t(wav[5])) << 8 |
                              uint32_t(uint8_t(wav[6])) << 16 | uint32_t(uint8_t(wav[7])) << 24;
        EXPECT_EQ(size_t(riff) + 8, wav.size());
        EXPECT_EQ(ppm.find("Quillorvane"), std::string::npos);
        EXPECT_EQ(wav.find("Quillorvane"), std::string::npos);
    }
}

// A program started with standard input closed (`<&-`) and told to read it by a name (a profile
// of /dev/stdin): the name stands for the closed stream, whose reason is said, however it leads
// there. The root folder itself, which the program holds the stream's number with, keeps its own
// reason, and a standard input that is open is read.
TEST_F(Program, ANameOfAClosedStandardInputIsAClosedStream) {
    fs::create_symlink("/dev/stdin", dir / "in");
    std::ofstream(dir / "empty.tsv") << "";
    const std::string CLOSED = ": Bad file descriptor";
    struct Case {
        const char* name;
        const char* input; // the redirection of standard input
        std::string line;
    } cases[] = {
        {"/dev/stdin", "<&-", "cannot read profile /dev/stdin" + CLOSED},
        {"/dev/fd/0", "<&-", "cannot read profile /dev/fd/0" + CLOSED},
        {"/proc/self/fd/0", "<&-", "cannot read profile /proc/self/fd/0" + CLOSED},
        {"in", "<&-", "cannot read profile in" + CLOSED},
        {"/", "<&-", "cannot read profile /: Is a directory"},
        {"/dev/stdin", "<empty.tsv",
         "profile /dev/stdin has no line for a recompiled routine; no routine runs natively"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.input);
        RunResult r = run(
            dir, "", "'" + idle_set() + "' --headless 1 a.ppm --native-profile " + c.name + " " + c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("\n" + c.line + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("cannot read profile"), r.err.rfind("cannot read profile"))
            << "one line: " << r.err;
    }
}
