#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks the desktop integration.

    check_install.py --cmake CMAKE --build-dir DIR \
        --desktop-file-validate TOOL --appstreamcli TOOL

Checks that the program, its desktop entry, its hicolor icons and its AppStream
metainfo land where desktops look for them, say what the product is, and pass
the freedesktop validators.
"""

import argparse
import configparser
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

APP_ID = "com.quorin.desktop"
PROGRAM = "quorin-desktop"
PRODUCT_NAME = "澈屿数字云"
VERSION = "1.1.5"
DEVELOPER = "quorin"
ICON_SIDES = (16, 24, 32, 48, 64, 128, 256)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Programs that would run the shell with raised rights.
ELEVATION_COMMANDS = ("pkexec", "sudo", "su", "gksu", "kdesu", "doas")

DESKTOP_ENTRY = f"share/applications/{APP_ID}.desktop"
METAINFO = f"share/metainfo/{APP_ID}.metainfo.xml"


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, (result.stdout + result.stderr).strip()


def png_side(path):
    data = path.read_bytes()[:24]
    if not data.startswith(PNG_SIGNATURE):
        return None
    width, height = struct.unpack(">II", data[16:24])
    return width if width == height else None


def check_files(prefix):
    failures = []
    program = prefix / "bin" / PROGRAM
    if not (program.is_file() and os.access(program, os.X_OK)):
        failures.append(f"bin/{PROGRAM} missing or not executable")
    for relative in (DESKTOP_ENTRY, METAINFO):
        if not (prefix / relative).is_file():
            failures.append(f"{relative} missing")
    for side in ICON_SIDES:
        icon = prefix / f"share/icons/hicolor/{side}x{side}/apps/{APP_ID}.png"
        if not icon.is_file() or png_side(icon) != side:
            failures.append(f"{icon.relative_to(prefix)}: not a {side}x{side} PNG image")
    return failures


def check_desktop_entry(prefix, validator):
    failures = []
    path = prefix / DESKTOP_ENTRY
    code, output = run(validator, str(path))
    if code != 0 or output:
        failures.append(f"desktop-file-validate: {output or f'exit {code}'}")

    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    group = entry["Desktop Entry"]
    expected = {
        "Type": "Application",
        "Name": PRODUCT_NAME,
        "Icon": APP_ID,
        "StartupWMClass": APP_ID,
        "Exec": PROGRAM,
    }
    for key, value in expected.items():
        if group.get(key) != value:
            failures.append(f"desktop entry {key}={group.get(key)!r}, want {value!r}")
    if not group.get("Categories"):
        failures.append("desktop entry has no Categories")
    if set(group.get("Exec", "").split()) & set(ELEVATION_COMMANDS):
        failures.append("desktop entry asks for elevation")
    return failures


def check_metainfo(prefix, appstreamcli):
    failures = []
    path = prefix / METAINFO
    code, output = run(appstreamcli, "validate", "--no-net", "--strict", "--pedantic", str(path))
    if code != 0:
        failures.append(f"appstreamcli validate: {output}")
    code, output = run(appstreamcli, "validate-tree", "--no-net", "--strict", "--pedantic", str(prefix))
    if code != 0:
        failures.append(f"appstreamcli validate-tree: {output}")

    component = ElementTree.parse(path).getroot()
    expected = {
        "id": APP_ID,
        "name": PRODUCT_NAME,
        "developer_name": DEVELOPER,
        "launchable": f"{APP_ID}.desktop",
    }
    for tag, value in expected.items():
        if component.findtext(tag) != value:
            failures.append(f"metainfo <{tag}> is {component.findtext(tag)!r}, want {value!r}")
    releases = [r.get("version") for r in component.iterfind("releases/release")]
    if VERSION not in releases:
        failures.append(f"metainfo has no release {VERSION}: {releases}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--desktop-file-validate", required=True)
    parser.add_argument("--appstreamcli", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="quorin-install-") as temp:
        prefix = Path(temp)
        code, output = run(args.cmake, "--install", args.build_dir, "--prefix", str(prefix))
        if code != 0:
            print(f"cmake --install failed:\n{output}", file=sys.stderr)
            return 1
        failures = check_files(prefix)
        if not failures:
            failures += check_desktop_entry(prefix, args.desktop_file_validate)
            failures += check_metainfo(prefix, args.appstreamcli)

    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        print("installed tree complete and valid")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
