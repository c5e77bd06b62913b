// text_entry.cpp - the single-line text entries: what is typed, the editing keys, the clipboard, the
// input method's unfinished text, and drawing an entry.
//
// An entry holds its text as CP932 bytes in a buffer sized once, at creation, for the largest maximum;
// nothing is allocated while it is typed into or drawn. Positions (the caret and the other end of a
// selection, the anchor) are byte offsets that always sit on character boundaries. The backend hands
// over typed text, composition and keys inside PumpMessages (kit_core.h), and only the active entry
// takes them; with no active entry they are dropped, so nothing typed earlier ever reaches an entry. The
// backend's text input (the input method) is switched on when an entry becomes active and off when
// none is.
//
// The byte maximum: a character that would make the text longer first removes whole characters from the
// end of the text, one at a time, until it fits, and is then inserted at the caret (which moves back to
// the new end when the removed characters lay behind it). A character longer than the maximum itself is
// dropped. Pasted text goes in character by character under the same rule, so it ends up as typing it
// would.
//
// Promises: at most kMaxEntries entries at a time; handles count up from 0 and are never given out twice
// in a run of the process; an operation given a handle that names no entry does nothing and gives -1.
// Limits: maxima from 1 to kMaxEntryBytes bytes; the composition shown is cut after kCompositionBytes
// CP932 bytes; one thread (the kit's).
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"

namespace {

constexpr int kMaxEntries = 256;
constexpr int kMaxEntryBytes = 256;     // the largest maximum CreateTextEntry accepts
constexpr int kCompositionBytes = 256;  // CP932 bytes of the input method's text kept for drawing
constexpr int kFallbackHeight = 16;     // caret height should the kit's font be missing
// The selection is shown as a blue box behind its (white) text.
constexpr double kSelectionRed = 0.20, kSelectionGreen = 0.40, kSelectionBlue = 0.80;

struct Entry {
  int handle = -1;
  int maxBytes = 0;
  bool escCancels = false;
  bool singleByteOnly = false, digitsOnly = false, doubleByteOnly = false;
  int state = 0;   // 0 being typed into, 1 ended by Enter, 2 cancelled by Esc
  int length = 0;  // bytes of text
  int caret = 0;
  int anchor = 0;  // the selection runs between anchor and caret; equal when nothing is selected
  char text[kMaxEntryBytes + 1] = {};
};

std::array<std::unique_ptr<Entry>, kMaxEntries> g_entries;
int g_nextHandle = 0;
Entry* g_active = nullptr;

// The input method's unfinished text for the active entry, in CP932, and its own caret within it.
char g_composition[kCompositionBytes + 1];
int g_compositionBytes = 0;
int g_compositionCaret = 0;

// Where the active entry's caret was last drawn.
struct {
  bool shown = false;
  int x = 0, y = 0, width = 0, height = 0;
} g_caret;

// The slot holding the entry with this handle, or null.
std::unique_ptr<Entry>* FindSlot(int handle) {
  if (handle < 0) return nullptr;
  for (auto& slot : g_entries)
    if (slot && slot->handle == handle) return &slot;
  return nullptr;
}

Entry* FindEntry(int handle) {
  std::unique_ptr<Entry>* slot = FindSlot(handle);
  return slot ? slot->get() : nullptr;
}

void ClearComposition() {
  g_composition[0] = '\0';
  g_compositionBytes = 0;
  g_compositionCaret = 0;
}

// Makes e (or none) the active entry; whatever the input method was composing is dropped. Text input
// is on only while an entry is active: with none, keys reach the key state and not the input method, and
// nothing composed meanwhile can turn up in a later entry.
void SetActive(Entry* e) {
  g_active = e;
  ClearComposition();
  g_caret.shown = false;
  BackendTextInput(e != nullptr);
}

// ---- positions ----

// The start of the character that ends at pos (pos > 0). CP932 cannot be read backwards (a trail byte
// may look like a lead byte), so this walks from the start.
int CharStartBefore(const Entry& e, int pos) {
  int start = 0;
  for (int i = 0; i < pos;) {
    start = i;
    i += Cp932CharBytes(static_cast<unsigned char>(e.text[i]));
  }
  return start;
}

int CharEndAfter(const Entry& e, int pos) {
  return std::min(e.length, pos + Cp932CharBytes(static_cast<unsigned char>(e.text[pos])));
}

bool HasSelection(const Entry& e) { return e.anchor != e.caret; }
int SelectionStart(const Entry& e) { return std::min(e.anchor, e.caret); }
int SelectionEnd(const Entry& e) { return std::max(e.anchor, e.caret); }

void MoveCaret(Entry& e, int pos, bool extend) {
  e.caret = pos;
  if (!extend) e.anchor = pos;
}

// ---- changing the text ----

void Erase(Entry& e, int from, int to) {
  std::memmove(e.text + from, e.text + to, static_cast<size_t>(e.length - to));
  e.length -= to - from;
  e.text[e.length] = '\0';
  e.caret = e.anchor = from;
}

bool EraseSelection(Entry& e) {
  if (!HasSelection(e)) return false;
  Erase(e, SelectionStart(e), SelectionEnd(e));
  return true;
}

// Whether the entry takes this CP932 character (n bytes) at all.
bool Admits(const Entry& e, const char* c, int n) {
  if (n > e.maxBytes) return false;  // could never fit, whatever is removed
  if (e.singleByteOnly && n != 1) return false;
  if (e.doubleByteOnly && n != 2) return false;
  if (e.digitsOnly && !(n == 1 && c[0] >= '0' && c[0] <= '9')) return false;
  return true;
}

// Inserts one admitted character at the caret, first removing characters from the end until it fits.
void InsertChar(Entry& e, const char* c, int n) {
  while (e.length + n > e.maxBytes) e.length = CharStartBefore(e, e.length);
  e.text[e.length] = '\0';
  if (e.caret > e.length) e.caret = e.length;  // what lay behind the caret was removed
  std::memmove(e.text + e.caret + n, e.text + e.caret, static_cast<size_t>(e.length - e.caret));
  std::memcpy(e.text + e.caret, c, static_cast<size_t>(n));
  e.length += n;
  e.text[e.length] = '\0';
  e.caret += n;
  e.anchor = e.caret;
}

// Calls visit(index, cp932, bytes) for each character of the UTF-8 text that CP932 can hold and that is
// not a control character (line feeds included), with its CP932 bytes; index counts the text's
// characters, dropped ones included. Bytes that are not UTF-8 are stepped over.
template <typename Visit>
void ForEachCp932Char(const char* utf8, Visit visit) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  size_t left = std::strlen(utf8);
  for (int index = 0; left > 0;) {
    const size_t n = Utf8SequenceBytes(p, left);
    if (n == 0) {
      ++p;
      --left;
      continue;
    }
    const bool control = (n == 1 && (p[0] < 0x20 || p[0] == 0x7F)) || (n == 2 && p[0] == 0xC2 && p[1] < 0xA0);
    if (!control) {
      char one[5] = {};
      std::memcpy(one, p, n);
      char cp932[8];
      const size_t bytes = Utf8ToCp932(one, cp932, sizeof cp932);
      if (bytes > 0) visit(index, cp932, static_cast<int>(bytes));
    }
    ++index;
    p += n;
    left -= n;
  }
}

// Typed or pasted text: each character the entry admits goes in under the maximum. A selection is
// replaced by the first character that goes in (and stays when none does).
void TypeInto(Entry& e, const char* utf8) {
  if (!utf8) return;
  ForEachCp932Char(utf8, [&](int, const char* c, int n) {
    if (!Admits(e, c, n)) return;
    EraseSelection(e);
    InsertChar(e, c, n);
  });
}

void CopySelection(const Entry& e) {
  if (!HasSelection(e)) return;
  char utf8[kMaxEntryBytes * 3 + 1];  // a CP932 byte is at most three UTF-8 bytes
  Cp932BytesToUtf8(e.text + SelectionStart(e), static_cast<size_t>(SelectionEnd(e) - SelectionStart(e)), utf8,
                   sizeof utf8);
  BackendSetClipboardText(utf8);
}

void EndEntry(Entry& e, int state) {
  e.state = state;
  SetActive(nullptr);
}

// ---- drawing ----

// Advance width of CP932 bytes in the kit's font; 0 without the font.
double Width(const char* text, int bytes) {
  return bytes > 0 ? std::max(0.0, KitDefaultFontText(nullptr, 0.0, 0.0, text, static_cast<size_t>(bytes))) : 0.0;
}

void FillBox(cairo_t* cr, double x, double y, double width, double height) {
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
}

}  // namespace

int CreateTextEntry(int maxBytes, int escCancels, int singleByteOnly, int digitsOnly, int doubleByteOnly,
                    int lineFeeds) {
  KitTrace("CreateTextEntry", nullptr, maxBytes, escCancels, singleByteOnly, digitsOnly, doubleByteOnly, lineFeeds);
  if (!Kit().running || maxBytes < 1 || maxBytes > kMaxEntryBytes || lineFeeds != 0) return -1;
  if (g_nextHandle == INT_MAX) return -1;  // every handle of the run has been given out
  for (auto& slot : g_entries) {
    if (slot) continue;
    slot.reset(new (std::nothrow) Entry);
    if (!slot) return -1;
    Entry& e = *slot;
    e.handle = g_nextHandle++;
    e.maxBytes = maxBytes;
    e.escCancels = escCancels != 0;
    e.singleByteOnly = singleByteOnly != 0;
    e.digitsOnly = digitsOnly != 0;
    e.doubleByteOnly = doubleByteOnly != 0;
    return e.handle;
  }
  return -1;  // all slots taken
}

int ActivateTextEntry(int entry) {
  KitTrace("ActivateTextEntry", nullptr, entry);
  if (entry == -1) {
    SetActive(nullptr);
    return 0;
  }
  Entry* e = FindEntry(entry);
  if (!e || e->state != 0) return -1;  // an ended entry takes no more typing
  SetActive(e);
  return 0;
}

int DrawTextEntry(int x, int y, int entry) {
  KitTrace("DrawTextEntry", nullptr, x, y, entry);
  const Entry* e = FindEntry(entry);
  cairo_t* cr = Kit().cr;
  if (!e || e->state != 0 || !cr) return -1;
  const bool active = e == g_active;
  const int fontHeight = KitDefaultFontHeight();
  const int height = fontHeight > 0 ? fontHeight : kFallbackHeight;

  // The text is drawn in three runs: before the caret, the composition (while active), after the caret.
  const int compositionBytes = active ? g_compositionBytes : 0;
  const double before = Width(e->text, e->caret);
  const double composition = Width(g_composition, compositionBytes);
  const auto xOf = [&](int pos) {
    return pos <= e->caret ? x + Width(e->text, pos)
                           : x + before + composition + Width(e->text + e->caret, pos - e->caret);
  };

  cairo_save(cr);
  const double opacity = KitDrawOpacity();
  KitBeginOpacityGroup(cr, opacity);  // the entry as one picture
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

  if (active && HasSelection(*e)) {
    const double left = std::round(xOf(SelectionStart(*e))), right = std::round(xOf(SelectionEnd(*e)));
    cairo_set_source_rgb(cr, kSelectionRed, kSelectionGreen, kSelectionBlue);
    FillBox(cr, left, y, right - left, height);
  }
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  KitDefaultFontText(cr, x, y, e->text, static_cast<size_t>(e->caret));
  if (compositionBytes > 0) {
    KitDefaultFontText(cr, x + before, y, g_composition, static_cast<size_t>(compositionBytes));
    FillBox(cr, std::round(x + before), y + height - 1, std::round(composition), 1);  // underlined
  }
  KitDefaultFontText(cr, x + before + composition, y, e->text + e->caret, static_cast<size_t>(e->length - e->caret));
  if (active) {
    // A steady caret, two pixels wide, on whole pixels so that it stays sharp.
    const int caretX = static_cast<int>(std::lround(x + before + Width(g_composition, g_compositionCaret)));
    FillBox(cr, caretX, y, 2, height);
    g_caret = {true, caretX, y, 2, height};
  }

  KitEndOpacityGroup(cr, opacity);
  cairo_restore(cr);
  return 0;
}

int ReadTextEntry(char* buffer, int entry) {
  const Entry* e = FindEntry(entry);
  if (!e || !buffer) {
    KitTrace("ReadTextEntry", nullptr, entry);
    return -1;
  }
  std::memcpy(buffer, e->text, static_cast<size_t>(e->length));
  buffer[e->length] = '\0';
  KitTrace("ReadTextEntry", buffer, entry);  // reported with the text it copied
  return 0;
}

int QueryTextEntry(int entry) {
  KitTrace("QueryTextEntry", nullptr, entry);
  const Entry* e = FindEntry(entry);
  return e ? e->state : -1;
}

int DeleteTextEntry(int entry) {
  KitTrace("DeleteTextEntry", nullptr, entry);
  std::unique_ptr<Entry>* slot = FindSlot(entry);
  if (!slot) return -1;
  if (slot->get() == g_active) SetActive(nullptr);
  slot->reset();
  return 0;
}

void FreeAllTextEntries() {
  SetActive(nullptr);
  for (auto& slot : g_entries) slot.reset();
}

void KitDeliverTypedText(const char* utf8) {
  if (g_active && utf8) TypeInto(*g_active, utf8);
}

void KitDeliverComposition(const char* utf8, int cursor) {
  ClearComposition();
  if (!g_active || !utf8) return;
  bool full = false;
  ForEachCp932Char(utf8, [&](int index, const char* c, int n) {
    if (full || g_compositionBytes + n > kCompositionBytes) {
      full = true;
      return;
    }
    std::memcpy(g_composition + g_compositionBytes, c, static_cast<size_t>(n));
    g_compositionBytes += n;
    if (index < cursor) g_compositionCaret = g_compositionBytes;  // the caret follows this character
  });
  g_composition[g_compositionBytes] = '\0';
}

void KitDeliverEntryKey(EntryKey key, bool shift) {
  if (!g_active) return;
  Entry& e = *g_active;
  switch (key) {
    case EntryKey::Enter: EndEntry(e, 1); return;
    case EntryKey::Escape:
      if (e.escCancels) EndEntry(e, 2);
      return;
    case EntryKey::Backspace:
      if (!EraseSelection(e) && e.caret > 0) Erase(e, CharStartBefore(e, e.caret), e.caret);
      return;
    case EntryKey::Delete:
      if (!EraseSelection(e) && e.caret < e.length) Erase(e, e.caret, CharEndAfter(e, e.caret));
      return;
    case EntryKey::Left:
      if (!shift && HasSelection(e))
        MoveCaret(e, SelectionStart(e), false);
      else
        MoveCaret(e, e.caret > 0 ? CharStartBefore(e, e.caret) : 0, shift);
      return;
    case EntryKey::Right:
      if (!shift && HasSelection(e))
        MoveCaret(e, SelectionEnd(e), false);
      else
        MoveCaret(e, e.caret < e.length ? CharEndAfter(e, e.caret) : e.length, shift);
      return;
    case EntryKey::Home: MoveCaret(e, 0, shift); return;
    case EntryKey::End: MoveCaret(e, e.length, shift); return;
    case EntryKey::Copy: CopySelection(e); return;
    case EntryKey::Cut:
      CopySelection(e);
      EraseSelection(e);
      return;
    case EntryKey::Paste: TypeInto(e, BackendClipboardText()); return;
    case EntryKey::SelectAll:
      e.anchor = 0;
      e.caret = e.length;
      return;
  }
}

bool KitEntryCaretRect(int* x, int* y, int* width, int* height) {
  if (!g_active || !g_caret.shown) return false;
  if (x) *x = g_caret.x;
  if (y) *y = g_caret.y;
  if (width) *width = g_caret.width;
  if (height) *height = g_caret.height;
  return true;
}
