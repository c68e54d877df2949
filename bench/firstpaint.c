/* firstpaint DISPLAY X Y RRGGBB TIMEOUT_MS [HOLD_MS] -- COMMAND ARGS...
 * Starts COMMAND on the X display and polls the root window's 8 x 8 pixels
 * from X,Y until their mean has the colour (each channel within 32). The mean
 * rides over the grain of the test media, and the margin over the few steps
 * by which players convert video colours differently. Prints the milliseconds
 * from the start to that paint, or -1 on time-out, then keeps the program
 * running for HOLD_MS (default 1000), ends it and prints its peak resident
 * memory in KiB, then the peak it had reached at the paint (-1 if unknown). */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* VmHWM of a running process in KiB, or -1. */
static long peakResident(pid_t pid)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *file = fopen(path, "r");
    long kib = -1;
    if (!file)
        return -1;
    while (fgets(line, sizeof line, file))
        if (sscanf(line, "VmHWM: %ld", &kib) == 1)
            break;
    fclose(file);
    return kib;
}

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
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[sep + 1], argv + sep + 1);
        _exit(127);
    }
    double painted = -1;
    long atPaint = -1;
    while (now_ms() - start < timeout) {
        XImage *image = XGetImage(display, root, x, y, 8, 8, AllPlanes, ZPixmap);
        if (image) {
            long r = 0, g = 0, b = 0;
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 8; ++j) {
                    const unsigned long p = XGetPixel(image, i, j);
                    r += (p >> 16) & 255;
                    g += (p >> 8) & 255;
                    b += p & 255;
                }
            XDestroyImage(image);
            if (near(r / 64, (want >> 16) & 255) && near(g / 64, (want >> 8) & 255) && near(b / 64, want & 255)) {
                painted = now_ms() - start;
                atPaint = peakResident(child);
                break;
            }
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
