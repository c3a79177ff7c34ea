// One bit transfer with the serial EEPROM: the data bit out on a clock pulse, the data-out line
// read while the clock is high. D0's low word is the bit to send; D0 comes back as the bit read.
#include "recompiled/coins_eeprom/gm_eeprom.h"
#include "recompiled/zq.h"

int32_t Zq_0ECEB8(native_mem_t* fm, native_regs_t* r) {
    uint32_t pins = rd8(fm, GM_EEPROM_PORT_SHADOW) & ~EEPROM_SHADOW_DATA;
    if (r->d[0] & 0xFFFF) pins |= EEPROM_SHADOW_DATA;
    wr8(fm, GM_EEPROM_PORT_SHADOW, pins);
    wr8(fm, GM_PORT_EEPROM_PINS, pins);
    pins |= EEPROM_SHADOW_CLOCK;
    wr8(fm, GM_EEPROM_PORT_SHADOW, pins);
    wr8(fm, GM_PORT_EEPROM_PINS, pins);
    // The game's delay loop after each edge kicks the watchdog with D0; the waiting itself is not
    // needed, since a read never makes the EEPROM busy.
    wr16(fm, GM_PORT_WATCHDOG, r->d[0]);
    r->d[0] = rd8(fm, GM_PORT_EEPROM_IN) & 1;
    pins &= ~EEPROM_SHADOW_CLOCK;
    wr8(fm, GM_EEPROM_PORT_SHADOW, pins);
    wr8(fm, GM_PORT_EEPROM_PINS, pins);
    wr16(fm, GM_PORT_WATCHDOG, r->d[0]);
    zq_rts(r);
    return 0;
}
