/* A real Space key press for bench-play-start: for each line read on standard
 * input, one press and release of Space through the XTest extension to the
 * window that has the keyboard focus, and a line on standard output with the
 * monotonic time (seconds) taken just before the press. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <time.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "press: no display\n");
    return 1;
  }
  const KeyCode space = XKeysymToKeycode(display, XK_space);
  char line[64];
  while (fgets(line, sizeof line, stdin)) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    XTestFakeKeyEvent(display, space, True, CurrentTime);
    XTestFakeKeyEvent(display, space, False, CurrentTime);
    XFlush(display);
    printf("%.6f\n", (double)t.tv_sec + (double)t.tv_nsec * 1e-9);
    fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
