#!/usr/bin/python3
# Maps a plain window of one colour over a place of the X screen that
# DISPLAY names, as another program's window would lie over the one under
# test, and keeps it there until standard input closes.
#   coverwindow.py X Y WIDTH HEIGHT RRGGBB
# Prints "shown" once the server has mapped it. The colour is the pixel
# value of a 24-bit true-colour screen, as Xvfb's is. Exit status 1 when the
# server cannot be reached.
import ctypes
import ctypes.util
import sys

MAP_NOTIFY = 19
STRUCTURE_NOTIFY_MASK = 1 << 17


def main():
    x, y, width, height = (int(value) for value in sys.argv[1:5])
    colour = int(sys.argv[5], 16)
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                        ctypes.c_ulong]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        return 1
    window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), x, y, width, height, 0, 0,
                                     colour)
    x11.XStoreName(display, window, b"cover")
    x11.XSelectInput(display, window, STRUCTURE_NOTIFY_MASK)
    x11.XMapWindow(display, window)
    # An XEvent is a union of at most 24 longs; its type is the first int.
    event = ctypes.create_string_buffer(24 * 8)
    while True:
        x11.XNextEvent(display, event)
        if int.from_bytes(event.raw[:4], sys.byteorder) == MAP_NOTIFY:
            break
    print("shown", flush=True)
    sys.stdin.read()
    x11.XDestroyWindow(display, window)
    x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
