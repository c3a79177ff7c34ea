// Running the program itself from a test: each case gets its own process, exit status and
// working folder. QV_PROGRAM is the program's path, defined by the test's CMake entry.
#pragma once

#include "support/romset_fixture/romset_fixture.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qv_program_run {

namespace fs = std::filesystem;

using romset_fixture::idle_set;

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs the program in `dir` with the environment prefix and the arguments (shell words), its
// standard output and error captured in out.txt and err.txt there.
inline RunResult run(const fs::path& dir, const std::string& env, const std::string& args) {
    std::string cmd =
        "cd '" + dir.string() + "' && " + env + " '" QV_PROGRAM "' " + args + " >out.txt 2>err.txt";
    int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = qv_test_files::slurp(dir / "out.txt");
    r.err = qv_test_files::slurp(dir / "err.txt");
    return r;
}

// A fresh working folder for each case.
class Program : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_program_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
};

inline const std::string NOTICE_START = "Quillorvane recompiles the game code of Frondelwick.";

// The names in a folder, leaving out the captured output of the run.
inline std::set<std::string> files_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n != "out.txt" && n != "err.txt") names.insert(n);
    }
    return names;
}

inline std::string last_line(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

// True when `line` (with its line feed) is in `err` exactly once.
inline ::testing::AssertionResult said_once(const std::string& err, const std::string& line) {
    const size_t at = err.find(line + "\n");
    if (at == std::string::npos)
        return ::testing::AssertionFailure() << "no line " << line << " in:\n" << err;
    if (err.find(line + "\n", at + 1) != std::string::npos)
        return ::testing::AssertionFailure() << "twice: " << line << " in:\n" << err;
    return ::testing::AssertionSuccess();
}

// Starts the program in `dir` with the arguments, its output in out.txt and err.txt there, and every
// signal at its default action and let through (a shell's background job would ignore SIGINT, nohup
// SIGHUP, a runner may block some, and the program keeps a signal it was started ignoring ignored),
// so that each signal the program catches is tested however the suite was started. It dumps no core
// into the folder. The child's id.
inline pid_t start_program(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> words = {QV_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        for (int s = 1; s < NSIG; s++)
            if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        const rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        // Its messages go where run() puts them, which files_in() leaves out.
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

} // namespace qv_program_run
