/* Real input for the play-start benchmarks, through the XTest extension to the window that has
 * the keyboard focus. For each line read on standard input:
 *   space              one press and release of Space
 *   click X Y DELAY    a left click at screen position X, Y, then DELAY milliseconds later Space
 *   undo DELAY         Ctrl+Z, then DELAY milliseconds later Space
 *   drag X Y X2 Y2 DELAY  the left button pressed at X, Y, moved in six steps to X2, Y2 and
 *                      released there, then DELAY milliseconds after the release Space
 * and a line on standard output with the monotonic times (seconds) taken just before the edit
 * (when there is one) and just before the press of Space. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void wait_ms(double ms) {
  struct timespec t = {(time_t)(ms / 1000), (long)((ms - (double)(time_t)(ms / 1000) * 1000) * 1e6)};
  nanosleep(&t, NULL);
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "press: no display\n");
    return 1;
  }
  const KeyCode space = XKeysymToKeycode(display, XK_space);
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  const KeyCode z = XKeysymToKeycode(display, XK_z);
  char line[128];
  while (fgets(line, sizeof line, stdin)) {
    int x, y, x2, y2;
    double delay = 0, edit = -1;
    if (sscanf(line, "click %d %d %lf", &x, &y, &delay) == 3) {
      XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
      XFlush(display);
      wait_ms(20);
      edit = now();
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      XFlush(display);
    } else if (sscanf(line, "drag %d %d %d %d %lf", &x, &y, &x2, &y2, &delay) == 5) {
      XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
      XFlush(display);
      wait_ms(20);
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XFlush(display);
      for (int i = 1; i <= 6; i++) {
        wait_ms(15);
        XTestFakeMotionEvent(display, -1, x + (x2 - x) * i / 6, y + (y2 - y) * i / 6, CurrentTime);
        XFlush(display);
      }
      wait_ms(30);
      edit = now();
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      XFlush(display);
    } else if (sscanf(line, "undo %lf", &delay) == 1) {
      edit = now();
      XTestFakeKeyEvent(display, control, True, CurrentTime);
      XTestFakeKeyEvent(display, z, True, CurrentTime);
      XTestFakeKeyEvent(display, z, False, CurrentTime);
      XTestFakeKeyEvent(display, control, False, CurrentTime);
      XFlush(display);
    }
    if (edit >= 0 && delay > 0) {
      const double left = delay - (now() - edit) * 1000;
      if (left > 0) wait_ms(left);
    }
    const double pressed = now();
    XTestFakeKeyEvent(display, space, True, CurrentTime);
    XTestFakeKeyEvent(display, space, False, CurrentTime);
    XFlush(display);
    if (edit >= 0) printf("%.6f %.6f\n", edit, pressed);
    else printf("%.6f\n", pressed);
    fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
