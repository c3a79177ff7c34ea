// Everything a recompiled routine's file needs: the accessors, the stack and MOVEM helpers, 68000
// arithmetic and branch conditions, calls between routines, the argument view, the A-line call
// sites, the shared game map and every routine's declaration.
#pragma once

#include "native/native_routine.h"
#include "recompiled/aline.h"
#include "recompiled/game_map.h"
#include "recompiled/zq_args.h"
#include "recompiled/zq_call.h"
#include "recompiled/zq_ops.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"
