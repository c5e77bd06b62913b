// text_entry.cpp - the single-line text entries. Until entries exist, typed text has nowhere to go and
// is discarded.
#include "platform/kit_core.h"
void KitDeliverTypedText(const char*) {}
void KitDeliverComposition(const char*, int) {}
void KitDeliverEntryKey(EntryKey, bool) {}
void FreeAllTextEntries() {}
