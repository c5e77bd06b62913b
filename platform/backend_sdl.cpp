// backend_sdl.cpp - the real window. (stub)
#include "platform/backend.h"
int BackendStart() { return -1; }
void BackendShutDown() {}
int BackendPump() { return -1; }
int BackendPresent(const unsigned char*, int) { return -1; }
void BackendMouse(int* x, int* y, int* b) { *x = 0; *y = 0; *b = 0; }
int BackendKeyDown(int) { return 0; }
const char* BackendClipboardText() { return ""; }
void BackendSetClipboardText(const char*) {}
