"""Processes that the tests start end with the test process, also when the
test runner is stopped from outside (a time-out), so nothing lingers."""

import ctypes
import signal

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def end_with_test_process():
    """A preexec_fn for subprocess.Popen: the child gets SIGKILL when the test
    process ends."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
