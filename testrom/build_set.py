#!/usr/bin/env python3
"""Builds the fourteen files of the open test ROM set.

  build_set.py MAIN.bin SOUND.bin OUTDIR

MAIN.bin is the assembled main program (bus address 0 onwards), SOUND.bin the assembled sound
program (sound-CPU address 0xC00000 onwards). The script adds the prepared video images the main
program copies at boot, the playfield and sprite graphics, and the sample waveforms, lays out the
seven ROM regions and splits and interleaves them into the fourteen files in the ROM table's row
order, as rom00.bin .. rom13.bin. The packer then forces each file's CRC-32 through its last four
bytes, which every region leaves unused.
"""
import math
import os
import sys

PROGRAM_SIZE = 0x200000
GFX4_SIZE = 0x200000
GFX2_SIZE = 0x100000
SOUND_SIZE = 0x180000
SAMPLES_SIZE = 0x800000

# Where the main program finds its images (the same numbers as in main.s).
IMG_PAL = 0x010000
IMG_PF = 0x018000
IMG_TEXT = 0x020000
IMG_CHR = 0x022000
IMG_LINE = 0x024000
IMG_PIVOT = 0x034000
IMG_SPR = 0x044000

# Sample words of the three waveforms in bank 0 (the same numbers as in sound.s).
WAVE_SINE = 0x1000
WAVE_SQUARE = 0x2000
WAVE_TRIANGLE = 0x3000
WAVE_LEN = 256

# Palette blocks of sixteen entries.
COL_CHECKER = 1
COL_GRADIENT = 2
COL_MOVER = 3
COL_JOY = 4
COL_TEXT = 5
COL_WINDOW = 6
COL_PIVOT = 7

# Sprites take their colours from palette entries 0x1000 on.
SPRITE_PALETTE = 0x1000

# Playfield tiles.
TILE_CHECKER = 1
TILE_GRADIENT = 2
TILE_DIGIT0 = 3  # 3 .. 12
TILE_FRAME = 13
# Sprite tiles.
SPR_BALL = 1
SPR_BLOCK = 2
# Character cells of the text layer.
CELL_DIGIT0 = 16  # 16 .. 25
CELL_C = 26
CELL_S = 27

# A 5 x 7 font of the ten digits, one string of seven rows of five columns each.
DIGITS = [
    "01110100011001110101110011000101110",
    "00100011000010000100001000010001110",
    "01110100010000100010001000100011111",
    "11111000100010000010000011000101110",
    "00010001100101010010111110001000010",
    "11111100001111000001000011000101110",
    "00110010001000011110100011000101110",
    "11111000010001000100010000100001000",
    "01110100011000101110100011000101110",
    "01110100011000101111000010001001100",
]
# The two labels of the counters the program prints: C(redits) and S(tarts).
LETTER_C = "01110100011000010000100001000101110"
LETTER_S = "01111100001000001110000010000111110"


def glyph_on(glyph, x, y):
    """Pixel (x, y) of a 5 x 7 glyph."""
    return 0 <= x < 5 and 0 <= y < 7 and glyph[5 * y + x] == "1"


def digit_on(d, x, y):
    """Pixel (x, y) of digit d in its 5 x 7 grid."""
    return glyph_on(DIGITS[d], x, y)


def put16(buf, at, w):
    buf[at] = (w >> 8) & 0xFF
    buf[at + 1] = w & 0xFF


def get16(buf, at):
    return buf[at] << 8 | buf[at + 1]


def pf_pixel(g4, g2, t, x, y, v):
    row = 16 * t + y
    sh = 4 * (x & 1)
    i = 8 * row + x // 2
    g4[i] = (g4[i] & ~(15 << sh) & 0xFF) | (v & 15) << sh
    for b in range(2):
        j = 64 * t + 4 * y + 2 * (x >> 3) + b
        g2[j] = (g2[j] & ~(1 << (x & 7)) & 0xFF) | ((v >> (4 + b)) & 1) << (x & 7)


def spr_pixel(g4, g2, t, x, y, v):
    row = 16 * t + y
    sh = 4 * (x & 1)
    i = 8 * row + x // 2
    g4[i] = (g4[i] & ~(15 << sh) & 0xFF) | (v & 15) << sh
    sh2 = 2 * (x & 3)
    j = 4 * row + x // 4
    g2[j] = (g2[j] & ~(3 << sh2) & 0xFF) | ((v >> 4) & 3) << sh2


def cell_pixel(mem, cell, x, y, v):
    i = 4 * (8 * cell + y) + 3 - (x >> 1)
    sh = 4 * (x & 1)
    mem[i] = (mem[i] & ~(15 << sh) & 0xFF) | (v & 15) << sh


def colour(pal, c, r, g, b):
    pal[4 * c + 1] = r
    pal[4 * c + 2] = g
    pal[4 * c + 3] = b


# Line-RAM tables: enable table e at 0x200 e, data table n of e at 0x4000 + 0x1000 e + 0x200 n.
LT_CLIP = 1
LT_MISC = 2
LT_SPRITE_CTL = 3
LT_ZOOM = 4
LT_ROWSCROLL = 6
LT_PF_CTL = 7


def line_set(line, e, n, l, w):
    en = 0x200 * e + 2 * l
    put16(line, en, get16(line, en) | 1 << n)
    put16(line, 0x4000 + 0x1000 * e + 0x200 * n + 2 * l, w)


def graphics():
    pf4 = bytearray(GFX4_SIZE)
    pf2 = bytearray(GFX2_SIZE)
    for y in range(16):
        for x in range(16):
            pf_pixel(pf4, pf2, TILE_CHECKER, x, y, 1 if ((x >> 3) ^ (y >> 3)) & 1 else 2)
            pf_pixel(pf4, pf2, TILE_GRADIENT, x, y, 1 + x * 14 // 15)
            pf_pixel(pf4, pf2, TILE_FRAME, x, y, 15 if x in (0, 15) or y in (0, 15) else 0)
            for d in range(10):
                on = digit_on(d, (x - 1) // 3, (y - 1) // 2)
                pf_pixel(pf4, pf2, TILE_DIGIT0 + d, x, y, 15 if on else 0)
    spr4 = bytearray(GFX4_SIZE)
    spr2 = bytearray(GFX2_SIZE)
    for y in range(16):
        for x in range(16):
            dx, dy = 2 * x - 15, 2 * y - 15
            spr_pixel(spr4, spr2, SPR_BALL, x, y, 1 if dx * dx + dy * dy < 200 else 0)
            spr_pixel(spr4, spr2, SPR_BLOCK, x, y, 1)
    return pf4, pf2, spr4, spr2


def images():
    pal = bytearray(0x8000)
    colour(pal, 0, 16, 16, 16)
    colour(pal, 16 * COL_CHECKER + 1, 0, 0, 96)
    colour(pal, 16 * COL_CHECKER + 2, 64, 64, 200)
    for k in range(1, 16):
        colour(pal, 16 * COL_GRADIENT + k, 17 * k, 17 * k, 0)
    colour(pal, SPRITE_PALETTE + 16 * COL_MOVER + 1, 255, 0, 0)
    colour(pal, SPRITE_PALETTE + 16 * COL_JOY + 1, 0, 255, 0)
    colour(pal, 16 * COL_TEXT + 15, 255, 255, 255)
    colour(pal, 16 * COL_WINDOW + 15, 255, 0, 255)
    colour(pal, 16 * COL_PIVOT + 15, 0, 255, 255)

    pf = bytearray(0x8000)

    def pf_map(p, col, row, attr, tile):
        at = 0x2000 * p + 4 * (64 * row + col)
        put16(pf, at, attr)
        put16(pf, at + 2, tile)

    # Playfield 0: the checkerboard over the whole map.
    for r in range(32):
        for c in range(64):
            pf_map(0, c, r, COL_CHECKER, TILE_CHECKER)
    # Playfield 1: a gradient band on tile rows 8 to 10, scrolled by the program.
    for r in range(8, 11):
        for c in range(64):
            pf_map(1, c, r, COL_GRADIENT, TILE_GRADIENT)
    # Playfield 2: a framed window with the digits 0 to 9, blended over what lies below.
    for r in range(2, 5):
        for c in range(8, 20):
            pf_map(2, c, r, COL_WINDOW, TILE_FRAME)
    for d in range(10):
        pf_map(2, 9 + d, 3, COL_WINDOW, TILE_DIGIT0 + d)

    text = bytearray(0x2000)
    chr_ram = bytearray(0x2000)
    for d in range(10):
        for y in range(8):
            for x in range(8):
                cell_pixel(chr_ram, CELL_DIGIT0 + d, x, y, 15 if digit_on(d, x - 1, y) else 0)
    for cell, glyph in ((CELL_C, LETTER_C), (CELL_S, LETTER_S)):
        for y in range(8):
            for x in range(8):
                cell_pixel(chr_ram, cell, x, y, 15 if glyph_on(glyph, x - 1, y) else 0)
    # Row 2 shows the frame counter from column 4, "C" and the credits from column 10, "S" and
    # the starts from column 14 (the program writes the digits); they start as zeros.
    for col in (4, 5, 6, 7, 8, 11, 12, 15, 16):
        put16(text, 2 * (64 * 2 + col), COL_TEXT << 9 | CELL_DIGIT0)
    put16(text, 2 * (64 * 2 + 10), COL_TEXT << 9 | CELL_C)
    put16(text, 2 * (64 * 2 + 14), COL_TEXT << 9 | CELL_S)
    # The pivot layer's colour comes from the text attributes of its rows (both halves).
    for r in (25, 26, 27, 57, 58, 59):
        for c in range(64):
            put16(text, 2 * (64 * r + c), COL_PIVOT << 9)

    # Pivot RAM: cells run down the columns; a diamond in columns 30 to 33 on rows 25 to 26.
    pivot = bytearray(0x10000)
    for col in range(30, 34):
        for row in range(25, 27):
            for y in range(8):
                for x in range(8):
                    gx, gy = 8 * (col - 30) + x - 16, 8 * (row - 25) + y - 8
                    if abs(gx) + 2 * abs(gy) < 16:
                        cell_pixel(pivot, col * 32 + row, x, y, 15)

    line = bytearray(0x10000)
    for n in range(4):
        line_set(line, LT_ZOOM, n, 0, 0x0080)
    line_set(line, LT_MISC, 1, 0, 0xAACC)  # alpha levels: playfield 2 blends
    line_set(line, LT_MISC, 3, 0, 0x0000)  # background: palette entry 0
    line_set(line, LT_PF_CTL, 0, 0, 0x2000 | 2)
    line_set(line, LT_PF_CTL, 1, 0, 0x2000 | 4)
    line_set(line, LT_PF_CTL, 2, 0, 0x2000 | 1 << 14 | 8)
    line_set(line, LT_MISC, 0, 0, 0x000F)
    line_set(line, LT_SPRITE_CTL, 2, 0, 0x0200)
    line_set(line, LT_SPRITE_CTL, 3, 0, 0x00A6)
    line_set(line, LT_SPRITE_CTL, 1, 0, 0x2000 | 12)  # text / pivot layer on top
    # From line 200 on the layer draws pivot RAM instead of the characters.
    line_set(line, LT_MISC, 0, 200, 0x2000 | 0x000F)

    spr = bytearray(0x200)

    def sprite(i, w):
        for k in range(8):
            put16(spr, 16 * i + 2 * k, w[k])

    sprite(0, [SPR_BLOCK, 0, 160, 140, COL_JOY, 0, 0, 0])
    for i in range(1, 9):
        sprite(i, [SPR_BALL, 0, 80, 40 + 20 * i, COL_MOVER, 0, 0, 0])
    sprite(9, [0, 0, 0, 0, 0, 0, 0x8000 | 9, 0])
    return pal, pf, text, chr_ram, line, pivot, spr


def samples():
    # 8-bit waveforms: the files fill the even bytes, so each sample word is (byte << 8).
    lo = bytearray(0x200000)
    hi = bytearray(0x200000)
    for k in range(WAVE_LEN):
        lo[WAVE_SINE + k] = int(round(100 * math.sin(2 * math.pi * k / WAVE_LEN))) & 0xFF
        lo[WAVE_SQUARE + k] = (60 if k < WAVE_LEN // 2 else -60) & 0xFF
        tri = 4 * k / WAVE_LEN
        tri = tri if tri < 1 else (2 - tri if tri < 3 else tri - 4)
        lo[WAVE_TRIANGLE + k] = int(round(80 * tri)) & 0xFF
    return lo, hi


def place(region, at, data):
    region[at:at + len(data)] = data


def main():
    if len(sys.argv) != 4:
        sys.stderr.write("usage: build_set.py MAIN.bin SOUND.bin OUTDIR\n")
        return 2
    main_bin = open(sys.argv[1], "rb").read()
    sound_bin = open(sys.argv[2], "rb").read()
    out = sys.argv[3]
    os.makedirs(out, exist_ok=True)
    if len(main_bin) > 0xFFFF0 or len(sound_bin) > 0x7FFF0:
        sys.stderr.write("build_set.py: a program reaches the bytes the packer adjusts\n")
        return 1

    program = bytearray(PROGRAM_SIZE)
    place(program, 0, main_bin)
    pal, pf, text, chr_ram, line, pivot, spr = images()
    for at, data in ((IMG_PAL, pal), (IMG_PF, pf), (IMG_TEXT, text), (IMG_CHR, chr_ram),
                     (IMG_LINE, line), (IMG_PIVOT, pivot), (IMG_SPR, spr)):
        if any(main_bin[at:at + len(data)]):
            sys.stderr.write("build_set.py: the program overlaps an image at 0x%06x\n" % at)
            return 1
        place(program, at, data)
    pf4, pf2, spr4, spr2 = graphics()
    sound = bytearray(SOUND_SIZE)
    place(sound, 0x100000, sound_bin)
    smp_lo, smp_hi = samples()

    files = []
    for k in range(4):  # every fourth byte of the program's first megabyte
        files.append(program[k:0x100000:4])
    files.append(spr4[0::2])
    files.append(spr4[1::2])
    files.append(spr2)
    pf_lo = bytearray(0x100000)  # bytes 0-1 of each four
    pf_hi = bytearray(0x100000)  # bytes 2-3
    pf_lo[0::2] = pf4[0::4]
    pf_lo[1::2] = pf4[1::4]
    pf_hi[0::2] = pf4[2::4]
    pf_hi[1::2] = pf4[3::4]
    files += [pf_lo, pf_hi, pf2]
    files.append(sound[0x100000::2])
    files.append(sound[0x100001::2])
    files += [smp_lo, smp_hi]
    for k, data in enumerate(files):
        with open(os.path.join(out, "rom%02d.bin" % k), "wb") as f:
            f.write(bytes(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
