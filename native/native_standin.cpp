// Stand-in for the native-code runtime until it lands: no recompiled routine runs, so no
// verification is ever pending.
#include "native/vexa_native.h"

int vexa_native_verify_pending(void) {
    return 0;
}
