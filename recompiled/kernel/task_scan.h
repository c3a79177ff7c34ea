// The task kernel's scan: shared by the scheduler pass, the end of the running task and sleep. It
// looks for the next ready task from `current_task`/`task_index` on, resumes it by switching A7 to
// its saved context, or, past the last record, returns to the scheduler's caller.
#pragma once

#include "native/native_routine.h"

#include <cstdint>

// Scans from the record at `current_task`. With `a5_ok` false only a first record selected at once
// is handled; anything else bails. Sets `pc` to where the interpreter resumes.
int32_t zq_task_scan(native_mem_t* fm, native_regs_t* r, bool a5_ok);
// Steps `current_task` and `task_index` to the next record and scans from there.
int32_t zq_task_scan_next(native_mem_t* fm, native_regs_t* r);
