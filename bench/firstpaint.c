/* firstpaint DISPLAY X Y RRGGBB TIMEOUT_MS [HOLD_MS] -- COMMAND ARGS...
 * Starts COMMAND on the X display and polls the root window's 8 x 8 pixels
 * from X,Y until their mean has the colour (each channel within 32). The mean
 * rides over the grain of the test media, and the margin over the few steps
 * by which players convert video colours differently. Prints the milliseconds
 * from the start to that paint, or -1 on time-out, then keeps the program
 * running for HOLD_MS (default 1000), ends it and prints its peak resident
 * memory in KiB, then the peak it had reached at the paint (-1 if unknown). */
#define _GNU_SOURCE
#include "watch.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static int near(int a, int b) { return abs(a - b) <= 32; }

int main(int argc, char **argv)
{
    int sep = 0;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--") == 0) { sep = i; break; }
    if (sep < 6 || sep + 1 >= argc) {
        fprintf(stderr, "usage: firstpaint DISPLAY X Y RRGGBB TIMEOUT_MS [HOLD_MS] -- COMMAND...\n");
        return 2;
    }
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    const unsigned long want = strtoul(argv[4], NULL, 16);
    const double timeout = atof(argv[5]);
    const double hold = sep > 6 ? atof(argv[6]) : 1000;
    Display *display = XOpenDisplay(argv[1]);
    if (!display) { fprintf(stderr, "cannot open %s\n", argv[1]); return 2; }
    const Window root = DefaultRootWindow(display);
    setenv("DISPLAY", argv[1], 1);

    const double start = now_ms();
    const pid_t child = start_child(argv + sep + 1);
    double painted = -1;
    long atPaint = -1;
    while (now_ms() - start < timeout) {
        struct colour now;
        if (sample(display, root, x, y, &now) && near(now.r, (want >> 16) & 255) && near(now.g, (want >> 8) & 255)
            && near(now.b, want & 255)) {
            painted = now_ms() - start;
            atPaint = status_kib(child, "VmHWM");
            break;
        }
        usleep(2000);
    }
    printf("%.0f\n", painted);
    usleep((useconds_t)(hold * 1000));
    kill(child, SIGTERM);
    int status;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    printf("%ld\n", usage.ru_maxrss);
    printf("%ld\n", atPaint);
    XCloseDisplay(display);
    return 0;
}
