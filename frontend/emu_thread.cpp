// The emulation thread's passes and frame steps.
#include "frontend/emu_thread.h"

#include "board/vexa.h"
#include "frontend/async_render.h"
#include "files/file_save.h"
#include "text/file_messages.h"
#include "frontend/frame_timing.h"
#include "frontend/holds.h"
#include "frontend/sprite_history.h"
#include "native/vexa_native.h"
#include "remaster/audio_remaster.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Runs the board in real time and passes on what each frame produces. Every pass of
// qv_emu_thread() adds the elapsed time to an account, runs one frame for each whole period owed,
// then sleeps until the next is nearly due. A frame takes its inputs from the shared atomics, and
// its telemetry, sound and video memory go out in that order. Telemetry and statistics are each
// published under their own mutex.
constexpr double MAX_OWED_FRAMES = 5;
constexpr uint64_t SLEEP_MARGIN_NS = 1'000'000;
constexpr uint64_t LONG_SLEEP_ABOVE_NS = 2'000'000;
constexpr uint64_t SHORT_SLEEP_NS = 200'000;
constexpr double TRIM_GAIN = 0.02;
constexpr double TRIM_LIMIT = 0.01;
constexpr double TRIM_SMOOTHING = 0.05;
constexpr int BYTES_PER_AUDIO_FRAME = 4; // 16-bit stereo

// Game variables read for the telemetry (68000 bus addresses in work RAM).
constexpr uint32_t WRAM_BASE = 0x400000;
constexpr uint32_t ROUND_NUMBER = 0x408104;
constexpr uint32_t TOP_SCORE = 0x408220;
constexpr uint32_t PLAYER_SCORE = 0x408230;
constexpr uint32_t PLAYER_LIVES = 0x408272;
constexpr uint32_t GAME_MODE = 0x404D95;
constexpr int GAME_MODE_PLAYING = 2;
constexpr int ROUNDS_PER_WORLD = 6;

uint32_t be32(const vexa_machine_t* m, uint32_t a) {
    // The board's memory is big-endian, so the value is put together byte by byte. The address
    // must lie in work RAM, as nothing here checks it.
    const uint8_t* p = m->wram + (a - WRAM_BASE);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t be16(const vexa_machine_t* m, uint32_t a) {
    const uint8_t* p = m->wram + (a - WRAM_BASE);
    return uint16_t(p[0] << 8 | p[1]);
}

// Posts the newest video memory when the render thread is idle. True when it was taken.
bool hand_off(EmuContext& c) {
    EmuShared& sh = *c.shared;
    const bool hd = sh.hd.load();
    const int scale = sh.render_scale.load();
    const vexa_machine_t* m = c.machine;
    const uint8_t* spr = c.sprites->lagged(c.sprite_lag);
    // The copying runs inside post(), under its lock, and only when the job is accepted; a busy
    // render thread costs no copy. The references captured here need to last only for this call.
    return c.render->post(scale, hd, [&](RenderSnapshot& s) {
        std::memcpy(s.pal, m->pal, sizeof s.pal);
        std::memcpy(s.spr, spr, sizeof s.spr);
        std::memcpy(s.pf, m->pf, sizeof s.pf);
        std::memcpy(s.text, m->text, sizeof s.text);
        std::memcpy(s.chr, m->chr, sizeof s.chr);
        std::memcpy(s.line, m->line, sizeof s.line);
        std::memcpy(s.pivot, m->pivot, sizeof s.pivot);
        std::memcpy(s.vctrl, m->vctrl, sizeof s.vctrl);
    });
}

void dump_wram(const EmuContext& c) {
    const vexa_machine_t* m = c.machine;
    // An interval of zero or less turns dumps off, and testing it first also keeps the remainder
    // from dividing by zero. With 60, frames 60, 120 and so on are dumped.
    if (!c.wram_dump_prefix || c.wram_dump_interval <= 0 || m->frame % uint64_t(c.wram_dump_interval) != 0)
        return;
    char name[1024];
    char why[256] = "file name too long";
    // A name that does not fit is not cut (that would be another file): its prefix is named.
    const bool named =
        qv_format_name(name, sizeof name, "%s_%llu.bin", c.wram_dump_prefix, (unsigned long long)m->frame);
    if (named && c.dump_clashes && c.dump_clashes(name)) return;
    if (named && qv_save_file(name, m->wram, VEXA_WRAM_SIZE, why, sizeof why) == 0) {
        if (c.dump_saved) c.dump_saved(name);
        return;
    }
    if (c.dump_failed) c.dump_failed(named ? name : c.wram_dump_prefix, why);
}

} // namespace

double qv_pace_account(double acc, uint64_t elapsed_ns) {
    // After a stall of one second, about 59 periods have passed but only five are kept, so the
    // game resumes with a short catch-up and the rest of the time is dropped.
    return std::min(acc + double(elapsed_ns), MAX_OWED_FRAMES * FRAME_PERIOD_NS);
}

uint64_t qv_pace_sleep_ns(double acc, uint64_t spent_ns) {
    const double rem = FRAME_PERIOD_NS - acc - double(spent_ns);
    // With an empty account and 3 ms spent, about 13.97 ms of the 16.97 ms period remain and the
    // sleep is 12.97 ms. A negative remainder takes the short sleep, so it never reaches the
    // unsigned conversion.
    return rem > double(LONG_SLEEP_ABOVE_NS) ? uint64_t(rem) - SLEEP_MARGIN_NS : SHORT_SLEEP_NS;
}

double qv_audio_trim(double ratio, double queue_ms, double target_ms) {
    // A queue half as long again as the target reaches the upper limit: 90 ms against 60 ms gives
    // 1.01. An empty queue would give 0.98 and is held at 0.99. The target must not be zero.
    const double r =
        std::clamp(1 + TRIM_GAIN * (queue_ms - target_ms) / target_ms, 1 - TRIM_LIMIT, 1 + TRIM_LIMIT);
    // Moves a twentieth of the way per block, so a ratio of 1 heading for 1.01 becomes 1.0005 and
    // the pitch shifts gradually.
    return ratio + (r - ratio) * TRIM_SMOOTHING;
}

bool qv_audio_account(AudioQueueStats& a, int queued_bytes) {
    // At 48000 Hz and 4 bytes per stereo frame, 19200 bytes are 4800 frames, or 100 ms.
    const double q_ms = double(queued_bytes) * (1.0 / BYTES_PER_AUDIO_FRAME) * 1000 / FRONTEND_AUDIO_RATE;
    if (a.enabled) a.ratio = qv_audio_trim(a.ratio, q_ms, a.target_ms);
    // The queue is naturally empty before the first block is put in, so that does not count as an
    // underrun.
    if (queued_bytes == 0 && a.started) a.underruns++;
    const bool queue = !(q_ms > a.cap_ms);
    if (!queue) a.drops++;
    a.sum_ms += q_ms;
    a.min_ms = std::min(a.min_ms, q_ms);
    a.max_ms = std::max(a.max_ms, q_ms);
    a.samples++;
    return queue;
}

void qv_fill_telemetry(const vexa_machine_t* m, GameTelemetry& t) {
    const uint16_t round = be16(m, ROUND_NUMBER);
    t.frame = m->frame;
    t.score = uint64_t(be32(m, PLAYER_SCORE)) * 10;
    // The stored top score may lag behind the running score, so the larger of the two is shown.
    t.high_score = std::max(uint64_t(be32(m, TOP_SCORE)) * 10, t.score);
    t.lives = m->wram[PLAYER_LIVES - WRAM_BASE];
    t.round = round ? round : 1;
    // Rounds count from 1, worlds from 0 and stages from 1: round 8 is world 1, stage 2. Round 0
    // is shown as round 1 of world 0, stage 1.
    t.world = round ? (round - 1u) / ROUNDS_PER_WORLD : 0;
    t.stage = round ? int((round - 1u) % ROUNDS_PER_WORLD) + 1 : 1;
    t.in_game = m->wram[GAME_MODE - WRAM_BASE] == GAME_MODE_PLAYING;
    // Inputs are active-low: a clear bit means pressed.
    t.joy_up = !(m->input_joy & 1);
    t.joy_down = !(m->input_joy & 2);
    t.joy_left = !(m->input_joy & 4);
    t.joy_right = !(m->input_joy & 8);
    for (int i = 0; i < 4; i++) t.button[i] = !(m->input_buttons & (1u << i));
    t.start = !(m->input_buttons & (1u << 12));
    t.coin = !(m->input_coins & (1u << 4));
}

void qv_apply_holds(const std::vector<Press>& presses, int frame, vexa_machine_t* m) {
    for (const Press& p : presses)
        if (p.first <= frame && frame <= p.last)
            qv_hold_key(p.key, &m->input_buttons, &m->input_joy, &m->input_coins);
}

void qv_emu_thread(EmuContext& c) {
    EmuShared& sh = *c.shared;
    vexa_machine_t* m = c.machine;
    AudioRemaster remaster(FRONTEND_AUDIO_RATE);
    AudioBlockCarry carry;
    std::vector<int16_t> audio(size_t(AUDIO_FRAMES_PER_FRAME + 2) * AUDIO_CHANNELS);
    GameTelemetry work;
    uint64_t prev_start = c.now();
    double acc = 0;
    bool device_paused = false;
    // Starts true so that the first pass offers a picture even if no frame has run yet.
    bool handoff_pending = true;

    while (!sh.quit.load()) {
        const uint64_t pass_start = c.now();
        acc = qv_pace_account(acc, pass_start - prev_start);
        if (sh.paused.load()) {
            // Time spent paused is not owed, so resuming does not set off a burst of frames.
            acc = 0;
            if (c.stream && !device_paused) {
                c.stream->pause_device();
                device_paused = true;
            }
        } else if (c.stream && device_paused) {
            c.stream->resume_device();
            device_paused = false;
        }
        int ran = 0;
        while (acc >= FRAME_PERIOD_NS) {
            const uint32_t word = sh.input_word.load();
            m->input_buttons = uint16_t(word);
            m->input_joy = uint16_t(word >> 16);
            m->input_coins = uint8_t(sh.coin_byte.load());
            // Comes after the live inputs are stored, since holds only clear bits and the
            // assignments above would undo them.
            qv_apply_holds(c.presses, int(uint32_t(m->frame)), m);
            vexa_run_frame(m);
            c.sprites->push(m->spr);
            sh.frames_done.fetch_add(1);
            qv_fill_telemetry(m, work);
            dump_wram(c);
            native_stats_t ns{};
            vexa_native_stats(&ns);
            work.native_calls = ns.calls;
            work.native_bails = ns.bailouts;
            work.native = ns.hooks != 0 && ns.calls != 0;
            {
                // The record is filled in a local copy first, so the lock is held only for the
                // assignment.
                std::lock_guard<std::mutex> lock(sh.telemetry_mutex);
                sh.telemetry = work;
            }
            const int n = carry.next();
            // A block is 814 or 815 stereo frames and the buffer holds 816. Clearing it leaves
            // silence wherever the board delivers less.
            std::fill(audio.begin(), audio.begin() + 2 * n, int16_t(0));
            const int delivered = vexa_audio_render(m, audio.data(), n);
            if (c.stream && delivered > 0) {
                const float gain = qv_audio_gain(sh.volume.load(), sh.boost_db.load());
                remaster.process(audio.data(), size_t(delivered), sh.remaster.load(), gain);
                // Read before this block is added, so the statistics describe what was still
                // waiting to be played.
                const int queued = c.stream->queued_bytes();
                std::lock_guard<std::mutex> lock(sh.stats_mutex);
                const bool put = qv_audio_account(sh.audio, queued);
                // The ratio is applied even when the block is dropped, so an overlong queue is
                // still being corrected.
                if (sh.audio.enabled) c.stream->set_frequency_ratio(float(sh.audio.ratio));
                if (put) {
                    c.stream->put_data(audio.data(), delivered * BYTES_PER_AUDIO_FRAME);
                    sh.audio.started = true;
                }
            }
            // A refused frame is not kept: the next attempt copies whatever the memory holds by
            // then.
            handoff_pending = !hand_off(c);
            acc -= FRAME_PERIOD_NS;
            ran++;
        }
        if (ran) {
            // One sample covers the whole pass, including every frame caught up in it.
            const double ms = double(c.now() - pass_start) / 1e6;
            {
                std::lock_guard<std::mutex> lock(sh.stats_mutex);
                sh.timing.count++;
                sh.timing.sum_ms += ms;
                sh.timing.max_ms = std::max(sh.timing.max_ms, ms);
            }
            sh.sound_ring_pending.exchange(vexa_audio_pending(m));
        }
        // While a hand-off is pending the request flag is not read and stays set for a later pass.
        // If a request is consumed but the render thread is busy, handoff_pending carries it on.
        if (handoff_pending || sh.redraw_request.exchange(false)) handoff_pending = !hand_off(c);
        c.sleep(qv_pace_sleep_ns(acc, c.now() - pass_start));
        // Measuring from the start of this pass counts its work and its sleep in the next one's
        // elapsed time.
        prev_start = pass_start;
    }
}
