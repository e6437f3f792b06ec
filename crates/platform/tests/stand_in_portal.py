#!/usr/bin/python3
"""Test-only stand-in for the desktop portal's Settings interface on a private bus.

Answers Read for the appearance namespace as the portal does (the value inside two
variants). Each line "KEY VALUE" on standard input changes a setting and emits
SettingChanged: "color-scheme 1", "contrast 1", "accent-color 0.1,0.2,0.3".
Prints "ready" once it owns the portal's name.
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAMESPACE = "org.freedesktop.appearance"
INTERFACE = "org.freedesktop.portal.Settings"


def value_of(key, text):
    if key == "accent-color":
        r, g, b = (float(x) for x in text.split(","))
        return dbus.Struct((r, g, b), signature="ddd")
    return dbus.UInt32(int(text))


class Settings(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.values = {
            "color-scheme": value_of("color-scheme", "0"),
            "contrast": value_of("contrast", "0"),
            "accent-color": value_of("accent-color", "-1,-1,-1"),
        }

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        if namespace != NAMESPACE or key not in self.values:
            raise dbus.exceptions.DBusException(
                "no such setting", name="org.freedesktop.portal.Error.NotFound")
        return wrap(self.values[key])

    @dbus.service.signal(INTERFACE, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass


def wrap(value):
    # The portal's Read gives the value inside a variant inside the reply's variant.
    if isinstance(value, dbus.Struct):
        return dbus.Struct(value, signature="ddd", variant_level=2)
    return type(value)(value, variant_level=2)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    settings = Settings(bus)
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
    loop = GLib.MainLoop()

    def on_line(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        key, _, text = line.strip().partition(" ")
        if key in settings.values:
            settings.values[key] = value_of(key, text)
            settings.SettingChanged(NAMESPACE, key, settings.values[key])
            print("changed", key, flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
    print("ready", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    main()
