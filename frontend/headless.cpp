// The headless run.
#include "frontend/headless.h"

#include "board/vexa.h"
#include "frontend/frame_timing.h"
#include "frontend/holds.h"
#include "frontend/media_files.h"
#include "frontend/sdl_layer.h"
#include "native/vexa_native.h"
#include "sound/korvu_oq.h"
#include "video/vexa_video.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Frames after which the board video is timed, leaving the start-up frames out.
constexpr int BENCH_FIRST_FRAME = 300;
// The sound ring is reported once a minute of emulated time.
constexpr int AUDIO_PENDING_EVERY = 3600;

// Stereo frames the recording of `frames` emulated frames will hold, the fractions carried.
uint64_t recorded_frames(int frames) {
    AudioBlockCarry carry;
    uint64_t total = 0;
    for (int f = 0; f < frames; f++) total += uint64_t(carry.next());
    return total;
}

int write_wav_file(const std::string& path, const std::vector<int16_t>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0; // a WAV that cannot be opened is skipped, the run still succeeds
    bool ok = qv_write_wav(f, samples.data(), samples.size() / AUDIO_CHANNELS);
    int err = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) return 0;
    std::fprintf(stderr, "write wav %s: %s\n", path.c_str(), err ? std::strerror(err) : "write failed");
    return 1;
}

} // namespace

void qv_fill_view(const vexa_machine_t* m, const uint8_t* spr, vexav_view_t* v) {
    v->pf_gfx4 = m->rom[ROM_PF_GFX4].data;
    v->pf_gfx2 = m->rom[ROM_PF_GFX2].data;
    v->spr_gfx4 = m->rom[ROM_SPR_GFX4].data;
    v->spr_gfx2 = m->rom[ROM_SPR_GFX2].data;
    v->pal = m->pal;
    v->spr = spr;
    v->pf = m->pf;
    v->text = m->text;
    v->chr = m->chr;
    v->line = m->line;
    v->pivot = m->pivot;
    v->vctrl = m->vctrl;
}

int qv_write_picture(const vexav_view_t* view, int scale, const char* path) {
    const size_t pixels = size_t(VEXAV_WIDTH * scale) * size_t(VEXAV_HEIGHT * scale);
    std::vector<uint32_t> frame(pixels, 0);
    // A picture that could not be rendered is not written: a black file would pass for the game's.
    if (vexav_render(view, frame.data(), scale) != 0) {
        std::fprintf(stderr, "render %s: the picture could not be rendered at scale %d; nothing written\n",
                     path, scale);
        return 1;
    }
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror("open output");
        return -1;
    }
    bool ok = qv_write_ppm(out, frame.data(), VEXAV_WIDTH * scale, VEXAV_HEIGHT * scale);
    int err = ok ? 0 : errno;
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) return 0;
    std::fprintf(stderr, "write output %s: %s\n", path, err ? std::strerror(err) : "write failed");
    return 1;
}

int qv_run_headless(vexa_machine_t* m, SpriteHistory* sh, const HeadlessOptions& h,
                    const NativeOptions& native) {
    const int scale = h.scale;
    const size_t pixels = size_t(VEXAV_WIDTH * scale) * size_t(VEXAV_HEIGHT * scale);
    const bool bench = std::getenv("KZ_BENCH") != nullptr;
    const bool audio_pending = std::getenv("KZ_AUDIO_PENDING") != nullptr;
    const long lag = qv_sprite_lag();
    std::vector<uint32_t> bench_frame;
    if (bench) bench_frame.assign(pixels, 0);
    kz_prof_on = std::getenv("KZ_PROF") ? 1 : 0;
    const int64_t t0 = kz_prof_now();

    // The WAV's sizes are 32-bit: a recording that cannot fit is refused before it starts.
    bool record = h.has_wav;
    if (record && h.frames > 0 && recorded_frames(h.frames) > WAV_MAX_FRAMES) {
        std::fprintf(stderr, "wav %s: %d frames of sound exceed the WAV size limit; no WAV is written\n",
                     h.wav.c_str(), h.frames);
        record = false;
    }
    std::vector<int16_t> recording;
    AudioBlockCarry carry;

    int bench_count = 0;
    double bench_sum = 0, bench_max = 0;
    for (int f = 0; f < h.frames; f++) {
        m->input_coins = 0xFE;
        m->input_buttons = 0xFFFF;
        m->input_joy = 0xFFFF;
        for (const Press& p : h.presses)
            if (p.first <= f && f <= p.last)
                qv_hold_key(p.key, &m->input_buttons, &m->input_joy, &m->input_coins);
        vexa_run_frame(m);
        sh->push(m->spr);
        if (bench && f >= BENCH_FIRST_FRAME) {
            vexav_view_t view;
            qv_fill_view(m, sh->lagged(lag), &view);
            uint64_t a = sdl3::ticks_ns();
            vexav_render(&view, bench_frame.data(), scale);
            double ms = double(sdl3::ticks_ns() - a) / 1e6;
            bench_count++;
            bench_sum += ms;
            if (ms > bench_max) bench_max = ms;
        }
        if (audio_pending && f % AUDIO_PENDING_EVERY == AUDIO_PENDING_EVERY - 1)
            std::fprintf(stderr, "frame %d: sound ring pending %d, cycles/frame %.1f\n", f + 1,
                         vexa_audio_pending(m), double(m->total_cycles) / double(f + 1));
        if (record) {
            int n = carry.next();
            size_t at = recording.size();
            recording.resize(at + size_t(n) * AUDIO_CHANNELS, 0);
            vexa_audio_render(m, recording.data() + at, n);
        }
    }

    int status = 0;
    if (record) status |= write_wav_file(h.wav, recording);

    if (kz_prof_on) {
        double per = h.frames > 0 ? 1e6 * double(h.frames) : 0;
        auto ms = [&](double ns) { return per > 0 ? ns / per : 0.0; };
        std::fprintf(stderr,
                     "prof per frame (ms): main CPU %.2f | oq_run %.2f (sound CPU %.2f, sync_audio %.2f = "
                     "ES5505 %.2f + "
                     "ES5510 %.2f) | total frame loop %.2f\n",
                     ms(double(kz_prof_ns[KZ_PROF_MAIN_CPU])), ms(double(kz_prof_ns[KZ_PROF_OQ_RUN])),
                     ms(double(kz_prof_ns[KZ_PROF_SOUND_CPU])), ms(double(kz_prof_ns[KZ_PROF_SYNC_AUDIO])),
                     ms(double(kz_prof_ns[KZ_PROF_ES5505])), ms(double(kz_prof_ns[KZ_PROF_ES5510])),
                     ms(double(kz_prof_now() - t0)));
    }
    if (bench && bench_count > 0)
        std::fprintf(stderr, "render x%d: %d frames, avg %.2f ms, max %.2f ms\n", scale, bench_count,
                     bench_sum / bench_count, bench_max);

    vexav_view_t view;
    qv_fill_view(m, sh->lagged(lag), &view);
    const int picture = qv_write_picture(&view, scale, h.ppm.c_str());
    if (picture < 0) {
        vexa_free(m); // the sound board's worker must not outlive the board
        return 1;
    }
    status |= picture;

    if (native.report) vexa_native_report(stdout);
    if (native.has_profile_out) vexa_native_profile_save(native.profile_out.c_str());
    vexa_free(m);
    return status;
}
