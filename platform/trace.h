// trace.h - an observer that sees every kit operation with its arguments, for tests.
//
// The product installs none. With no observer installed a kit operation pays one test of a pointer.
// The arguments are reported as doubles in the order the operation takes them (integers are exact);
// a text argument, when the operation has one, is reported separately and is valid only during the call.
#pragma once

struct KitCall {
  const char* op;  // the operation's name, e.g. "DrawImageAt"
  int argCount;
  double args[12];
  const char* text;  // the operation's text or path argument, or null
};

using KitObserver = void (*)(const KitCall& call, void* user);
void SetKitObserver(KitObserver observer, void* user);

// Used by the kit's operations.
extern KitObserver g_kitObserver;
void KitReport(const char* op, const char* text, int argCount, const double* args);

template <typename... A>
inline void KitTrace(const char* op, const char* text, A... a) {
  if (g_kitObserver) {
    const double args[sizeof...(A) + 1] = {static_cast<double>(a)..., 0.0};
    KitReport(op, text, static_cast<int>(sizeof...(A)), args);
  }
}
