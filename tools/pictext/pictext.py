#!/usr/bin/env python3
"""The texts drawn in the game's pictures: their catalogue entries and checks.

usage:
  pictext.py update CONTENT_DIR
      Puts every text of the pictures into the catalogues under
      CONTENT_DIR/locale: the template karakuri.pot and ja.po get an entry for
      each text they lack (ja.po with the Japanese as its translation),
      en.po an untranslated one for a translator to fill in.
  pictext.py check CONTENT_DIR ENGLISH_DIR FONT_DIR
      Checks the pictures of CONTENT_DIR/pictures (Japanese) and their
      English copies under ENGLISH_DIR (written by tools/svgtext), measuring
      each text with the fonts of FONT_DIR:
      - every Japanese text of a picture is in the template (so the
        catalogue checks list it where a language lacks it);
      - no text is drawn smaller than 24 canvas units (nor a scene
        object's text, in CONTENT_DIR/scenes);
      - no two texts run into each other, and no text runs out of its box: the smallest rectangle of the picture
        that holds the text's anchor, or the picture itself; a text or group
        can name its box with data-box="x y w h".
      Lists every fault and exits 1 when there is one.
  pictext.py selftest FONT_DIR
      Runs the checks over small made-up pictures with known faults and
      fails unless each is found (and nothing else).

A picture's text is a <text> element's words, its msgctxt the picture's name
("title/button_newgame"). Words written one character at a time (vertical
lines, letters in windows) can stand together as one text: a <g> with
data-words="THE JAPANESE" holds them, and the catalogue entry's translation
replaces the whole group (lines split at "\\n", centred in the group's
data-box). Lettering that is part of a drawing, not words to read (a coin's
stamp), is marked translate="no": it is neither translated nor held to the
size.
"""
import glob
import math
import os
import re
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
MIN_SIZE = 24.0


def is_japanese(words):
    return any(
        0x3000 <= ord(c) <= 0x30FF or 0x3400 <= ord(c) <= 0x9FFF or 0xFF00 <= ord(c) <= 0xFFEF for c in words)


# Affine transforms as (a, b, c, d, e, f), as SVG writes them.
IDENTITY = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)


def multiply(m, n):
    a, b, c, d, e, f = m
    A, B, C, D, E, F = n
    return (a * A + c * B, b * A + d * B, a * C + c * D, b * C + d * D, a * E + c * F + e, b * E + d * F + f)


def parse_transform(text):
    m = IDENTITY
    for name, args in re.findall(r"(\w+)\s*\(([^)]*)\)", text or ""):
        v = [float(x) for x in re.split(r"[\s,]+", args.strip()) if x]
        if name == "translate":
            t = (1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0)
        elif name == "scale":
            t = (v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0)
        elif name == "rotate":
            r = math.radians(v[0])
            t = (math.cos(r), math.sin(r), -math.sin(r), math.cos(r), 0, 0)
            if len(v) == 3:
                t = multiply(multiply((1, 0, 0, 1, v[1], v[2]), t), (1, 0, 0, 1, -v[1], -v[2]))
        elif name == "matrix":
            t = tuple(v)
        elif name == "skewX":
            t = (1, 0, math.tan(math.radians(v[0])), 1, 0, 0)
        elif name == "skewY":
            t = (1, math.tan(math.radians(v[0])), 0, 1, 0, 0)
        else:
            raise ValueError("unknown transform " + name)
        m = multiply(m, t)
    return m


def apply(m, x, y):
    a, b, c, d, e, f = m
    return a * x + c * y + e, b * x + d * y + f


def scale_of(m):
    return math.sqrt(abs(m[0] * m[3] - m[1] * m[2]))


def number(text, default=0.0):
    try:
        return float(re.sub(r"px$", "", text.strip()))
    except (AttributeError, ValueError):
        return default


class Picture:
    """The texts, sentence groups and rectangles of one SVG file."""

    def __init__(self, name, path):
        self.name = name
        self.path = path
        root = ET.parse(path).getroot()
        box = [number(v) for v in (root.get("viewBox") or "").replace(",", " ").split()]
        if len(box) != 4:
            box = [0, 0, number(root.get("width")), number(root.get("height"))]
        self.canvas = (box[0], box[1], box[0] + box[2], box[1] + box[3])
        self.texts = []  # dicts: words, size, family, anchor, x, y, matrix, art, box, group
        self.groups = []  # the data-words of sentence groups
        self.rects = []  # (x0, y0, x1, y1) in the picture's own units
        self.walk(root, IDENTITY, {}, None)

    def walk(self, node, matrix, inherited, group):
        tag = node.tag.replace(SVG, "")
        if tag in ("defs", "clipPath", "mask", "pattern", "symbol", "marker"):
            return
        matrix = multiply(matrix, parse_transform(node.get("transform")))
        own = dict(inherited)
        style = dict(p.split(":", 1) for p in (node.get("style") or "").split(";") if ":" in p)
        for key in ("font-size", "font-family", "text-anchor", "letter-spacing"):
            if node.get(key) is not None:
                own[key] = node.get(key)
            if key in style:
                own[key] = style[key].strip()
        if node.get("translate") == "no":
            own["art"] = True
        if node.get("data-box"):
            x, y, w, h = (number(v) for v in node.get("data-box").split())
            own["box"] = box_in_root(matrix, x, y, w, h)
            # A sentence group's box is where tools/svgtext lays out its
            # translation; the Japanese characters in it are placed by hand.
            own["group_box"] = tag == "g" and bool(node.get("data-words"))
        if tag == "g" and node.get("data-words"):
            group = node.get("data-words")
            self.groups.append(group)
        if tag == "rect":
            x, y = number(node.get("x")), number(node.get("y"))
            w, h = number(node.get("width")), number(node.get("height"))
            if w > 0 and h > 0:
                self.rects.append(box_in_root(matrix, x, y, w, h))
        if tag == "text":
            words = "".join(node.itertext())
            if words.strip():
                self.texts.append({
                    "words": words,
                    "size": number(own.get("font-size"), 16.0),
                    "family": own.get("font-family", "IPAGothic").strip("'\" "),
                    "anchor": own.get("text-anchor", "start"),
                    "spacing": number(own.get("letter-spacing"), 0.0),
                    "x": number(node.get("x")),
                    "y": number(node.get("y")),
                    "matrix": matrix,
                    "art": own.get("art", False),
                    "box": own.get("box"),
                    "group_box": own.get("group_box", False),
                    "group": group,
                })
            return
        for child in node:
            self.walk(child, matrix, own, group)

    def entries(self):
        """The (msgctxt, msgid) pairs this picture gives the template."""
        seen = []
        for words in self.groups:
            if (self.name, words) not in seen:
                seen.append((self.name, words))
        for t in self.texts:
            if t["art"] or t["group"] or not is_japanese(t["words"]):
                continue
            if (self.name, t["words"]) not in seen:
                seen.append((self.name, t["words"]))
        return seen


def box_in_root(matrix, x, y, w, h):
    corners = [apply(matrix, px, py) for px, py in ((x, y), (x + w, y), (x, y + h), (x + w, y + h))]
    return (min(p[0] for p in corners), min(p[1] for p in corners), max(p[0] for p in corners),
            max(p[1] for p in corners))


def pictures(folder):
    for path in sorted(glob.glob(os.path.join(folder, "**", "*.svg"), recursive=True)):
        name = os.path.relpath(path, folder)[:-4].replace(os.sep, "/")
        yield name, path


# PO files: only what this tool needs (entries' msgctxt and msgid).
def po_quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def po_unquote(s):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), s[1:-1])


def po_keys(path):
    keys = set()
    context, msgid, last = "", None, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("msgctxt "):
                context, last = po_unquote(line[8:]), "ctxt"
            elif line.startswith("msgid "):
                msgid, last = po_unquote(line[6:]), "id"
            elif line.startswith("msgstr "):
                keys.add((context, msgid))
                context, msgid, last = "", None, "str"
            elif line.startswith('"') and last == "id":
                msgid += po_unquote(line)
            elif line.startswith('"') and last == "ctxt":
                context += po_unquote(line)
    return keys


def update(content):
    entries = []
    for name, path in pictures(os.path.join(content, "pictures")):
        entries += Picture(name, path).entries()
    locale = os.path.join(content, "locale")
    for file, copy in (("karakuri.pot", False), ("ja.po", True), ("en.po", False)):
        path = os.path.join(locale, file)
        have = po_keys(path)
        added = [(c, i) for c, i in entries if (c, i) not in have]
        with open(path, "a", encoding="utf-8") as f:
            for c, i in added:
                f.write("\nmsgctxt %s\nmsgid %s\nmsgstr %s\n" % (po_quote(c), po_quote(i), po_quote(i if copy else "")))
        print("%s: %d entries added" % (file, len(added)))
    return 0


class Fonts:
    """Advance widths of the fonts the pictures name."""
    FILES = {"IPAGothic": "ipag.ttf", "IPAPGothic": "ipagp.ttf"}

    def __init__(self, folder):
        from fontTools.ttLib import TTFont
        self.fonts = {}
        for family, file in self.FILES.items():
            font = TTFont(os.path.join(folder, file), lazy=True)
            self.fonts[family] = (font.getBestCmap(), font["hmtx"], font["head"].unitsPerEm)

    def width(self, family, words, size, spacing):
        if family not in self.fonts:
            raise KeyError("no font for the family " + family)
        cmap, hmtx, em = self.fonts[family]
        units = 0
        for c in words:
            glyph = cmap.get(ord(c))
            if glyph is None:
                raise KeyError("the font %s has no character %r" % (family, c))
            units += hmtx[glyph][0]
        return units * size / em + spacing * len(words)


def text_box(t, fonts):
    """The box a text covers on the picture, and its size on screen."""
    width = fonts.width(t["family"], t["words"], t["size"], t["spacing"])
    x0 = t["x"] - {"start": 0, "middle": width / 2, "end": width}.get(t["anchor"], 0)
    covered = box_in_root(t["matrix"], x0, t["y"] - 0.88 * t["size"], width, t["size"])
    return covered, t["size"] * scale_of(t["matrix"])


def its_box(picture, t, laid_out):
    """The box a text must stay in; laid_out: the picture's sentence groups
    hold lines laid out by tools/svgtext (a translation)."""
    if t["box"] and (laid_out or not t["group_box"]):
        return t["box"]
    ax, ay = apply(t["matrix"], t["x"], t["y"] - 0.35 * t["size"])
    holding = [r for r in picture.rects if r[0] <= ax <= r[2] and r[1] <= ay <= r[3]]
    if holding:
        return min(holding, key=lambda r: (r[2] - r[0]) * (r[3] - r[1]))
    return picture.canvas


def check(content, english, font_dir):
    fonts = Fonts(font_dir)
    faults, art = [], []
    template = po_keys(os.path.join(content, "locale", "karakuri.pot"))
    translated = {c for c, _ in po_keys(os.path.join(content, "locale", "en.po")) if c}
    for name, path in pictures(os.path.join(content, "pictures")):
        versions = [("ja", Picture(name, path))]
        english_path = os.path.join(english, name + ".svg")
        if name in translated:
            versions.append(("en", Picture(name, english_path)))
        for key in versions[0][1].entries():
            if key not in template:
                faults.append("%s: the text \"%s\" is not in karakuri.pot (run tools/pictext/pictext.py update)" %
                              (name, key[1]))
        for language, picture in versions:
            drawn = []  # the boxes of this picture's texts so far
            for t in picture.texts:
                try:
                    covered, size = text_box(t, fonts)
                except KeyError as e:
                    faults.append("%s (%s): \"%s\": %s" % (name, language, t["words"], e))
                    continue
                if t["art"]:
                    art.append("%s: \"%s\" at %.1f" % (name, t["words"], size))
                elif size < MIN_SIZE - 0.05:
                    faults.append("%s (%s): \"%s\" is %.1f units high, under %g" %
                                  (name, language, t["words"], size, MIN_SIZE))
                box = its_box(picture, t, language != "ja")
                if t["art"]:
                    continue
                # Two texts that run into each other (a word wider than its
                # place in a row): their boxes cross by more than a unit.
                for words, other in drawn:
                    if words == t["words"]:
                        continue  # the same words drawn twice, as a shadow or an outline
                    across = min(covered[2], other[2]) - max(covered[0], other[0])
                    down = min(covered[3], other[3]) - max(covered[1], other[1])
                    if across > 1.0 and down > 1.0:
                        faults.append("%s (%s): \"%s\" runs into \"%s\"" % (name, language, t["words"], words))
                drawn.append((t["words"], covered))
                # Out of its box along either side: a turned line runs out
                # at the top or bottom of its box.
                over = max(box[0] - covered[0], covered[2] - box[2], box[1] - covered[1], covered[3] - box[3], 0)
                if over > 1.0:
                    faults.append("%s (%s): \"%s\" runs %.0f units out of its box %s" %
                                  (name, language, t["words"], over, tuple(round(v) for v in box)))
    for path in sorted(glob.glob(os.path.join(content, "scenes", "**", "*.json"), recursive=True)):
        with open(path, encoding="utf-8") as f:
            for size in re.findall(r'"text":\s*\{[^}]*"size":\s*([0-9.]+)', f.read()):
                if float(size) < MIN_SIZE:
                    faults.append("%s: a text of size %s, under %g" % (os.path.relpath(path, content), size, MIN_SIZE))
    if art:
        print("lettering drawn as part of a picture (not held to the size):\n  " + "\n  ".join(art))
    for f in faults:
        print(f)
    print("%d faults" % len(faults))
    return 1 if faults else 0


def selftest(font_dir):
    import contextlib
    import io
    import tempfile
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">'
           '<rect x="10" y="10" width="120" height="60"/>%s</svg>')
    pictures = {
        # A button whose English runs out of its rectangle.
        "ui/button": svg % '<text x="70" y="50" font-size="30" text-anchor="middle">はい</text>',
        # Text under 24 units, and a stamp that may be small.
        "ui/small": svg % ('<text x="20" y="40" font-size="20">小さい</text>'
                           '<text translate="no" x="20" y="60" font-size="10">印</text>'),
        # A text the template lacks.
        "ui/new": svg % '<text x="20" y="40" font-size="30">新しい</text>',
        # A vertical line whose English, turned to run down its box, runs
        # out at the bottom; the hand-placed Japanese may leave the box.
        "ui/label": ('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="300" viewBox="0 0 100 300">'
                     '<g data-words="家の覚え書き" data-box="30 40 40 200"><text x="50" y="40" font-size="30">家</text>'
                     '<text x="50" y="270" font-size="30">き</text></g></svg>'),
    }
    english = {
        "ui/button": svg % '<text x="70" y="50" font-size="30" text-anchor="middle">Yes, go on then</text>',
        "ui/label": ('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="300" viewBox="0 0 100 300">'
                     '<g data-words="家の覚え書き" data-box="30 40 40 200"><text x="50" y="150" font-size="30" '
                     'text-anchor="middle" transform="rotate(90 50 140)">Notes of the House</text></g></svg>'),
    }
    with tempfile.TemporaryDirectory() as top:
        content, out = os.path.join(top, "content"), os.path.join(top, "en")
        for name, text in pictures.items():
            os.makedirs(os.path.dirname(os.path.join(content, "pictures", name)), exist_ok=True)
            with open(os.path.join(content, "pictures", name + ".svg"), "w", encoding="utf-8") as f:
                f.write(text)
        for name, text in english.items():
            os.makedirs(os.path.dirname(os.path.join(out, name)), exist_ok=True)
            with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
                f.write(text)
        os.makedirs(os.path.join(content, "locale"))
        os.makedirs(os.path.join(content, "scenes"))
        with open(os.path.join(content, "scenes", "s.json"), "w") as f:
            f.write('{"text": {"string": "x", "size": 18}}')
        for file, entries in (("karakuri.pot", [("ui/button", "はい", ""), ("ui/small", "小さい", ""),
                                                ("ui/label", "家の覚え書き", "")]),
                              ("en.po", [("ui/button", "はい", "Yes, go on then"),
                                         ("ui/label", "家の覚え書き", "Notes of the House")])):
            with open(os.path.join(content, "locale", file), "w", encoding="utf-8") as f:
                for c, i, t in entries:
                    f.write("msgctxt %s\nmsgid %s\nmsgstr %s\n\n" % (po_quote(c), po_quote(i), po_quote(t)))
        report = io.StringIO()
        with contextlib.redirect_stdout(report):
            result = check(content, out, font_dir)
    lines = report.getvalue().splitlines()
    expected = [
        'ui/button (en): "Yes, go on then" runs',
        'ui/label (en): "Notes of the House" runs',
        'ui/new: the text "新しい" is not in karakuri.pot',
        'ui/small (ja): "小さい" is 20.0 units high, under 24',
        "scenes/s.json: a text of size 18, under 24",
        "5 faults",
    ]
    missing = [e for e in expected if not any(line.startswith(e) for line in lines)]
    if result != 1 or missing:
        print("the checks missed:\n  " + "\n  ".join(missing) + "\nthey said:\n" + report.getvalue())
        return 1
    print("the checks found every made-up fault")
    return 0


def main(argv):
    if len(argv) == 2 and argv[0] == "selftest":
        return selftest(argv[1])
    if len(argv) == 2 and argv[0] == "update":
        return update(argv[1])
    if len(argv) == 4 and argv[0] == "check":
        return check(argv[1], argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
