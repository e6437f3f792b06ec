#!/usr/bin/python3
"""Test-only stand-in for logind's Inhibit on a private bus.

Inhibit(what, who, why, mode) answers the write end of a pipe and keeps the read end; it prints
"inhibit WHAT WHO WHY MODE" when asked and "released" once the caller closed its end. Prints
"ready" once it owns the name.
"""
import gc
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.login1"


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/login1")

    @dbus.service.method(NAME + ".Manager", in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        read_end, write_end = os.pipe()
        print("inhibit", what, who, why, mode, flush=True)

        def closed(fd, condition):
            print("released", flush=True)
            os.close(fd)
            return False

        GLib.io_add_watch(read_end, GLib.IO_HUP | GLib.IO_ERR, closed)
        answer = dbus.types.UnixFd(write_end)
        os.close(write_end)
        # The answer holds a copy of the write end until it is freed; a reference cycle of the
        # bindings would keep that copy, and the caller's release would never be seen, until the
        # collector happens to run. It runs soon after each answer instead.
        GLib.timeout_add(200, collect_once)
        return answer


def collect_once():
    gc.collect()
    return False


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    manager = Manager(bus)
    name = dbus.service.BusName(NAME, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
