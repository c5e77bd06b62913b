/* xgrab.c - another program that takes keys for itself until it is told to let them go, as desktops
   do, or that makes up key events of its own:
     xgrab keys                grabs Super+Left and Super+Right on the root window (XGrabKey with
                               Mod4Mask), as a window manager's shortcuts are grabbed;
     xgrab keyboard            maps a 1x1 window and grabs the whole keyboard (XGrabKeyboard), as a
                               screen locker does while a password is typed;
     xgrab send WINDOW KEY...  sends the window (its id, as xdotool prints it) a press of each key (an
                               X key name such as Right or space) and 0.1 s later its release, with
                               XSendEvent (propagate False: to the clients that select key presses or
                               releases on the window), as a program that types for the user does.
   A grab prints "held" on stdout once the server has taken it, reads the events it is sent, and lets
   go at a line or the end of its standard input (the test ended, however it ended): it then prints
   "released" once the server has let the keys go, and exits 0; 1 when the grab cannot be had. A send prints "sent" and exits 0 once the server has taken
   every event; 1 when the window or a key does not exist. */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int failed = 0;
static int NoteError(Display* d, XErrorEvent* e) {
  (void)d;
  fprintf(stderr, "xgrab: X error %d\n", e->error_code);
  failed = 1;
  return 0;
}

/* A press or a release of the key, made up by this client and sent to the window alone. */
static void SendKey(Display* d, Window w, KeyCode code, int type) {
  XKeyEvent k;
  memset(&k, 0, sizeof k);
  k.type = type;
  k.display = d;
  k.window = w;
  k.root = DefaultRootWindow(d);
  k.subwindow = None;
  k.time = CurrentTime;
  k.x = k.y = k.x_root = k.y_root = 1;
  k.keycode = code;
  k.same_screen = True;
  if (!XSendEvent(d, w, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, (XEvent*)&k)) failed = 1;
  XSync(d, False);
}

static int SendKeys(Display* d, const char* window, char** keys, int count) {
  char* end = NULL;
  const Window w = (Window)strtoul(window, &end, 0);
  if (!end || *end != '\0' || w == 0) {
    fprintf(stderr, "xgrab: not a window id: %s\n", window);
    return 1;
  }
  XSetErrorHandler(NoteError);
  for (int i = 0; i < count && !failed; ++i) {
    const KeySym sym = XStringToKeysym(keys[i]);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (code == 0) {
      fprintf(stderr, "xgrab: no such key: %s\n", keys[i]);
      return 1;
    }
    SendKey(d, w, code, KeyPress);
    if (failed) break;
    poll(NULL, 0, 100);
    SendKey(d, w, code, KeyRelease);
    poll(NULL, 0, 50);
  }
  XCloseDisplay(d);
  if (failed) return 1;
  printf("sent\n");
  return 0;
}

int main(int argc, char** argv) {
  const int sending = argc >= 4 && strcmp(argv[1], "send") == 0;
  if (!sending && (argc != 2 || (strcmp(argv[1], "keys") != 0 && strcmp(argv[1], "keyboard") != 0))) {
    fprintf(stderr, "usage: xgrab keys|keyboard, or xgrab send WINDOW KEY...\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xgrab: no display\n");
    return 1;
  }
  if (sending) return SendKeys(d, argv[2], argv + 3, argc - 3);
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
  printf("held\n");
  fflush(stdout);

  /* Take whatever the grab brings until a line or the end of the standard input. */
  struct pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    if (poll(p, 2, -1) < 0) continue;
    if (p[1].revents) break;  /* a line, the end of the input, or a hang-up: let go either way */
  }
  if (strcmp(argv[1], "keys") == 0) {
    XUngrabKey(d, AnyKey, AnyModifier, root);
  } else {
    XUngrabKeyboard(d, CurrentTime);
  }
  XSync(d, False);
  printf("released\n");
  fflush(stdout);
  XCloseDisplay(d);
  return 0;
}
