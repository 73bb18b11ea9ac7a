"""Reading and clicking the shell's tray item over the private session bus,
as a panel would: StatusNotifierItem properties and its com.canonical.dbusmenu."""

import time

from gi.repository import Gio, GLib

from .waiting import wait_until

WATCHER = ("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher")
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"


class Tray:
    def __init__(self, bus_address):
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self.bus = Gio.DBusConnection.new_for_address_sync(bus_address, flags, None, None)

    def close(self):
        self.bus.close_sync(None)

    def _call(self, name, path, interface, method, args=None, reply="(v)"):
        result = self.bus.call_sync(name, path, interface, method, args,
                                    GLib.VariantType.new(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, 10_000, None)
        return result.unpack() if result is not None else None

    def registered_items(self):
        name, path, interface = WATCHER
        (items,) = self._call(name, path, "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", (interface, "RegisteredStatusNotifierItems")))
        return list(items)

    def _owner_pid(self, bus_name):
        (pid,) = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetConnectionUnixProcessID", GLib.Variant("(s)", (bus_name,)), "(u)")
        return pid

    def _item_of(self, pid):
        for address in self.registered_items():
            item = TrayItem(self, address)
            try:
                if self._owner_pid(item.name) == pid:
                    return item
            except GLib.Error:
                pass  # an item whose process has just ended
        return None

    def wait_for_item(self, shell, timeout=90.0):
        """The tray item of `shell` (items of shells that ended may linger)."""
        return wait_until(lambda: self._item_of(shell.pid), timeout, "the shell's tray item")


class TrayItem:
    def __init__(self, tray, address):
        self.tray = tray
        slash = address.index("/")
        self.name, self.path = address[:slash], address[slash:]

    def properties(self):
        (values,) = self.tray._call(self.name, self.path, "org.freedesktop.DBus.Properties", "GetAll",
                                    GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")
        return values

    def menu_entries(self):
        """[(dbusmenu id, label, enabled)] of the item's top-level menu, in order."""
        menu_path = self.properties()["Menu"]
        revision, layout = self.tray._call(self.name, menu_path, MENU_INTERFACE, "GetLayout",
                                           GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        entries = []
        for child in layout[2]:
            identifier, props, _ = child
            if props.get("visible", True) and props.get("type", "standard") != "separator":
                entries.append((identifier, props.get("label", ""), props.get("enabled", True)))
        return entries

    def _event_args(self, label):
        for identifier, entry_label, _ in self.menu_entries():
            if entry_label == label:
                return GLib.Variant("(isvu)", (identifier, "clicked", GLib.Variant("i", 0), int(time.time())))
        raise KeyError(label)

    def click(self, label):
        """Sends the click without waiting for its answer; tests wait for the
        click's effect."""
        menu_path = self.properties()["Menu"]
        self.tray.bus.call(self.name, menu_path, MENU_INTERFACE, "Event", self._event_args(label),
                           None, Gio.DBusCallFlags.NONE, -1, None, None)
        self.tray.bus.flush_sync(None)

    def click_and_wait_answer(self, label):
        """Sends the click as a panel does and returns the error of its answer,
        or None when the shell answered the call."""
        menu_path = self.properties()["Menu"]
        try:
            self.tray.bus.call_sync(self.name, menu_path, MENU_INTERFACE, "Event", self._event_args(label),
                                    None, Gio.DBusCallFlags.NONE, 10_000, None)
        except GLib.Error as error:
            return error.message
        return None
