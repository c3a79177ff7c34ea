"""The row type of the rule files."""


class Row:
    """One table row: handler m68k_op_<name>, mask/match, five cycle columns, and the handler's
    C++ body (None when a hand-written source file defines the handler)."""

    def __init__(self, name, mask, match, cycles, body=None):
        self.name = name
        self.mask = mask
        self.match = match
        self.cycles = tuple(cycles)
        self.body = body
        self.family = None
