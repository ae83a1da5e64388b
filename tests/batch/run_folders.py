"""Output folders compared file by file, byte for byte, with the first differences named: a folder of
20,000 events is some 2.6 GB, far too much to hold or to diff whole."""

import os

# Differences named in a message; the rest are only counted.
SHOWN = 5
EXCERPT = 40


def _first_difference(path, other):
    """The offset of the first byte at which the two files differ, or None when they are equal."""
    offset = 0
    with open(path, "rb") as a, open(other, "rb") as b:
        while True:
            block_a, block_b = a.read(1 << 20), b.read(1 << 20)
            if block_a != block_b:
                common = min(len(block_a), len(block_b))
                return offset + next((i for i in range(common) if block_a[i] != block_b[i]), common)
            if not block_a:
                return None
            offset += len(block_a)


def _excerpt(path, offset):
    with open(path, "rb") as f:
        f.seek(max(0, offset - EXCERPT // 2))
        return f.read(EXCERPT)


class Comparison:
    """What keeps a folder from being a copy of the expected one: names missing or left over (hidden ones
    included, so that a working folder or a temporary left behind shows) and files whose bytes differ."""

    def __init__(self, folder, expected):
        have, want = set(os.listdir(folder)), set(os.listdir(expected))
        self.missing = sorted(want - have)
        self.left_over = sorted(have - want)
        self.differing = {}
        for name in sorted(have & want):
            path, other = os.path.join(folder, name), os.path.join(expected, name)
            if not (os.path.isfile(path) and os.path.isfile(other)):
                self.differing[name] = "not a file in both folders"
                continue
            offset = _first_difference(path, other)
            if offset is not None:
                self.differing[name] = "%d bytes against %d, first differing at byte %d: %r against %r" % (
                    os.path.getsize(path), os.path.getsize(other), offset, _excerpt(path, offset),
                    _excerpt(other, offset))

    @property
    def same(self):
        return not (self.missing or self.left_over or self.differing)

    def __str__(self):
        """The first SHOWN names of each kind, in name order, and a count of the rest."""
        lines = []
        for kind, names, describe in (("missing", self.missing, str), ("left over", self.left_over, str),
                                      ("differs", sorted(self.differing),
                                       lambda name: name + ": " + self.differing[name])):
            lines += ["%s: %s" % (kind, describe(name)) for name in names[:SHOWN]]
            if len(names) > SHOWN:
                lines.append("%s: %d more" % (kind, len(names) - SHOWN))
        return "\n".join(lines) or "the same"

