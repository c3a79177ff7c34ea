// The reason the display watch gives for an X error, from real errors of a virtual X server: one
// about the program's own window (destroyed from outside) names the window gone; one about another
// resource (another client's window that is gone) is named as the X error it is, never as the
// window gone.
#include "frontend/sdl/display_watch.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Xvfb on a display number it picks itself, its messages into a file of the test's own; ended
// with the object.
class XServer {
  public:
    XServer() {
        char name[] = "/tmp/qv_display_watch_XXXXXX";
        const int log = mkstemp(name);
        if (log < 0) return;
        log_ = name;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(log, 1);
            dup2(log, 2);
            fcntl(fds[1], F_SETFD, 0);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(log);
        close(fds[1]);
        std::string got;
        pollfd p{fds[0], POLLIN, 0};
        char buf[32];
        while (got.find('\n') == std::string::npos && poll(&p, 1, 60000) > 0) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        close(fds[0]);
        if (!got.empty() && std::isdigit(static_cast<unsigned char>(got[0]))) number_ = std::stoi(got);
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!log_.empty()) unlink(log_.c_str());
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    int number() const { return number_; }

  private:
    std::string log_;
    pid_t pid_ = -1;
    int number_ = -1;
};

// Where the child hands the reason it was given.
int reason_fd = -1;

[[noreturn]] void hand_reason(const char* why) {
    const size_t n = std::strlen(why);
    if (write(reason_fd, why, n) != ssize_t(n)) _exit(3);
    _exit(0);
}

enum class Whose { own, other };
enum class Request { geometry, map };

// In a child: SDL's window on `display`, watched; then the window of `whose` is destroyed by
// another client and a request made on it through SDL's connection. The reason the watch gave, or
// what went wrong instead.
std::string reason_for(const std::string& display, Whose whose, Request request) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::strerror(errno);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        reason_fd = fds[1];
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        sdl2::watch_display(hand_reason);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(10);
        SDL_Window* window = SDL_CreateWindow("watched", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
        if (!window) _exit(11);
        sdl2::watch_window(window);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) _exit(12);
        Display* sdl_display = info.info.x11.display;
        Display* outside = XOpenDisplay(display.c_str());
        if (!outside) _exit(13);
        Window target = info.info.x11.window;
        if (whose == Whose::other) {
            target = XCreateSimpleWindow(outside, DefaultRootWindow(outside), 0, 0, 8, 8, 0, 0, 0);
            XSync(outside, False);
        }
        XDestroyWindow(outside, target);
        XSync(outside, False);
        if (request == Request::geometry) {
            Window root;
            int x, y;
            unsigned w, h, border, depth;
            XGetGeometry(sdl_display, target, &root, &x, &y, &w, &h, &border, &depth);
        } else {
            XMapWindow(sdl_display, target);
            XSync(sdl_display, False);
        }
        _exit(14); // no error reached the watch
    }
    close(fds[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        return "child ended with " + std::to_string(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
    return got;
}

} // namespace

TEST(DisplayWatch, OnlyAnErrorAboutTheProgramsWindowNamesItGone) {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    XServer x;
    ASSERT_GE(x.number(), 0) << "Xvfb did not start";
    const std::string display = ":" + std::to_string(x.number());
    struct Case {
        const char* what;
        Whose whose;
        Request request;
        const char* reason; // Xlib's words for the error, as the reason gives them
    } cases[] = {
        {"the program's window, its geometry", Whose::own, Request::geometry,
         "the window is gone (X error BadDrawable (invalid Pixmap or Window parameter), request "
         "X_GetGeometry)"},
        {"the program's window, mapped", Whose::own, Request::map,
         "the window is gone (X error BadWindow (invalid Window parameter), request X_MapWindow)"},
        {"another client's window, its geometry", Whose::other, Request::geometry,
         "X error BadDrawable (invalid Pixmap or Window parameter), request X_GetGeometry"},
        {"another client's window, mapped", Whose::other, Request::map,
         "X error BadWindow (invalid Window parameter), request X_MapWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reason_for(display, c.whose, c.request), c.reason);
    }
}
