// The program's version and the fixed names of its files.
#pragma once

constexpr const char* QV_VERSION = "0.0.3";
constexpr const char* QV_WINDOW_TITLE = "Quillorvane 0.0.3";
constexpr const char* QV_SETTINGS_FILE = "settings.ini";
constexpr const char* QV_EEPROM_FILE = "eeprom.nv";
