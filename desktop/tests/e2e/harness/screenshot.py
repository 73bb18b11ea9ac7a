"""What a screenshot shows: its size and its colours, read with ImageMagick."""

import re
import subprocess
from pathlib import Path

# A line of ImageMagick's histogram: "  2500: (31,111,235) #1F6FEB srgb(31,111,235)".
_HISTOGRAM_LINE = re.compile(r"^\s*(\d+):.*?(#[0-9A-Fa-f]{6})\b")


def size(path: Path) -> tuple[int, int]:
    out = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True, text=True,
                         check=True).stdout
    width, height = out.split()
    return int(width), int(height)


def colours(path: Path, region: tuple[int, int, int, int] | None = None) -> dict[str, int]:
    """The colours of the image, or of `region` (x, y, width, height), as
    "#rrggbb" with the number of pixels of each."""
    command = ["convert", str(path)]
    if region is not None:
        x, y, width, height = region
        command += ["-crop", f"{width}x{height}+{x}+{y}", "+repage"]
    command += ["-alpha", "off", "-depth", "8", "-format", "%c", "histogram:info:-"]
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in out.splitlines():
        match = _HISTOGRAM_LINE.match(line)
        if match:
            colour = match.group(2).lower()
            counts[colour] = counts.get(colour, 0) + int(match.group(1))
    return counts


def solid_box(path: Path, colour: str) -> tuple[int, int, int, int] | None:
    """The box (x, y, width, height) around the patches of `colour` ("#rrggbb",
    not black) that are solid rather than thin like the strokes of text, or
    None where there are none."""
    out = subprocess.run(["convert", str(path), "-alpha", "off", "-fill", "black", "+opaque", colour,
                          "-fill", "white", "-opaque", colour, "-morphology", "Erode", "Square:3",
                          "-format", "%@", "info:"], capture_output=True, text=True, check=True).stdout
    match = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", out.strip())
    if not match:
        return None
    width, height, x, y = (int(value) for value in match.groups())
    return (x, y, width, height) if width > 1 and height > 1 else None
