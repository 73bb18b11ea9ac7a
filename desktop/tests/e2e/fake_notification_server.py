#!/usr/bin/python3
"""A stand-in for the desktop's notification server on a private session bus.

It owns org.freedesktop.Notifications, records every Notify call and, on
request, emits the signals a real server sends when the user clicks or
dismisses a notification. Tests steer it through a second bus name:

  com.quorin.test.FakeNotifications  /com/quorin/test/FakeNotifications
    Notifications() -> s          JSON list of the recorded Notify calls
    InvokeAction(u id, s action_key, s activation_token)
                                  ActivationToken(id, token) when the token is
                                  not empty, then ActionInvoked(id, action_key)
    Close(u id, u reason)         NotificationClosed(id, reason)
    SetCapabilities(as caps)      what GetCapabilities answers from now on
    SetNotifyError(s message)     Notify fails with this message until set to ""

Run it under the test's own bus (dbus-run-session); it prints "ready" once both
names are owned, and it stops on SIGTERM or SIGINT.
"""

import argparse
import json
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

SERVER_NAME = "org.freedesktop.Notifications"
SERVER_PATH = "/org/freedesktop/Notifications"
CONTROL_NAME = "com.quorin.test.FakeNotifications"
CONTROL_PATH = "/com/quorin/test/FakeNotifications"
DEFAULT_CAPABILITIES = "actions,body,body-markup"
FAILED_ERROR = "org.freedesktop.DBus.Error.Failed"
# RequestName flag: fail instead of waiting in the queue behind another owner.
DO_NOT_QUEUE = 4
PRIMARY_OWNER = 1
CALL_TIMEOUT_MS = 10_000

SERVER_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities">
      <arg type="as" name="capabilities" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" name="id" direction="in"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" name="name" direction="out"/>
      <arg type="s" name="vendor" direction="out"/>
      <arg type="s" name="version" direction="out"/>
      <arg type="s" name="spec_version" direction="out"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
    <signal name="ActivationToken">
      <arg type="u" name="id"/>
      <arg type="s" name="activation_token"/>
    </signal>
  </interface>
</node>
"""

CONTROL_XML = """
<node>
  <interface name="com.quorin.test.FakeNotifications">
    <method name="Notifications">
      <arg type="s" name="json" direction="out"/>
    </method>
    <method name="InvokeAction">
      <arg type="u" name="id" direction="in"/>
      <arg type="s" name="action_key" direction="in"/>
      <arg type="s" name="activation_token" direction="in"/>
    </method>
    <method name="Close">
      <arg type="u" name="id" direction="in"/>
      <arg type="u" name="reason" direction="in"/>
    </method>
    <method name="SetCapabilities">
      <arg type="as" name="capabilities" direction="in"/>
    </method>
    <method name="SetNotifyError">
      <arg type="s" name="message" direction="in"/>
    </method>
  </interface>
</node>
"""

# NotificationClosed reason for CloseNotification (freedesktop notification spec).
CLOSED_BY_CALL = 3


class FakeServer:
    def __init__(self, connection, capabilities):
        self.connection = connection
        self.capabilities = capabilities
        self.notify_error = ""
        self.notifications = []
        self.next_id = 1

    # -- org.freedesktop.Notifications -------------------------------------

    def on_server_call(self, _conn, _sender, _path, _iface, method, params, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (self.capabilities,)))
        elif method == "Notify":
            self.notify(params, invocation)
        elif method == "CloseNotification":
            (notification_id,) = params.unpack()
            self.emit("NotificationClosed", GLib.Variant("(uu)", (notification_id, CLOSED_BY_CALL)))
            invocation.return_value(None)
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "quorin-tests", "1.0", "1.2")))

    def notify(self, params, invocation):
        if self.notify_error:
            invocation.return_dbus_error(FAILED_ERROR, self.notify_error)
            return
        app_name, replaces_id, app_icon, summary, body, actions, hints, timeout = params.unpack()
        notification_id = replaces_id or self.next_id
        if not replaces_id:
            self.next_id += 1
        self.notifications.append({
            "id": notification_id,
            "app_name": app_name,
            "replaces_id": replaces_id,
            "app_icon": app_icon,
            "summary": summary,
            "body": body,
            "actions": list(actions),
            "hints": hints,
            "expire_timeout": timeout,
        })
        invocation.return_value(GLib.Variant("(u)", (notification_id,)))

    def emit(self, name, params):
        # Broadcast, as most servers do; subscribers match on the sender's name.
        self.connection.emit_signal(None, SERVER_PATH, SERVER_NAME, name, params)

    # -- control interface -------------------------------------------------

    def on_control_call(self, _conn, _sender, _path, _iface, method, params, invocation):
        if method == "Notifications":
            text = json.dumps(self.notifications, ensure_ascii=False, default=str)
            invocation.return_value(GLib.Variant("(s)", (text,)))
            return
        if method == "InvokeAction":
            notification_id, action_key, token = params.unpack()
            if token:
                self.emit("ActivationToken", GLib.Variant("(us)", (notification_id, token)))
            self.emit("ActionInvoked", GLib.Variant("(us)", (notification_id, action_key)))
        elif method == "Close":
            self.emit("NotificationClosed", params)
        elif method == "SetCapabilities":
            (self.capabilities,) = params.unpack()
        elif method == "SetNotifyError":
            (self.notify_error,) = params.unpack()
        invocation.return_value(None)


def request_name(connection, name):
    reply = connection.call_sync(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        GLib.Variant("(su)", (name, DO_NOT_QUEUE)), GLib.VariantType("(u)"),
        Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
    if reply.unpack()[0] != PRIMARY_OWNER:
        raise SystemExit(f"fake notification server: {name} is already owned")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--capabilities", default=DEFAULT_CAPABILITIES,
                        help="comma-separated GetCapabilities answer (default: %(default)s)")
    args = parser.parse_args()

    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    capabilities = [c for c in args.capabilities.split(",") if c]
    server = FakeServer(connection, capabilities)
    server_info = Gio.DBusNodeInfo.new_for_xml(SERVER_XML).interfaces[0]
    control_info = Gio.DBusNodeInfo.new_for_xml(CONTROL_XML).interfaces[0]
    connection.register_object(SERVER_PATH, server_info, server.on_server_call, None, None)
    connection.register_object(CONTROL_PATH, control_info, server.on_control_call, None, None)
    request_name(connection, SERVER_NAME)
    request_name(connection, CONTROL_NAME)

    loop = GLib.MainLoop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signum, loop.quit)
    print("ready", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
