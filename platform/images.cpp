// images.cpp - PNG files decoded into images held by handle. (stub)
#include "platform/kit.h"
#include "platform/kit_core.h"
int LoadImageFile(const char*, int) { return -1; }
cairo_surface_t* KitImage(int) { return nullptr; }
void FreeAllImages() {}
