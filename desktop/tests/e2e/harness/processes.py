"""The machine's processes as /proc shows them: who started whom."""

from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Process:
    pid: int
    parent: int
    ended: bool  # a zombie, whose parent has yet to collect it


def processes():
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue  # ended meanwhile
        # After the command name, which may hold anything: state, parent, ...
        state, parent = stat[stat.rindex(")") + 2:].split()[:2]
        found.append(Process(int(entry.name), int(parent), state in ("Z", "X")))
    return found


def descendants(pid):
    """The processes below `pid` that have not ended. The way down also leads
    through ended ones: the first thread of a program shows as ended while its
    other threads still finish, and its children are handed on only after them."""
    table = processes()
    children = {}
    for process in table:
        children.setdefault(process.parent, []).append(process)
    found, pending = set(), list(children.get(pid, []))
    while pending:
        process = pending.pop()
        if not process.ended:
            found.add(process.pid)
        pending.extend(children.get(process.pid, []))
    return found


def ended_children(pid):
    """The children of `pid` that have ended and wait to be collected."""
    return [process.pid for process in processes() if process.parent == pid and process.ended]
