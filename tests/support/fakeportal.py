#!/usr/bin/python3
"""A stand-in for the desktop portal's file chooser, for tests on a private bus.

It owns org.freedesktop.portal.Desktop and answers OpenFile and SaveFile as the
test asked beforehand, and it records every call with the exact D-Bus types of
its options. The test drives it through org.pelmora.test.FakePortal on
/org/pelmora/test/FakePortal, a name it owns as well:

  Answer(a{sv})   how to answer the next chooser call, one call each, in order:
                    "code" (u) and "uris" (as): the Response; without "uris"
                      the results carry no "uris" at all
                    "before" (b): send the Response ahead of the method reply
                    "path" (o): return this handle instead of the one the
                      caller predicted; the Response then waits for Respond
                    "error" (s): fail the call with this message
                    "hold" (b): never answer
                  a call with no answer queued is held.
  Respond(o, u, as)  sends a Response on a request still open.
  Calls() -> s    JSON: {"calls": [{"method", "sender", "parent", "title",
                  "handle", "options": {key: {"type", "value"}}}], "closed": [path]}
                  where "ay" values are lists of byte values.
  Own(b)          takes or gives up the portal's name; replies once done.

It prints "ready" once both names are owned.
"""
import json
import sys

from gi.repository import Gio, GLib

sys.dont_write_bytecode = True  # keep the source tree clean
from busvalues import plain  # noqa: E402

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
CONTROL_NAME = "org.pelmora.test.FakePortal"
CONTROL_PATH = "/org/pelmora/test/FakePortal"

XML = """<node>
<interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="SaveFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
</interface>
<interface name="org.freedesktop.portal.Request">
  <method name="Close"/>
  <signal name="Response"><arg type="u"/><arg type="a{sv}"/></signal>
</interface>
<interface name="org.pelmora.test.FakePortal">
  <method name="Answer"><arg type="a{sv}" direction="in"/></method>
  <method name="Respond"><arg type="o" direction="in"/><arg type="u" direction="in"/>
    <arg type="as" direction="in"/></method>
  <method name="Calls"><arg type="s" direction="out"/></method>
  <method name="Own"><arg type="b" direction="in"/></method>
</interface>
</node>"""

node = Gio.DBusNodeInfo.new_for_xml(XML)
chooser_info, request_info, control_info = node.interfaces

conn = Gio.bus_get_sync(Gio.BusType.SESSION)
answers = []
calls = []
closed = []
requests = {}  # handle path -> (registration id, sender)
portal_owner = None


def predicted_handle(sender, token):
    return "%s/request/%s/%s" % (PORTAL_PATH, sender[1:].replace(".", "_"), token)


def respond(handle, code, uris):
    if handle not in requests:
        return
    registration, sender = requests.pop(handle)
    conn.unregister_object(registration)
    results = {} if uris is None else {"uris": GLib.Variant("as", uris)}
    conn.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                     GLib.Variant("(ua{sv})", (code, results)))


def close_filter(connection, message, incoming):
    # GDBus looks up the object of a call as the call arrives, before our
    # loop has made the object of a request that is still being answered;
    # a Close sent right after the chooser call would miss it. So Close is
    # caught here, for any path, and handled in order on the loop.
    if (incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL
            and message.get_interface() == "org.freedesktop.portal.Request"
            and message.get_member() == "Close"):
        GLib.idle_add(on_close, message, priority=GLib.PRIORITY_DEFAULT)
        return None
    return message


def on_close(message):
    path = message.get_path()
    closed.append(path)
    if path in requests:
        conn.unregister_object(requests.pop(path)[0])
    conn.send_message(message.new_method_reply(), Gio.DBusSendMessageFlags.NONE)
    return False


def on_request_call(conn, sender, path, interface, method, params, invocation):
    invocation.return_value(None)  # Close never gets here; see close_filter


def on_chooser_call(conn, sender, path, interface, method, params, invocation):
    options = params.get_child_value(2)
    recorded = {}
    for i in range(options.n_children()):
        entry = options.get_child_value(i)
        value = entry.get_child_value(1).get_variant()
        recorded[entry.get_child_value(0).get_string()] = {
            "type": value.get_type_string(), "value": plain(value)}
    token = recorded.get("handle_token", {}).get("value", "")
    answer = answers.pop(0) if answers else {"hold": True}
    handle = answer.get("path") or predicted_handle(sender, token)
    calls.append({"method": method, "sender": sender,
                  "parent": params.get_child_value(0).get_string(),
                  "title": params.get_child_value(1).get_string(),
                  "handle": handle, "options": recorded})
    if "error" in answer:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", answer["error"])
        return
    registration = conn.register_object(handle, request_info, on_request_call, None, None)
    requests[handle] = (registration, sender)
    reply = GLib.Variant("(o)", (handle,))
    if answer.get("hold") or "path" in answer:
        invocation.return_value(reply)
    elif answer.get("before"):
        respond(handle, answer.get("code", 0), answer.get("uris"))
        invocation.return_value(reply)
    else:
        invocation.return_value(reply)
        respond(handle, answer.get("code", 0), answer.get("uris"))


def on_control_call(conn, sender, path, interface, method, params, invocation):
    global portal_owner
    if method == "Answer":
        answers.append(params.unpack()[0])
        invocation.return_value(None)
    elif method == "Respond":
        handle, code, uris = params.unpack()
        respond(handle, code, uris)
        invocation.return_value(None)
    elif method == "Calls":
        invocation.return_value(GLib.Variant("(s)", (json.dumps({"calls": calls, "closed": closed}),)))
    elif method == "Own":
        want = params.unpack()[0]
        if want and portal_owner is None:
            portal_owner = own(PORTAL_NAME, lambda: invocation.return_value(None))
        elif not want and portal_owner is not None:
            Gio.bus_unown_name(portal_owner)
            portal_owner = None
            # Our own call goes after the release, so the bus has done it when we reply.
            conn.call(CONTROL_NAME, CONTROL_PATH, "org.freedesktop.DBus.Peer", "Ping", None, None,
                      Gio.DBusCallFlags.NONE, -1, None,
                      lambda c, result: (c.call_finish(result), invocation.return_value(None)))
        else:
            invocation.return_value(None)


def own(name, then):
    def acquired(conn, name):
        then()

    def lost(conn, name):
        print("lost " + name, file=sys.stderr, flush=True)
        sys.exit(1)

    return Gio.bus_own_name_on_connection(conn, name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)


conn.add_filter(close_filter)
conn.register_object(PORTAL_PATH, chooser_info, on_chooser_call, None, None)
conn.register_object(CONTROL_PATH, control_info, on_control_call, None, None)
own(CONTROL_NAME, lambda: None)
portal_owner = own(PORTAL_NAME, lambda: print("ready", flush=True))
GLib.MainLoop().run()
