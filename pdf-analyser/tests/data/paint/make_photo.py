#!/usr/bin/python3
"""A dark, photo-like picture (noise over a vertical gradient) for slides:
make_photo.py OUT [WIDTH HEIGHT]. Needs Pillow."""
import random
import sys

from PIL import Image

w = int(sys.argv[2]) if len(sys.argv) > 2 else 400
h = int(sys.argv[3]) if len(sys.argv) > 3 else 225
random.seed(7)
img = Image.new("RGB", (w, h))
px = img.load()
for y in range(h):
    for x in range(w):
        base = 30 + 50 * y // h
        n = random.randint(-20, 20)
        px[x, y] = (max(0, base + n), max(0, base + n // 2 + 10), max(0, base + 25 + n))
img.save(sys.argv[1])
