#!/usr/bin/env python3
"""Draws the brand mark and writes every icon and brand image of the product.

A development tool: its outputs are committed, so neither the shell's build nor
the web client's build needs ImageMagick. Run it from anywhere after changing the
artwork:

    python3 scripts/make-icons.py

ImageMagick draws the mark once at a large size and scales it down for every
output; this script then rewrites each PNG in one canonical form (RGBA, 8 bits
per channel, not interlaced, no ancillary chunks) and assembles the ICO files
itself, because ImageMagick stores the small sizes of an ICO as bitmaps.
"""

import math
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from enum import Enum
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent

# Debian's ImageMagick 6, named by its full path so that no other `convert`
# on PATH draws the artwork.
CONVERT = "/usr/bin/convert"

BRAND_BLUE = "#1677ff"
TILE_WHITE = "white"
TILE_EDGE = "#dbe3ee"
WECHAT_GREEN = "#07c160"

# The artwork is designed on a 1024-unit square and drawn at twice that size,
# so that every output, the largest included, is a downscale.
DESIGN_UNITS = 1024
MASTER_SCALE = 2
RESAMPLING_FILTER = "Lanczos"

# Sizes, in pixels, of the images of the program icon, in directory order.
PROGRAM_ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
FAVICON_SIZES = (16, 24, 32, 48, 64, 256)
APPLE_TOUCH_SIZE = 180
WEB_APP_ICON_SIZES = (192, 512)
BRAND_IMAGE_SIZE = 1000

DESKTOP_ICON = REPO_ROOT / "desktop/icons/icon.ico"
HICOLOR_DIR = REPO_ROOT / "desktop/resources/icons/hicolor"
HICOLOR_NAME = "com.quorin.desktop.png"
WEB_PUBLIC = REPO_ROOT / "web/public"

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_BIT_DEPTH = 8
PNG_COLOUR_TRUECOLOUR_ALPHA = 6
PNG_NOT_INTERLACED = 0
PNG_KEPT_CHUNKS = (b"IHDR", b"IDAT", b"IEND")
ZLIB_BEST = 9

ICO_TYPE_ICON = 1
ICO_HEADER = struct.Struct("<HHH")
ICO_ENTRY = struct.Struct("<BBBBHHII")
ICO_PLANES = 1
ICO_BITS_PER_PIXEL = 32
# The directory's width and height are one byte each; 0 stands for 256.
ICO_LARGEST_IN_BYTE = 255


class Tile(Enum):
    """The white ground behind the mark."""

    ROUNDED = "rounded"  # the product's rounded square, transparent corners
    SQUARE = "square"  # full bleed, for systems that cut their own corners


def wave_primitives(x0, x1, centre_y, amplitude, width, steps=64):
    """One period of a sine wave as a filled band with round ends.

    ImageMagick 6 draws wide strokes along curves with visible seams, so the
    band is built as a polygon offset along the curve's normals instead.
    """
    half = width / 2

    def point(t):
        return x0 + (x1 - x0) * t, centre_y - amplitude * math.sin(2 * math.pi * t)

    def tangent(t):
        return x1 - x0, -amplitude * 2 * math.pi * math.cos(2 * math.pi * t)

    upper, lower = [], []
    for i in range(steps + 1):
        t = i / steps
        x, y = point(t)
        dx, dy = tangent(t)
        length = math.hypot(dx, dy)
        nx, ny = -dy / length, dx / length
        upper.append((x + nx * half, y + ny * half))
        lower.append((x - nx * half, y - ny * half))
    outline = upper + lower[::-1]
    lines = ["polygon " + " ".join(f"{x:.2f},{y:.2f}" for x, y in outline)]
    for x, y in (point(0), point(1)):
        lines.append(f"circle {x:.2f},{y:.2f} {x + half:.2f},{y:.2f}")
    return "\n".join(lines)


def mark_drawing(tile):
    """ImageMagick drawing primitives of the brand mark, in design units."""
    if tile is Tile.ROUNDED:
        ground = (
            f"fill {TILE_WHITE} stroke '{TILE_EDGE}' stroke-width 8\n"
            "roundrectangle 4,4 1019,1019 224,224\n"
        )
    else:
        ground = f"fill {TILE_WHITE} stroke none\nrectangle 0,0 1023,1023\n"
    # A water drop: a pointed top flowing into a round base, with two waves.
    drop = (
        f"stroke none fill '{BRAND_BLUE}'\n"
        "path 'M 512,150 C 604,284 746,436 746,604 "
        "A 234,234 0 0 1 278,604 C 278,436 420,284 512,150 Z'\n"
    )
    waves = (
        f"fill {TILE_WHITE}\n"
        + wave_primitives(360, 664, 628, 26, 48)
        + "\n"
        + wave_primitives(416, 608, 732, 16, 36)
        + "\n"
    )
    return f"scale {MASTER_SCALE},{MASTER_SCALE}\n" + ground + drop + waves


def draw_master(tile, workdir):
    side = DESIGN_UNITS * MASTER_SCALE
    path = Path(workdir) / f"master-{tile.value}.png"
    subprocess.run(
        [CONVERT, "-size", f"{side}x{side}", "xc:none",
         "-draw", mark_drawing(tile), f"PNG32:{path}"],
        check=True,
    )
    return path


def scaled_png(master, size):
    """The master scaled to size × size, as canonical PNG bytes."""
    result = subprocess.run(
        [CONVERT, str(master), "-filter", RESAMPLING_FILTER,
         "-resize", f"{size}x{size}!", "-strip", "-interlace", "none",
         "-define", "png:compression-filter=5", "PNG32:-"],
        check=True, capture_output=True,
    )
    return canonical_png(result.stdout, size)


def png_chunks(data):
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG image")
    offset = len(PNG_SIGNATURE)
    while offset < len(data):
        (length,) = struct.unpack_from(">I", data, offset)
        kind = data[offset + 4:offset + 8]
        yield kind, data[offset + 8:offset + 8 + length]
        offset += 12 + length


def png_chunk(kind, body):
    crc = zlib.crc32(kind + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def canonical_png(data, size):
    """Keeps IHDR, one recompressed IDAT and IEND; checks the pixel format."""
    header, idat = None, b""
    for kind, body in png_chunks(data):
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    if (width, height) != (size, size):
        raise ValueError(f"expected {size}x{size}, got {width}x{height}")
    if (depth, colour, interlace) != (PNG_BIT_DEPTH, PNG_COLOUR_TRUECOLOUR_ALPHA,
                                      PNG_NOT_INTERLACED):
        raise ValueError(f"{size}px image is not 8-bit RGBA without interlacing")
    pixels = zlib.compress(zlib.decompress(idat), ZLIB_BEST)
    return (PNG_SIGNATURE + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", pixels) + png_chunk(b"IEND", b""))


def ico_file(images):
    """An ICO container whose every entry is a PNG image.

    images: (size, png bytes) in directory order.
    """
    directory = ICO_HEADER.pack(0, ICO_TYPE_ICON, len(images))
    offset = ICO_HEADER.size + ICO_ENTRY.size * len(images)
    for size, png in images:
        side = size if size <= ICO_LARGEST_IN_BYTE else 0
        directory += ICO_ENTRY.pack(side, side, 0, 0, ICO_PLANES,
                                    ICO_BITS_PER_PIXEL, len(png), offset)
        offset += len(png)
    return directory + b"".join(png for _, png in images)


WECHAT_SVG = f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48" width="48" height="48">
  <rect width="48" height="48" rx="11" fill="{WECHAT_GREEN}"/>
  <path d="M14 12h20a6 6 0 0 1 6 6v10a6 6 0 0 1-6 6H22l-7 6v-6h-1a6 6 0 0 1-6-6V18a6 6 0 0 1 6-6z" fill="#fff"/>
  <circle cx="17" cy="23" r="2.2" fill="{WECHAT_GREEN}"/>
  <circle cx="24" cy="23" r="2.2" fill="{WECHAT_GREEN}"/>
  <circle cx="31" cy="23" r="2.2" fill="{WECHAT_GREEN}"/>
</svg>
"""


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    print(f"{path.relative_to(REPO_ROOT)}: {len(data)} bytes")


def main():
    if not Path(CONVERT).exists():
        sys.exit(f"{CONVERT} not found: install Debian's imagemagick")
    with tempfile.TemporaryDirectory() as workdir:
        rounded = draw_master(Tile.ROUNDED, workdir)
        square = draw_master(Tile.SQUARE, workdir)
        sizes = set(PROGRAM_ICON_SIZES + FAVICON_SIZES + WEB_APP_ICON_SIZES
                    + (BRAND_IMAGE_SIZE,))
        png = {size: scaled_png(rounded, size) for size in sorted(sizes)}
        apple_touch = scaled_png(square, APPLE_TOUCH_SIZE)

    write(DESKTOP_ICON, ico_file([(s, png[s]) for s in PROGRAM_ICON_SIZES]))
    for size in PROGRAM_ICON_SIZES:
        write(HICOLOR_DIR / f"{size}x{size}" / HICOLOR_NAME, png[size])

    write(WEB_PUBLIC / "favicon.ico", ico_file([(s, png[s]) for s in FAVICON_SIZES]))
    write(WEB_PUBLIC / "favicon-16.png", png[16])
    write(WEB_PUBLIC / "favicon-32.png", png[32])
    write(WEB_PUBLIC / "apple-touch-icon.png", apple_touch)
    for size in WEB_APP_ICON_SIZES:
        write(WEB_PUBLIC / f"icon-{size}.png", png[size])
    write(WEB_PUBLIC / "brand/quorin.png", png[BRAND_IMAGE_SIZE])
    shutil.copyfile(WEB_PUBLIC / "brand/quorin.png", WEB_PUBLIC / "brand/quorin-app.png")
    print("web/public/brand/quorin-app.png: copy of brand/quorin.png")
    write(WEB_PUBLIC / "brand/wechat.svg", WECHAT_SVG.encode("utf-8"))


if __name__ == "__main__":
    main()
