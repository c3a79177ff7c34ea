// The sound board's output path: ES5505 samples become commands for the DSP worker, which runs
// the ES5510, mixes, applies the gains and resamples to 48 kHz into the output ring.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sched.h>

#include "sound/korvu_oq_board.h"

namespace {

constexpr int32_t SUM_LIMIT = 0x7FFFF; // the chip's serial outputs carry 20 bits
// A clamped sum of 524287 scales to about 5898, so a serial value fits 16 bits with headroom until
// the gain exceeds about 5.5.
constexpr double SERIAL_SCALE = 0.01125;
constexpr uint32_t WAKE_BATCH = 64;               // an idle worker is woken once this many commands wait
constexpr uint64_t OUT_FRAME_TIME = SOUND_CPU_HZ; // one 48 kHz frame in audio-time units

// The single command used when no worker runs.
dsp_cmd_t inline_ev;

// Clips before the cast, because converting a double outside the target range to an integer is
// undefined. Values in range are truncated toward zero.
int16_t to_s16(double v) {
    if (v > 32767.0) return 32767;
    if (v < -32768.0) return -32768;
    return int16_t(v);
}

// Holds a voice sum in the signed 20-bit range, -524288 to 524287.
int32_t clamp20(int32_t v) {
    return v > SUM_LIMIT ? SUM_LIMIT : v < -SUM_LIMIT - 1 ? -SUM_LIMIT - 1 : v;
}

// Signals with the lock held. The worker keeps the lock from its last look at cmd_write until it
// waits, so the signal cannot fall between the two and be lost.
void wake_worker(oq_board_t* b) {
    pthread_mutex_lock(&b->lock);
    pthread_cond_signal(&b->cv_work);
    pthread_mutex_unlock(&b->lock);
}

// Appends one stereo frame. ring_read and ring_count are in frames, not samples, and the masking
// needs OQ_AUDIO_RING to be a power of two. A full ring keeps its count and moves ring_read on
// instead.
void ring_store(oq_board_t* b, int16_t l, int16_t r) {
    uint32_t slot;
    if (b->ring_count == OQ_AUDIO_RING) {
        // Full: the oldest frame gives way.
        slot = b->ring_read;
        b->ring_read = (b->ring_read + 1) & (OQ_AUDIO_RING - 1);
    } else {
        slot = (b->ring_read + b->ring_count) & (OQ_AUDIO_RING - 1);
        b->ring_count++;
    }
    b->audio_ring[2 * slot] = l;
    b->audio_ring[2 * slot + 1] = r;
}

} // namespace

// Hands out the next free command without publishing it: the caller fills it and then calls
// dsp_commit. Taking twice without a commit gives the same slot again. cmd_write may be loaded
// relaxed because only the committing thread changes it.
dsp_cmd_t* dsp_take_slot(oq_board_t* b) {
    if (!b->worker_running) return &inline_ev;
    const uint32_t w = b->cmd_write.load(std::memory_order_relaxed);
    // Both counters run freely and are masked only when indexing, so the unsigned difference stays
    // right across a wrap. The acquire pairs with the worker's release of cmd_read, so a slot is
    // reused only after its batch has been applied.
    while (w - b->cmd_read.load(std::memory_order_acquire) > OQ_DSP_RING - 1) {
        wake_worker(b);
        sched_yield();
    }
    return &b->dsp_ring[w & (OQ_DSP_RING - 1)];
}

// Publishes the slot from dsp_take_slot, or applies the command at once on the calling thread when
// no worker runs.
void dsp_commit(oq_board_t* b, dsp_cmd_t* cmd) {
    if (!b->worker_running) {
        const int64_t t0 = kz_prof_on ? kz_prof_now() : 0;
        dsp_apply(b, cmd);
        if (kz_prof_on) kz_prof_ns[KZ_PROF_ES5510] += uint64_t(kz_prof_now() - t0);
        return;
    }
    const uint32_t w = b->cmd_write.load(std::memory_order_relaxed) + 1;
    // The release store makes the filled slot visible before the new count; the worker's acquire
    // load of cmd_write is the other half.
    b->cmd_write.store(w, std::memory_order_release);
    // With 63 commands waiting an idle worker stays asleep, and the 64th wakes it. A smaller
    // remainder waits until dsp_drain signals for it.
    if (b->worker_idle.load(std::memory_order_acquire) &&
        w - b->cmd_read.load(std::memory_order_acquire) >= WAKE_BATCH)
        wake_worker(b);
}

// Consumer side of the command ring. It applies everything published so far as one batch, in
// order, and sleeps when it has caught up.
void* dsp_worker(void* arg) {
    oq_board_t* b = static_cast<oq_board_t*>(arg);
    for (;;) {
        const uint32_t i = b->cmd_read.load(std::memory_order_relaxed);
        const uint32_t end = b->cmd_write.load(std::memory_order_acquire);
        if (i == end) {
            pthread_mutex_lock(&b->lock);
            // The count is read again under the lock because commands may have arrived since the
            // first look, and because a condition wait can return without a signal.
            while (b->cmd_write.load(std::memory_order_acquire) == i && !b->worker_stop.load()) {
                b->worker_idle.exchange(1);
                // Reaching this point means every published command is done, which is what
                // dsp_drain waits to hear. The wait below then gives up the lock.
                pthread_cond_broadcast(&b->cv_drained);
                pthread_cond_wait(&b->cv_work, &b->lock);
            }
            b->worker_idle.exchange(0);
            // A stop request counts only with an empty ring; otherwise the loop goes round and
            // applies the remaining commands first.
            const bool stop = b->worker_stop.load() && b->cmd_write.load(std::memory_order_acquire) == i;
            pthread_mutex_unlock(&b->lock);
            if (stop) return nullptr;
            continue;
        }
        // Every batch is timed: kz_prof_on belongs to the driving thread, which folds the sum
        // in at the drain while profiling is on. Two clock reads per batch of 64 or more.
        const int64_t t0 = kz_prof_now();
        for (uint32_t k = i; k != end; k++) dsp_apply(b, &b->dsp_ring[k & (OQ_DSP_RING - 1)]);
        b->dsp_ns.fetch_add(uint64_t(kz_prof_now() - t0), std::memory_order_relaxed);
        // Released only after the whole batch, so a thread that sees this count also sees the DSP
        // state and output frames the batch produced.
        b->cmd_read.store(end, std::memory_order_release);
    }
}

// Waits until the worker has applied every committed command. After that the driving thread can
// read the output ring, as long as it commits nothing new in between.
void dsp_drain(oq_board_t* b) {
    if (!b->worker_running) return;
    const uint32_t w = b->cmd_write.load(std::memory_order_relaxed);
    if (b->cmd_read.load(std::memory_order_acquire) != w) {
        pthread_mutex_lock(&b->lock);
        // The worker may be asleep on fewer than 64 commands, which dsp_commit does not signal
        // for.
        pthread_cond_signal(&b->cv_work);
        while (b->cmd_read.load(std::memory_order_acquire) != w) pthread_cond_wait(&b->cv_drained, &b->lock);
        pthread_mutex_unlock(&b->lock);
    }
    // The sum is taken and cleared even with profiling off, so that time is not charged to a later
    // profile.
    const uint64_t ns = b->dsp_ns.exchange(0, std::memory_order_relaxed);
    if (kz_prof_on) kz_prof_ns[KZ_PROF_ES5510] += ns;
}

// Carries out one command, on the worker or directly from dsp_commit. A halt or register write
// travels in the same queue as the samples, so it takes effect between the right two of them.
void dsp_apply(oq_board_t* b, const dsp_cmd_t* c) {
    es5510_t* es = &b->es5510;
    switch (c->kind) {
        case DSP_CMD_HOST_WRITE: es5510_host_write(es, c->reg, c->value); return;
        case DSP_CMD_HALT: es->halt = c->value != 0; return;
        case DSP_CMD_SAMPLE: break;
        default: return;
    }
    // The program's inputs are ser[0] to ser[5] and its output is read from ser[6] and ser[7].
    // While the DSP is halted the frame does nothing and those two keep their last values.
    std::memcpy(es->ser, c->ser_in, sizeof c->ser_in);
    es5510_run_frame(es);
    const double nl = (es->ser[6] + c->dry[0]) * 0.5 * c->gain[0];
    const double nr = (es->ser[7] + c->dry[1]) * 0.5 * c->gain[1];
    // Linear resampling between the previous mix at prev_time and this one at cur_time. With 32
    // voices the chip runs at 29761 Hz, so one sample covers about 1.6 output frames and yields
    // one or two; at higher chip rates a sample may yield none.
    if (c->cur_time >= b->next_out_time) {
        const double prev = double(c->prev_time);
        const double span = double(c->cur_time - c->prev_time);
        while (b->next_out_time <= c->cur_time) {
            // A zero span would divide by zero, so the new value is taken whole.
            const double f = span > 0 ? (double(b->next_out_time) - prev) / span : 1.0;
            ring_store(b, to_s16(b->last_out[0] + f * (nl - b->last_out[0])),
                       to_s16(b->last_out[1] + f * (nr - b->last_out[1])));
            b->next_out_time += OUT_FRAME_TIME;
        }
    }
    // Kept unrounded and updated even when no frame was due, since the next interpolation starts
    // from here.
    b->last_out[0] = nl;
    b->last_out[1] = nr;
}

// Runs the ES5505 up to sound-CPU cycle t and queues one command per sample. Multiplying by
// AUDIO_RATE gives audio-time units, in which both chip samples and output frames have
// whole-number lengths. Call it before a change that must not affect earlier samples, as
// halt_command does.
void sync_audio(oq_board_t* b, uint64_t t) {
    const uint64_t now = t * AUDIO_RATE;
    if (now < b->next_sample_time) return;
    const uint64_t period = es5505_sample_period(b->es5505.active);
    do {
        int32_t out[8];
        if (kz_prof_on) {
            const int64_t t0 = kz_prof_now();
            es5505_sample(&b->es5505, out);
            kz_prof_ns[KZ_PROF_ES5505] += uint64_t(kz_prof_now() - t0);
        } else {
            es5505_sample(&b->es5505, out);
        }
        dsp_cmd_t* c = dsp_take_slot(b);
        c->kind = DSP_CMD_SAMPLE;
        c->reg = c->value = 0;
        for (int i = 0; i < 8; i++) out[i] = clamp20(out[i]);
        // Pair 0 skips the DSP and is mixed in as the dry signal. Pairs 1 to 3 become ser_in[0] to
        // ser_in[5]; pair 3 right, out[7], lands in ser_in[5].
        c->dry[0] = out[0] * SERIAL_SCALE * b->gain[0];
        c->dry[1] = out[1] * SERIAL_SCALE * b->gain[1];
        for (int p = 1; p < 4; p++) {
            c->ser_in[2 * (p - 1)] = to_s16(out[2 * p] * SERIAL_SCALE * b->gain[0]);
            c->ser_in[2 * (p - 1) + 1] = to_s16(out[2 * p + 1] * SERIAL_SCALE * b->gain[1]);
        }
        // The gains travel with the sample because the worker may apply it much later, when the
        // board's gains have already changed.
        c->gain[0] = b->gain[0];
        c->gain[1] = b->gain[1];
        c->prev_time = b->prev_sample_time;
        c->cur_time = b->next_sample_time;
        dsp_commit(b, c);
        b->prev_sample_time = b->next_sample_time;
        b->next_sample_time += period;
    } while (now >= b->next_sample_time);
}

// Number of stereo frames ready. The drain comes first because the worker changes ring_count
// without taking the lock.
int oq_audio_pending(oq_board_t* b) {
    dsp_drain(b);
    return int(b->ring_count);
}

// Copies up to the requested number of frames and returns how many it copied. It does not pad with
// silence, and out needs room for two samples per frame.
int oq_render(oq_board_t* b, int16_t* out, int frames) {
    dsp_drain(b);
    if (frames <= 0 || b->ring_count == 0) return 0;
    const uint32_t n = std::min<uint32_t>(uint32_t(frames), b->ring_count);
    // The copy splits where the ring wraps: with ring_read 10 frames before the end and n = 25, 10
    // frames come from the end and 15 from the start.
    const uint32_t first = std::min<uint32_t>(n, OQ_AUDIO_RING - b->ring_read);
    std::memcpy(out, &b->audio_ring[2 * b->ring_read], first * 2 * sizeof(int16_t));
    std::memcpy(out + 2 * first, &b->audio_ring[0], (n - first) * 2 * sizeof(int16_t));
    b->ring_count -= n;
    b->ring_read = (b->ring_read + n) & (OQ_AUDIO_RING - 1);
    return int(n);
}
