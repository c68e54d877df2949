// Preloaded into the window program by the tests that check its leaks at
// exit under AddressSanitizer: what a library keeps for the life of the
// process stays reachable until the check, as it is in a process that has
// not begun to tear itself down. Otherwise:
// - Mesa unloads its driver when the display closes, and what the driver
//   keeps in its globals shows as leaks of no module, which no suppression
//   can name;
// - Qt's Wayland platform closes its connection without destroying the
//   proxies of the compositor's globals, and those proxies show as leaks of
//   an unnamed function of the Wayland library.
#include <cstdlib>

extern "C" int dlclose(void *)
{
    return 0;
}

extern "C" void wl_display_disconnect(void *)
{
}

// The program's own children (ffprobe, ffmpeg, GStreamer's plugin scanner)
// need none of this.
__attribute__((constructor)) static void leaveTheChildrenAlone()
{
    unsetenv("LD_PRELOAD");
}
