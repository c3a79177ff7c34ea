// Running a piece of a test in a child process of its own, for what must not touch the test's
// process: other ids, capabilities or namespaces, or a seccomp filter.
#pragma once

#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace qv_child {

// Runs `body` (returning a std::string) in a forked child and returns what it returned, or why
// the child failed. The child ends with _exit, running no handlers of the test's process.
template <typename Body> std::string result_of(Body body) {
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
        close(pipe_fd[0]);
        const std::string seen = body();
        if (write(pipe_fd[1], seen.data(), seen.size()) != ssize_t(seen.size())) _exit(3);
        _exit(0);
    }
    close(pipe_fd[1]);
    std::string seen;
    char buf[512];
    for (ssize_t n; (n = read(pipe_fd[0], buf, sizeof buf)) > 0;) seen.append(buf, size_t(n));
    close(pipe_fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + std::to_string(status);
    return seen;
}

} // namespace qv_child
