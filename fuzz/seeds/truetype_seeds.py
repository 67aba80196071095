#!/usr/bin/env python3
"""Seeds of the truetype fuzz target, cut from the fonts of fonts-dejavu-core.

Each seed is a real font's tables (head, hhea, maxp, OS/2, post, name, cvt,
fpgm, prep as they are) with its glyphs cut down to a few characters (and
the parts of their composite outlines), and its cmap rebuilt from the
font's own mapping for those characters in the subtables the font has:
format 4 for the basic plane and format 12 for all of Unicode. So the
fuzzer starts from fonts that reach every reader, format 12 included.

    python3 fuzz/seeds/truetype_seeds.py [FONT_DIR] [OUT_DIR]
"""
import os
import struct
import sys

FONT_DIR = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/dejavu"
OUT_DIR = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "corpus", "truetype")

# What the fuzz target looks up, a composite (Ä), and a character beyond the
# basic plane where the font has one (format 12 only).
FEW = "Ag0 ─│┼╬▀░█Ä" + "\U0001D400"
# Every character a printout needs: ASCII and the CP437 box, block and shade
# characters (the PDF writer's font check passes).
PRINTOUT = "".join(chr(c) for c in range(0x20, 0x7F)) + "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"

SEEDS = [
    # (font file, characters, seed name)
    ("DejaVuSansMono.ttf", FEW, "dejavu-sans-mono-few.ttf"),
    ("DejaVuSansMono.ttf", PRINTOUT, "dejavu-sans-mono-printout.ttf"),
    ("DejaVuSansMono-Bold.ttf", FEW, "dejavu-sans-mono-bold-few.ttf"),
    ("DejaVuSans.ttf", FEW, "dejavu-sans-few.ttf"),                # proportional
    ("DejaVuSerif.ttf", FEW, "dejavu-serif-few.ttf"),
    ("DejaVuSans-ExtraLight.ttf", FEW, "dejavu-sans-extralight-few.ttf"),  # format 4 only
]


def tables_of(data):
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag.decode("latin-1")] = data[offset:offset + length]
    return tables


def cmap_of(cmap):
    """The font's subtables as (platform, encoding, format) and its mapping."""
    count = struct.unpack(">H", cmap[2:4])[0]
    subtables, mapping = [], {}
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        fmt = struct.unpack(">H", cmap[offset:offset + 2])[0]
        subtables.append((platform, encoding, fmt))
        if fmt == 4:
            seg2 = struct.unpack(">H", cmap[offset + 6:offset + 8])[0]
            n = seg2 // 2
            ends = struct.unpack(">%dH" % n, cmap[offset + 14:offset + 14 + seg2])
            starts = struct.unpack(">%dH" % n, cmap[offset + 16 + seg2:offset + 16 + 2 * seg2])
            deltas = struct.unpack(">%dh" % n, cmap[offset + 16 + 2 * seg2:offset + 16 + 3 * seg2])
            ranges_at = offset + 16 + 3 * seg2
            ranges = struct.unpack(">%dH" % n, cmap[ranges_at:ranges_at + seg2])
            for s in range(n):
                for c in range(starts[s], ends[s] + 1):
                    if c == 0xFFFF:
                        continue
                    if ranges[s] == 0:
                        g = (c + deltas[s]) & 0xFFFF
                    else:
                        at = ranges_at + 2 * s + ranges[s] + 2 * (c - starts[s])
                        g = struct.unpack(">H", cmap[at:at + 2])[0]
                        g = (g + deltas[s]) & 0xFFFF if g else 0
                    if g:
                        mapping.setdefault(c, g)
        elif fmt == 12:
            groups = struct.unpack(">I", cmap[offset + 12:offset + 16])[0]
            for k in range(groups):
                first, last, glyph = struct.unpack(">III", cmap[offset + 16 + 12 * k:offset + 28 + 12 * k])
                for c in range(first, last + 1):
                    mapping[c] = glyph + c - first
    return subtables, mapping


def glyph_data(tables, glyph):
    long_loca = struct.unpack(">h", tables["head"][50:52])[0] != 0
    loca = tables["loca"]
    if long_loca:
        begin, end = struct.unpack(">II", loca[4 * glyph:4 * glyph + 8])
    else:
        begin, end = (2 * v for v in struct.unpack(">HH", loca[2 * glyph:2 * glyph + 4]))
    return bytearray(tables["glyf"][begin:end])


def components(data):
    """(offset of the glyph number, glyph number) of each part of a composite."""
    parts = []
    if len(data) < 10 or struct.unpack(">h", data[0:2])[0] >= 0:
        return parts
    at = 10
    while True:
        flags, glyph = struct.unpack(">HH", data[at:at + 4])
        parts.append((at + 2, glyph))
        if not flags & 0x0020:
            return parts
        size = 4 if flags & 0x0001 else 2
        if flags & 0x0008:
            size += 2
        elif flags & 0x0040:
            size += 4
        elif flags & 0x0080:
            size += 8
        at += 4 + size


def format4(pairs):
    pairs = [(c, g) for c, g in pairs if c < 0xFFFF]
    segs = len(pairs) + 1
    power, log = 1, 0
    while power * 2 <= segs:
        power, log = power * 2, log + 1
    out = struct.pack(">HHHHHHH", 4, 16 + 8 * segs, 0, 2 * segs, 2 * power, log, 2 * segs - 2 * power)
    out += b"".join(struct.pack(">H", c) for c, _ in pairs) + struct.pack(">HH", 0xFFFF, 0)
    out += b"".join(struct.pack(">H", c) for c, _ in pairs) + struct.pack(">H", 0xFFFF)
    out += b"".join(struct.pack(">H", (g - c) & 0xFFFF) for c, g in pairs) + struct.pack(">H", 1)
    out += b"\0\0" * segs
    return out


def format12(pairs):
    # Runs of consecutive characters and glyphs are one group each.
    groups = []
    for c, g in pairs:
        if groups and c == groups[-1][1] + 1 and g == groups[-1][2] + (c - groups[-1][0]):
            groups[-1][1] = c
        else:
            groups.append([c, c, g])
    out = struct.pack(">HHIII", 12, 0, 16 + 12 * len(groups), 0, len(groups))
    return out + b"".join(struct.pack(">III", *group) for group in groups)


def checksum(data):
    data = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def font_file(tables):
    tags = sorted(tables)
    power, log = 1, 0
    while power * 2 <= len(tags):
        power, log = power * 2, log + 1
    out = struct.pack(">IHHHH", 0x00010000, len(tags), 16 * power, log, 16 * len(tags) - 16 * power)
    offset = 12 + 16 * len(tags)
    head_at = 0
    for tag in tags:
        data = tables[tag]
        out += tag.encode("latin-1") + struct.pack(">III", checksum(data), offset, len(data))
        if tag == "head":
            head_at = offset
        offset += (len(data) + 3) // 4 * 4
    for tag in tags:
        out += tables[tag] + b"\0" * (-len(tables[tag]) % 4)
    out = bytearray(out)
    out[head_at + 8:head_at + 12] = struct.pack(">I", (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF)
    return bytes(out)


def seed(path, characters):
    tables = tables_of(open(path, "rb").read())
    subtables, mapping = cmap_of(tables["cmap"])
    glyph_count = struct.unpack(">H", tables["maxp"][4:6])[0]
    metric_count = struct.unpack(">H", tables["hhea"][34:36])[0]
    # Glyph 0, the characters' glyphs, then the parts of composites.
    order = [0]
    for ch in characters:
        g = mapping.get(ord(ch), 0)
        if g and g not in order:
            order.append(g)
    i = 0
    while i < len(order):
        for _, part in components(glyph_data(tables, order[i])):
            if part < glyph_count and part not in order:
                order.append(part)
        i += 1
    number = {old: new for new, old in enumerate(order)}
    glyf, loca, hmtx = b"", b"", b""
    for old in order:
        loca += struct.pack(">I", len(glyf))
        data = glyph_data(tables, old)
        for at, part in components(data):
            data[at:at + 2] = struct.pack(">H", number.get(part, 0))
        glyf += bytes(data) + b"\0" * (-len(data) % 4)
        m = min(old, metric_count - 1)
        advance = struct.unpack(">H", tables["hmtx"][4 * m:4 * m + 2])[0]
        lsb_at = 4 * old + 2 if old < metric_count else 4 * metric_count + 2 * (old - metric_count)
        hmtx += struct.pack(">H", advance) + tables["hmtx"][lsb_at:lsb_at + 2]
    loca += struct.pack(">I", len(glyf))
    pairs = sorted((ord(ch), number[mapping[ord(ch)]]) for ch in set(characters) if ord(ch) in mapping and mapping[ord(ch)] in number)
    formats = {fmt for _, _, fmt in subtables}
    records = [(0, 3, format4(pairs)), (3, 1, format4(pairs))]
    if 12 in formats:
        records += [(0, 4, format12(pairs)), (3, 10, format12(pairs))]
    cmap = struct.pack(">HH", 0, len(records))
    offset = 4 + 8 * len(records)
    bodies = b""
    for platform, encoding, body in records:
        cmap += struct.pack(">HHI", platform, encoding, offset + len(bodies))
        bodies += body
    head = bytearray(tables["head"])
    head[8:12] = b"\0\0\0\0"
    head[50:52] = struct.pack(">h", 1)
    hhea = bytearray(tables["hhea"])
    hhea[34:36] = struct.pack(">H", len(order))
    maxp = bytearray(tables["maxp"])
    maxp[4:6] = struct.pack(">H", len(order))
    post = bytearray(tables["post"][:32])
    post[0:4] = struct.pack(">I", 0x00030000)
    out = {"cmap": cmap + bodies, "glyf": glyf, "loca": loca, "hmtx": hmtx, "head": bytes(head),
           "hhea": bytes(hhea), "maxp": bytes(maxp), "post": bytes(post)}
    for tag in ("OS/2", "name", "cvt ", "prep"):
        if tag in tables:
            out[tag] = tables[tag]
    return font_file(out)


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    for font, characters, name in SEEDS:
        path = os.path.join(FONT_DIR, font)
        if not os.path.exists(path):
            print("skipped (not installed): " + path)
            continue
        data = seed(path, characters)
        with open(os.path.join(OUT_DIR, name), "wb") as f:
            f.write(data)
        print("%-34s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
