"""Real pointer input on a test desktop, as a hand gives it (xdotool)."""

from .waiting import wait_until

STEPS = 10
# Far enough for any drag threshold: the wiggle alone starts a drag.
WIGGLE = 12


def drag(desktop, window, start, by, until=None, what="the drag", steps=STEPS):
    """Presses at `start` (x, y in `window`) and moves the pointer by `by` in
    small steps before letting go. With `until`, the button stays down and the
    pointer wiggles until it holds: on a busy machine the shell may take the
    press up only after the last step."""
    desktop.x(["xdotool", "mousemove", "--window", str(window), str(start[0]), str(start[1]), "mousedown", "1"])
    try:
        for _ in range(steps):
            desktop.x(["xdotool", "mousemove_relative", "--sync", "--", str(by[0] // steps), str(by[1] // steps)])
        if until is not None:
            wiggle = [WIGGLE]

            def settled():
                wiggle[0] = -wiggle[0]
                desktop.x(["xdotool", "mousemove_relative", "--", str(wiggle[0]), "0"])
                return until()

            wait_until(settled, what=what)
    finally:
        desktop.x(["xdotool", "mouseup", "1"])
