// A machine built from a test ROM set with a tiny guest program, on the real interpreter and the
// recording sound board.
#pragma once

#include "board/vexa.h"
#include "cpu/m68kcpu.h"
#include "support/romset_fixture/romset_fixture.h"
#include "tests/board/sound_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace board_fixture {

constexpr uint32_t STACK = 0x0041FFF0;
constexpr uint32_t ENTRY = 0x000400;
constexpr uint32_t IRQ2_HANDLER = 0x000500;
constexpr uint32_t IRQ3_HANDLER = 0x000600;
constexpr uint32_t TRAP_LOOP = 0x000700; // every other vector: a branch to itself
constexpr uint32_t LOOP = ENTRY + 4;     // after the interrupt mask is lowered

// Program ROM bytes with the vectors set; code is added with w().
struct Program {
    std::vector<uint8_t> rom = std::vector<uint8_t>(0x800, 0);
    Program() {
        l(0, STACK);
        l(4, ENTRY);
        for (uint32_t v = 2; v < 256; v++) l(4 * v, TRAP_LOOP);
        l(4 * 26, IRQ2_HANDLER);   // autovector of level 2
        l(4 * 27, IRQ3_HANDLER);   // autovector of level 3
        w(IRQ2_HANDLER, {0x4E73}); // RTE
        w(IRQ3_HANDLER, {0x4E73});
        w(TRAP_LOOP, {0x60FE}); // BRA.S *
    }
    void l(uint32_t a, uint32_t v) { w(a, {static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)}); }
    void w(uint32_t a, std::initializer_list<uint16_t> words) {
        for (uint16_t x : words) {
            rom[a] = static_cast<uint8_t>(x >> 8);
            rom[a + 1] = static_cast<uint8_t>(x);
            a += 2;
        }
    }
};

// Lowers the mask, then stops until an interrupt; every slice runs exactly its budget.
inline Program stop_program() {
    Program p;
    p.w(ENTRY, {0x46FC, 0x2000}); // MOVE #$2000,SR
    p.w(LOOP, {0x4E72, 0x2000});  // STOP #$2000
    p.w(LOOP + 4, {0x60FA});      // BRA.S LOOP
    return p;
}

// Lowers the mask, then runs NOPs in a loop: slices end on instruction boundaries.
inline Program nop_program() {
    Program p;
    p.w(ENTRY, {0x46FC, 0x2000});
    p.w(LOOP, {0x4E71, 0x4E71, 0x4E71, 0x60F8}); // NOP x3, BRA.S LOOP
    return p;
}

// A program that never lowers the mask: no interrupt is ever taken.
inline Program masked_program() {
    Program p;
    p.w(ENTRY, {0x4E71, 0x60FC}); // NOP, BRA.S ENTRY
    return p;
}

inline std::string zip_for(const Program& p) {
    static std::map<std::vector<uint8_t>, std::string> cache;
    auto it = cache.find(p.rom);
    if (it != cache.end()) return it->second;
    std::string path =
        romset_fixture::write_program_set(p.rom, "prog" + std::to_string(cache.size()) + ".zip");
    cache.emplace(p.rom, path);
    return path;
}

// One machine on the heap, created with vexa_init and freed at the end.
struct Board {
    std::unique_ptr<vexa_machine_t> owner = std::make_unique<vexa_machine_t>();
    vexa_machine_t* m = owner.get();
    explicit Board(const Program& p = stop_program()) {
        recorder::reset();
        char err[256] = "";
        int rc = vexa_init(m, zip_for(p).c_str(), err, sizeof err);
        EXPECT_EQ(rc, 0) << err;
    }
    ~Board() {
        m68k_set_instr_hook_callback(nullptr);
        vexa_free(m);
    }
};

} // namespace board_fixture
