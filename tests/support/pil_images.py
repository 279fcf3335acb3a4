"""Writes PCX and BMP test images with Pillow, an encoder independent of
toskavel, and beside each one Pillow's own reading of it:

  NAME.rgb  the pixels as RGB triples, top row first
  NAME.idx  the palette indices, top row first (accepted images only)
  NAME.pal  the palette, 256 RGB triples, missing entries 0 (accepted only)

and list.txt with one line per image: file name, width, height, and 1 when
toskavel must accept it or 0 when it is a variant toskavel refuses.

usage: /usr/bin/python3 pil_images.py OUTDIR
"""
import os
import random
import sys

from PIL import Image


def paletted(rng, w, h, colours=256, runs=False):
    im = Image.new("P", (w, h))
    im.putpalette([rng.randrange(256) for _ in range(3 * colours)])
    data = []
    while len(data) < w * h:
        v = rng.randrange(colours)
        # Long stretches of one value make RLE runs, also across line ends;
        # values of 0xC0 and above must be coded as runs even when alone.
        n = rng.choice([1, 1, 1, 2, 5, 63, 64, 130]) if runs else 1
        data.extend([v] * n)
    im.putdata(data[: w * h])
    return im


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(1234)
    cases = [
        # name, image, accepted
        ("one.pcx", paletted(rng, 1, 1), 1),
        ("odd_width.pcx", paletted(rng, 37, 21, runs=True), 1),  # bytes per line 38
        ("even_width.pcx", paletted(rng, 64, 9, runs=True), 1),
        ("tall.pcx", paletted(rng, 3, 300, runs=True), 1),
        ("wide.pcx", paletted(rng, 641, 2, runs=True), 1),
        ("grey.pcx", Image.linear_gradient("L").resize((50, 31)), 1),
        ("one.bmp", paletted(rng, 1, 1), 1),
        ("stride.bmp", paletted(rng, 37, 21), 1),
        ("sixteen.bmp", paletted(rng, 13, 7, colours=16), 1),
        ("grey.bmp", Image.linear_gradient("L").resize((30, 17)), 1),
        ("Mixed.BMP", paletted(rng, 5, 6), 1),
        ("rgb.pcx", Image.new("RGB", (4, 3), (10, 200, 30)), 0),
        ("mono.pcx", Image.new("1", (9, 4), 1), 0),
        ("rgb.bmp", Image.new("RGB", (4, 3), (10, 200, 30)), 0),
        ("mono.bmp", Image.new("1", (9, 4), 1), 0),
    ]
    with open(os.path.join(out, "list.txt"), "w") as lst:
        for name, im, accepted in cases:
            path = os.path.join(out, name)
            im.save(path, format="BMP" if name.lower().endswith(".bmp") else "PCX")
            back = Image.open(path)
            back.load()
            stem = os.path.join(out, name)
            with open(stem + ".rgb", "wb") as f:
                f.write(back.convert("RGB").tobytes())
            if accepted:
                if back.mode == "L":
                    pal = bytes(v for i in range(256) for v in (i, i, i))
                else:
                    assert back.mode == "P", back.mode
                    pal = bytes(back.getpalette())
                with open(stem + ".idx", "wb") as f:
                    f.write(back.tobytes())
                with open(stem + ".pal", "wb") as f:
                    f.write(pal[:768] + bytes(768 - min(768, len(pal))))
            lst.write("%s %d %d %d\n" % (name, back.size[0], back.size[1], accepted))


if __name__ == "__main__":
    main()
