/* xkeymap.c - puts the characters of a text onto the keyboard map for as long as a test types it:
   xkeymap TEXT.

   Each character of TEXT (UTF-8) that no key gives yet goes onto a spare key code (one with no symbol
   at all), as its Unicode key symbol, shifted or not. The map is changed once, before anything is
   typed, so a program that takes in its key events late reads the key codes with the map they were
   typed under; a tool that types a character that is on the map just presses its key. Once the server
   reports the change (MappingNotify) and the map reads back as changed, it prints "mapped" on stdout,
   then keeps the map so until a line or the end of its standard input (the test ended, however it
   ended), puts the spare key codes back to no symbol and exits 0. Exits 1 when there are not enough
   spare key codes or the map cannot be changed, 2 on a usage error. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The next code point of a UTF-8 string, advancing *s; 0 at its end or on a broken sequence. */
static unsigned long NextCodePoint(const unsigned char** s) {
  const unsigned char* p = *s;
  if (*p == 0) return 0;
  int more = *p < 0x80 ? 0 : (*p & 0xE0) == 0xC0 ? 1 : (*p & 0xF0) == 0xE0 ? 2 : (*p & 0xF8) == 0xF0 ? 3 : -1;
  if (more < 0) return 0;
  unsigned long c = more == 0 ? *p : (unsigned long)(*p & (0x3F >> more));
  for (int i = 1; i <= more; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  *s = p + more + 1;
  return c;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: xkeymap TEXT\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xkeymap: no display\n");
    return 1;
  }
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(d, &minCode, &maxCode);
  KeySym* map = XGetKeyboardMapping(d, (KeyCode)minCode, maxCode - minCode + 1, &perCode);

  /* The symbols to add, and a spare key code for each. */
  KeySym syms[64];
  int codes[64];
  int n = 0, spare = maxCode;
  const unsigned char* s = (const unsigned char*)argv[1];
  for (unsigned long c; (c = NextCodePoint(&s)) != 0;) {
    const KeySym sym = c < 0x100 ? (KeySym)c : (KeySym)(0x01000000UL | c);
    int known = XKeysymToKeycode(d, sym) != 0;
    for (int i = 0; i < n && !known; ++i) known = syms[i] == sym;
    if (known) continue;
    for (; spare >= minCode; --spare) {
      int empty = 1;
      for (int j = 0; j < perCode && empty; ++j) empty = map[(spare - minCode) * perCode + j] == NoSymbol;
      if (empty) break;
    }
    if (spare < minCode || n == 64) {
      fprintf(stderr, "xkeymap: not enough spare key codes\n");
      return 1;
    }
    syms[n] = sym;
    codes[n++] = spare--;
  }
  XFree(map);

  for (int i = 0; i < n; ++i) {
    KeySym both[2] = {syms[i], syms[i]};
    XChangeKeyboardMapping(d, codes[i], 2, both, 1);
  }
  XSync(d, False);
  /* Every client is told of the change; this one too, once the server made it. */
  for (int left = n; left > 0;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MappingNotify && e.xmapping.request == MappingKeyboard) --left;
  }
  for (int i = 0; i < n; ++i) {
    int count = 0;
    KeySym* now = XGetKeyboardMapping(d, (KeyCode)codes[i], 1, &count);
    const int ok = now && count >= 1 && now[0] == syms[i];
    if (now) XFree(now);
    if (!ok) {
      fprintf(stderr, "xkeymap: key code %d did not take its symbol\n", codes[i]);
      return 1;
    }
  }
  printf("mapped\n");
  fflush(stdout);

  char line[256];
  if (!fgets(line, sizeof line, stdin)) { /* the end of the input: let go all the same */ }
  for (int i = 0; i < n; ++i) {
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(d, codes[i], 2, none, 1);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
