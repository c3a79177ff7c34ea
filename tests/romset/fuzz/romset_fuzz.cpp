// libFuzzer target for the ROM set loader: every input is a zip archive on disk. Whatever the
// bytes, the loader must answer 0 or -1 with a terminated message and leave nothing allocated
// after kz_romset_free.
#include "board/romset.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/qv_romset_fuzz_" + std::to_string(getpid()) + ".zip";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    rom_region_t r[ROM_REGION_COUNT];
    char err[256];
    memset(err, 'X', sizeof err);
    int rc = kz_romset_load(r, path.c_str(), err, sizeof err);
    if (rc != 0) {
        if (!memchr(err, '\0', sizeof err)) abort();
        for (const rom_region_t& x : r)
            if (x.data || x.size) abort();
    }
    kz_romset_free(r);
    return 0;
}
