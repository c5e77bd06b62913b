// text_entry_test.cpp - the kit's single-line text entries, driven through the hooks the backend calls
// inside PumpMessages: the byte maximum with single- and double-byte characters, what is dropped, paste,
// the editing keys and the clipboard, Enter and Esc, which entry receives typing, the reading buffer,
// the table's limit, bad handles, and what drawing leaves in the back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/kit.h"
#include "platform/kit_core.h"
#include "support/fixtures.h"

namespace {

// CP932 bytes of a UTF-8 literal.
std::string Cp(const std::string& utf8) {
  // Utf8ToCp932 returns the number of bytes written, which bounds the string; inputs must convert
  // into fewer than 1024 bytes.
  char out[1024];
  return std::string(out, Utf8ToCp932(utf8.c_str(), out, sizeof out));
}

std::string Utf8(const std::string& cp932) {
  // Larger than Cp's buffer because a double-byte CP932 character can need three bytes in UTF-8.
  char out[4096];
  return std::string(out, Cp932ToUtf8(cp932.c_str(), out, sizeof out));
}

// The entry's text as ReadTextEntry gives it (CP932).
std::string Text(int entry) {
  // 300 bytes covers the largest maximum of 256 plus its zero byte. Zeroing first means a failed
  // read still returns an empty string.
  char buffer[300];
  std::memset(buffer, 0, sizeof buffer);
  EXPECT_EQ(ReadTextEntry(buffer, entry), 0);
  return buffer;
}

// One step of typing: committed text, or an editing key (with or without Shift).
struct Step {
  const char* typed;
  // Ignored when typed is set; Play checks typed first.
  EntryKey key;
  bool shift;
};
// Enter is only a placeholder in typed steps, since Play never looks at the key when typed is
// non-null.
Step T(const char* utf8) { return {utf8, EntryKey::Enter, false}; }
Step K(EntryKey key) { return {nullptr, key, false}; }
Step S(EntryKey key) { return {nullptr, key, true}; }

// Steps go through the same hooks the backend uses inside PumpMessages, one at a time and in
// order.
void Play(const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    if (s.typed)
      KitDeliverTypedText(s.typed);
    else
      KitDeliverEntryKey(s.key, s.shift);
  }
}

std::vector<Step> Repeat(EntryKey key, int times, bool shift = false) {
  return std::vector<Step>(static_cast<size_t>(times), Step{nullptr, key, shift});
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Exactly 30 and 29 single-byte characters, so k30 fills a 30-byte maximum and k29 leaves one byte
// free.
constexpr const char* k30 = "0123456789abcdefghijklmnopqrst";
constexpr const char* k29 = "0123456789abcdefghijklmnopqrs";
constexpr const char* kTenDouble = "名前入力テストです！";  // 10 double-byte characters, 20 bytes

class TextEntry : public RunningKit {
 protected:
  // A new entry as the editor makes them, made active.
  static int Active(int maxBytes) {
    // Arguments in order: byte maximum, Esc cancels, single-byte only, digits only, double-byte
    // only, line feeds.
    const int entry = CreateTextEntry(maxBytes, 1, 0, 0, 0, 0);
    EXPECT_GE(entry, 0);
    EXPECT_EQ(ActivateTextEntry(entry), 0);
    return entry;
  }
};

TEST_F(TextEntry, TheByteMaximumRemovesFromTheEndThenInsertsAtTheCaret) {
  // Each case's expected text follows one rule: a character that does not fit removes characters
  // from the end until it does. It is then inserted at the caret. For k29 plus あ, 29 + 2 = 31 >
  // 30, so s goes and あ lands after r, giving 30 bytes.
  const struct {
    const char* name;
    int maxBytes;
    std::vector<Step> steps;
    const char* expected;  // UTF-8
  } cases[] = {
      {"30 single-byte fill the title", 30, {T(k30)}, k30},
      {"a 31st character takes the place of the 30th", 30, {T(k30), T("X")}, "0123456789abcdefghijklmnopqrsX"},
      {"a double-byte one after 29 removes the 29th and lands after the 28th", 30, {T(k29), T("あ")},
       "0123456789abcdefghijklmnopqrあ"},
      {"a double-byte one after 28 just fits", 30, {T("0123456789abcdefghijklmnopqr"), T("あ")},
       "0123456789abcdefghijklmnopqrあ"},
      {"typing on after the replaced end replaces the new last character", 30, {T(k29), T("あ"), T("Z")},
       "0123456789abcdefghijklmnopqrZ"},
      {"in the middle of a full text the last character goes", 30,
       Join({{T(k30), K(EntryKey::Home)}, Repeat(EntryKey::Right, 5), {T("X")}}), "01234X56789abcdefghijklmnopqrs"},
      {"a double-byte one in the middle removes two from the end", 30,
       Join({{T(k30), K(EntryKey::Home)}, Repeat(EntryKey::Right, 5), {T("あ")}}), "01234あ56789abcdefghijklmnopqr"},
      {"a single-byte one after 15 double-byte removes a whole one", 30,
       {T("あいうえおかきくけこさしすせそ"), T("a")}, "あいうえおかきくけこさしすせa"},
      {"10 double-byte characters fill the name", 20, {T(kTenDouble)}, kTenDouble},
      {"an 11th double-byte character replaces the 10th", 20, {T(kTenDouble), T("様")}, "名前入力テストです様"},
      {"an 11th double-byte character typed all at once", 20, {T("名前入力テストです！様")}, "名前入力テストです様"},
      {"a double-byte one after 19 single-byte", 20, {T("0123456789abcdefghi"), T("名")}, "0123456789abcdefgh名"},
      {"a single-byte one at the start of 10 double-byte", 20, {T(kTenDouble), K(EntryKey::Home), T("a")},
       "a名前入力テストです"},
      {"a double-byte one in the middle of 20 single-byte", 20,
       Join({{T("0123456789abcdefghij"), K(EntryKey::Home)}, Repeat(EntryKey::Right, 10), {T("名")}}),
       "0123456789名abcdefgh"},
      {"the caret behind removed characters moves back to the new end", 3,
       {T("ab"), K(EntryKey::Left), T("あ")}, "aあ"},
      {"after that, typing goes on at the end", 3, {T("ab"), K(EntryKey::Left), T("あ"), T("c")}, "ac"},
      {"a double-byte character never fits a maximum of 1", 1, {T("あ")}, ""},
      {"...and leaves what is there", 1, {T("a"), T("あ")}, "a"},
      {"a maximum of 1 still takes single-byte characters", 1, {T("ab")}, "b"},
      {"half-width katakana count one byte", 3, {T("ｱｲｳｴ")}, "ｱｲｴ"},
  };
  // Each case gets a fresh entry and deletes it afterwards, so earlier cases never fill the entry
  // table or leave another entry active.
  for (const auto& c : cases) {
    const int entry = Active(c.maxBytes);
    Play(c.steps);
    const std::string text = Text(entry);
    EXPECT_EQ(Utf8(text), c.expected) << c.name;
    // Checks the CP932 byte count, not the UTF-8 length, since the maximum is in bytes.
    EXPECT_LE(static_cast<int>(text.size()), c.maxBytes) << c.name;
    DeleteTextEntry(entry);
  }
}

TEST_F(TextEntry, DropsWhatCp932CannotHoldAndControlCharacters) {
  // Each case types its whole string as one committed text. Only characters that survive both the
  // CP932 conversion and the control-character filter should remain.
  const struct {
    const char* name;
    const char* typed;
    const char* expected;
  } cases[] = {
      {"an emoji", "a😀b", "ab"},
      {"an accented letter CP932 lacks", "caf\xC3\xA9!", "caf!"},
      {"line feeds, returns, tabs", "a\nb\r\tc", "abc"},
      {"DEL and a C1 control", "a\x7F\xC2\x85z", "az"},
      {"bytes that are not UTF-8", "a\xFF\xFE\x82\xA0z", "az"},
      {"a cut-off sequence at the end", "ab\xE3\x81", "ab"},
  };
  for (const auto& c : cases) {
    const int entry = Active(30);
    KitDeliverTypedText(c.typed);
    EXPECT_EQ(Utf8(Text(entry)), c.expected) << c.name;
    DeleteTextEntry(entry);
  }
}

TEST_F(TextEntry, CharacterFiltersOfTheOtherOptions) {
  const struct {
    const char* name;
    int singleByte, digits, doubleByte;
    const char* typed;
    const char* expected;
  } cases[] = {
      {"no filter", 0, 0, 0, "a1あｱ", "a1あｱ"},
      {"single-byte only", 1, 0, 0, "a1あｱ", "a1ｱ"},
      {"digits only", 0, 1, 0, "a1あ2３", "12"},
      {"double-byte only", 0, 0, 1, "a1あｱ３", "あ３"},
      {"single- and double-byte only together admit nothing", 1, 0, 1, "a1あ", ""},
  };
  for (const auto& c : cases) {
    // The three flags are passed one by one. With single-byte and double-byte both set, no
    // character qualifies.
    const int entry = CreateTextEntry(30, 1, c.singleByte, c.digits, c.doubleByte, 0);
    ASSERT_GE(entry, 0) << c.name;
    // The return value is not checked here; Text would show an empty entry if activation failed.
    ActivateTextEntry(entry);
    KitDeliverTypedText(c.typed);
    EXPECT_EQ(Utf8(Text(entry)), c.expected) << c.name;
    DeleteTextEntry(entry);
  }
}

TEST_F(TextEntry, EditingKeysAndTheClipboard) {
  // The clipboard is compared after the steps, so the table checks what Copy and Cut left behind
  // as well as the entry text.
  const struct {
    const char* name;
    std::vector<Step> steps;
    const char* expected;   // UTF-8
    const char* clipboard;  // UTF-8 after the steps; the clipboard starts as "clip"
  } cases[] = {
      {"Backspace at the end", {T("abc"), K(EntryKey::Backspace)}, "ab", "clip"},
      {"Backspace removes a whole double-byte character", {T("aあ"), K(EntryKey::Backspace)}, "a", "clip"},
      {"Backspace at the start does nothing", {T("ab"), K(EntryKey::Home), K(EntryKey::Backspace)}, "ab", "clip"},
      {"Backspace in the middle", {T("abc"), K(EntryKey::Left), K(EntryKey::Backspace)}, "ac", "clip"},
      {"Backspace on an empty entry", {K(EntryKey::Backspace)}, "", "clip"},
      {"Delete at the start", {T("あbc"), K(EntryKey::Home), K(EntryKey::Delete)}, "bc", "clip"},
      {"Delete at the end does nothing", {T("abc"), K(EntryKey::Delete)}, "abc", "clip"},
      {"Left and Right step over whole characters",
       {T("あいう"), K(EntryKey::Left), K(EntryKey::Left), T("x"), K(EntryKey::Right), T("y")}, "あxいyう", "clip"},
      {"Left at the start and Right at the end stay",
       {T("ab"), K(EntryKey::Right), T("c"), K(EntryKey::Home), K(EntryKey::Left), T("d")}, "dabc", "clip"},
      {"Home and End", {T("bc"), K(EntryKey::Home), T("a"), K(EntryKey::End), T("d")}, "abcd", "clip"},
      {"a selection with Shift is replaced by typing",
       {T("abcあ"), S(EntryKey::Left), S(EntryKey::Left), T("X")}, "abX", "clip"},
      {"a typed text replaces the selection once", {T("abcd"), S(EntryKey::Home), T("xyz")}, "xyz", "clip"},
      {"Backspace removes the selection", {T("abcd"), K(EntryKey::Left), S(EntryKey::Home), K(EntryKey::Backspace)},
       "d", "clip"},
      {"Delete removes the selection", {T("abcd"), K(EntryKey::Home), S(EntryKey::Right), S(EntryKey::Right),
                                        K(EntryKey::Delete)}, "cd", "clip"},
      {"Left collapses a selection to its start", {T("abcd"), S(EntryKey::Left), S(EntryKey::Left),
                                                   K(EntryKey::Left), T("X")}, "abXcd", "clip"},
      {"Right collapses a selection to its end", {T("abcd"), K(EntryKey::Home), S(EntryKey::Right),
                                                  K(EntryKey::Right), T("X")}, "aXbcd", "clip"},
      {"Shift+End from the middle", {T("abcd"), K(EntryKey::Home), K(EntryKey::Right), S(EntryKey::End),
                                     K(EntryKey::Delete)}, "a", "clip"},
      {"a selection back past its anchor", {T("abcd"), K(EntryKey::Left), S(EntryKey::Right), S(EntryKey::Left),
                                            S(EntryKey::Left), T("X")}, "abXd", "clip"},
      {"SelectAll and type", {T("abcd"), K(EntryKey::SelectAll), T("z")}, "z", "clip"},
      {"filtered-out typing leaves the selection", {T("ab"), K(EntryKey::SelectAll), T("\n😀")}, "ab", "clip"},
      {"Copy puts the selection on the clipboard",
       {T("abcあい"), S(EntryKey::Left), S(EntryKey::Left), K(EntryKey::Copy)}, "abcあい", "あい"},
      {"Copy without a selection leaves the clipboard", {T("abc"), K(EntryKey::Copy)}, "abc", "clip"},
      {"Cut takes the selection out", {T("xあいy"), K(EntryKey::Left), S(EntryKey::Left), S(EntryKey::Left),
                                       K(EntryKey::Cut)}, "xy", "あい"},
      {"Cut without a selection does nothing", {T("ab"), K(EntryKey::Cut)}, "ab", "clip"},
      {"Paste at the caret", {T("ab"), K(EntryKey::Left), K(EntryKey::Paste)}, "aclipb", "clip"},
      {"Paste replaces the selection", {T("abcd"), K(EntryKey::SelectAll), K(EntryKey::Paste)}, "clip", "clip"},
      {"copy, move, paste", {T("abc"), S(EntryKey::Home), K(EntryKey::Copy), K(EntryKey::End), K(EntryKey::Paste)},
       "abcabc", "abc"},
  };
  for (const auto& c : cases) {
    // Reset before each case so Paste always inserts clip, whatever an earlier case copied.
    BackendSetClipboardText("clip");
    const int entry = Active(30);
    Play(c.steps);
    EXPECT_EQ(Utf8(Text(entry)), c.expected) << c.name;
    EXPECT_EQ(std::string(BackendClipboardText()), c.clipboard) << c.name;
    DeleteTextEntry(entry);
  }
}

// Paste must follow the same byte-maximum and filtering rules as typing. Each case therefore fills
// a second entry by typing the clipboard text and compares the raw CP932 bytes of both.
TEST_F(TextEntry, APasteComesInAsTypingWould) {
  const struct {
    const char* name;
    int maxBytes;
    const char* before;  // typed first
    int lefts;           // then the caret moves left this often
    const char* clipboard;
    const char* expected;
  } cases[] = {
      {"40 characters into 30", 30, "", 0, "0123456789abcdefghijklmnopqrstuvwxyzABCD", "0123456789abcdefghijklmnopqrsD"},
      {"double-byte characters into 20", 20, "", 0, "名前入力テストです！様々", "名前入力テストです々"},
      {"into the middle of a text", 5, "XYZ", 2, "abcd", "Xabcd"},
      {"line feeds in the clipboard are dropped", 30, "", 0, "ab\ncd\r\n", "abcd"},
      {"characters CP932 lacks are dropped", 30, "", 0, "a😀é b", "a b"},
  };
  for (const auto& c : cases) {
    BackendSetClipboardText(c.clipboard);
    // Activating this entry and then typed below moves typing away from it, so pasted keeps its
    // text for the final comparison.
    const int pasted = Active(c.maxBytes);
    KitDeliverTypedText(c.before);
    Play(Repeat(EntryKey::Left, c.lefts));
    KitDeliverEntryKey(EntryKey::Paste, false);
    EXPECT_EQ(Utf8(Text(pasted)), c.expected) << c.name;

    const int typed = Active(c.maxBytes);
    KitDeliverTypedText(c.before);
    Play(Repeat(EntryKey::Left, c.lefts));
    KitDeliverTypedText(c.clipboard);
    EXPECT_EQ(Text(typed), Text(pasted)) << c.name << ": typing the same text gives the same";
    DeleteTextEntry(pasted);
    DeleteTextEntry(typed);
  }
}

TEST_F(TextEntry, EnterAndEscEndTheEntryAndKeepItsText) {
  // state is what QueryTextEntry reports: 0 while still open, 1 after Enter, 2 after a cancelling
  // Esc.
  const struct {
    const char* name;
    int escCancels;
    EntryKey key;
    int state;
    bool stillActive;
  } cases[] = {
      {"Enter ends it", 1, EntryKey::Enter, 1, false},
      {"Esc cancels it", 1, EntryKey::Escape, 2, false},
      {"Enter ends it without cancelling", 0, EntryKey::Enter, 1, false},
      {"Esc does nothing when cancelling is off", 0, EntryKey::Escape, 0, true},
  };
  for (const auto& c : cases) {
    const int entry = CreateTextEntry(20, c.escCancels, 0, 0, 0, 0);
    ActivateTextEntry(entry);
    EXPECT_EQ(QueryTextEntry(entry), 0) << c.name;
    KitDeliverTypedText("名前");
    KitDeliverEntryKey(c.key, false);
    EXPECT_EQ(QueryTextEntry(entry), c.state) << c.name;
    // After Enter or a cancelling Esc no entry is active, so this x is lost. When Esc does not
    // cancel, the entry still takes it.
    KitDeliverTypedText("x");
    EXPECT_EQ(Utf8(Text(entry)), c.stillActive ? "名前x" : "名前") << c.name << ": text kept, later typing "
                                                                << (c.stillActive ? "arrives" : "goes nowhere");
    // In the still-active case this Enter ends the entry, hence the expected 1.
    KitDeliverEntryKey(EntryKey::Enter, false);
    EXPECT_EQ(QueryTextEntry(entry), c.stillActive ? 1 : c.state) << c.name << ": a later Enter changes nothing";
    DeleteTextEntry(entry);
  }

  // An ended entry cannot be made active again; Enter on an empty entry leaves it empty.
  const int entry = Active(30);
  KitDeliverEntryKey(EntryKey::Enter, false);
  // Refused because the entry has already ended.
  EXPECT_EQ(ActivateTextEntry(entry), -1);
  KitDeliverTypedText("x");
  EXPECT_EQ(Text(entry), "");
  EXPECT_EQ(QueryTextEntry(entry), 1);
}

TEST_F(TextEntry, OnlyTheActiveEntryReceivesAndEarlierTypingIsDiscarded) {
  // Typing and Enter with no entry yet must not be buffered for an entry made later.
  KitDeliverTypedText("before any entry");
  KitDeliverEntryKey(EntryKey::Enter, false);
  const int a = CreateTextEntry(30, 1, 0, 0, 0, 0);
  const int b = CreateTextEntry(30, 1, 0, 0, 0, 0);
  KitDeliverTypedText("while none is active");
  EXPECT_EQ(Text(a), "");
  EXPECT_EQ(Text(b), "");

  ActivateTextEntry(a);
  KitDeliverTypedText("to a");
  ActivateTextEntry(b);
  KitDeliverTypedText("to b");
  // Backspace goes to b, the entry active at that moment, so a keeps its full text.
  KitDeliverEntryKey(EntryKey::Backspace, false);
  EXPECT_EQ(Text(a), "to a");
  EXPECT_EQ(Text(b), "to ");

  // -1 makes no entry active rather than naming an entry.
  ActivateTextEntry(-1);
  KitDeliverTypedText("lost");
  KitDeliverEntryKey(EntryKey::Enter, false);
  EXPECT_EQ(Text(b), "to ");
  EXPECT_EQ(QueryTextEntry(b), 0) << "Enter with no active entry ends nothing";

  // Deleting the active entry leaves none active.
  ActivateTextEntry(a);
  // Deleting the active entry must also drop it as the target of typing, or the typing and Enter
  // below would reach a deleted entry.
  EXPECT_EQ(DeleteTextEntry(a), 0);
  KitDeliverTypedText("after delete");
  KitDeliverEntryKey(EntryKey::Enter, false);
  EXPECT_EQ(Text(b), "to ");
  EXPECT_EQ(QueryTextEntry(b), 0);
}

// The input method gets keys only while an entry is active: the backend's text input follows the active
// entry through every way an entry stops being active.
TEST_F(TextEntry, TextInputIsOnExactlyWhileAnEntryIsActive) {
  enum Action { Enter, Esc, DeleteIt, DeleteOther, None, BadHandle, ShutDown };
  const struct {
    const char* name;
    int escCancels;
    Action action;
    bool on;
  } cases[] = {
      {"Enter ends the entry", 1, Enter, false},
      {"Esc cancels the entry", 1, Esc, false},
      {"Esc that does not cancel", 0, Esc, true},
      {"the active entry is deleted", 1, DeleteIt, false},
      {"another entry is deleted", 1, DeleteOther, true},
      {"no entry is made active", 1, None, false},
      {"a handle that names nothing is refused", 1, BadHandle, true},
      {"the kit shuts down", 1, ShutDown, false},
  };
  // Each case makes two entries and activates one. It applies one way of ending or keeping
  // activity and checks the backend's text-input flag. It then cleans up so the flag is off again
  // before the next case's first check.
  for (const auto& c : cases) {
    EXPECT_FALSE(HeadlessTextInputOn()) << c.name << ": off before any entry is active";
    const int other = CreateTextEntry(20, 1, 0, 0, 0, 0);
    const int entry = CreateTextEntry(20, c.escCancels, 0, 0, 0, 0);
    EXPECT_FALSE(HeadlessTextInputOn()) << c.name << ": making an entry does not switch it on";
    ActivateTextEntry(entry);
    EXPECT_TRUE(HeadlessTextInputOn()) << c.name << ": on once an entry is active";
    switch (c.action) {
      case Enter: KitDeliverEntryKey(EntryKey::Enter, false); break;
      case Esc: KitDeliverEntryKey(EntryKey::Escape, false); break;
      case DeleteIt: DeleteTextEntry(entry); break;
      case DeleteOther: DeleteTextEntry(other); break;
      case None: ActivateTextEntry(-1); break;
      // A handle 1000 past a live one names nothing. It is refused and the current active entry
      // stays as it was.
      case BadHandle: ActivateTextEntry(other + 1000); break;
      case ShutDown:
        ShutDownKit();
        // Restarted so the cleanup calls and the next case run against a started kit.
        EXPECT_EQ(StartKit(), 0);
        break;
    }
    EXPECT_EQ(HeadlessTextInputOn(), c.on) << c.name;
    // Runs even when the entry is already inactive, so the next case starts with text input off.
    ActivateTextEntry(-1);
    DeleteTextEntry(entry);
    DeleteTextEntry(other);
  }
}

TEST_F(TextEntry, CompositionIsShownButNeverPartOfTheText) {
  // A maximum of 4 leaves room for ab, c or a double-byte character, but not for the composition
  // as well.
  const int entry = Active(4);
  KitDeliverTypedText("ab");
  KitDeliverComposition("にほんご", 2);
  EXPECT_EQ(Text(entry), "ab") << "not in the text";
  KitDeliverTypedText("c");
  EXPECT_EQ(Text(entry), "abc") << "not counted against the maximum";
  KitDeliverComposition("", 0);
  // The composition was cleared above, and 日 is two bytes: ab plus 日 makes exactly 4.
  KitDeliverTypedText("日");
  EXPECT_EQ(Utf8(Text(entry)), "ab日") << "the committed character comes under the maximum";
  // With no active entry a composition goes nowhere.
  ActivateTextEntry(-1);
  KitDeliverComposition("か", 1);
  // With no active entry there is no caret to report. The call returns false before writing
  // through the null pointers.
  EXPECT_FALSE(KitEntryCaretRect(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(TextEntry, ReadingWritesTheTextAndOneZeroByteOnly) {
  const struct {
    const char* name;
    int maxBytes;
    const char* typed;
  } cases[] = {
      {"20 bytes of double-byte characters", 20, kTenDouble},
      {"30 single-byte, typed past the maximum", 30, "0123456789abcdefghijklmnopqrstuvwxyz"},
      {"a double-byte one that cannot fit the last byte", 3, "abcあ"},
      {"empty", 1, ""},
      {"the largest maximum", 256, "0123456789012345678901234567890123456789012345678901234567890123456789"
                                   "0123456789012345678901234567890123456789012345678901234567890123456789"
                                   "0123456789012345678901234567890123456789012345678901234567890123456789"
                                   "01234567890123456789012345678901234567890123456789"},
  };
  for (const auto& c : cases) {
    const int entry = Active(c.maxBytes);
    KitDeliverTypedText(c.typed);
    // The 64 extra bytes are filled with a marker value so any write past the text's zero byte
    // shows up.
    std::vector<char> buffer(static_cast<size_t>(c.maxBytes) + 64, '\xCC');
    ASSERT_EQ(ReadTextEntry(buffer.data(), entry), 0) << c.name;
    const size_t length = std::strlen(buffer.data());
    EXPECT_LE(length, static_cast<size_t>(c.maxBytes)) << c.name;
    // Starts after the zero byte, so exactly length + 1 bytes may be written.
    for (size_t i = length + 1; i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], '\xCC') << c.name << ": byte " << i << " written";
    DeleteTextEntry(entry);
  }

  const int entry = Active(30);
  char guard[4] = {'\xCC', '\xCC', '\xCC', '\xCC'};
  EXPECT_EQ(ReadTextEntry(nullptr, entry), -1);
  // A handle 1000 past a live one names nothing; the guard must stay untouched.
  EXPECT_EQ(ReadTextEntry(guard, entry + 1000), -1);
  EXPECT_EQ(guard[0], '\xCC') << "nothing written for a bad handle";
}

// Fills the table with 256 entries, then checks four things: a 257th is refused, a freed place
// takes a handle never given before, handles stay dead across shut-down and restart, and numbering
// does not restart.
TEST_F(TextEntry, AtMost256AtATimeAndHandlesAreNeverReused) {
  std::set<int> given;
  std::vector<int> entries;
  for (int i = 0; i < 256; ++i) {
    const int e = CreateTextEntry(20, 1, 0, 0, 0, 0);
    ASSERT_GE(e, 0) << "entry " << i;
    entries.push_back(e);
    given.insert(e);
  }
  EXPECT_EQ(given.size(), 256u);
  EXPECT_EQ(CreateTextEntry(20, 1, 0, 0, 0, 0), -1) << "the 257th";

  ASSERT_EQ(DeleteTextEntry(entries[100]), 0);
  const int again = CreateTextEntry(20, 1, 0, 0, 0, 0);
  EXPECT_GE(again, 0) << "a freed place can be used";
  EXPECT_EQ(given.count(again), 0u) << "with a new handle";
  EXPECT_EQ(QueryTextEntry(entries[100]), -1) << "the deleted handle names nothing";
  // The one freed place is used again, so the table is full once more.
  EXPECT_EQ(CreateTextEntry(20, 1, 0, 0, 0, 0), -1);

  // Shut-down frees all of them; after a new start the old handles still name nothing.
  ASSERT_EQ(ShutDownKit(), 0);
  // The kit is down, so creating an entry must fail even though shut-down freed every place.
  EXPECT_EQ(CreateTextEntry(20, 1, 0, 0, 0, 0), -1) << "not while the kit is down";
  EXPECT_EQ(QueryTextEntry(entries[0]), -1);
  ASSERT_EQ(StartKit(), 0);
  for (const int e : entries) ASSERT_EQ(QueryTextEntry(e), -1) << e;
  const int fresh = CreateTextEntry(20, 1, 0, 0, 0, 0);
  EXPECT_GE(fresh, 0);
  EXPECT_EQ(given.count(fresh), 0u);
  // Not only unseen in the first 256: also different from the handle given after the delete.
  EXPECT_NE(fresh, again);
}

TEST_F(TextEntry, RefusedArgumentsAndBadHandles) {
  const struct {
    const char* name;
    int maxBytes, lineFeeds;
  } refused[] = {{"maximum 0", 0, 0}, {"negative maximum", -5, 0}, {"maximum 257", 257, 0},
                 {"absurd maximum", 1 << 30, 0}, {"line feeds", 30, 1}};
  // Covers maxima outside 1..256, including one far out of range, and a request for line feeds,
  // which single-line entries refuse.
  for (const auto& r : refused) EXPECT_EQ(CreateTextEntry(r.maxBytes, 1, 0, 0, 0, r.lineFeeds), -1) << r.name;
  // 256 itself is accepted, as are all four options set to 0.
  EXPECT_GE(CreateTextEntry(256, 0, 0, 0, 0, 0), 0);

  const int deleted = CreateTextEntry(20, 1, 0, 0, 0, 0);
  ASSERT_EQ(DeleteTextEntry(deleted), 0);
  char buffer[32] = "untouched";
  for (const int bad : {-1, -7, deleted, deleted + 5000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(DrawTextEntry(10, 10, bad), -1);
    EXPECT_EQ(ReadTextEntry(buffer, bad), -1);
    EXPECT_EQ(QueryTextEntry(bad), -1);
    EXPECT_EQ(DeleteTextEntry(bad), -1);
    // -1 is left out for ActivateTextEntry, because there it means no active entry and succeeds.
    if (bad != -1) {
      EXPECT_EQ(ActivateTextEntry(bad), -1);
    }
  }
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(ActivateTextEntry(-1), 0) << "-1 leaves no entry active";
  // Every DrawTextEntry above had a bad handle, so the cleared buffer stays transparent black.
  EXPECT_EQ(RunningKit::BufferPixel(10, 10), 0u) << "nothing drawn";
}

TEST_F(TextEntry, EveryOperationIsTracedWithItsArguments) {
  TraceRecorder trace;
  // The fourth argument turns on the digits-only filter, which still admits 42.
  const int entry = CreateTextEntry(30, 1, 0, 1, 0, 0);
  ActivateTextEntry(entry);
  // Typed text comes through a backend hook and is not traced, so the expected list has exactly
  // six entries.
  KitDeliverTypedText("42");
  DrawTextEntry(335, 16, entry);
  // Room for the 30-byte maximum plus the zero byte.
  char buffer[31];
  ReadTextEntry(buffer, entry);
  QueryTextEntry(entry);
  DeleteTextEntry(entry);
  const struct {
    const char* op;
    std::vector<double> args;
    const char* text;
  } expected[] = {
      {"CreateTextEntry", {30, 1, 0, 1, 0, 0}, ""}, {"ActivateTextEntry", {double(entry)}, ""},
      {"DrawTextEntry", {335, 16, double(entry)}, ""}, {"ReadTextEntry", {double(entry)}, "42"},
      {"QueryTextEntry", {double(entry)}, ""},       {"DeleteTextEntry", {double(entry)}, ""},
  };
  ASSERT_EQ(trace.calls.size(), std::size(expected));
  for (size_t i = 0; i < trace.calls.size(); ++i) {
    EXPECT_EQ(trace.calls[i].op, expected[i].op);
    EXPECT_EQ(trace.calls[i].args, expected[i].args) << expected[i].op;
    EXPECT_EQ(trace.calls[i].text, expected[i].text) << expected[i].op;
  }
}

// ---- drawing ----

class DrawnEntry : public TextEntry {
 protected:
  // 0xFFFFFFFF is opaque white in the premultiplied layout BufferPixel returns; any partial
  // coverage from anti-aliasing fails this test.
  static bool White(int x, int y) { return BufferPixel(x, y) == 0xFFFFFFFFu; }
  // Columns in which every row from y to y + height - 1 is opaque white.
  static std::vector<int> SolidColumns(int y, int height) {
    std::vector<int> columns;
    for (int x = 0; x < 740; ++x) {
      bool solid = true;
      // Stops at the first row that is not white.
      for (int row = y; row < y + height && solid; ++row) solid = White(x, row);
      if (solid) columns.push_back(x);
    }
    return columns;
  }
  static int InkedPixels() {
    int n = 0;
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 740; ++x) n += (BufferPixel(x, y) >> 24) != 0;
    return n;
  }
};

TEST_F(DrawnEntry, AnActiveEmptyEntryShowsATwoPixelCaretOfTheTextsHeight) {
  const int height = KitDefaultFontHeight();
  // The caret checks assume a plausible default font height, so an unexpected font fails here
  // rather than in the pixel counts.
  ASSERT_GE(height, 14);
  ASSERT_LE(height, 20);
  const int entry = Active(20);
  ASSERT_EQ(DrawTextEntry(335, 51, entry), 0);
  EXPECT_EQ(SolidColumns(51, height), (std::vector<int>{335, 336}));
  // Two columns of height pixels each: the caret, and nothing else drawn.
  EXPECT_EQ(InkedPixels(), 2 * height) << "the caret and nothing else";
  // The rows just above and below the caret must stay clear, so the caret spans exactly the text
  // height.
  EXPECT_EQ(BufferPixel(335, 50), 0u);
  EXPECT_EQ(BufferPixel(335, 51 + height), 0u);
  int x, y, w, h;
  ASSERT_TRUE(KitEntryCaretRect(&x, &y, &w, &h));
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({335, 51, 2, height})) << "told to the input method";

  // Drawing twice gives the same picture: the caret does not blink.
  ClearTarget(nullptr);
  ASSERT_EQ(DrawTextEntry(335, 51, entry), 0);
  EXPECT_EQ(SolidColumns(51, height), (std::vector<int>{335, 336}));
}

TEST_F(DrawnEntry, TextInWhiteWithTheCaretAfterItAndNoneOnceInactiveOrEnded) {
  const int height = KitDefaultFontHeight();
  const int entry = Active(30);
  KitDeliverTypedText("HIJ");
  ASSERT_EQ(DrawTextEntry(335, 16, entry), 0);
  // The width is rounded to whole pixels; the caret is expected in the two columns right after it.
  const int textWidth = static_cast<int>(std::lround(KitDefaultFontText(nullptr, 0, 0, "HIJ", 3)));
  ASSERT_GT(textWidth, 15);
  int whiteInText = 0;
  for (int y = 16; y < 16 + height; ++y)
    for (int x = 335; x < 335 + textWidth; ++x) whiteInText += White(x, y);
  EXPECT_GT(whiteInText, 20) << "the letters' stems are opaque white";
  const std::vector<int> columns = SolidColumns(16, height);
  ASSERT_FALSE(columns.empty());
  // The last fully white column is the caret's right column, at 335 + textWidth + 1; its left
  // column is at 335 + textWidth.
  EXPECT_EQ(columns.back(), 335 + textWidth + 1) << "the caret stands right after the text";
  EXPECT_TRUE(White(335 + textWidth, 16));
  // Nothing to the right of the caret.
  EXPECT_EQ(BufferPixel(335 + textWidth + 2, 16), 0u);

  // Home puts the caret in front of the text.
  KitDeliverEntryKey(EntryKey::Home, false);
  ClearTarget(nullptr);
  DrawTextEntry(335, 16, entry);
  // Top and bottom rows at the left edge stand for the two-pixel caret in front of the H.
  EXPECT_TRUE(White(335, 16) && White(336, 16) && White(335, 16 + height - 1));

  // Not active: the text without a caret.
  ActivateTextEntry(-1);
  ClearTarget(nullptr);
  ASSERT_EQ(DrawTextEntry(335, 16, entry), 0);
  EXPECT_GT(InkedPixels(), 20);
  // The same three pixels must no longer all be white, since an inactive entry draws no caret.
  EXPECT_FALSE(White(335, 16) && White(336, 16) && White(335, 16 + height - 1)) << "no caret";
  // The caret's former place after the text stays empty.
  EXPECT_FALSE(White(335 + textWidth, 16 + 1));

  // Ended: nothing at all.
  ActivateTextEntry(entry);
  KitDeliverEntryKey(EntryKey::Enter, false);
  ClearTarget(nullptr);
  // An ended entry draws nothing and reports -1.
  EXPECT_EQ(DrawTextEntry(335, 16, entry), -1);
  EXPECT_EQ(InkedPixels(), 0);
}

TEST_F(DrawnEntry, CompositionAndSelectionShowWhileActive) {
  const int height = KitDefaultFontHeight();
  const int entry = Active(30);
  KitDeliverTypedText("ab");
  DrawTextEntry(10, 10, entry);
  const int plain = InkedPixels();
  // The caret's right column before any composition, used to measure how far the composition moves
  // it.
  const int plainCaret = SolidColumns(10, height).back();

  KitDeliverComposition("かな", 1);  // the input method's caret after its first character
  ClearTarget(nullptr);
  DrawTextEntry(10, 10, entry);
  EXPECT_GT(InkedPixels(), plain + 40) << "the composition is drawn";
  const int caret = SolidColumns(10, height).back();
  // The composition caret at 1 sits after か, so the caret moves by that character's width, within
  // a pixel for rounding.
  EXPECT_NEAR(caret - plainCaret, std::lround(KitDefaultFontText(nullptr, 0, 0, Cp("か").c_str(), 2)), 1);

  // A selection shows as a coloured box behind the text.
  KitDeliverComposition("", 0);
  KitDeliverEntryKey(EntryKey::SelectAll, false);
  ClearTarget(nullptr);
  DrawTextEntry(10, 10, entry);
  // The pixel next to the left edge inside the text row lies in the selection box.
  const std::uint32_t behind = BufferPixel(11, 10);
  EXPECT_EQ(behind >> 24, 0xFFu);
  EXPECT_NE(behind, 0xFFFFFFFFu) << "not white";
}

TEST_F(DrawnEntry, BlendModeGivesTheWholeEntryItsOpacity) {
  const int height = KitDefaultFontHeight();
  const int entry = Active(30);
  // Blend mode 1 with 128 should give the whole entry half opacity; the mode is reset right after,
  // so later drawing is unaffected.
  SelectBlendMode(1, 128);
  ASSERT_EQ(DrawTextEntry(100, 20, entry), 0);
  SelectBlendMode(0, 0);
  // Checked at the caret's top-left and bottom-right pixels; premultiplied alpha is about 128,
  // allowing 1 for rounding.
  EXPECT_NEAR(int(BufferPixel(100, 20) >> 24), 128, 1);
  EXPECT_NEAR(int(BufferPixel(101, 20 + height - 1) >> 24), 128, 1);
  // The empty entry draws only its two-pixel caret, so column 102 stays clear.
  EXPECT_EQ(BufferPixel(102, 20), 0u);
}

}  // namespace
