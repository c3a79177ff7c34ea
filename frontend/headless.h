// The headless run: frames back to back on the calling thread, the last picture as PPM, the
// sound as WAV, and the timing, profiling and native-code figures.
#pragma once

#include "frontend/options.h"
#include "frontend/sprite_history.h"

struct vexa_machine_t;
struct vexav_view_t;

// The board video's view of the machine's memories, with `spr` as the sprite image.
void qv_fill_view(const vexa_machine_t* m, const uint8_t* spr, vexav_view_t* view);

// Runs the frames on the set-up board, writes the files and frees the board. The exit status:
// 0, or 1 when the picture (or the sound) could not be written.
int qv_run_headless(vexa_machine_t* m, SpriteHistory* sh, const HeadlessOptions& h,
                    const NativeOptions& native);
