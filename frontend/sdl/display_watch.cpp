// Xlib's error handlers of the program: every X error that reaches them would have ended the
// process in Xlib's default handler, so each ends the run the program's way.
#include "frontend/sdl/display_watch.h"

#include "text/visible_text.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace sdl2 {

namespace {

std::atomic<DisplayLost> lost_fn{nullptr};
// The window on X11 (0: none yet), and the names of the display's extensions by their major
// opcode, learnt while the display was there: a handler may make no request of its own.
std::atomic<unsigned long> window_id{0};
constexpr int FIRST_EXTENSION_OPCODE = 128;
constexpr int OPCODES = 256;
std::string extension_names[OPCODES];
std::atomic<bool> extensions_known{false};
constexpr int TEXT_SIZE = 256;

[[noreturn]] void end(const std::string& why) {
    if (DisplayLost lost = lost_fn.load()) lost(why.c_str());
    // Not reached when the program's own end is installed; else the end Xlib's handler gives.
    std::fprintf(stderr, "%s\n", why.c_str());
    _exit(1);
}

// The request an error was about, named from Xlib's error database as Xlib's own handler names
// it ("X_GetGeometry", "X_ShmPutImage"); one the database lacks by its extension and number
// ("XInputExtension.55").
std::string request_name(Display* display, const XErrorEvent* e) {
    const int major = e->request_code, minor = e->minor_code;
    std::string key = std::to_string(major);
    if (major >= FIRST_EXTENSION_OPCODE) {
        const std::string extension = extensions_known.load() ? extension_names[major] : std::string();
        key = (extension.empty() ? key : extension) + "." + std::to_string(minor);
    }
    char name[TEXT_SIZE] = "";
    XGetErrorDatabaseText(display, "XRequest", key.c_str(), "", name, sizeof name);
    return *name ? std::string(name) : key;
}

int on_error(Display* display, XErrorEvent* e) {
    char text[TEXT_SIZE] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::string why = std::string("X error ") + text + ", request " + request_name(display, e);
    const unsigned long window = window_id.load();
    // Xlib's own words for a window that is not there, about the program's window.
    const bool gone = e->error_code == BadWindow || e->error_code == BadDrawable;
    if (gone && window != 0 && e->resourceid == window) why = "the window is gone (" + why + ")";
    end(qv_escaped(why));
}

// Why the connection is broken. Xlib's own handler says "explicit kill or server shutdown" when the
// last write failed with EPIPE, and the C library's text of errno otherwise; but the connection's
// library reads without setting errno at the connection's end, so errno is then that of an earlier
// call ("Resource temporarily unavailable"). An error of the connection itself in errno (a reset)
// is the failed call's own; else the socket is asked: at its end (the server closed it), or with an
// error still pending on it.
std::string broken(int fd, int last_errno) {
    if (last_errno == EPIPE) return "explicit kill or server shutdown";
    for (int connection_error : {ECONNRESET, ECONNABORTED, ETIMEDOUT, ENETRESET, ENETUNREACH, EHOSTUNREACH})
        if (last_errno == connection_error) return std::strerror(last_errno);
    char byte;
    const ssize_t n = fd >= 0 ? recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) : -1;
    if (n == 0) return "the server closed it";
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return std::strerror(errno);
    return "fatal IO error " + std::to_string(last_errno) + ": " + std::strerror(last_errno);
}

int on_io_error(Display* display) {
    const int e = errno;
    const char* name = DisplayString(display);
    end("X connection to " + qv_visible(name ? name : "") + " broken (" +
        broken(ConnectionNumber(display), e) + ")");
}

} // namespace

void watch_display(DisplayLost lost) {
    lost_fn.store(lost);
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
}

void watch_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    if (!extensions_known.load()) {
        int count = 0;
        char** names = XListExtensions(display, &count);
        for (int i = 0; names && i < count; i++) {
            int major = 0, first_event = 0, first_error = 0;
            if (XQueryExtension(display, names[i], &major, &first_event, &first_error) && major >= 0 &&
                major < OPCODES)
                extension_names[major] = names[i];
        }
        if (names) XFreeExtensionList(names);
        extensions_known.store(true);
    }
    window_id.store(info.info.x11.window);
}

} // namespace sdl2
