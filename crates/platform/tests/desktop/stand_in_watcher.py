#!/usr/bin/python3
"""Test-only stand-in for the StatusNotifierWatcher (with a host registered) on a private bus.

Prints "registered SERVICE" for each item that registers and "ready" once it owns the name.
Lines on standard input act on the last item: "tooltip" prints "tooltip UNITS TITLE" (the
tooltip text's length in UTF-16 units), "menu X Y" calls ContextMenu, "activate" calls
Activate; each prints "done" after the call.
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []

    @dbus.service.method(NAME, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        self.items.append((sender, service))
        print("registered", service, flush=True)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if prop == "IsStatusNotifierHostRegistered":
            return dbus.Boolean(True)
        if prop == "RegisteredStatusNotifierItems":
            return dbus.Array([s for _, s in self.items], signature="s")
        raise dbus.exceptions.DBusException("no such property")

    def item(self):
        sender, service = self.items[-1]
        return self.bus.get_object(sender, "/StatusNotifierItem")


def on_line(source, condition, watcher):
    line = sys.stdin.readline()
    if not line:
        GLib.MainLoop().quit()
        return False
    words = line.split()
    item = watcher.item()
    if words[0] == "tooltip":
        _, _, title, text = item.Get(ITEM, "ToolTip", dbus_interface=dbus.PROPERTIES_IFACE)
        units = len(str(text).encode("utf-16-le")) // 2
        print("tooltip", units, title, flush=True)
    elif words[0] == "menu":
        item.ContextMenu(int(words[1]), int(words[2]), dbus_interface=ITEM)
    elif words[0] == "activate":
        item.Activate(0, 0, dbus_interface=ITEM)
    print("done", flush=True)
    return True


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    watcher = Watcher(bus)
    name = dbus.service.BusName(NAME, bus)
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line, watcher)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
