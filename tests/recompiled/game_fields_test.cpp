// Record fields that carry their width: a field is read and written at its own width only, a read
// gives what the byte-bus accessor of that width gives (a signed field or a signed read
// sign-extends), and a field offers no way to be added to an address as a plain offset.
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace recfix;

namespace {

// A word field cannot be handed to rd8/wr8 or added to a record address as a bare offset.
static_assert(!std::is_convertible_v<Field<uint16_t>, uint32_t>);
template <class F>
concept offset_like = requires(uint32_t record, F f) {
    record + f;
};
static_assert(!offset_like<Field<uint16_t>>);
static_assert(offset_like<uint32_t>);
static_assert(std::is_same_v<decltype(get(nullptr, 0, ACT_HIT_KIND)), uint32_t>);
static_assert(std::is_same_v<decltype(get_signed(nullptr, 0, ACT_HIT_KIND)), int32_t>);
static_assert(std::is_same_v<decltype(get(nullptr, 0, ACT_VSPEED)), int32_t>);

constexpr uint32_t REC = 0x404148;

TEST(GameFields, ReadsAtItsOwnWidth) {
    Machine m;
    // Every byte around the fields is set, so a read one byte too wide or too narrow shows.
    for (uint32_t i = 0; i < ACTOR_SIZE; ++i) m.ram8(REC + i, 0xA0 + (i & 0x1F));
    m.ram16(REC + 88, 0x8003);
    m.ram32(REC + 64, 0xFFFE8000);
    m.ram8(REC + 82, 0xFF);
    EXPECT_EQ(get(nullptr, REC, ACT_HIT_KIND), 0x8003u);
    EXPECT_EQ(get_signed(nullptr, REC, ACT_HIT_KIND), -0x7FFD);
    EXPECT_EQ(get(nullptr, REC, ACT_VSPEED), -0x18000);
    EXPECT_EQ(get(nullptr, REC, ACT_JUMP_DIR), 0xFFu);
    EXPECT_EQ(get(nullptr, REC, ACT_JUMP_HEIGHT_LOW), 0xA0u + (73 & 0x1F));
    EXPECT_EQ(field_addr(REC, ACT_HIT_KIND), REC + 88);
    EXPECT_EQ(field_width(ACT_HIT_KIND), 2u);
    EXPECT_EQ(field_width(ACT_VSPEED), 4u);
}

TEST(GameFields, WritesOnlyItsOwnBytes) {
    struct Case {
        const char* name;
        native_routine_fn write;
        ram_range_t bytes;
        uint32_t want; // read back at the field's width
    };
    const Case cases[] = {
        {"word: the high bits of the value dropped",
         [](native_mem_t* fm, native_regs_t*) { return set(fm, REC, ACT_HIT_KIND, 0x12340002), 0; },
         {REC + 88, 2},
         0x0002},
        {"byte",
         [](native_mem_t* fm, native_regs_t*) { return set(fm, REC, ACT_JUMP_DIR, 0x1FF), 0; },
         {REC + 82, 1},
         0xFF},
        {"long",
         [](native_mem_t* fm, native_regs_t*) { return set(fm, REC, ACT_VSPEED, 0xFFFC0000), 0; },
         {REC + 64, 4},
         0xFFFC0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (uint32_t i = 0; i < ACTOR_SIZE; ++i) m.ram8(REC + i, 0x55);
        ASSERT_EQ(m.run(c.write, 0), 0);
        EXPECT_TRUE(m.changed_only({c.bytes}));
        const uint32_t got = c.bytes.length == 1   ? m.peek8(c.bytes.address)
                             : c.bytes.length == 2 ? m.peek16(c.bytes.address)
                                                   : m.peek32(c.bytes.address);
        EXPECT_EQ(got, c.want);
    }
}

} // namespace
