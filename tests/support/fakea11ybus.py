#!/usr/bin/python3
"""A stand-in for the desktop's accessibility bus launcher, for tests on a
private session bus.

It owns org.a11y.Bus and says that a screen reader is on, so that a Qt
program started afterwards publishes its accessible objects (AT-SPI). The
accessibility bus it hands out is the session bus itself: a test then reads
those objects with plain calls on the bus it already has. No registry runs;
Qt's announcement to it fails at once on a bus that starts nothing on demand,
and the objects are served all the same.
"""
import os
import sys

from gi.repository import Gio, GLib

NAME = "org.a11y.Bus"
PATH = "/org/a11y/bus"

XML = """<node>
<interface name="org.a11y.Bus">
  <method name="GetAddress"><arg type="s" direction="out"/></method>
</interface>
<interface name="org.a11y.Status">
  <property name="IsEnabled" type="b" access="read"/>
  <property name="ScreenReaderEnabled" type="b" access="read"/>
</interface>
</node>"""

address = os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
if not address:
    print("no session bus address", file=sys.stderr, flush=True)
    sys.exit(1)

node = Gio.DBusNodeInfo.new_for_xml(XML)
bus_info, status_info = node.interfaces
conn = Gio.bus_get_sync(Gio.BusType.SESSION)


def on_bus_call(conn, sender, path, interface, method, params, invocation):
    invocation.return_value(GLib.Variant("(s)", (address,)))


def on_status_property(conn, sender, path, interface, name):
    return GLib.Variant("b", True)


def lost(conn, name):
    print("lost " + name, file=sys.stderr, flush=True)
    sys.exit(1)


conn.register_object(PATH, bus_info, on_bus_call, None, None)
conn.register_object(PATH, status_info, None, on_status_property, None)
Gio.bus_own_name_on_connection(conn, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                               lambda conn, name: print("ready", flush=True), lost)
GLib.MainLoop().run()
