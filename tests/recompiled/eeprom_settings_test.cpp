// The EEPROM image and the boot settings: the bit transfer and the image read against the board's
// EEPROM model, the checksum and check word, the header word, and the boot step's checks and the
// coin rates it derives.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/coins_eeprom/gm_eeprom.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

constexpr uint32_t PINS = GM_PORT_EEPROM_PINS;
constexpr uint32_t DOG = GM_PORT_WATCHDOG;

// The port writes of one bit transfer with the pin byte `pins` before it (clock low), sending
// `send` (D0's low word) and reading `got`.
std::vector<port_write_t> transfer_writes(uint8_t pins, uint16_t send, uint8_t got) {
    const uint8_t data = send ? (pins | 0x04) : (pins & ~0x04);
    return {{PINS, data},
            {PINS, uint8_t(data | 0x08)},
            {DOG, uint8_t(send >> 8)},
            {DOG + 1, uint8_t(send)},
            {PINS, data},
            {DOG, 0},
            {DOG + 1, got}};
}

// The EEPROM in the middle of a read command, about to shift out `word` on the next clock.
void eeprom_sending(Machine& m, uint16_t word) {
    m.board->eeprom.data[7] = word;
    m.board->eeprom.addr = 7;
    m.board->eeprom.state = EEPROM_SENDING;
    m.board->eeprom.bits = 0;
    m.board->eeprom.pins = EEPROM_PIN_CS;
    m.ram8(GM_EEPROM_PORT_SHADOW, EEPROM_SHADOW_SELECT);
}

} // namespace

TEST(EepromBitTransfer, Cases) {
    struct Case {
        const char* name;
        uint32_t d0;
        uint16_t word; // its bit 15 is the bit read
    };
    const Case cases[] = {{"send 1, read 1", 0x00000001, 0x8000},
                          {"any nonzero low word sends 1", 0xFFFF0102, 0x0000},
                          {"a zero low word sends 0", 0x00010000, 0x8000},
                          {"send 0, read 0", 0, 0x7FFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        eeprom_sending(m, c.word);
        m.regs.d[0] = c.d0;
        m.regs.d[1] = 0x11111111;
        ASSERT_EQ(m.call(Zq_0ECEB8, 0x0ECEB8), 0);
        const uint8_t got = c.word >> 15;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, got));
        EXPECT_TRUE(m.kept({D1, D2, D7, A0}));
        EXPECT_EQ(m.port_writes(), transfer_writes(EEPROM_SHADOW_SELECT, c.d0 & 0xFFFF, got));
        EXPECT_TRUE(m.ram8_is(GM_EEPROM_PORT_SHADOW, (c.d0 & 0xFFFF) ? 0x14 : 0x10));
        EXPECT_TRUE(m.changed_only({{GM_EEPROM_PORT_SHADOW, 1}}));
    }
}

// The whole image read from the board's EEPROM model, as the game bit-bangs it.
TEST(EepromImageRead, ReadsEveryWordFromTheChip) {
    Machine m;
    for (uint32_t n = 0; n < EEPROM_IMAGE_WORDS; n++)
        m.board->eeprom.data[n] = uint16_t(0x9E37 * (n + 1) ^ (n << 9));
    m.ram8(GM_EEPROM_PORT_SHADOW, 0x03); // the serial line's bits pass through untouched
    m.regs.d[1] = 0x11111111;
    m.regs.d[7] = 0x77777777;
    ASSERT_EQ(m.call(Zq_0ECBA2, 0x0ECBA2), 0);
    EXPECT_TRUE(m.returned());
    for (uint32_t n = 0; n < EEPROM_IMAGE_WORDS; n++)
        EXPECT_TRUE(m.ram16_is(GM_EEPROM_IMAGE + 2 * n, m.board->eeprom.data[n]));
    EXPECT_TRUE(m.kept({D1, D2, D7, A0, A6}));
    EXPECT_TRUE(m.reg(D0, 1)); // the last clock after the chip let go of data out
    EXPECT_EQ(m.board->eeprom.state, EEPROM_IDLE);
    EXPECT_TRUE(m.ram8_is(GM_EEPROM_PORT_SHADOW, 0x03));
    EXPECT_TRUE(m.changed_only(
        {{GM_EEPROM_IMAGE, 2 * EEPROM_IMAGE_WORDS}, {GM_EEPROM_PORT_SHADOW, 1}, {m.entry.a[7] - 12, 12}}));

    // Per word: select, 28 transfers of 7 writes, deselect before the last one.
    const std::vector<port_write_t>& w = m.port_writes();
    ASSERT_EQ(w.size(), 64u * (2 + 28 * 7));
    EXPECT_EQ(w[0], (port_write_t{PINS, 0x13}));
    std::vector<port_write_t> word0(w.begin() + 1, w.begin() + 1 + 7 * 4);
    std::vector<port_write_t> want;
    for (uint16_t bit : {0, 1, 1, 0}) {
        const auto t = transfer_writes(0x13, bit, 1);
        want.insert(want.end(), t.begin(), t.end());
    }
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(word0[i].address, want[i].address);
        if (want[i].address == PINS || want[i].address == DOG) {
            EXPECT_EQ(word0[i].value, want[i].value);
        }
    }
    EXPECT_EQ(w[1 + 7 * 27], (port_write_t{PINS, 0x03})); // chip select off before the last clock
}

// ---- Checksum, check word and header word ------------------------------------------------------------

TEST(EepromChecksum, SumAndFlags) {
    struct Case {
        const char* name;
        uint16_t word0, word15;
        uint16_t sum;
        const char* flags; // of the last addition
    };
    const Case cases[] = {{"valid image, the last add carries", 0x0001, 0xFFFF, 0x0000, "XZC"},
                          {"a sum of 1 fails", 0x0001, 0x0000, 0x0001, "xzcn"},
                          {"negative sum", 0x0000, 0x8000, 0x8000, "Nzc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_EEPROM_IMAGE, c.word0);
        m.ram16(GM_EEPROM_IMAGE + EEPROM_CHECK_WORD, c.word15);
        m.ram16(GM_EEPROM_IMAGE + 32, 0x1234); // word 16 lies outside the sum
        m.regs.d[6] = 0xABCD5555;
        m.regs.d[7] = 0x12340003;
        ASSERT_EQ(m.call(Zq_0ECBE4, 0x0ECBE4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D6, 0xABCD0000 | c.sum));
        EXPECT_TRUE(m.reg(D7, 0x1234FFFF));
        EXPECT_TRUE(m.reg(A0, 0x4001C0));
        EXPECT_TRUE(m.cc(c.flags));
        EXPECT_TRUE(m.changed_only({}));
    }
}

TEST(EepromChecksum, CheckWordMakesTheSumZero) {
    Machine m;
    for (uint32_t n = 0; n < 16; n++) m.ram16(GM_EEPROM_IMAGE + 2 * n, 0x3C5A * (n + 3));
    m.regs.d[6] = 0xABCD0000;
    ASSERT_EQ(m.call(Zq_0ECBF4, 0x0ECBF4), 0);
    EXPECT_TRUE(m.returned());
    uint32_t sum = 0;
    for (uint32_t n = 0; n < 15; n++) sum += 0x3C5A * (n + 3);
    EXPECT_TRUE(m.ram16_is(GM_EEPROM_IMAGE + EEPROM_CHECK_WORD, -sum));
    EXPECT_TRUE(m.reg(D6, 0xABCD0000 | ((0 - sum) & 0xFFFF)));
    EXPECT_TRUE(m.reg(A0, 0x4001BE));
    EXPECT_TRUE(m.changed_only({{GM_EEPROM_IMAGE + EEPROM_CHECK_WORD, 2}}));

    m.regs = m.entry;
    m.regs.a[7] = STACK_TOP;
    ASSERT_EQ(m.call(Zq_0ECBE4, 0x0ECBE4), 0);
    EXPECT_TRUE(m.reg(D6, 0xABCD0000));
    EXPECT_TRUE(m.cc("Z"));
}

TEST(EepromHeaderWord, FromTheRomHeader) {
    struct Case {
        uint32_t header;
        uint16_t word;
        bool z;
    };
    const Case cases[] = {
        {0x12345678, 0x0708, false}, {0x00000100, 0x0000, true}, {0xFFFFFFF0, 0x0F00, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Machine m;
        m.rom32(GM_ROM_HEADER_LONG, c.header);
        m.regs.d[1] = 0x55550000;
        m.regs.sr = SR_START | (c.z ? 0 : CC_Z);
        ASSERT_EQ(m.call(Zq_0ECB88, 0x0ECB88), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(GM_EEPROM_IMAGE, EEPROM_HEADER_WORD), c.word));
        EXPECT_TRUE(m.reg(D1, 0x55550000 | c.word));
        EXPECT_TRUE(m.cc(c.z ? "Z" : "z"));
        EXPECT_TRUE(m.changed_only({{field_addr(GM_EEPROM_IMAGE, EEPROM_HEADER_WORD), 2}}));
    }
}

// ---- Boot step -------------------------------------------------------------------------------------

namespace {

constexpr uint8_t TAG[5] = {'V', 'X', 'F', 'W', '1'};
constexpr uint32_t ID_LONG = 0x19930415;
constexpr uint32_t HEADER_LONG = 0x00000035; // header word 0x0305

struct boot_image_t {
    uint16_t region = 1;
    uint16_t settings = 0x8000; // unflipped, coin mode 0
    uint8_t coin_a = 0x12, coin_b = 0x23, sound = 0xC5, coin_c = 0x34, coin_d = 0x45;
    int checksum_off = 0; // added to the check word
    bool blank = false;
    int wrong = -1; // byte of the image made wrong: 0-4 tag, 5 region, 6 id long, 18 header word
};

// ROM and chip as the boot step finds them.
void boot_setup(Machine& m, const boot_image_t& b) {
    for (uint32_t i = 0; i < 5; i++) m.rom8(GM_ROM_EEPROM_TAG + i, TAG[i]);
    m.rom32(GM_ROM_EEPROM_ID_LONG, ID_LONG);
    m.rom16(GM_ROM_REGION_WORD, b.region);
    m.rom32(GM_ROM_HEADER_LONG, HEADER_LONG);
    uint8_t image[32] = {};
    for (uint32_t i = 0; i < 5; i++) image[i] = TAG[i];
    image[5] = uint8_t(b.region);
    for (uint32_t i = 0; i < 4; i++) image[6 + i] = uint8_t(ID_LONG >> (24 - 8 * i));
    image[10] = uint8_t(b.settings >> 8);
    image[11] = uint8_t(b.settings);
    image[12] = b.coin_a;
    image[13] = b.coin_b;
    image[14] = b.sound;
    image[18] = 0x03;
    image[19] = 0x05;
    image[22] = b.coin_c;
    image[23] = b.coin_d;
    if (b.wrong >= 0) image[b.wrong] ^= 0x40;
    uint16_t sum = 0;
    for (uint32_t n = 0; n < 15; n++) sum = uint16_t(sum + (image[2 * n] << 8 | image[2 * n + 1]));
    const uint16_t check = uint16_t(-sum + b.checksum_off);
    image[30] = uint8_t(check >> 8);
    image[31] = uint8_t(check);
    for (uint32_t n = 0; n < 64; n++)
        m.board->eeprom.data[n] = b.blank  ? 0xFFFF
                                  : n < 16 ? uint16_t(image[2 * n] << 8 | image[2 * n + 1])
                                           : uint16_t(n);
    // The RAM clear left markers in the credits words' high bytes and the counters' pointers.
    m.ram_words(GM_COIN_RATE_A, {0xAAAA, 0xBBBB, 0xAAAA, 0xBBBB, 0xAAAA, 0xBBBB, 0xAAAA, 0xBBBB});
    m.ram16(GM_CREDIT_PRICE, 0x0707);
    m.ram32(GM_COIN_UNIT_PTR_B, 0x11111111);
    m.ram32(GM_COIN_UNIT_PTR_D, 0x11111111);
}

} // namespace

TEST(BootSettings, ChecksAndDerivedSettings) {
    struct Case {
        const char* name;
        boot_image_t image;
        bool passes;       // every check passes: the step reaches the sound setting bytes
        uint16_t flip;     // screen_flip
        uint32_t rate_b;   // long at rate B
        uint32_t unit_ptr; // coin_unit_ptr_b
        uint16_t price;    // credit_price
        uint32_t rate_d = 0xAAAABBBB, unit_ptr_d = 0x11111111;
    };
    boot_image_t flipped;
    flipped.settings = 0x0000;
    boot_image_t sum_one;
    sum_one.checksum_off = 1;
    boot_image_t blank;
    blank.blank = true;
    boot_image_t region2_bits4;
    region2_bits4.region = 2;
    region2_bits4.settings = 0x8000 | 4 << 3;
    boot_image_t region2_bits3;
    region2_bits3.region = 2;
    region2_bits3.settings = 0x8000 | 3 << 3;
    boot_image_t bad_tag, bad_region, bad_id, bad_header;
    bad_tag.wrong = 4;
    bad_region.wrong = 5;
    bad_id.wrong = 9;
    bad_header.wrong = 19;
    const Case cases[] = {
        {"valid image, own rate for slot 2",
         {},
         true,
         0,
         0x0002BB03,
         GM_COIN_UNITS_B,
         0x0707,
         0x0004BB05,
         GM_COIN_UNITS_D},
        {"settings bit 15 clear flips the screen", flipped, true, 0xFFFF, 0x0002BB03, GM_COIN_UNITS_B, 0x0707,
         0x0004BB05, GM_COIN_UNITS_D},
        {"region 2, coin bits 4: slots 2 and 4 count apart", region2_bits4, true, 0, 0x0001BB02,
         GM_COIN_UNITS_B, 0, 0x0003BB04, GM_COIN_UNITS_D},
        {"region 2, other coin bits: slots 2 and 4 count into slots 1 and 3", region2_bits3, true, 0,
         0x0001BB02, GM_COIN_UNITS, 0, 0x0003BB04, GM_COIN_UNITS_C},
        {"a sum of 1 fails the checksum", sum_one, false, 0, 0xAAAABBBB, 0x11111111, 0x0707},
        {"a blank chip fails the tag", blank, false, 0, 0xAAAABBBB, 0x11111111, 0x0707},
        {"tag", bad_tag, false, 0, 0xAAAABBBB, 0x11111111, 0x0707},
        {"region byte", bad_region, false, 0, 0xAAAABBBB, 0x11111111, 0x0707},
        {"identification long", bad_id, false, 0, 0xAAAABBBB, 0x11111111, 0x0707},
        {"header word", bad_header, false, 0, 0xAAAABBBB, 0x11111111, 0x0707},
    };
    bool settings_native;
    {
        Machine scratch;
        settings_native = scratch.call(Zq_0F4624, 0x0F4624, {W(1), W(2), W(3), W(4)}) == 0;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        boot_setup(m, c.image);
        m.regs.a[6] = 0x0A6A6A6;
        m.regs.a[2] = 0x2A2A2A2A;
        // A failed check bails; a passing image bails too while the sound setting bytes' routine
        // is not native.
        const int32_t rc = m.call(Zq_0E90AE, 0x0E90AE);
        const bool completes = c.passes && settings_native;
        ASSERT_EQ(rc, completes ? 0 : -1);
        const uint32_t e = m.entry.a[7];
        EXPECT_TRUE(m.ram16_is(GM_SCREEN_FLIP, c.flip));
        for (uint32_t n = 0; n < 64; n++)
            ASSERT_TRUE(m.ram16_is(GM_EEPROM_IMAGE + 2 * n, m.board->eeprom.data[n]));
        EXPECT_TRUE(m.ram32_is(e - 4, 0x0A6A6A6)); // LINK A6 with its cleared local word
        EXPECT_TRUE(m.ram16_is(e - 6, 0));
        EXPECT_TRUE(m.ram32_is(GM_COIN_RATE_A, c.passes ? 0x0001BB02 : 0xAAAABBBB));
        EXPECT_TRUE(m.ram32_is(GM_COIN_RATE_B, c.rate_b));
        EXPECT_TRUE(m.ram32_is(GM_COIN_UNIT_PTR_B, c.unit_ptr));
        EXPECT_TRUE(m.ram16_is(GM_CREDIT_PRICE, c.price));
        if (c.passes) {
            for (uint32_t i = 0; i < 4; i++) {
                EXPECT_TRUE(m.ram16_is(e - 8 - 2 * i, 0x05)); // byte 14 AND 0x3F
            }
        }
        // Slots 3 and 4 come after the sound setting bytes.
        EXPECT_TRUE(m.ram32_is(GM_COIN_RATE_C, completes ? 0x0003BB04 : 0xAAAABBBB));
        EXPECT_TRUE(m.ram32_is(GM_COIN_RATE_D, completes ? c.rate_d : 0xAAAABBBB));
        EXPECT_TRUE(m.ram32_is(GM_COIN_UNIT_PTR_D, completes ? c.unit_ptr_d : 0x11111111));
        if (completes) {
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.reg(A2, 0x4001B8));
            EXPECT_TRUE(m.kept({A6}));
        }
        if (c.passes) {
            EXPECT_TRUE(m.changed_only({{GM_SCREEN_FLIP, 2},
                                        {GM_EEPROM_IMAGE, 128},
                                        {GM_EEPROM_PORT_SHADOW, 1},
                                        {GM_COIN_UNIT_PTR_B, 8},
                                        {GM_CREDIT_PRICE, 2},
                                        {GM_COIN_RATE_A, 16},
                                        {e - 32, 32}}));
        } else {
            EXPECT_TRUE(m.changed_only(
                {{GM_SCREEN_FLIP, 2}, {GM_EEPROM_IMAGE, 128}, {GM_EEPROM_PORT_SHADOW, 1}, {e - 32, 32}}));
        }
    }
}
