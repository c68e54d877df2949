#!/usr/bin/python3
# Prints the X server's current pointer as one line, read through XFixes:
# "blank" when every pixel is see-through; "hand" or "arrow" for a themed
# pointing hand or arrow (the cursor's name); else "other NAME DIGEST", the
# digest telling one drawn shape from another. The display is the one
# DISPLAY names. Exit status 1 when the server cannot be reached. With
# "--lines" it answers once for every line read from standard input, so
# that a test pays Python's start only once.
import ctypes
import ctypes.util
import hashlib
import sys


class CursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short),
        ("y", ctypes.c_short),
        ("width", ctypes.c_ushort),
        ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort),
        ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
        ("atom", ctypes.c_ulong),
        ("name", ctypes.c_char_p),
    ]


# The names cursor themes give these shapes.
HANDS = {"pointer", "pointing_hand", "hand", "hand1", "hand2"}
ARROWS = {"left_ptr", "default", "arrow", "top_left_arrow"}


def main():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int)]

    display = x11.XOpenDisplay(None)
    if not display:
        return 1
    event, error = ctypes.c_int(), ctypes.c_int()
    if not xfixes.XFixesQueryExtension(display, ctypes.byref(event), ctypes.byref(error)):
        x11.XCloseDisplay(display)
        return 1
    if "--lines" in sys.argv[1:]:
        for _ in sys.stdin:
            print(shape(x11, xfixes, display), flush=True)
    else:
        print(shape(x11, xfixes, display))
    x11.XCloseDisplay(display)
    return 0


def shape(x11, xfixes, display):
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        return "none"
    cursor = image.contents
    count = cursor.width * cursor.height
    # Each pixel is ARGB in the low 32 bits of an unsigned long.
    pixels = [cursor.pixels[i] & 0xFFFFFFFF for i in range(count)]
    name = cursor.name.decode("utf-8", "replace") if cursor.name else ""
    if all(p >> 24 == 0 for p in pixels):
        answer = "blank"
    elif name in HANDS:
        answer = "hand"
    elif name in ARROWS:
        answer = "arrow"
    else:
        digest = hashlib.sha1(b"".join(p.to_bytes(4, "little") for p in pixels)).hexdigest()[:12]
        answer = "other %s %s" % (name or "-", digest)
    x11.XFree(image)
    return answer


if __name__ == "__main__":
    sys.exit(main())
