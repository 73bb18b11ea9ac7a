"""Processes that the tests start end with the test process, also when the
test runner is stopped from outside (a time-out), so nothing lingers."""

import ctypes
import signal

_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


def end_with_test_process():
    """A preexec_fn for subprocess.Popen: the child gets SIGKILL when the test
    process ends."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def keep_orphans():
    """Makes this process the parent of every process below it whose own
    parent ends (a program started detached by an installer, say), so that
    they can still be found and ended."""
    if _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
