// The play loop of a windowed run: starts the render and emulation threads, then handles events,
// input, layout, presentation, overlays, captures and the statistics line until the user quits,
// and joins both threads.
#include "bezel/bezel.h"
#include "board/vexa.h"
#include "text/visible_text.h"
#include "frontend/async_render.h"
#include "frontend/emu_thread.h"
#include "text/file_messages.h"
#include "files/same_file.h"
#include "frontend/main_loop.h"
#include "frontend/menu.h"
#include "frontend/version.h"
#include "frontend/windowed.h"
#include "native/vexa_native.h"
#include "video/vexa_video.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>

const PreviewMenuFn qv_preview_menu = qv_draw_preview_menu;

namespace {

constexpr int NOTICE_FRAMES = 480;
constexpr int SHOT_OPEN_FRAME = 90;
constexpr int SHOT_FRAME = 100;
constexpr uint64_t FPS_WINDOW_NS = 1'000'000'000;
constexpr uint64_t STATS_WINDOW_NS = 10'000'000'000;
constexpr uint64_t IDLE_SLEEP_NS = 1'000'000;
constexpr uint64_t PAUSED_SLEEP_NS = 8'000'000;
constexpr int TEXT_LINE_HEIGHT = 360;
// The longest capture name, with its ending zero.
constexpr size_t CAPTURE_NAME_SIZE = 1024;
// Wakes the main or the emulation thread from a write that waits once the run is to end; ignored
// by default, so that one sent from outside the play loop does nothing.
constexpr int WAKE_SIGNAL = SIGURG;
constexpr uint64_t WAKE_EVERY_NS = 20'000'000;
// How long an ending from another thread waits for the emulation thread to stop before it gives up
// the EEPROM's save; a pass of the board takes milliseconds.
constexpr uint64_t EMU_STOP_BOUND_NS = 1'000'000'000;
constexpr const char* NOTICE = "Requires your own original copy of Frondelwick (ROM not included)";

// Upload, render and present figures since the last statistics line.
struct UploadStats {
    uint64_t count = 0;
    double sum_ms = 0, max_ms = 0;
    double render_sum_ms = 0, render_max_ms = 0;
    uint64_t presents = 0;
    double present_sum_ms = 0, present_max_ms = 0;
};

double avg(double sum, uint64_t n) {
    return n ? sum / double(n) : 0;
}

// The files of one kind asked for by the run (frame captures, work-RAM dumps) that could not be
// written. A folder that is missing fails at every frame, so each reason is named once, with the
// first file it failed, rather than at every frame; the later files are still tried. The dumps
// fail on the emulation thread, the captures on the main thread.
class FailedFiles {
  public:
    explicit FailedFiles(const char* kind)
        : later_(std::string("; later ") + kind + " that fail so are not named") {}

    void fail(const char* file, const std::string& why) {
        std::lock_guard<std::mutex> lock(mutex_);
        any_ = true;
        if (reasons_.insert(why).second) qv_say_cannot_write(file, (why + later_).c_str());
    }
    // A file not written because it is one the run reads or writes otherwise: its line, once.
    void clash(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        any_ = true;
        if (clashes_.insert(line).second) std::fprintf(stderr, "quillorvane: %s\n", line.c_str());
    }
    bool any() {
        std::lock_guard<std::mutex> lock(mutex_);
        return any_;
    }

  private:
    const std::string later_;
    std::mutex mutex_;
    std::set<std::string> reasons_;
    std::set<std::string> clashes_;
    bool any_ = false;
};

// The captures and dumps of a run, whose names come as it goes. Each is compared with the files the
// run reads or writes under names known at start (a link to the ROM set, the menu shot), and with
// the captures and dumps written so far, each known by the file it became: a later one whose name
// reaches one of them (a link made beforehand, or a hard link) would write over it. Captures are
// written on the main thread, dumps on the emulation thread, so a file is claimed by the name it
// will be written under before it is written: two that meet while both are being written are one
// too.
class WrittenFiles {
  public:
    explicit WrittenFiles(const std::vector<RunFile>& run_files) : run_files_(run_files) {}

    // Claims `name` for a file about to be written as `role` (`what` "the capture" names it to a
    // later one): empty, or the line that refuses it, which then claims nothing.
    std::string claim(const char* role, const char* what, const char* name) {
        const std::string clash = qv_file_clash_with({role, name}, run_files_);
        if (!clash.empty()) return clash;
        struct stat st;
        const bool there = stat(name, &st) == 0;
        if (there && S_ISCHR(st.st_mode)) return std::string(); // a device takes every write
        const std::string by_name = qv_written_name_key(name);
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = files_.find(by_name);
        if (found == files_.end() && there) found = files_.find(inode_key(st));
        if (found != files_.end())
            return std::string(role) + " names the same file as " + found->second + ": " + qv_visible(name);
        files_.emplace(by_name, std::string(what) + " " + qv_visible(name));
        return std::string();
    }
    // Records the file `name` reaches once it was written there, as the file claimed as it.
    void written(const char* name) {
        struct stat st;
        if (stat(name, &st) != 0) return;
        const std::string by_name = qv_written_name_key(name);
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = files_.find(by_name);
        if (found != files_.end()) files_.emplace(inode_key(st), found->second);
    }

  private:
    static std::string inode_key(const struct stat& st) {
        return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    const std::vector<RunFile>& run_files_;
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
};

// A file written into a FIFO whose reader takes nothing (none there, or a pipe that stays full)
// would keep its thread waiting for ever, and with it the end of the run and its saves. Once the
// run is to end, such a thread is woken with a signal whose handler does nothing and lets the call
// it interrupts fail, so that the file is named as not written; one signal may only cut the write
// short, so it is sent again until the thread is out of the write. Installed for the play loop.
class Waker {
  public:
    Waker() {
        struct sigaction wake {};
        wake.sa_handler = [](int) {};
        sigemptyset(&wake.sa_mask);
        wake.sa_flags = 0; // not restarted
        installed_ = sigaction(WAKE_SIGNAL, &wake, &old_) == 0;
    }
    ~Waker() {
        if (installed_) sigaction(WAKE_SIGNAL, &old_, nullptr);
    }
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    void wake(pthread_t thread) const {
        if (installed_) pthread_kill(thread, WAKE_SIGNAL);
    }

  private:
    struct sigaction old_ {};
    bool installed_ = false;
};

struct PlayLoop {
    WindowedRun& run;
    Settings& s;
    EmuShared& shared;
    AsyncRender& render;
    MenuUI menu;
    BezelRenderer bezel;
    std::vector<SDL_GameController*> pads;
    PadChord chords[2];
    bool menu_open = false;
    bool pause_key = false;
    bool running = true;
    bool event_seen = false;
    bool first_pass = true;
    int notice_count = NOTICE_FRAMES;
    GameTexture game;
    bool hd_published = false;
    std::vector<uint32_t> display_buffer;
    double fps_value = 0;
    uint64_t fps_start;
    uint64_t stats_start;
    UploadStats upload;
    long capture_frame = 0;
    int shot_frames = 0;
    const char* shot_path = run.menu_shot;
    // 1 once the menu picture could not be saved; read by an ending on another thread.
    std::atomic<int> status{0};
    FailedFiles failed_captures{"captures"};
    WrittenFiles* written = nullptr;
    // Set while the main thread writes a capture or the menu shot, which a stop may have to wake.
    std::atomic<bool> saving{false};

    PlayLoop(WindowedRun& r, EmuShared& sh, AsyncRender& ar)
        : run(r), s(r.settings), shared(sh), render(ar), fps_start(r.start_ns),
          stats_start(r.stats_start_ns) {
        menu.settings_old = &r.settings_old;
    }

    void toggle_menu() {
        menu_open = !menu_open;
        menu.status.clear();
        if (menu_open) menu.item = 0;
    }

    void apply(const MenuAction& a) {
        menu_open = !a.close;
        if (a.quit) running = false;
        if (a.fullscreen_changed) sdl2::set_window_fullscreen(run.window, s.fullscreen);
    }

    void menu_key(SDL_Keycode key) { apply(menu.handle_key(key, s, QV_SETTINGS_FILE)); }

    int pad_index(SDL_JoystickID id) const {
        for (size_t i = 0; i < pads.size() && i < 2; i++)
            if (sdl2::gamepad_id(pads[i]) == id) return int(i);
        return -1;
    }

    void on_key(const SDL_KeyboardEvent& k) {
        if (k.repeat) return;
        menu.status.clear(); // a failed save is shown until the next key
        const SDL_Keycode key = k.keysym.sym;
        if (key == SDLK_ESCAPE || key == SDLK_TAB) {
            toggle_menu();
        } else if (key == SDLK_F11) {
            s.fullscreen = !s.fullscreen;
            sdl2::set_window_fullscreen(run.window, s.fullscreen);
        } else if (key == SDLK_p) {
            pause_key = !pause_key;
        } else if (menu_open) {
            menu_key(key);
        }
    }

    void on_pad_button(const SDL_ControllerButtonEvent& b, bool down) {
        const int p = pad_index(b.which);
        if (!down) {
            if (p >= 0 && b.button == SDL_CONTROLLER_BUTTON_BACK) qv_pad_back_up(chords[p], sdl2::ticks_ns());
            return;
        }
        menu.status.clear();
        if (b.button == SDL_CONTROLLER_BUTTON_GUIDE) {
            toggle_menu();
            return;
        }
        if (p >= 0) {
            SDL_GameController* pad = pads[size_t(p)];
            if (qv_pad_chord_down(chords[p], sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_BACK),
                                  sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_START), b.button)) {
                toggle_menu();
                return;
            }
        }
        if (!menu_open) return;
        switch (b.button) {
            case SDL_CONTROLLER_BUTTON_A: menu_key(SDLK_RETURN); break;
            case SDL_CONTROLLER_BUTTON_B: menu_open = false; break;
            case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: menu.prev_tab(); break;
            case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: menu.next_tab(); break;
            case SDL_CONTROLLER_BUTTON_DPAD_UP: menu_key(SDLK_UP); break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN: menu_key(SDLK_DOWN); break;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: menu_key(SDLK_LEFT); break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: menu_key(SDLK_RIGHT); break;
            default: break;
        }
    }

    void poll_events() {
        event_seen = false;
        SDL_Event ev;
        while (sdl2::poll_event(&ev)) {
            event_seen = true;
            switch (ev.type) {
                case SDL_QUIT: running = false; break;
                case SDL_CONTROLLERDEVICEADDED:
                    if (SDL_GameController* pad = sdl2::open_gamepad(sdl2::gamepad_added_id(ev.cdevice))) {
                        pads.push_back(pad);
                        const char* name = sdl2::gamepad_name(pad);
                        // The device's own name, shown in the visible form as every name is.
                        std::fprintf(stderr, "gamepad %zu: %s\n", pads.size(),
                                     qv_visible(name ? name : "?").c_str());
                    }
                    break;
                case SDL_CONTROLLERDEVICEREMOVED:
                    for (size_t i = 0; i < pads.size(); i++)
                        if (sdl2::gamepad_id(pads[i]) == ev.cdevice.which) {
                            sdl2::close_gamepad(pads[i]);
                            pads.erase(pads.begin() + long(i));
                            break;
                        }
                    break;
                case SDL_CONTROLLERBUTTONDOWN: on_pad_button(ev.cbutton, true); break;
                case SDL_CONTROLLERBUTTONUP: on_pad_button(ev.cbutton, false); break;
                case SDL_KEYDOWN: on_key(ev.key); break;
                default: break;
            }
        }
    }

    GameInputs read_inputs() {
        PadInputs pin[2];
        const uint64_t now = sdl2::ticks_ns();
        const int n = int(std::min<size_t>(pads.size(), 2));
        for (int p = 0; p < n; p++) {
            SDL_GameController* pad = pads[size_t(p)];
            PadInputs& d = pin[p];
            d.up = sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
            d.down = sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            d.left = sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            d.right = sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            d.south = sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_A);
            d.east = sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_B);
            d.west = sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_X);
            d.north = sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_Y);
            d.start = sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_START);
            d.back = sdl2::gamepad_button(pad, SDL_CONTROLLER_BUTTON_BACK);
            d.stick_x = sdl2::gamepad_axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
            d.stick_y = sdl2::gamepad_axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
            d.latched = chords[p].latch;
            d.coin_pulse = now < chords[p].coin_deadline;
        }
        return qv_map_inputs(sdl2::keyboard_state(), pin, n, menu_open);
    }

    void statistics_line(uint64_t now) {
        const double secs = double(now - run.start_ns) / 1e9;
        const double window_ns = double(now - stats_start);
        native_stats_t ns{};
        std::lock_guard<std::mutex> lock(shared.stats_mutex);
        AudioQueueStats& a = shared.audio;
        a.total_drops += a.drops;
        a.total_underruns += a.underruns;
        EmuTimingStats& e = shared.timing;
        std::fprintf(
            stderr,
            "[%6.0fs] fps %.1f | audio queue ms min/avg/max %.0f/%.0f/%.0f ratio %.4f drops %llu underruns "
            "%llu (total %llu/%llu)",
            secs, fps_value, a.samples ? a.min_ms : 0, avg(a.sum_ms, a.samples), a.max_ms, a.ratio,
            (unsigned long long)a.drops, (unsigned long long)a.underruns, (unsigned long long)a.total_drops,
            (unsigned long long)a.total_underruns);
        std::fprintf(stderr, " | sound ring %d", shared.sound_ring_pending.load());
        std::fprintf(stderr,
                     " | x%d shown %.1f/s ms avg/max emu %.1f/%.1f render %.1f/%.1f upload %.1f/%.1f present "
                     "%.1f/%.1f",
                     s.render_scale, double(upload.presents) * 1e9 / (window_ns + 1), avg(e.sum_ms, e.count),
                     e.max_ms, avg(upload.render_sum_ms, upload.count), upload.render_max_ms,
                     avg(upload.sum_ms, upload.count), upload.max_ms,
                     avg(upload.present_sum_ms, upload.presents), upload.present_max_ms);
        e = EmuTimingStats();
        vexa_native_stats(&ns);
        std::fprintf(stderr, " | native calls %llu bail %llu\n", (unsigned long long)ns.calls,
                     (unsigned long long)ns.bailouts);
        a.sum_ms = 0;
        a.min_ms = 1e9;
        a.max_ms = 0;
        a.samples = a.drops = a.underruns = 0;
        upload = UploadStats();
    }

    void publish_render_settings() {
        shared.render_scale.exchange(s.render_scale);
        shared.hd.exchange(s.hd_textures);
        shared.redraw_request.exchange(true);
        hd_published = s.hd_textures;
    }

    void ensure_texture() {
        const int want = qv_output_scale(s.render_scale, s.hd_textures);
        auto create = [this](int w, int h) {
            SDL_Texture* t = sdl2::create_streaming_texture(run.renderer, w, h);
            if (t) {
                std::vector<uint32_t> zeros(size_t(w) * size_t(h), 0);
                sdl2::update_texture(t, nullptr, zeros.data(), w * 4);
            }
            return t;
        };
        if (game.ensure(want, create, sdl2::destroy_texture, sdl2::error, stderr) ||
            s.hd_textures != hd_published)
            publish_render_settings();
    }

    bool take_frame() {
        const uint64_t t0 = sdl2::ticks_ns();
        int frame_scale = 0;
        if (!render.take(display_buffer, &frame_scale)) return false;
        if (frame_scale == game.scale && game.texture)
            sdl2::update_texture(game.texture, nullptr, display_buffer.data(), VEXAV_WIDTH * 4 * game.scale);
        const double ms = double(sdl2::ticks_ns() - t0) / 1e6;
        upload.count++;
        upload.sum_ms += ms;
        upload.max_ms = std::max(upload.max_ms, ms);
        const double rms = render.last_render_ms();
        upload.render_sum_ms += rms;
        upload.render_max_ms = std::max(upload.render_max_ms, rms);
        return true;
    }

    GameTelemetry telemetry() {
        GameTelemetry t;
        {
            std::lock_guard<std::mutex> lock(shared.telemetry_mutex);
            t = shared.telemetry;
        }
        t.fps = float(fps_value);
        t.render_scale = s.render_scale;
        t.hd = s.hd_textures;
        t.render_ms = float(render.last_render_ms());
        std::lock_guard<std::mutex> lock(shared.stats_mutex);
        t.audio_queue_ms = float(avg(shared.audio.sum_ms, shared.audio.samples));
        t.emu_ms = float(avg(shared.timing.sum_ms, shared.timing.count));
        return t;
    }

    void present() {
        const uint64_t t0 = sdl2::ticks_ns();
        sdl2::render_present(run.renderer);
        const double ms = double(sdl2::ticks_ns() - t0) / 1e6;
        upload.presents++;
        upload.present_sum_ms += ms;
        upload.present_max_ms = std::max(upload.present_max_ms, ms);
    }

    void text(int scale, float x, float y, const char* t) {
        sdl2::set_render_scale(run.renderer, float(scale), float(scale));
        sdl2::render_debug_text(run.renderer, x, y, t);
        sdl2::set_render_scale(run.renderer, 1, 1);
    }

    bool save_bmp(SDL_Renderer* r, const char* path, std::string* why) {
        saving.store(true);
        const bool saved = sdl2::save_render_bmp(r, path, why);
        saving.store(false);
        return saved;
    }

    // Saves this frame's capture.
    void capture(SDL_Renderer* r) {
        char name[CAPTURE_NAME_SIZE];
        std::string why = "file name too long";
        // A name that does not fit is not cut (that would be another file): its folder is named.
        const bool named = qv_format_name(name, sizeof name, "%s/f%05ld.bmp", run.capture_dir, capture_frame);
        if (named) {
            // Its name may be a file the run reads (a link to the ROM set), the menu shot, or an
            // earlier capture or dump.
            const std::string clash = written->claim("KZ_CAPTURE_DIR", "the capture", name);
            if (!clash.empty()) {
                failed_captures.clash(clash);
                return;
            }
        }
        if (named && save_bmp(r, name, &why)) {
            written->written(name);
            return;
        }
        failed_captures.fail(named ? name : run.capture_dir, why);
    }

    // Draws and presents one pass; `paused` is the published pause.
    void draw(bool paused) {
        SDL_Renderer* r = run.renderer;
        if (game.texture) sdl2::set_texture_linear(game.texture, s.linear);
        sdl2::set_render_draw_color(r, 0, 0, 0, 255);
        sdl2::render_clear(r);
        int W = 0, H = 0;
        if (!sdl2::render_output_size(r, &W, &H) || W < 1 || H < 1) sdl2::window_size(run.window, &W, &H);
        const BezelConfig cfg{s.bezel, s.bezel_controls, s.bezel_status, s.scanlines};
        const SDL_FRect rect =
            bezel.is_active(W, H, cfg) ? bezel.compute_game_rect(W, H, cfg) : qv_aspect_rect(s.aspect, W, H);
        if (game.texture) sdl2::render_texture(r, game.texture, nullptr, &rect);
        const GameTelemetry t = telemetry();
        bezel.render(r, W, H, rect, t, cfg, float(double(sdl2::ticks_ns() - run.start_ns) / 1e9));
        const int ts = H >= TEXT_LINE_HEIGHT ? H / TEXT_LINE_HEIGHT : 1;
        if (notice_count > 0) {
            notice_count--;
            sdl2::set_render_draw_color(r, 255, 255, 255, 255);
            text(ts, 4, float(H / ts - 12), NOTICE);
        }
        if (s.show_fps) {
            const char* name = sdl2::renderer_name(r);
            char line[160];
            std::snprintf(line, sizeof line, "%.1f fps %s%s%s", fps_value, name ? name : "",
                          s.hd_textures ? " HD" : "", s.audio_remaster ? " RMST" : "");
            sdl2::set_render_draw_color(r, 255, 255, 0, 255);
            text(ts, 4, 4, line);
        }
        if (menu_open) menu.render(r, W, H, s, QV_VERSION);
        if (run.capture_dir) {
            if (capture_frame == run.menu_at) {
                menu_open = true;
                menu.item = 0;
                paused = true;
            }
            if (qv_capture_due(capture_frame, run.capture_skip, run.capture_every)) capture(r);
            capture_frame++;
        }
        bool presented = false;
        if (shot_path) {
            shot_frames++;
            if (shot_frames == SHOT_OPEN_FRAME) {
                present();
                presented = true;
                menu_open = true;
                paused = true;
            } else if (shot_frames == SHOT_FRAME) {
                std::string why;
                if (!save_bmp(r, shot_path, &why)) {
                    qv_say_cannot_write(shot_path, why.c_str());
                    status = 1;
                }
                running = false;
            }
        }
        if (!presented) present();
        if (paused && !run.handheld) sdl2::delay_ns(PAUSED_SLEEP_NS);
    }

    void pass() {
        poll_events();
        // The settings change only at an event (a key, a button, the window's own).
        if (event_seen) qv_windowed_publish_settings(run);
        if (qv_windowed_stop_asked()) running = false;
        const GameInputs in = read_inputs();
        shared.input_word.exchange(uint32_t(in.joy) << 16 | in.buttons);
        shared.coin_byte.exchange(in.coins);
        const bool paused = pause_key || menu_open;
        shared.paused.exchange(paused);
        shared.volume.exchange(s.volume);
        shared.boost_db.exchange(s.boost_db);
        shared.remaster.exchange(s.audio_remaster);
        shared.hd.exchange(s.hd_textures);
        const uint64_t now = sdl2::ticks_ns();
        if (now - fps_start > FPS_WINDOW_NS) {
            fps_value = double(shared.frames_done.exchange(0)) * 1e9 / double(now - fps_start);
            fps_start = now;
        }
        if (now - stats_start >= STATS_WINDOW_NS) {
            statistics_line(now);
            stats_start = now;
        }
        ensure_texture();
        const bool took = take_frame();
        if (!took && !menu_open && !event_seen && !pause_key && !first_pass) {
            sdl2::delay_ns(IDLE_SLEEP_NS);
            return;
        }
        draw(paused);
        first_pass = false;
    }
};

} // namespace

int qv_windowed_play(WindowedRun& run) {
    // For the tests of an ending once the window is open but before the loop, a moment too short
    // to meet from outside.
    qv_windowed_test_hold(std::getenv("QV_TEST_HOLD_BEFORE_PLAY"), "before the play loop");
    Settings& s = run.settings;
    EmuShared shared;
    shared.audio = run.audio_stats;
    shared.volume = s.volume;
    shared.boost_db = s.boost_db;
    shared.remaster = s.audio_remaster;
    shared.hd = s.hd_textures;
    shared.render_scale = s.render_scale;
    AsyncRender render(run.machine);
    FailedFiles failed_dumps{"dumps"};

    EmuContext ctx;
    ctx.machine = run.machine;
    ctx.sprites = run.sprites;
    ctx.stream = run.stream;
    ctx.render = &render;
    ctx.shared = &shared;
    ctx.presses = run.auto_presses;
    ctx.wram_dump_prefix = run.wram_dump_prefix;
    ctx.wram_dump_interval = run.wram_dump_interval;
    ctx.dump_failed = [&failed_dumps](const char* file, const char* why) { failed_dumps.fail(file, why); };
    WrittenFiles written(run.files);
    ctx.dump_clashes = [&failed_dumps, &written](const char* file) {
        const std::string clash = written.claim("KZ_WRAM_DUMP", "the dump", file);
        if (!clash.empty()) failed_dumps.clash(clash);
        return !clash.empty();
    };
    ctx.dump_saved = [&written](const char* file) { written.written(file); };
    ctx.sprite_lag = qv_sprite_lag() % SPRITE_HISTORY_SLOTS;
    ctx.now = [] { return sdl2::ticks_ns(); };
    ctx.sleep = [](uint64_t ns) { sdl2::delay_ns(ns); };
    const Waker waker;
    std::atomic<bool> emu_ended{false};
    std::thread emu;
    // The emulation thread is woken and joined under emu_mutex, by this thread or by an ending on
    // another, so that it is joined once and never woken once joined.
    std::mutex emu_mutex;
    pthread_t emu_handle{};  // under emu_mutex once the thread runs
    bool emu_joined = false; // under emu_mutex
    auto wake_emu = [&] {
        std::lock_guard<std::mutex> lock(emu_mutex);
        if (!emu_joined) waker.wake(emu_handle);
    };
    auto join_emu = [&] {
        std::lock_guard<std::mutex> lock(emu_mutex);
        if (!emu_joined) emu.join();
        emu_joined = true;
    };
    PlayLoop loop(run, shared, render);
    loop.written = &written;
    auto play_status = [&] {
        return loop.status.load() | int(loop.failed_captures.any()) | int(failed_dumps.any());
    };
    // An ending that cannot come back here (the display lost, a display that does not answer a
    // stop) stops the emulation thread itself, from whichever thread it runs on; it is set, and the
    // thread started, while no such ending can begin.
    qv_windowed_with_ending_held([&] {
        emu = std::thread([&ctx, &emu_ended] {
            qv_emu_thread(ctx);
            emu_ended.store(true);
        });
        emu_handle = emu.native_handle();
        run.stop_play = [&] {
            shared.quit = true;
            const uint64_t since = sdl2::ticks_ns();
            while (!emu_ended.load() && sdl2::ticks_ns() - since < EMU_STOP_BOUND_NS) {
                wake_emu();
                sdl2::delay_ns(WAKE_EVERY_NS);
            }
            run.board_still = emu_ended.load();
            if (run.board_still) join_emu();
            return play_status();
        };
    });

    // Wakes the main thread from a capture or menu shot that waits, once the run is asked to end.
    std::atomic<bool> play_over{false};
    const pthread_t main_thread = pthread_self();
    std::thread watch([&] {
        while (!play_over.load()) {
            if (qv_windowed_stop_asked() && loop.saving.load()) waker.wake(main_thread);
            sdl2::delay_ns(WAKE_EVERY_NS);
        }
    });
    while (loop.running) loop.pass();
    play_over.store(true);
    watch.join();
    qv_windowed_publish_settings(run);

    shared.quit = true;
    while (!emu_ended.load()) {
        wake_emu();
        sdl2::delay_ns(WAKE_EVERY_NS);
    }
    int status = 0;
    qv_windowed_with_ending_held([&] {
        join_emu();
        status = play_status();
        run.stop_play = [status] { return status; };
    });
    render.stop();
    run.audio_stats = shared.audio;
    sdl2::destroy_texture(loop.game.texture);
    for (SDL_GameController* pad : loop.pads) sdl2::close_gamepad(pad);
    loop.bezel.release();
    return status;
}
