"""The running shell's call key, read from the memory of its process, as an
attacker who had found some way to learn it would hold it."""

import re

# The key as the bridge's privileged script carries it.
KEY_IN_SCRIPT = re.compile(rb'const callKey = "([0-9a-f]{64})"')
CHUNK = 1 << 24


def read_call_key(pid):
    """Searches the readable, writable memory of `pid` (heap and anonymous
    mappings) for the privileged script's text."""
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb", buffering=0) as memory:
        for line in maps:
            fields = line.split()
            start, end = (int(part, 16) for part in fields[0].split("-"))
            if not fields[1].startswith("rw") or (len(fields) > 5 and fields[5].startswith("[v")):
                continue
            for offset in range(start, end, CHUNK):
                try:
                    memory.seek(offset)
                    data = memory.read(min(CHUNK + 128, end - offset))
                except OSError:
                    break
                found = KEY_IN_SCRIPT.search(data)
                if found:
                    return found.group(1).decode()
    raise LookupError("no call key in the shell's memory")
