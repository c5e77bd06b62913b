// file_search.cpp - counting entries that match a pattern. (stub)
#include "platform/kit.h"
#include "platform/kit_core.h"
SearchHandle FindFirstFileA(const char*, KitFindData*) { return kInvalidSearch; }
int FindNextFileA(SearchHandle, KitFindData*) { return 0; }
void FreeAllSearches() {}
