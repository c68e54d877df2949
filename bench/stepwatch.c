/* stepwatch DISPLAY X Y STEPS EVERY -- COMMAND ARGS...
 * Starts COMMAND (a viewer given the first of a folder of flat-coloured
 * pictures, each a clearly different colour from the one before) on the X
 * display, waits for its first picture at X,Y, then presses Right STEPS times
 * through xdotool, each time once the next picture has painted. Between two
 * presses it polls the 8 x 8 pixels from X,Y as fast as the server answers:
 * a mean that is black there is a black flash between two pictures. Prints
 * one line "after N: RSS KiB" every EVERY steps (VmRSS of the viewer), then
 * "black frames: N" and "missed steps: N" (no new picture within 10 s).
 * Exits 0 when every step showed its picture and no frame was black. */
#define _GNU_SOURCE
#include "watch.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

/* The pictures are light; the window's surround is black. */
static int black(struct colour c) { return c.r < 24 && c.g < 24 && c.b < 24; }

static int distance(struct colour a, struct colour b)
{
    return abs(a.r - b.r) + abs(a.g - b.g) + abs(a.b - b.b);
}

static int run(const char *command)
{
    const int status = system(command);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int main(int argc, char **argv)
{
    int sep = 0;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--") == 0) { sep = i; break; }
    if (sep != 6 || sep + 1 >= argc) {
        fprintf(stderr, "usage: stepwatch DISPLAY X Y STEPS EVERY -- COMMAND...\n");
        return 2;
    }
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    const int steps = atoi(argv[4]), every = atoi(argv[5]);
    Display *display = XOpenDisplay(argv[1]);
    if (!display) { fprintf(stderr, "cannot open %s\n", argv[1]); return 2; }
    const Window root = DefaultRootWindow(display);
    setenv("DISPLAY", argv[1], 1);

    const pid_t child = start_child(argv + sep + 1);
    struct colour shown = {0, 0, 0}, now;
    const double start = now_ms();
    int first = 0;
    while (now_ms() - start < 20000) {
        if (sample(display, root, x, y, &now) && !black(now)) { first = 1; break; }
        usleep(2000);
    }
    if (!first) {
        fprintf(stderr, "no first picture\n");
        kill(child, SIGTERM);
        waitpid(child, NULL, 0);
        return 1;
    }
    /* Settle on the first picture's colour, then give the window the keys. */
    usleep(500000);
    sample(display, root, x, y, &shown);
    char focus[256];
    snprintf(focus, sizeof focus,
             "w=$(xdotool search --sync --onlyvisible --pid %d | head -1) && xdotool windowfocus --sync \"$w\"",
             (int)child);
    if (run(focus) != 0) {
        fprintf(stderr, "cannot focus the window\n");
        kill(child, SIGTERM);
        waitpid(child, NULL, 0);
        return 1;
    }

    int blacks = 0, missed = 0;
    for (int step = 1; step <= steps; ++step) {
        run("xdotool key Right");
        const double pressed = now_ms();
        int changed = 0;
        while (now_ms() - pressed < 10000) {
            if (!sample(display, root, x, y, &now))
                continue;
            if (black(now)) {
                ++blacks;
                fprintf(stderr, "black at step %d, %.0f ms after the key\n", step, now_ms() - pressed);
                /* One flash is counted once. */
                while (sample(display, root, x, y, &now) && black(now) && now_ms() - pressed < 10000)
                    ;
                continue;
            }
            if (distance(now, shown) > 60) {
                /* The new picture may still be blending in: wait until it holds. */
                struct colour again;
                usleep(30000);
                if (sample(display, root, x, y, &again) && !black(again) && distance(again, now) <= 12) {
                    shown = again;
                    changed = 1;
                    break;
                }
            }
        }
        if (!changed)
            ++missed;
        if (every > 0 && step % every == 0)
            printf("after %d: %ld KiB\n", step, status_kib(child, "VmRSS"));
        fflush(stdout);
    }
    printf("black frames: %d\n", blacks);
    printf("missed steps: %d\n", missed);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    XCloseDisplay(display);
    return blacks == 0 && missed == 0 ? 0 : 1;
}
