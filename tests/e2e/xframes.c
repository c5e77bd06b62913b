/* xframes.c - waits until an X window has been drawn a number of times, as a program that shows one
   frame a pass draws it once a pass: xframes WINDOW COUNT SECONDS.

   It watches the window with the DAMAGE extension (a report each time the window's damage goes from
   empty to not empty, the damage emptied again at each report), so it counts the frames drawn after it
   started, and never more than were drawn: two frames drawn before it took the report in count once.
   Exits 0 once COUNT frames were counted, 1 when SECONDS pass first (or the window does not exist), 2
   on a usage error. */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int failed = 0;
static int NoteError(Display* d, XErrorEvent* e) {
  (void)d;
  fprintf(stderr, "xframes: X error %d\n", e->error_code);
  failed = 1;
  return 0;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  char* end = NULL;
  const Window w = argc == 4 ? (Window)strtoul(argv[1], &end, 0) : 0;
  const long count = argc == 4 ? atol(argv[2]) : 0;
  const double seconds = argc == 4 ? atof(argv[3]) : 0;
  if (w == 0 || !end || *end != '\0' || count < 1 || seconds <= 0) {
    fprintf(stderr, "usage: xframes WINDOW COUNT SECONDS\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xframes: no display\n");
    return 1;
  }
  int eventBase = 0, errorBase = 0;
  if (!XDamageQueryExtension(d, &eventBase, &errorBase)) {
    fprintf(stderr, "xframes: the X server has no DAMAGE extension\n");
    return 1;
  }
  XSetErrorHandler(NoteError);
  const Damage damage = XDamageCreate(d, w, XDamageReportNonEmpty);
  XSync(d, False);
  long frames = 0;
  const double deadline = now() + seconds;
  struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
  for (double left; !failed && frames < count && (left = deadline - now()) > 0;) {
    while (!failed && frames < count && XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != eventBase + XDamageNotify) continue;
      ++frames;
      XDamageSubtract(d, damage, None, None);  /* empty again: the next frame reports anew */
    }
    if (frames < count) poll(&p, 1, (int)(left * 1000) + 1);
  }
  if (failed) return 1;
  if (frames < count) {
    fprintf(stderr, "xframes: %ld of %ld frames in %g s\n", frames, count, seconds);
    return 1;
  }
  return 0;
}
