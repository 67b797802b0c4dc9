#!/usr/bin/env python3
"""Cuts a font down to the characters the game draws.

usage: fontsubset.py FONT OUT TEXT_FILE...

Keeps every character that appears in the TEXT_FILEs (the scene files, whose
texts are drawn at run time, the desktop sources, which draw house adverts,
and the table of the player's messages and cues), plus printable ASCII and a
few marks for messages that name files or numbers. Uses fontTools (Debian: python3-fonttools).
"""
import os
import sys

from fontTools import subset


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    font, out, sources = argv[0], argv[1], argv[2:]
    chars = {chr(c) for c in range(0x20, 0x7F)}
    chars.update("…—–·×、。「」（）：！？")
    for path in sources:
        with open(path, encoding="utf-8") as f:
            chars.update(c for c in f.read() if c.isprintable())
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False  # the text is drawn large and anti-aliased
    loaded = subset.load_font(font, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(sorted(chars)))
    subsetter.subset(loaded)
    subset.save_font(loaded, out + ".tmp", options)
    os.replace(out + ".tmp", out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
