"""Waiting for conditions with generous time-outs instead of fixed sleeps."""

import time

DEFAULT_TIMEOUT = 30.0
POLL_INTERVAL = 0.05


def wait_until(condition, timeout=DEFAULT_TIMEOUT, what="condition"):
    """Polls `condition` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(POLL_INTERVAL)
