#!/usr/bin/env python3
"""Checks the hardening of a Linux program image with readelf.

    check_program_image.py PROGRAM [--expect-import SYMBOL ...]

The image must be a position-independent executable, with a stack that is not
executable, full RELRO (a GNU_RELRO segment and immediate binding), and no
symbol of its own in the dynamic symbol table. What may stand there defined is
only what a library the program loads defines as well: the linker puts the
program's copy in the table so that the library binds to it (data copied in by
R_X86_64_COPY, library template instances, and the `_end`/`_edata` markers
that some libraries export).
"""

import argparse
import re
import subprocess
import sys

READELF = "readelf"
LDD = "ldd"


def readelf(*args):
    return subprocess.run([READELF, "--wide", *args], check=True,
                          capture_output=True, text=True).stdout


def dynamic_tags(program):
    """Tag name -> value text, from `readelf -d`."""
    tags = {}
    for line in readelf("--dynamic", program).splitlines():
        match = re.match(r"\s*0x[0-9a-f]+\s+\((\w+)\)\s+(.*)", line)
        if match:
            tags[match.group(1)] = match.group(2)
    return tags


def segments(program):
    """GNU_* program header type -> its flags (R, W, E letters)."""
    found = {}
    for line in readelf("--program-headers", program).splitlines():
        fields = line.split()
        if fields and fields[0].startswith("GNU_"):
            # Type Offset VirtAddr PhysAddr FileSiz MemSiz Flg Align, where
            # the flags may read "R E" and so span two fields.
            found[fields[0]] = "".join(fields[6:-1])
    return found


def dynamic_symbols(image):
    """(name, section index) of every entry of .dynsym but the null one."""
    symbols = []
    for line in readelf("--dyn-syms", image).splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[0].rstrip(":").isdigit():
            symbols.append((fields[7].split("@")[0], fields[6]))
    return [(name, index) for name, index in symbols if name]


def library_definitions(program):
    """Names that the libraries the program loads define."""
    listing = subprocess.run([LDD, program], check=True, capture_output=True,
                             text=True).stdout
    names = set()
    for library in re.findall(r"=>\s+(/\S+)", listing):
        names.update(name for name, index in dynamic_symbols(library) if index != "UND")
    return names


def check(program, expected_imports):
    failures = []

    header = readelf("--file-header", program)
    if not re.search(r"Type:\s+DYN", header):
        failures.append("not a position-independent image (ELF type is not DYN)")

    tags = dynamic_tags(program)
    flags_1 = tags.get("FLAGS_1", "")
    if "PIE" not in flags_1.split():
        failures.append(f"FLAGS_1 lacks PIE: {flags_1!r}")
    if "NOW" not in flags_1.split():
        failures.append(f"FLAGS_1 lacks NOW: {flags_1!r}")
    if "BIND_NOW" not in tags.get("FLAGS", "") and "BIND_NOW" not in tags:
        failures.append("no BIND_NOW: imports are bound lazily")

    headers = segments(program)
    if "GNU_STACK" not in headers:
        failures.append("no GNU_STACK header: the stack defaults to executable")
    elif "E" in headers["GNU_STACK"]:
        failures.append(f"executable stack: GNU_STACK flags {headers['GNU_STACK']!r}")
    if "GNU_RELRO" not in headers:
        failures.append("no GNU_RELRO segment")

    symbols = dynamic_symbols(program)
    defined = {name for name, index in symbols if index != "UND"}
    exported = sorted(defined - library_definitions(program) if defined else ())
    if exported:
        failures.append("exports symbols: " + ", ".join(exported))

    imported = {name for name, index in symbols if index == "UND"}
    for name in expected_imports:
        if name not in imported:
            failures.append(f"does not import {name}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--expect-import", action="append", default=[],
                        help="a symbol the program must import, e.g. __stack_chk_fail")
    args = parser.parse_args()
    failures = check(args.program, args.expect_import)
    for failure in failures:
        print(f"{args.program}: {failure}", file=sys.stderr)
    if not failures:
        print(f"{args.program}: hardened")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
