// Native-code runtime: the instruction hook that runs recompiled routines in place of interpreted
// code, and verify mode, as far as the board core and the front end call it.
#pragma once

// Nonzero while a verification is pending: the recompiled run is done and the interpreter is still
// running the same routine for real. The frame scheduler lets it finish before interrupt level 2.
int vexa_native_verify_pending(void);
