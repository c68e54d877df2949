/* What the window benchmarks share: a monotonic clock, a process's memory
 * figures and the mean colour of a small patch of the X screen. */
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

struct colour { int r, g, b; };

double now_ms(void);
/* A "Name: N kB" line of /proc/PID/status (VmRSS, VmHWM...) in KiB, or -1. */
long status_kib(pid_t pid, const char *name);
/* The mean colour of the 8 x 8 pixels from X,Y; 0 when the server gave none. */
int sample(Display *display, Window root, int x, int y, struct colour *out);
/* Runs argv[0] with its arguments in a child; the child's pid. */
pid_t start_child(char **argv);
