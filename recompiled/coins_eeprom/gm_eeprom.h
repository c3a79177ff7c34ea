// The serial EEPROM as the game drives it (pin shadow, ports, image layout) and the boot settings
// derived from the image.
#pragma once

#include "recompiled/game_map.h"

#include <cstdint>

// ---- Ports ------------------------------------------------------------------------------------------
constexpr uint32_t GM_PORT_WATCHDOG = 0x4A0000;  // any write reloads the watchdog
constexpr uint32_t GM_PORT_EEPROM_IN = 0x4A0001; // bit 0: the EEPROM's data out
constexpr uint32_t GM_PORT_EEPROM_PINS = 0x4A0013;

// ---- Game RAM ---------------------------------------------------------------------------------------
constexpr uint32_t GM_EEPROM_PORT_SHADOW = 0x40019C; // byte: last pin byte written
constexpr uint8_t EEPROM_SHADOW_DATA = 0x04;
constexpr uint8_t EEPROM_SHADOW_CLOCK = 0x08;
constexpr uint8_t EEPROM_SHADOW_SELECT = 0x10;

constexpr uint32_t EEPROM_IMAGE_WORDS = 64;
constexpr uint32_t EEPROM_ADDRESS_BITS = 6;
constexpr uint32_t EEPROM_DATA_BITS = 16;
// The words covered by the checksum; the last of them is the check word.
constexpr uint32_t EEPROM_CHECKED_WORDS = 16;

// Byte offsets in the image.
constexpr uint32_t EEPROM_TAG = 0; // 5 bytes
constexpr uint32_t EEPROM_TAG_LENGTH = 5;
constexpr uint32_t EEPROM_REGION = 5;
constexpr Field<uint32_t> EEPROM_ID_LONG{6};
constexpr uint32_t EEPROM_COIN_A = 12;
constexpr uint32_t EEPROM_COIN_B = 13;
constexpr uint32_t EEPROM_SOUND_SETTING = 14;
constexpr Field<uint16_t> EEPROM_HEADER_WORD{18}; // word 9
constexpr uint32_t EEPROM_COIN_C = 22;
constexpr uint32_t EEPROM_COIN_D = 23;
constexpr uint32_t EEPROM_CHECK_WORD = 30; // word 15

constexpr uint16_t GM_SETTINGS_UNFLIPPED = 0x8000; // game_settings bit 15 clear: flipped screen
constexpr uint8_t EEPROM_SOUND_SETTING_MASK = 0x3F;

// ---- Game ROM ---------------------------------------------------------------------------------------
constexpr uint32_t GM_ROM_EEPROM_TAG = 0x0EC920;
constexpr uint32_t GM_ROM_EEPROM_ID_LONG = 0x0EC926;
constexpr uint32_t GM_ROM_HEADER_LONG = 0x000338;
// The region whose coin rates are shared between slot pairs and whose start costs one credit.
constexpr uint16_t GM_REGION_SHARED_RATES = 2;
