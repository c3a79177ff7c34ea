// The display going away under the window. SDL 2 tells a program nothing of it: no event comes when
// the X server ends, the connection to it breaks or the window is destroyed from outside, and Xlib's
// own handlers then end the process on the spot ("X connection to :0 broken", "X Error of failed
// request: BadDrawable"). These are Xlib's error handlers of the program's own.
#pragma once

#include <SDL.h>

namespace sdl2 {

// What the program does when the display is gone, called once, on the thread whose X call found it
// so, with the reason in one line (Xlib's words: "X connection to :79 broken (explicit kill or
// server shutdown)", "the window is gone (X error BadWindow (invalid Window parameter), request
// XInputExtension.55)"). It must not return: Xlib ends the process once a handler of a broken connection
// returns, and a window that is gone may leave the renderer drawing into nothing.
using DisplayLost = void (*)(const char* why);

// Installs the handlers of an X protocol error and of a broken connection, to call `lost`. Called
// before SDL starts its video, so that SDL's own handler of X errors, which puts the desktop's
// video mode back, comes first and hands the error on to this one. Nothing happens on a driver
// that is not X11.
void watch_display(DisplayLost lost);
// Learns the window's X id and the display's extensions, so that the reason names the window
// and the request an error was about; nothing for a window that is not on X11.
void watch_window(SDL_Window* window);

} // namespace sdl2
