/*
 * Supplies polling loops with the time, a process's memory figure and a patch of the screen, and
 * starts the program they watch. Failed readings come back as return values, so a loop can simply
 * try again.
 */
#define _GNU_SOURCE
#include "watch.h"

#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

long status_kib(pid_t pid, const char *name)
{
    char path[64], line[256], format[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    /* The doubled percent sign survives as one: "VmRSS" becomes "VmRSS: %ld", whose space matches
       any padding before the number. */
    snprintf(format, sizeof format, "%s: %%ld", name);
    FILE *file = fopen(path, "r");
    long kib = -1;
    if (!file)
        return -1;
    while (fgets(line, sizeof line, file))
        if (sscanf(line, format, &kib) == 1)
            break;
    fclose(file);
    return kib;
}

int sample(Display *display, Window root, int x, int y, struct colour *out)
{
    XImage *image = XGetImage(display, root, x, y, 8, 8, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    long r = 0, g = 0, b = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            /* The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. */
            const unsigned long p = XGetPixel(image, i, j);
            r += (p >> 16) & 255;
            g += (p >> 8) & 255;
            b += p & 255;
        }
    XDestroyImage(image);
    out->r = (int)(r / 64);
    out->g = (int)(g / 64);
    out->b = (int)(b / 64);
    return 1;
}

pid_t start_child(char **argv)
{
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv);
        /* Reached only when execvp fails; _exit keeps the child from flushing stdio buffers copied
           from the parent. */
        _exit(127);
    }
    return child;
}
