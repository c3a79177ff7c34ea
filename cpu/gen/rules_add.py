"""ADD, ADDA, ADDI, ADDQ and ADDX."""

from m68kalu import addsub_rows

FAMILY = "add"
EXPECTED_ROWS = 147


def rows():
    return addsub_rows("add")
