"""A started program's process tree (the UI process and the WebKit web and
network processes it starts) and its memory, from /proc."""

import os
import signal
from pathlib import Path

from harness.waiting import wait_until

EXIT_TIMEOUT_S = 30.0
# smaps_rollup fields, in KiB. PSS is the figure; its anonymous and shared
# memory parts are kept beside it because, unlike the file-backed part (the
# libraries), they do not shrink when unrelated programs on the machine map
# the same libraries at the same time.
PSS_FIELDS = {"Pss:": "pss_kib", "Pss_Anon:": "pss_anon_kib", "Pss_Shmem:": "pss_shmem_kib"}


def _stat_fields(pid):
    """(ppid, session id) of a process, or None when it is gone."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except (FileNotFoundError, ProcessLookupError):
        return None
    # The command name is in parentheses and may hold spaces; the fields after
    # it start with the state: state ppid pgrp session ...
    after_name = text[text.rindex(")") + 2:].split()
    return int(after_name[1]), int(after_name[3])


def process_tree(root):
    """The root and every process descending from it or sharing its session
    (each program starts in a session of its own; a helper process that left
    the tree by double forking still belongs to it)."""
    parents, sessions = {}, {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = _stat_fields(int(entry))
            if fields:
                parents[int(entry)], sessions[int(entry)] = fields
    members = {root} | {pid for pid, session in sessions.items() if session == root}
    while True:
        children = {pid for pid, parent in parents.items() if parent in members} - members
        if not children:
            break
        members |= children
    return sorted(pid for pid in members if pid in parents)


def _memory_of(pid):
    """The PSS fields of one process in KiB, or None when it is gone."""
    try:
        lines = Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()
    except (FileNotFoundError, ProcessLookupError):
        return None
    values = {}
    for line in lines:
        label, _, rest = line.partition(" ")
        if label in PSS_FIELDS:
            values[PSS_FIELDS[label]] = int(rest.split()[0])
    return values


def _command_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except (FileNotFoundError, ProcessLookupError):
        return "?"


def tree_memory(root):
    """PSS fields summed over the tree, and PSS per command name."""
    totals = {name: 0 for name in PSS_FIELDS.values()}
    by_name = {}
    for pid in process_tree(root):
        values = _memory_of(pid)
        if values is None:
            continue
        for name, size in values.items():
            totals[name] += size
        command = _command_name(pid)
        by_name[command] = by_name.get(command, 0) + values.get("pss_kib", 0)
    return {**totals, "processes_kib": by_name}


def end_tree(launched):
    """Kills the program's process group, then any process of its tree that is
    still there, by PID, and waits until the whole tree is gone so that the
    next start has the machine to itself."""
    root = launched.pid
    others = [pid for pid in process_tree(root) if pid != root]
    launched.stop()
    for pid in others:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    wait_until(lambda: all(_stat_fields(pid) is None for pid in others), EXIT_TIMEOUT_S,
               "the program's processes to end")
