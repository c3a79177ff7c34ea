// Reading and writing a bit field in memory with the same access shape both ways (byte, word,
// word and byte, long, long and byte), so that every bit outside the field is written back as read.
#include "cpu/m68kinternal.h"

m68ki_bitfield_t m68ki_load_bitfield(uint32_t address, uint32_t offset, uint32_t width) {
    m68ki_bitfield_t f = {0, 0, 0};
    uint32_t bytes = (offset + width + 7) / 8;
    switch (bytes) {
        case 1: f.raw = m68ki_read_8_fc(address) << 24; break;
        case 2: f.raw = m68ki_read_16_fc(address) << 16; break;
        case 3:
            f.raw = m68ki_read_16_fc(address) << 16;
            f.raw |= m68ki_read_8_fc(address + 2) << 8;
            break;
        case 4: f.raw = m68ki_read_32_fc(address); break;
        default:
            f.raw = m68ki_read_32_fc(address);
            f.extra = m68ki_read_8_fc(address + 4);
            break;
    }
    f.shifted = f.raw << offset;
    if (bytes == 5) f.shifted |= f.extra >> (8 - offset);
    return f;
}

void m68ki_store_bitfield(uint32_t address, uint32_t offset, uint32_t width, uint32_t data, uint32_t raw,
                          uint32_t extra) {
    uint32_t keep = offset ? raw & ~(0xFFFFFFFFu >> offset) : 0;
    uint32_t out = keep | (data >> offset);
    switch ((offset + width + 7) / 8) {
        case 1: m68ki_write_8_fc(address, out >> 24); break;
        case 2: m68ki_write_16_fc(address, out >> 16); break;
        case 3:
            m68ki_write_16_fc(address, out >> 16);
            m68ki_write_8_fc(address + 2, out >> 8);
            break;
        case 4: m68ki_write_32_fc(address, out); break;
        default:
            m68ki_write_32_fc(address, out);
            m68ki_write_8_fc(address + 4, (extra & (0xFFu >> offset)) | ((data << (8 - offset)) & 0xFF));
            break;
    }
}
