// backend.h - what a backend provides to the kit core. Exactly one backend is linked into a program:
// backend_sdl.cpp (a real window) or backend_headless.cpp (scripted input, for tests and benchmarks).
// Both read and write the shared KitCore (kit_core.h) and nothing above the platform knows which runs.
#pragma once

// Create the window (or nothing, headless) from Kit()'s recorded configuration; 0, or -1 to refuse
// (another copy runs, or there is no display to show a window on).
int BackendStart();
// Close the window and release the backend's resources. Safe to call when BackendStart failed.
void BackendShutDown();
// Handle every waiting event; set Kit().quitRequested on a close. Holds while the window is inactive,
// showing the last frame again whenever the window is uncovered. Gives 0, or -1 once a close has been
// requested.
int BackendPump();
// Show the back buffer (premultiplied ARGB32, Kit().width x Kit().height) and pace to one refresh.
// Gives 0, or -1 when the display fails.
int BackendPresent(const unsigned char* pixels, int stride);
// Pointer relative to the client area (unclipped) and buttons (bit 0 left, 1 right, 2 middle).
void BackendMouse(int* x, int* y, int* buttons);
// 1 while the key with this scan code is down, else 0.
int BackendKeyDown(int keyCode);
// Text input through the system's input method: on while a text entry is active, off while none is.
// Each call starts the input method afresh: whatever it was composing is dropped, never committed.
void BackendTextInput(bool on);
// The system clipboard as UTF-8 (empty when there is none) and setting it.
const char* BackendClipboardText();
void BackendSetClipboardText(const char* utf8);
