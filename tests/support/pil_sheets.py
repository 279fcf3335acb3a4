"""Writes sprite sheets as 8-bit paletted PCX or BMP files with Pillow, an
encoder independent of toskavel, and beside each Pillow's own reading:

  NAME.idx  the palette indices, top row first
  NAME.pal  the palette, 256 RGB triples

The sheet list comes from a file, one sheet a line:
  RELPATH WIDTH HEIGHT SEED TOPLEFT
Every palette holds chroma colours: 250 pure magenta, 251 pure green, 252
near magenta (249, 8, 249) and 253 near green (20, 248, 20); TOPLEFT (or -1
for a random one) is the index of the top-left pixel.

usage: /usr/bin/python3 pil_sheets.py OUTDIR LISTFILE
"""
import os
import random
import sys

from PIL import Image


def sheet(w, h, seed, topleft):
    rng = random.Random(seed)
    pal = [rng.randrange(256) for _ in range(768)]
    pal[0:3] = [0, 0, 0]
    for i, rgb in ((250, (255, 0, 255)), (251, (0, 255, 0)), (252, (249, 8, 249)), (253, (20, 248, 20))):
        pal[3 * i:3 * i + 3] = rgb
    im = Image.new("P", (w, h))
    im.putpalette(pal)
    # Runs of one value, so the files stay small and RLE runs occur.
    data = bytearray()
    while len(data) < w * h:
        data.extend([rng.randrange(256)] * rng.choice([1, 3, 17, 48, 200]))
    data = data[: w * h]
    if topleft >= 0:
        data[0] = topleft
    im.putdata(bytes(data))
    return im


def main():
    out, listfile = sys.argv[1], sys.argv[2]
    with open(listfile) as f:
        for line in f:
            if not line.strip():
                continue
            rel, w, h, seed, topleft = line.split()
            path = os.path.join(out, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            im = sheet(int(w), int(h), int(seed), int(topleft))
            im.save(path, format="BMP" if rel.lower().endswith(".bmp") else "PCX")
            back = Image.open(path)
            back.load()
            with open(path + ".idx", "wb") as g:
                g.write(back.tobytes())
            pal = bytes(back.getpalette())
            with open(path + ".pal", "wb") as g:
                g.write(pal[:768] + bytes(768 - min(768, len(pal))))


if __name__ == "__main__":
    main()
