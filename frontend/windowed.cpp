// The windowed run's set-up and shut-down.
#include "frontend/windowed.h"

#include "board/eeprom93c46.h"
#include "files/temporaries_list.h"
#include "files/kept_file.h"
#include "board/vexa.h"
#include "text/visible_text.h"
#include "frontend/frame_timing.h"
#include "frontend/numbers.h"
#include "frontend/options.h"
#include "frontend/renderer_walk.h"
#include "frontend/sdl/display_watch.h"
#include "frontend/process/stop_signals.h"
#include "frontend/process/stream_relay.h"
#include "frontend/version.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int GAME_HEIGHT = 224;
constexpr double AUDIO_CAP_NO_CONTROL_MS = 200;

// How long the play loop has, after a stopping signal, to end the run itself before it is ended
// from another thread. A loop that is answered reads the signal's flag within a pass (a frame, or
// a capture being written, which is woken) and ends in milliseconds; one that has not ended
// after 2 s waits on a display that does not answer (an X server stopped, an `ssh -X` link
// stalled), and a player who pressed Ctrl+C is kept waiting no longer than it takes to notice that
// nothing happened, while a link that is merely slow (replies in a few hundred milliseconds) still
// ends the run its own way, with its window closed.
constexpr int STOP_GRACE_S = 2;
// The most an ending on another thread gives the lines already printed when the relays are being
// ended by the main thread; and how often it looks whether the main thread's saves are done.
constexpr int RELAY_DRAIN_MS = 1000;
constexpr uint64_t SAVES_LOOK_NS = 10'000'000;
// How often a hold of the test suite looks at the display's events and at a stop.
constexpr uint64_t HOLD_LOOK_NS = 20'000'000;

// Set by the handler, on whichever thread the signal lands, and read by the main loop.
std::atomic<bool> stop_seen{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");
// The first and the second stopping signal (0: none yet), and the semaphore the handler posts for
// the thread that ends a run whose main thread does not.
std::atomic<int> first_stop{0};
std::atomic<int> second_stop{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");
sem_t stop_posted;

void on_stop(int sig) {
    const int saved_errno = errno;
    int none = 0;
    if (first_stop.compare_exchange_strong(none, sig)) {
        stop_seen.store(true);
    } else {
        none = 0;
        // The second one gives up what waits for the streams at once.
        if (second_stop.compare_exchange_strong(none, sig)) qv_relay_give_up();
    }
    sem_post(&stop_posted);
    errno = saved_errno;
}

// Who ends the run once its window is open: none yet, the main thread's own shut-down, or an ending
// that cannot return (the display lost, or a display that does not answer a stop). Only the first
// saves; the other ending waits for it. An ending that cannot return holds `ending_mutex` until the
// process ends, so that a thread that would take the ending, or hand the play loop's threads over,
// waits there.
enum class Ender { none, main, other };
std::mutex ending_mutex;
Ender ender = Ender::none; // under ending_mutex
// The run whose window is open, for an ending that cannot return; null before the window and
// after its close, and for a run that saves nothing (the presentation benchmark). Under
// ending_mutex.
WindowedRun* ending_run = nullptr;
// The main thread's shut-down has saved both files, with this exit status (the play loop's too).
std::atomic<bool> saves_done{false};
std::atomic<int> final_status{0};
// The main thread has made its last call of the display (SDL closed): what remains of its end is
// the streams', which a second signal cuts short.
std::atomic<bool> display_done{false};
// The settings as the main thread last had them, with the window's fullscreen state, for an ending
// on another thread that must not read what the main thread may be changing.
std::mutex settings_mutex;
Settings published_settings; // under settings_mutex
// The standard streams' relays are ended by one thread only: the first ending to come to them.
std::atomic<bool> relays_taken{false};

// Ends the relays when no other thread has begun to: true then.
bool end_relays() {
    if (relays_taken.exchange(true)) return false;
    qv_relay_end();
    return true;
}

[[noreturn]] void wait_for_the_end() {
    for (;;) pause();
}

// The drivers SDL falls back to when it reaches no display: they show nothing, so a window there
// would run unseen for ever.
bool shows_nothing(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

void end_without_display(bool second);

// The thread that ends a run whose main thread does not act on a stop: it waits for the first
// stopping signal, then for the grace or a second one.
void watch_stops() {
    while (first_stop.load() == 0) sem_wait(&stop_posted); // EINTR: looked at again
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += STOP_GRACE_S;
    while (second_stop.load() == 0 && !display_done.load())
        if (sem_clockwait(&stop_posted, CLOCK_MONOTONIC, &deadline) != 0 && errno == ETIMEDOUT) break;
    end_without_display(second_stop.load() != 0);
}

// Ctrl+C, kill and the loss of the terminal the run was started from (closed, or a pipe whose
// reader ended) end the run with both files saved, as closing the window does (a write to a pipe
// nobody reads fails instead of killing the process: SIGPIPE is ignored from the run's first line,
// qv_program_main). A signal someone chose to ignore (nohup,
// a background job's SIGINT) stays ignored. The call a signal lands in is not restarted: a capture
// being written into a FIFO nobody reads fails and the run ends, where it would wait on.
// Every other signal that ends a process by default (SIGQUIT, SIGUSR1, a CPU-time limit's SIGXCPU)
// still ends this one as its default does, saving nothing, but takes the temporaries of the files
// being written with it.
void handle_stop_signals() {
    // The thread that ends the run when its main thread does not; it waits for the first signal.
    if (sem_init(&stop_posted, 0, 0) == 0) {
        std::thread(watch_stops).detach();
    } else {
        std::fprintf(stderr,
                     "quillorvane: a stop cannot be watched (%s); a display that does not answer "
                     "keeps the run from ending at a signal\n",
                     std::strerror(errno));
    }
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = on_stop;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(sig, &sa, nullptr);
    }
    // Installed over what is left at its default, so after the above; it stays until the process
    // ends, as the saves at the end of the run are written through temporaries too.
    static StopCleanup ending;
}

// A variable that names a file or a folder: an empty one is named and not used, as an unknown
// word is, since it would name the root folder ("/f00000.bmp") or files by a number alone
// ("_60.bin"). Null when unset or empty.
const char* named_file(const char* variable, const char* value, const char* what,
                       std::vector<std::string>* notes) {
    if (!value || *value) return value;
    notes->push_back(std::string(variable) + "=" + qv_visible(value) + " names no " + what + "; ignored");
    return nullptr;
}

// The thread that opened the window, which makes every X call of SDL's (its events, its drawing).
pthread_t main_thread;

int save_both(WindowedRun& run, Settings settings);

// "SIGTERM" for SIGTERM.
std::string signal_name(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
}

// The files and the process's end, once an ending that cannot return holds the ending: the play
// loop's threads stopped, both files saved (those of a run whose window is not open yet are not),
// the lines let out, the temporaries of files the main thread may still be writing removed.
[[noreturn]] void end_here(WindowedRun* run, const Settings& settings) {
    int status = 1; // before the window is open: nothing is saved, as with no display at all
    if (run) {
        status = run->stop_play ? run->stop_play() : 0;
        status |= save_both(*run, settings);
    }
    qv_temps_stop();
    if (!end_relays()) qv_relay_drain_for_exit(RELAY_DRAIN_MS);
    _exit(status);
}

// A stopping signal the play loop did not act on within its grace, or a second one: the main thread
// waits on the display (or spins in it), so the run is ended here, as the display's loss ends it,
// without a call of the display.
void end_without_display(bool second) {
    std::unique_lock<std::mutex> lock(ending_mutex);
    if (display_done.load()) return; // the main thread is past the display: its end is under way
    const std::string first = signal_name(first_stop.load());
    auto say = [&] {
        if (second)
            std::fprintf(stderr,
                         "quillorvane: the display did not answer before a second signal (%s after %s); the "
                         "run ends without it\n",
                         signal_name(second_stop.load()).c_str(), first.c_str());
        else
            std::fprintf(
                stderr,
                "quillorvane: the display did not answer for %d s after %s; the run ends without it\n",
                STOP_GRACE_S, first.c_str());
    };
    if (ender == Ender::main) {
        // The main thread saves, or has saved, both files: never ended in the middle of a save (which
        // makes no call of the display), the process ends with their status once they are done.
        lock.unlock();
        while (!saves_done.load()) {
            if (display_done.load()) return;
            sdl2::delay_ns(SAVES_LOOK_NS);
        }
        // Past the display, the main thread ends the relays itself, and the process with them.
        if (display_done.load()) return;
        say();
        if (!end_relays()) return;
        qv_temps_stop();
        _exit(final_status.load());
    }
    assert(ender == Ender::none); // an ending that cannot return keeps the lock to the end
    ender = Ender::other;
    say();
    Settings settings;
    {
        std::lock_guard<std::mutex> published(settings_mutex);
        settings = published_settings;
    }
    end_here(ending_run, settings);
}

// A stop that came before the window was open, with ending_mutex held: the run ends at once with
// nothing written, as the signal's default would have ended it before the handlers, since no
// session has begun whose files a save would keep; the status is that of the display lost then.
[[noreturn]] void end_before_window() {
    assert(ender == Ender::none && !ending_run); // an ending that cannot return keeps the lock
    ender = Ender::other;
    end_here(nullptr, Settings());
}

// The display is gone: Xlib would end the process now, and a window that is gone may leave SDL
// drawing into nothing, so the run ends here, on the thread whose X call found it (the main
// thread), without a further call of the display. Once the window is open, the play loop's threads
// are stopped and both files saved as at a signal; the status is then the one a signal's ending
// gives.
[[noreturn]] void display_lost(const char* why) {
    // An ending already under way on another thread holds the lock until the process ends.
    std::unique_lock<std::mutex> lock(ending_mutex);
    // stop_play is made for the thread that runs the play loop.
    assert(!ending_run || pthread_equal(pthread_self(), main_thread));
    std::fprintf(stderr, "quillorvane: the display connection was lost: %s\n", why);
    if (ender == Ender::main) {
        // The shut-down's saves make no call of the display, so they are done: it is lost in the
        // close after them.
        assert(saves_done.load());
        if (!end_relays()) wait_for_the_end();
        _exit(final_status.load());
    }
    ender = Ender::other;
    if (ending_run) ending_run->settings.fullscreen = sdl2::window_is_fullscreen(ending_run->window);
    end_here(ending_run, ending_run ? ending_run->settings : Settings());
}

int setup(WindowedRun& run);

} // namespace

bool qv_eeprom_notice(const eeprom_file_info_t& info, FILE* log) {
    const std::string path = qv_visible(QV_EEPROM_FILE);
    if (qv_is_not_a_file(info.kind)) {
        std::fprintf(log, "cannot read %s: %s; starting with a blank EEPROM\n", path.c_str(),
                     qv_not_a_file(info.kind).c_str());
        return true;
    }
    if (info.error == ENOENT && !info.regular) return false; // no file yet: the first start
    if (info.error) {
        std::fprintf(log, "cannot read %s: %s; starting with a blank EEPROM\n", path.c_str(),
                     std::strerror(info.error));
        return true;
    }
    if (!info.regular || info.bytes == EEPROM_FILE_BYTES) return false;
    if (info.bytes < EEPROM_FILE_BYTES)
        std::fprintf(log, "%s is %lld bytes, not %d: starting with a blank EEPROM\n", path.c_str(),
                     info.bytes, int(EEPROM_FILE_BYTES));
    else
        std::fprintf(log, "%s is %lld bytes, not %d: using its first %d bytes\n", path.c_str(), info.bytes,
                     int(EEPROM_FILE_BYTES), int(EEPROM_FILE_BYTES));
    return true;
}

bool qv_settings_notice(int read_error, mode_t kind, FILE* log) {
    std::string why;
    if (qv_is_not_a_file(kind))
        why = qv_not_a_file(kind);
    else if (read_error != 0 && read_error != ENOENT)
        why = std::strerror(read_error);
    else
        return false; // read, or no file yet
    std::fprintf(log, "cannot read %s: %s; starting with the default settings\n",
                 qv_visible(QV_SETTINGS_FILE).c_str(), why.c_str());
    return true;
}

bool qv_windowed_stop_asked() {
    return stop_seen.load();
}

void qv_windowed_test_hold(const char* seconds, const char* where) {
    if (!seconds || !*seconds) return;
    const uint64_t hold_ns = uint64_t(std::strtoul(seconds, nullptr, 10)) * 1'000'000'000;
    std::fprintf(stderr, "quillorvane: holding %s\n", where);
    for (const uint64_t since = sdl2::ticks_ns(); sdl2::ticks_ns() - since < hold_ns;) {
        // An X call that reads the connection: one that is broken is found here, and the display's
        // watch ends the run.
        SDL_PumpEvents();
        if (qv_windowed_stop_asked()) return;
        sdl2::delay_ns(HOLD_LOOK_NS);
    }
}

int qv_windowed_setup(WindowedRun& run) {
    const int status = setup(run);
    if (status != 0) {
        {
            // The board is freed next: an ending on another thread must not save it.
            std::lock_guard<std::mutex> lock(ending_mutex);
            ending_run = nullptr;
        }
        if (!end_relays()) wait_for_the_end(); // an ending on another thread has begun
    }
    return status;
}

namespace {

int setup(WindowedRun& run) {
    Settings& s = run.settings;
    // The sound starts on its own below: the game runs without it, not without a window.
    // The stopping signals are the run's own (below), so that a write they land in can be woken.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl2::watch_display(display_lost);
    if (!sdl2::init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER)) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", sdl2::error());
        return 1;
    }
    // A driver asked for by name (the dummy driver of a test) is used as it is.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((!asked || !*asked) && shows_nothing(sdl2::current_video_driver())) {
        std::fprintf(stderr,
                     "quillorvane: no display to open a window on; use --headless FRAMES FILE for a run "
                     "without one\n");
        sdl2::quit();
        return 1;
    }
    handle_stop_signals();
    RendererChoice choice = qv_renderer_choice(s.renderer, std::getenv("KZ_RENDERER"), *run.command_line);
    run.handheld = choice.handheld;
    if (run.handheld) s.fullscreen = true;

    // The window is 16:9 with the bezel and a little wider than 4:3 without.
    int h = GAME_HEIGHT * s.window_scale;
    int w = s.bezel ? (3584 * s.window_scale) / 9 : (1280 * s.window_scale) / 3;
    uint32_t flags = SDL_WINDOW_RESIZABLE | (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // SDL's video is up, so the display's connection is open: a test may end it, or stop the run,
    // here. A stop so far ends the run before a window is made.
    qv_windowed_test_hold(std::getenv("QV_TEST_HOLD_BEFORE_WINDOW"), "before the window opens");
    if (qv_windowed_stop_asked()) {
        std::lock_guard<std::mutex> lock(ending_mutex); // held to the end
        end_before_window();
    }
    run.window = sdl2::create_window(QV_WINDOW_TITLE, w, h, flags);
    if (!run.window) {
        std::fprintf(stderr, "window failed: %s\n", sdl2::error());
        sdl2::quit();
        return 1;
    }
    // From here on the run saves both files however it ends, even before the play loop runs (the
    // display going away, a stop the display does not let it act on); a run that only times the
    // presents saves nothing. Still no thread but this one touches the board or the settings.
    main_thread = pthread_self();
    qv_windowed_publish_settings(run);
    {
        std::lock_guard<std::mutex> lock(ending_mutex);
        // A stop while the window was being made came before it was open.
        if (qv_windowed_stop_asked()) end_before_window();
        if (!std::getenv("KZ_PRESENT_BENCH")) ending_run = &run;
    }
    run.renderer = qv_walk_renderers(
        choice.spec, [&](const char* name) { return sdl2::create_renderer(run.window, name); },
        [] { return sdl2::error(); }, stderr);
    if (!run.renderer) {
        std::fprintf(stderr, "window failed: %s\n", sdl2::error());
        sdl2::destroy_window(run.window);
        sdl2::quit();
        return 1;
    }
    // After the renderer: SDL makes the window anew for a renderer that needs another kind of it.
    sdl2::watch_window(run.window);

    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(run.window, &ww, &wh);
    sdl2::render_output_size(run.renderer, &ow, &oh);
    const char* video = sdl2::current_video_driver();
    const char* rname = sdl2::renderer_name(run.renderer);
    std::fprintf(stderr, "video driver %s, renderer %s, window %dx%d, output %dx%d\n",
                 qv_visible(video ? video : "?").c_str(), qv_visible(rname ? rname : "?").c_str(), ww, wh, ow,
                 oh);
    sdl2::set_render_vsync(run.renderer, run.handheld ? 1 : 0);
    if (s.fullscreen) sdl2::set_window_fullscreen(run.window, true);

    // An audio driver that cannot start (one SDL does not have, a sound server that is not there)
    // leaves the game without sound as a device that cannot be opened does.
    if (sdl2::init(SDL_INIT_AUDIO))
        run.stream = sdl2::AudioStream::open_default_playback(FRONTEND_AUDIO_RATE, AUDIO_CHANNELS);
    if (run.stream)
        run.stream->resume_device();
    else // one line for what happens; the rate control has nothing to steer
        std::fprintf(stderr, "audio unavailable: %s; the game runs without sound\n", sdl2::error());

    // Each variable is read once here, and a value not read whole is named once, before the
    // audio line that shows what the run took.
    std::vector<std::string> notes;
    run.capture_dir = named_file("KZ_CAPTURE_DIR", std::getenv("KZ_CAPTURE_DIR"), "folder", &notes);
    if (run.capture_dir) {
        run.capture_skip = qv_env_long("KZ_CAPTURE_SKIP", 0, LONG_MIN, LONG_MAX, &notes);
        run.capture_every = qv_env_long("KZ_CAPTURE_EVERY", 1, 1, LONG_MAX, &notes);
        run.menu_at = qv_env_long("KZ_MENU_AT", -1, LONG_MIN, LONG_MAX, &notes);
    }
    run.start_ns = sdl2::ticks_ns();

    AudioQueueStats& a = run.audio_stats;
    a = AudioQueueStats();
    run.stats_start_ns = sdl2::ticks_ns();
    a.enabled = qv_env_long("KZ_AUDIO_CTRL", 1, LONG_MIN, LONG_MAX, &notes) != 0;
    if (!a.enabled) a.cap_ms = AUDIO_CAP_NO_CONTROL_MS;
    // A target of 0 or less, or one that is not finite, is no queue to aim at: the default stays.
    auto above_zero = [](double v) { return v > 0; };
    qv_env_double("KZ_AUDIO_TARGET_MS", &a.target_ms, above_zero, "finite, above 0", &notes);
    qv_print_notes(notes);
    const char* audio = sdl2::current_audio_driver();
    if (run.stream)
        std::fprintf(stderr, "audio: driver %s, rate control %s, target %.0f ms, cap %.0f ms\n",
                     audio ? audio : "?", a.enabled ? "on" : "off", a.target_ms, a.cap_ms);
    return 0;
}

} // namespace

void qv_windowed_environment(WindowedRun& run) {
    std::vector<std::string> notes;
    run.wram_dump_prefix = named_file("KZ_WRAM_DUMP", std::getenv("KZ_WRAM_DUMP"), "file", &notes);
    run.menu_shot = named_file("KZ_MENU_SHOT", std::getenv("KZ_MENU_SHOT"), "file", &notes);
    // The interval counts only for dumps: without them it is not read, nor named.
    if (run.wram_dump_prefix) run.wram_dump_interval = qv_env_long("KZ_WRAM_EVERY", 60, 1, LONG_MAX, &notes);
    run.auto_presses = qv_parse_press_list(std::getenv("KZ_PRESS"), &notes);
    qv_print_notes(notes);
}

namespace {

// One file of the shut-down: its old file put aside first where it must be, then the save, which
// gives a new file in the old one's place the old one's owner, group and mode. 0, or 1 with the
// failure said.
int save_at_exit(qv_old_file_t& old, const std::function<int(const qv_file_attrs_t*, char*, size_t)>& save) {
    char err[1024];
    const std::string name = qv_visible(old.path);
    if (qv_put_old_file_aside(old, err, sizeof err) != 0) {
        std::fprintf(stderr, "%s; %s is not saved\n", err, name.c_str());
        return 1;
    }
    if (save(qv_old_file_attrs(old), err, sizeof err) != 0) {
        std::fprintf(stderr, "cannot save %s: %s\n", name.c_str(), err);
        qv_put_old_file_back(old);
        return 1;
    }
    qv_old_file_saved(old);
    return 0;
}

// Both saves, which make no call of the display: `settings` with the window's fullscreen state
// (SDL's own record). The EEPROM of a board whose emulation thread did not stop is not saved: it
// may be halfway through a write.
int save_both(WindowedRun& run, Settings settings) {
    int status = 0;
    if (run.board_still) {
        status = save_at_exit(run.eeprom_old, [&](const qv_file_attrs_t* as_new, char* err, size_t size) {
            return vexa_eeprom_save(run.machine, run.eeprom_old.path, err, size, as_new);
        });
    } else {
        std::fprintf(stderr, "cannot save %s: the emulation thread did not stop\n",
                     qv_visible(run.eeprom_old.path).c_str());
        status = 1;
    }
    status |= save_at_exit(run.settings_old, [&](const qv_file_attrs_t* as_new, char* err, size_t size) {
        return settings.save(run.settings_old.path, err, size, as_new);
    });
    return status;
}

} // namespace

void qv_windowed_publish_settings(WindowedRun& run) {
    std::lock_guard<std::mutex> lock(settings_mutex);
    published_settings = run.settings;
    published_settings.fullscreen = sdl2::window_is_fullscreen(run.window);
}

void qv_windowed_with_ending_held(const std::function<void()>& step) {
    std::lock_guard<std::mutex> lock(ending_mutex);
    // An ending on another thread holds the lock to the end of the process: not reached then.
    assert(ender != Ender::other);
    step();
}

int qv_windowed_finish(WindowedRun& run) {
    {
        std::lock_guard<std::mutex> lock(ending_mutex); // held to the end by another ending
        assert(ender == Ender::none);
        ender = Ender::main;
    }
    run.settings.fullscreen = sdl2::window_is_fullscreen(run.window);
    const int status = save_both(run, run.settings);
    final_status.store(status | (run.stop_play ? run.stop_play() : 0));
    saves_done.store(true);
    qv_windowed_close(run);
    return status;
}

void qv_windowed_close(WindowedRun& run) {
    {
        // The board is freed below: from here on no ending saves it.
        std::lock_guard<std::mutex> lock(ending_mutex);
        ending_run = nullptr;
    }
    delete run.stream;
    run.stream = nullptr;
    vexa_free(run.machine);
    sdl2::destroy_renderer(run.renderer);
    sdl2::destroy_window(run.window);
    run.renderer = nullptr;
    run.window = nullptr;
    sdl2::quit();
    display_done.store(true);
    // An ending on another thread that has begun to end the relays ends the process too.
    if (!end_relays()) wait_for_the_end();
}
