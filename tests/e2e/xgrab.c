/* xgrab.c - another program that takes keys for itself, for a few seconds, as desktops do:
     xgrab keys SECONDS      grabs Super+Left and Super+Right on the root window (XGrabKey with
                             Mod4Mask), as a window manager's shortcuts are grabbed;
     xgrab keyboard SECONDS  maps a 1x1 window and grabs the whole keyboard (XGrabKeyboard), as a
                             screen locker does while a password is typed.
   Prints "ready" on stdout once the grab holds, reads the events it is sent, lets the grab go after
   SECONDS and exits 0; 1 when the grab cannot be had. */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "keys") != 0 && strcmp(argv[1], "keyboard") != 0)) {
    fprintf(stderr, "usage: xgrab keys|keyboard SECONDS\n");
    return 2;
  }
  const double seconds = atof(argv[2]);
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xgrab: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(d);
  if (strcmp(argv[1], "keys") == 0) {
    const KeySym keys[] = {XK_Left, XK_Right};
    for (int i = 0; i < 2; ++i)
      XGrabKey(d, XKeysymToKeycode(d, keys[i]), Mod4Mask, root, True, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
  } else {
    const Window w = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, w, StructureNotifyMask);
    XMapRaised(d, w);
    XEvent e;
    do XNextEvent(d, &e); while (e.type != MapNotify);
    int status = GrabNotViewable;
    for (int tries = 0; tries < 50 && status != GrabSuccess; ++tries) {  /* another grab may hold */
      status = XGrabKeyboard(d, w, False, GrabModeAsync, GrabModeAsync, CurrentTime);
      if (status != GrabSuccess) poll(NULL, 0, 20);
    }
    if (status != GrabSuccess) {
      fprintf(stderr, "xgrab: the keyboard could not be grabbed (%d)\n", status);
      return 1;
    }
    XSync(d, False);
  }
  printf("ready\n");
  fflush(stdout);

  /* Take whatever the grab brings until the time is up. */
  const double end = now() + seconds;
  struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
  for (double left; (left = end - now()) > 0;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    poll(&p, 1, (int)(left * 1000) + 1);
  }
  XUngrabKeyboard(d, CurrentTime);
  XCloseDisplay(d); /* ends the passive grabs too */
  return 0;
}
