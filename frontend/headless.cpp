// The headless run.
#include "frontend/headless.h"

#include "files/file_replace.h"
#include "board/vexa.h"
#include "text/visible_text.h"
#include "text/file_messages.h"
#include "frontend/frame_timing.h"
#include "frontend/holds.h"
#include "frontend/media_files.h"
#include "frontend/run_outputs.h"
#include "frontend/sdl/sdl_layer.h"
#include "frontend/process/stop_signals.h"
#include "frontend/version.h"
#include "native/vexa_native.h"
#include "sound/korvu_oq.h"
#include "video/vexa_video.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Frames after which the board video is timed, leaving the start-up frames out.
constexpr int BENCH_FIRST_FRAME = 300;
// The sound ring is reported once a minute of emulated time.
constexpr int AUDIO_PENDING_EVERY = 3600;

// A file the run writes, as its messages name it. A name the command line gives to more than one
// output (a device such as /dev/full takes them all) would not say which of them a line is about:
// there the line names the output as well, "cannot write the WAV /dev/full: ...".
struct Output {
    const char* role; // "the picture", "the WAV", "the profile"
    std::string path;
    bool shared = false;
};

void say_cannot_write(const Output& out, const char* why) {
    if (out.shared)
        std::fprintf(stderr, "quillorvane: cannot write %s %s: %s\n", out.role, qv_visible(out.path).c_str(),
                     why);
    else
        qv_say_cannot_write(out.path.c_str(), why);
}

void say_cannot_write_errno(const Output& out, int error) {
    say_cannot_write(out, error ? std::strerror(error) : "write failed");
}

// Marks each of the outputs whose name another of them has too.
void mark_shared_names(std::vector<Output*> outputs) {
    for (Output* a : outputs)
        for (const Output* b : outputs)
            if (a != b && a->path == b->path) a->shared = true;
}

// Ends a streamed file that failed with `error`: the temporary goes, the old file stays. Status 1.
int drop_file(qv_replacing_file_t* w, const Output& out, int error) {
    qv_replace_abandon(w);
    say_cannot_write_errno(out, error);
    return 1;
}

// qv_write_picture for the run's picture, named in its messages as that output.
int write_picture(const vexav_view_t* view, int scale, const Output& out) {
    const char* path = out.path.c_str();
    const size_t pixels = size_t(VEXAV_WIDTH * scale) * size_t(VEXAV_HEIGHT * scale);
    std::vector<uint32_t> frame(pixels, 0);
    // A picture that could not be rendered is not written: a black file would pass for the game's.
    if (vexav_render(view, frame.data(), scale) != 0) {
        std::fprintf(stderr, "render %s: the picture could not be rendered at scale %d; nothing written\n",
                     qv_visible(path).c_str(), scale);
        return 1;
    }
    qv_replacing_file_t file;
    int error = 0;
    if (qv_replace_open(&file, path, &error) != 0) {
        say_cannot_write_errno(out, error);
        return 1;
    }
    errno = 0;
    if (!qv_write_ppm(file.f, frame.data(), VEXAV_WIDTH * scale, VEXAV_HEIGHT * scale))
        return drop_file(&file, out, errno);
    if (qv_replace_commit(&file, &error) != 0) {
        say_cannot_write_errno(out, error);
        return 1;
    }
    return 0;
}

} // namespace

uint64_t qv_recorded_frames(int frames, uint64_t limit) {
    // Summed as the run will carry the fractions, so that the header's count is the count of the
    // samples that follow it; a closed form could round a block differently.
    AudioBlockCarry carry;
    uint64_t total = 0;
    for (int f = 0; f < frames && total <= limit; f++) total += uint64_t(carry.next());
    return total;
}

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
    return write_picture(view, scale, {"the picture", path ? path : ""});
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

    // Signals are caught before the first file is opened, so no temporary outlives the run.
    StopCleanup cleanup;
    // No routine is verified outside verify mode, so no other run has a profile to write.
    const bool write_profile = native.has_profile_out && native.enabled && native.verify;
    const bool record = h.has_wav;
    Output picture{"the picture", h.ppm}, sound{"the WAV", h.wav}, profile{"the profile", native.profile_out};
    std::vector<Output*> outputs = {&picture};
    if (record) outputs.push_back(&sound);
    if (write_profile) outputs.push_back(&profile);
    mark_shared_names(outputs);
    // The WAV's sizes are 32-bit: a run whose recording cannot fit is refused before it starts, as
    // one whose WAV cannot be created is, rather than spending the run on a file it cannot write.
    const uint64_t wav_frames = record ? qv_recorded_frames(h.frames, WAV_MAX_FRAMES) : 0;
    if (wav_frames > WAV_MAX_FRAMES) {
        const std::string why = std::to_string(h.frames) + " frames of sound exceed the WAV size limit";
        say_cannot_write(sound, why.c_str());
        vexa_free(m); // the sound board's worker must not outlive the board
        return 1;
    }
    // Each file the run will write must be creatable before the first frame: a long run is not
    // spent only to find at its end that its results have nowhere to go.
    int error = 0;
    const Output* refused = nullptr;
    for (const Output* out : outputs)
        if (!refused && qv_replace_check(out->path.c_str(), &error) != 0) refused = out;
    // The WAV is opened for good only once every file has passed, since its sound is written as
    // the run goes rather than held in memory, and a file written straight into is cut by the
    // opening: a refused run leaves it as it was.
    qv_replacing_file_t wav;
    if (!refused && record && qv_replace_open(&wav, h.wav.c_str(), &error) != 0) refused = &sound;
    if (refused) {
        say_cannot_write_errno(*refused, error);
        vexa_free(m); // the sound board's worker must not outlive the board
        return 1;
    }
    int status = 0;
    // The header carries the final sizes, known now, so that the file is right even in a pipe.
    errno = 0;
    if (record && !qv_write_wav_header(wav.f, wav_frames)) status |= drop_file(&wav, sound, errno);
    std::vector<int16_t> block;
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
            uint64_t a = sdl2::ticks_ns();
            vexav_render(&view, bench_frame.data(), scale);
            double ms = double(sdl2::ticks_ns() - a) / 1e6;
            bench_count++;
            bench_sum += ms;
            if (ms > bench_max) bench_max = ms;
        }
        if (audio_pending && f % AUDIO_PENDING_EVERY == AUDIO_PENDING_EVERY - 1)
            std::fprintf(stderr, "frame %d: sound ring pending %d, cycles/frame %.1f\n", f + 1,
                         vexa_audio_pending(m), double(m->total_cycles) / double(f + 1));
        // The sound is taken out of the board even after the WAV failed, so that the rest of the
        // run goes exactly as with a working file.
        if (record) {
            int n = carry.next();
            block.assign(size_t(n) * AUDIO_CHANNELS, 0); // what the ring lacks stays silence
            vexa_audio_render(m, block.data(), n);
            errno = 0;
            if (wav.f && !qv_write_wav_samples(wav.f, block.data(), block.size()))
                status |= drop_file(&wav, sound, errno);
        }
    }
    if (wav.f && qv_replace_commit(&wav, &error) != 0) {
        say_cannot_write_errno(sound, error);
        status = 1;
    }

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
    status |= write_picture(&view, scale, picture);

    // The report and the profile of a long run are kept even when the picture failed.
    if (native.report) status |= qv_print_standard_output([] { vexa_native_report(stdout); });
    if (write_profile && vexa_native_profile_save(native.profile_out.c_str()) != 0) {
        say_cannot_write_errno(profile, errno);
        status = 1;
    }
    vexa_free(m);
    return status;
}
