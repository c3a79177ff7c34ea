// The headless run: frames back to back on the calling thread, the last picture as PPM, the
// sound as WAV, and the timing, profiling and native-code figures.
#pragma once

#include "frontend/options.h"
#include "frontend/sprite_history.h"

#include <string>

struct vexa_machine_t;
struct vexav_view_t;

// The board video's view of the machine's memories, with `spr` as the sprite image.
void qv_fill_view(const vexa_machine_t* m, const uint8_t* spr, vexav_view_t* view);

// Renders the view at the scale and writes it as PPM to path, through a temporary file put in
// place when complete: 0, or 1 with a message when the picture could not be rendered or written
// (nothing is written then, and an older file of that name stays as it was).
int qv_write_picture(const vexav_view_t* view, int scale, const char* path);

// The stereo frames that the sound of `frames` emulated frames fills (814 or 815 a frame, the
// fraction carried as the run carries it), counted only until they pass `limit`: the whole count
// when it is at most `limit`, else the first count past it. So the largest run is judged against
// a WAV's size limit without counting all its frames.
uint64_t qv_recorded_frames(int frames, uint64_t limit);

// Runs the frames on the set-up board, writes the files and frees the board; its files have been
// compared with one another and with those it reads (qv_run_files) before the board was set up.
// The exit status: 0, or 1 when a file it would write cannot be created, or its sound cannot fit a
// WAV (both checked before the first frame, which then does not run, and before any file is
// opened, so that a refused run leaves every file as it was), or a file or the report on standard
// output could not be written, or the picture not rendered; every such failure is named on
// standard error with the file and the reason, and no file is left half written. A profile is
// written by a verify run only.
int qv_run_headless(vexa_machine_t* m, SpriteHistory* sh, const HeadlessOptions& h,
                    const NativeOptions& native);
