// Inner pieces of the HD upscaler, shared by its source file and its tests: the job record, the
// colour distance, the corner rule, the per-chunk worker and the thread split.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

// Source rows handed out per claim of the shared row counter.
constexpr int HD_CHUNK_ROWS = 16;
// Threads that share a frame, the caller included.
constexpr int HD_MAX_THREADS = 8;
// Frames shorter than this are done on the calling thread alone.
constexpr int HD_MIN_THREADED_ROWS = 32;

// One call's job, on the caller's stack for the whole call.
struct hd_job_t {
    const uint32_t* src;
    uint32_t* dst;
    int width;
    int height;
    int scale;
    std::atomic<int> next_row;
};

// Distance of two pixels from their R, G and B (BT.601 luma and colour-difference weights);
// 0 for equal pixels, at most 12,240.
inline uint32_t color_dist(uint32_t a, uint32_t b) {
    if (a == b) return 0;
    const int dr = static_cast<int>(a >> 24) - static_cast<int>(b >> 24);
    const int dg = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int db = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int y = 299 * dr + 587 * dg + 114 * db;
    const int u = -169 * dr - 331 * dg + 500 * db;
    const int v = 500 * dr - 419 * dg - 81 * db;
    const uint32_t ay = static_cast<uint32_t>(y < 0 ? -y : y) / 1000;
    const uint32_t au = static_cast<uint32_t>(u < 0 ? -u : u) / 1000;
    const uint32_t av = static_cast<uint32_t>(v < 0 ? -v : v) / 1000;
    return 48 * ay + 7 * au + 6 * av;
}

// Corner rule, written for the bottom-right corner and fed with the roles of the corner in hand.
// Returns the edge type 0..3; for a type other than 0 *px is the colour to blend towards.
inline int hd_classify_corner(uint32_t e, uint32_t f, uint32_t h, uint32_t i, uint32_t b, uint32_t d,
                              uint32_t c, uint32_t g, uint32_t f4, uint32_t h5, uint32_t i4, uint32_t i5,
                              uint32_t* px) {
    if (e == f || e == h) return 0;
    const uint32_t we =
        color_dist(e, c) + color_dist(e, g) + color_dist(i, f4) + color_dist(i, h5) + 4 * color_dist(h, f);
    const uint32_t wi =
        color_dist(h, d) + color_dist(h, i5) + color_dist(f, i4) + color_dist(f, b) + 4 * color_dist(e, i);
    if (!(we < wi)) return 0;
    *px = color_dist(e, h) < color_dist(e, f) ? h : f;
    if (e == c || e == g) return 1;
    const uint32_t ke = color_dist(f, g);
    const uint32_t ki = color_dist(h, c);
    const bool along_h = 2 * ke <= ki && d != g;
    const bool along_f = ke >= 2 * ki && b != c;
    if (along_h && !along_f) return 2;
    if (along_f && !along_h) return 3;
    return 1;
}

// Upscales source rows y0 <= y < y1, writing exactly destination rows y0*s .. y1*s - 1.
void upscale_rows(hd_job_t* job, int y0, int y1);

// Worker body: claims chunks from job->next_row until the frame is used up. arg is the job.
void* hd_worker(void* arg);

// Processor count clamped to the thread range 1..HD_MAX_THREADS.
int hd_clamp_thread_count(long processors);

// The processor count, read from the system on first use and kept; safe from any thread.
int hd_thread_count();

// Starts one worker thread; 0 on success. The upscaler uses pthread_create; tests pass failing ones.
using hd_start_fn = int (*)(pthread_t* thread, void* (*body)(void*), void* arg);

// Runs a filled job on `threads` threads (the caller and up to threads - 1 workers started with
// start); returns the number of workers that started, all of them joined.
int hd_run_job(hd_job_t* job, int threads, hd_start_fn start);
