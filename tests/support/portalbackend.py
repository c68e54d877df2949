#!/usr/bin/python3
"""A file chooser back end for the real desktop portal front end, for tests.

Owns org.freedesktop.impl.portal.desktop.test and serves
org.freedesktop.impl.portal.FileChooser: every OpenFile answers (0, the
--open URIs) and every SaveFile answers (0, the --save URIs). Each call is
first printed on standard output as one JSON line:
  {"method", "app_id", "parent", "title", "options": {key: value}}
with "ay" values as lists of byte values.
"""
import argparse
import json
import sys

from gi.repository import Gio, GLib

sys.dont_write_bytecode = True  # keep the source tree clean
from busvalues import plain  # noqa: E402

XML = """<node><interface name="org.freedesktop.impl.portal.FileChooser">
  <method name="OpenFile"><arg type="o" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/></method>
  <method name="SaveFile"><arg type="o" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/></method>
</interface></node>"""

parser = argparse.ArgumentParser()
parser.add_argument("--open", action="append", default=[])
parser.add_argument("--save", action="append", default=[])
uris = vars(parser.parse_args())


def on_call(conn, sender, path, interface, method, params, invocation):
    print(json.dumps({"method": method,
                      "app_id": params.get_child_value(1).get_string(),
                      "parent": params.get_child_value(2).get_string(),
                      "title": params.get_child_value(3).get_string(),
                      "options": plain(params.get_child_value(4))}), flush=True)
    chosen = uris["open" if method == "OpenFile" else "save"]
    invocation.return_value(GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", chosen)})))


conn = Gio.bus_get_sync(Gio.BusType.SESSION)
conn.register_object("/org/freedesktop/portal/desktop",
                     Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], on_call, None, None)
Gio.bus_own_name_on_connection(conn, "org.freedesktop.impl.portal.desktop.test",
                               Gio.BusNameOwnerFlags.DO_NOT_QUEUE, None, None)
GLib.MainLoop().run()
