"""The images of the program's icon group (an ICO file) as raw pixels, for
comparing with what the shell hands to the tray and the window manager."""

import struct
import subprocess
from pathlib import Path

ICON = Path(__file__).resolve().parents[3] / "icons" / "icon.ico"


def ico_sizes(path=ICON):
    """The sizes of the icon group, smallest first."""
    data = path.read_bytes()
    (count,) = struct.unpack_from("<H", data, 4)
    return sorted({(data[6 + 16 * index] or 256) for index in range(count)})


def ico_image(path, size):
    """The PNG image of one size from an ICO file's directory."""
    data = path.read_bytes()
    (count,) = struct.unpack_from("<H", data, 4)
    for index in range(count):
        width, _, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        if (width or 256) == size:
            return data[offset:offset + length]
    raise KeyError(size)


def rgba_of_png(png):
    return subprocess.run(["convert", "png:-", "-depth", "8", "rgba:-"], input=png, capture_output=True,
                          check=True).stdout
