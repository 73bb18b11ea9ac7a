"""The fake notification server on a test desktop's bus, and its controls."""

import json
import subprocess
import sys
from pathlib import Path

from gi.repository import Gio, GLib

from .lifetime import end_with_test_process

SERVER = Path(__file__).resolve().parent.parent / "fake_notification_server.py"
CONTROL = ("com.quorin.test.FakeNotifications", "/com/quorin/test/FakeNotifications",
           "com.quorin.test.FakeNotifications")


class NotificationServer:
    def __init__(self, desktop, capabilities="actions,body,body-markup"):
        self.process = subprocess.Popen([sys.executable, str(SERVER), "--capabilities", capabilities],
                                        env=desktop.env, stdout=subprocess.PIPE, start_new_session=True,
                                        preexec_fn=end_with_test_process)
        if self.process.stdout.readline().strip() != b"ready":
            raise RuntimeError("the fake notification server did not start")
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self.bus = Gio.DBusConnection.new_for_address_sync(desktop.bus_address, flags, None, None)

    def _call(self, method, args=None, reply=None):
        result = self.bus.call_sync(*CONTROL, method, args, GLib.VariantType.new(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, 10_000, None)
        return result.unpack() if result is not None else None

    def notifications(self):
        return json.loads(self._call("Notifications", reply="(s)")[0])

    def invoke(self, notification_id, token=""):
        self._call("InvokeAction", GLib.Variant("(uss)", (notification_id, "default", token)))

    def close(self):
        self.bus.close_sync(None)
        self.process.terminate()
        self.process.wait(timeout=10)
