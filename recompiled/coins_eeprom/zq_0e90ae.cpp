// Boot step of the EEPROM settings: reads the image, sets the screen orientation, checks the
// image against the game ROM and derives the coin rates, slot counters and sound setting bytes.
// A failed check bails, so the game's own recovery of the image runs on the interpreter.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/coins_eeprom/gm_eeprom.h"
#include "recompiled/zq.h"

namespace {

// Return addresses of the calls in the step's body. They lie below A7, where nothing reads them
// back.
constexpr uint32_t READ_CALL_RETURN = 0x0E90BC;
constexpr uint32_t CHECKSUM_CALL_RETURN = 0x0E90C2;
constexpr uint32_t SOUND_SETTINGS_CALL_RETURN = 0x0E90C8;
constexpr uint32_t SOUND_SETTING_WORDS = 4;
// The image's address kept in A2 at the end.
constexpr uint32_t IMAGE_A2 = GM_EEPROM_IMAGE + 0x18;

uint8_t image8(native_mem_t* fm, uint32_t offset) {
    return static_cast<uint8_t>(rd8(fm, GM_EEPROM_IMAGE + offset));
}

bool image_matches_rom(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t i = 0; i < EEPROM_TAG_LENGTH; i++)
        if (image8(fm, EEPROM_TAG + i) != rd8(fm, GM_ROM_EEPROM_TAG + i)) return false;
    if (image8(fm, EEPROM_REGION) != (rd16(fm, GM_ROM_REGION_WORD) & 0xFF)) return false;
    if (zq_call(fm, r, CHECKSUM_CALL_RETURN, Zq_0ECBE4) < 0) return false;
    if ((r->d[6] & 0xFFFF) != 0) return false;
    if (get(fm, GM_EEPROM_IMAGE, EEPROM_ID_LONG) != rd32(fm, GM_ROM_EEPROM_ID_LONG)) return false;
    const uint32_t header = rd32(fm, GM_ROM_HEADER_LONG);
    const uint32_t header_word = (header & 0x0F) | ((header >> 4) & 0x0F) << 8;
    return get(fm, GM_EEPROM_IMAGE, EEPROM_HEADER_WORD) == header_word;
}

// A coin setting byte: coins in the high nibble, credits in the low one. The credits word's high
// byte is left as the RAM clear made it.
void set_rate(native_mem_t* fm, uint32_t rate, uint8_t setting) {
    set(fm, rate, COIN_RATE_COINS, setting >> 4);
    set(fm, rate, COIN_RATE_CREDITS_LOW, setting & 0x0F);
}

// Slots 2 and 4: their own rate, or in the shared-rates region the rate of slot 1 or 3 and, unless
// every slot counts apart, the coin counter of that slot too.
void set_second_slot(native_mem_t* fm, bool shared, bool per_slot, uint32_t first_rate, uint8_t setting,
                     uint32_t unit_ptr, uint32_t first_units, uint32_t own_units) {
    const uint32_t rate = first_rate + 4;
    if (shared) {
        wr32(fm, rate, rd32(fm, first_rate));
        wr32(fm, unit_ptr, per_slot ? own_units : first_units);
        wr16(fm, GM_CREDIT_PRICE, 0);
    } else {
        set_rate(fm, rate, setting);
        wr32(fm, unit_ptr, own_units);
    }
}

} // namespace

int32_t Zq_0E90AE(native_mem_t* fm, native_regs_t* r) {
    // LINK A6,#-2 with the local word cleared.
    zq_push32(fm, r, r->a[6]);
    r->a[6] = r->a[7];
    r->a[7] -= 2;
    wr16(fm, r->a[7], 0);

    if (zq_call(fm, r, READ_CALL_RETURN, Zq_0ECBA2) < 0) return -1;
    const uint32_t settings = rd16(fm, GM_GAME_SETTINGS);
    wr16(fm, GM_SCREEN_FLIP, (settings & GM_SETTINGS_UNFLIPPED) ? 0 : 0xFFFF);
    if (!image_matches_rom(fm, r)) return -1;

    const bool shared = rd16(fm, GM_ROM_REGION_WORD) == GM_REGION_SHARED_RATES;
    const bool per_slot = ((settings >> COIN_MODE_SHIFT) & COIN_MODE_MASK) == COIN_MODE_PER_SLOT;
    set_rate(fm, GM_COIN_RATE_A, image8(fm, EEPROM_COIN_A));
    set_second_slot(fm, shared, per_slot, GM_COIN_RATE_A, image8(fm, EEPROM_COIN_B), GM_COIN_UNIT_PTR_B,
                    GM_COIN_UNITS, GM_COIN_UNITS_B);

    const uint32_t sound = image8(fm, EEPROM_SOUND_SETTING) & EEPROM_SOUND_SETTING_MASK;
    for (uint32_t i = 0; i < SOUND_SETTING_WORDS; i++) zq_push16(fm, r, sound);
    if (zq_call(fm, r, SOUND_SETTINGS_CALL_RETURN, Zq_0F4624) < 0) return -1;
    r->a[7] += 2 * SOUND_SETTING_WORDS;

    set_rate(fm, GM_COIN_RATE_C, image8(fm, EEPROM_COIN_C));
    set_second_slot(fm, shared, per_slot, GM_COIN_RATE_C, image8(fm, EEPROM_COIN_D), GM_COIN_UNIT_PTR_D,
                    GM_COIN_UNITS_C, GM_COIN_UNITS_D);

    r->a[2] = IMAGE_A2;
    // UNLK A6 and RTS.
    r->a[7] = r->a[6];
    r->a[6] = zq_pop32(fm, r);
    zq_rts(r);
    return 0;
}
