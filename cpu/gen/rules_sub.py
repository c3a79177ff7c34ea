"""SUB, SUBA, SUBI, SUBQ and SUBX."""

from m68kalu import addsub_rows

FAMILY = "sub"
EXPECTED_ROWS = 147


def rows():
    return addsub_rows("sub")
