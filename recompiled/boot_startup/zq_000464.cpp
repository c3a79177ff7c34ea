// Start-up: registers the four record tables with the sprite system. The twelve longs pushed for
// the four registrations stay on the stack until the routine returns past them.
#include "recompiled/zq.h"

int32_t Zq_000464(native_mem_t* fm, native_regs_t* r) {
    struct table_t {
        uint32_t base, size_count, opcode;
    };
    static constexpr table_t tables[] = {{GM_DISPLAY_TABLE, 0x00200058, 0x000474},
                                         {GM_OBJECT_TABLE, 0x004000A0, 0x000488},
                                         {GM_ACTOR_TABLE, 0x00800014, 0x00049C},
                                         {GM_PANEL_TABLE, 0x00200010, 0x0004B0}};
    const uint32_t pc = r->pc;
    for (const table_t& t : tables) {
        zq_push32(fm, r, t.base);
        zq_push32(fm, r, t.size_count);
        zq_push32(fm, r, GM_TABLE_KIND_PRIORITY);
        if (linea_a023(fm, r, t.opcode + 2) < 0) return -1;
    }
    r->a[7] += 52;
    r->pc = pc;
    return 0;
}
