// Reads the 64 words of the serial EEPROM bit by bit into eeprom_image: for each word a read
// command (start bit, opcode 10, six address bits), sixteen data bits highest first, then the chip
// deselected between two spare clocks.
#include "recompiled/coins_eeprom/gm_eeprom.h"
#include "recompiled/zq.h"

namespace {

// The return address of the bit transfer's call in the word loop. It lies below A7, where
// nothing reads it back.
constexpr uint32_t BIT_CALL_RETURN = 0x0ECBC4;

void set_pins(native_mem_t* fm, uint32_t pins) {
    wr8(fm, GM_EEPROM_PORT_SHADOW, pins);
    wr8(fm, GM_PORT_EEPROM_PINS, pins);
}

// The bit transfer without its RTS: the caller removes the return address it pushed.
void sECEB8(native_mem_t* fm, native_regs_t* r) {
    uint32_t pins = rd8(fm, GM_EEPROM_PORT_SHADOW) & ~EEPROM_SHADOW_DATA;
    if (r->d[0] & 0xFFFF) pins |= EEPROM_SHADOW_DATA;
    set_pins(fm, pins);
    pins |= EEPROM_SHADOW_CLOCK;
    set_pins(fm, pins);
    wr16(fm, GM_PORT_WATCHDOG, r->d[0]);
    r->d[0] = rd8(fm, GM_PORT_EEPROM_IN) & 1;
    pins &= ~EEPROM_SHADOW_CLOCK;
    set_pins(fm, pins);
    wr16(fm, GM_PORT_WATCHDOG, r->d[0]);
}

uint32_t transfer(native_mem_t* fm, native_regs_t* r, uint32_t bit) {
    r->d[0] = bit;
    zq_push32(fm, r, BIT_CALL_RETURN);
    sECEB8(fm, r);
    r->a[7] += 4;
    return r->d[0];
}

} // namespace

int32_t Zq_0ECBA2(native_mem_t* fm, native_regs_t* r) {
    // One leading clock, the start bit and the read opcode 10.
    static constexpr uint32_t command[] = {0, 1, 1, 0};
    for (uint32_t n = 0; n < EEPROM_IMAGE_WORDS; n++) {
        zq_save(fm, r, ZQ_D1 | ZQ_D7);
        set_pins(fm, rd8(fm, GM_EEPROM_PORT_SHADOW) | EEPROM_SHADOW_SELECT);
        for (uint32_t bit : command) transfer(fm, r, bit);
        for (uint32_t i = EEPROM_ADDRESS_BITS; i-- > 0;) transfer(fm, r, (n >> i) & 1);
        uint32_t word = 0;
        for (uint32_t i = 0; i < EEPROM_DATA_BITS; i++) word = word << 1 | transfer(fm, r, 0);
        transfer(fm, r, 0);
        set_pins(fm, rd8(fm, GM_EEPROM_PORT_SHADOW) & ~EEPROM_SHADOW_SELECT);
        transfer(fm, r, 0);
        wr16(fm, GM_EEPROM_IMAGE + 2 * n, word);
        zq_restore(fm, r, ZQ_D1 | ZQ_D7);
    }
    zq_rts(r);
    return 0;
}
