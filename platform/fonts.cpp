// fonts.cpp - fonts by face name and text drawing. (stub)
#include "platform/kit.h"
#include "platform/kit_core.h"
int CreateFontToHandle(const char*, int, int, int, int, int, int, int) { return -1; }
int MeasureTextWidth(int, const char*) { return -1; }
int DrawTextLine(int, int, unsigned int, int, const char*) { return -1; }
int DrawTextLineScaled(int, int, double, double, unsigned int, int, const char*) { return -1; }
void FreeAllFonts() {}
