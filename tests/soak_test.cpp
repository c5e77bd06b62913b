// soak_test.cpp - the real editor driven for 100,000 headless passes of seeded random input.
//
// The script comes from a fixed-seed std::mt19937, every value derived from its raw 32-bit draws, so the
// run is the same on every standard library. The pointer is weighted toward the controls' hit areas and
// clicks them with presses of random length, drags across them, wanders inside and far outside the
// window and works the two entry boxes with typed text (ASCII, Japanese, characters CP932 cannot hold,
// strings past the maxima) ended by Enter or Esc. A separate key track presses Space, Left and Right
// with and without either Shift, and keeps the background switched off only for short stretches.
//
// After every pass the EditorState invariants are checked, and whether the pass saved exactly when it
// should have; the first pass that breaks one stops the run with its number and the field. At the end:
// counters of what the run went through show that it reached every behaviour, both saved files are sound
// PNGs and nothing else was left in the working directory, and the heap has not grown since the
// warm-up. QUELLITH_SOAK_PASSES shortens the run (for a run under valgrind); the coverage minimums are
// then reported but not asserted. Under valgrind the heap figures read 0 (mallinfo does not see its
// heap), and valgrind's own leak check stands in.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/trace.h"
#include "support/fixtures.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(SOAK_ASAN)
#define SOAK_ASAN 1
#endif
#ifdef SOAK_ASAN
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// The sanitizer runtime's own entry point; gcc installs no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace {

constexpr int kPasses = 100000;
constexpr int kWarmUp = 2000;
constexpr std::size_t kHeapGrowthBound = 1u << 20;
constexpr std::uint32_t kSeed = 20240611u;

constexpr int kSpace = 0x39, kRight = 0xCD, kLeft = 0xCB, kLeftShift = 0x2A, kRightShift = 0x36;

// Bytes the program has allocated and not freed. mallinfo does not see AddressSanitizer's heap.
std::size_t HeapInUse() {
#ifdef SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Values from the raw 32-bit draws of the engine, so every standard library gives the same script.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : engine_(seed) {}
  int Below(int n) {  // 0 .. n - 1
    return static_cast<int>((static_cast<std::uint64_t>(engine_()) * static_cast<std::uint64_t>(n)) >> 32);
  }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Percent(int p) { return Below(100) < p; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

 private:
  std::mt19937 engine_;
};

// A control's hit area, inclusive (the interior of its backing or box at rest), and how often the
// pointer goes for it.
struct Area {
  int x1, y1, x2, y2;
  int weight;
};
enum Control { kDesign1, kDesign2, kDesign3, kDesign4, kDesign5, kPrev, kNext, kSwitch, kSave, kFull, kP, kUpperBox,
               kLowerBox, kControlCount };
constexpr Area kAreas[kControlCount] = {
    {29, 99, 131, 131, 6},   {159, 99, 261, 131, 6}, {289, 99, 391, 131, 6}, {419, 99, 521, 131, 6},
    {549, 99, 651, 131, 9},  {601, 6, 619, 44, 9},   {717, 6, 735, 44, 9},   {601, 51, 735, 74, 6},
    {666, 101, 744, 149, 5}, {281, 11, 319, 74, 6},  {551, 51, 585, 74, 6},  {331, 11, 594, 39, 2},
    {331, 46, 534, 74, 2},
};

// Typed text, as UTF-8: what the kit must convert to CP932, cut at the maximum or drop.
const char* const kTyped[] = {
    "A", "abc", "Quellith", "Name 01", "%d%s%n%%", "100%", " ", "~!@#$^&*()_+", "\\", "0123456789",
    "山田", "太郎", "名前", "段位", "ひらがな", "カタカナ", "ｶﾀｶﾅ", "①②③", "漢字テスト", "ｱｲｳｴｵ",
    "😀", "€", "한글", "ß", "é", "简体", "〜", "\u200b", "A😀B", "名😀前",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢",
    "ｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱ", "abcdefghij山田太郎abcdefghij",
    "\t", "\x7f", "a\nb", "\r", "\xff", "\xe3\x81", "\xc0\xaf",
};

// The pointer track: one mouse sample per script entry, with typed text, Enter and Esc on the entries
// of an edit.
class PointerTrack {
 public:
  PointerTrack(Dice& dice, std::vector<ScriptedPass>& out, std::size_t length)
      : d_(dice), out_(out), length_(length) {}

  void Fill() {
    while (out_.size() < length_) {
      const int r = d_.Below(100);
      if (r < 55)
        Click(PickControl());
      else if (r < 67)
        Edit(d_.Percent(60));
      else if (r < 77)
        Wander();
      else if (r < 85)
        Drag();
      else if (r < 92)
        Idle();
      else
        Outside();
    }
    out_.resize(length_);
  }

 private:
  struct Point {
    int x, y;
  };

  void Put(Point p, int buttons) {
    ScriptedPass pass;
    pass.mouseX = p.x;
    pass.mouseY = p.y;
    pass.buttons = buttons;
    out_.push_back(std::move(pass));
    last_ = p;
  }

  Control PickControl() {
    int total = 0;
    for (const Area& a : kAreas) total += a.weight;
    int r = d_.Below(total);
    for (int c = 0; c < kControlCount; ++c) {
      if (r < kAreas[c].weight) return static_cast<Control>(c);
      r -= kAreas[c].weight;
    }
    return kDesign1;
  }

  // Mostly inside the area; now and then on the drawn edge just outside it.
  Point In(Control c) {
    const Area& a = kAreas[c];
    if (d_.Percent(8)) {
      switch (d_.Below(4)) {
        case 0: return {a.x1 - 1, d_.Between(a.y1, a.y2)};
        case 1: return {a.x2 + 1, d_.Between(a.y1, a.y2)};
        case 2: return {d_.Between(a.x1, a.x2), a.y1 - 1};
        default: return {d_.Between(a.x1, a.x2), a.y2 + 1};
      }
    }
    return {d_.Between(a.x1, a.x2), d_.Between(a.y1, a.y2)};
  }

  Point Anywhere() { return {d_.Between(-300, 1040), d_.Between(-200, 360)}; }

  // A button state without the left button: nothing, the right or the middle one.
  int Up() { return d_.Percent(85) ? 0 : d_.Pick({2, 4, 6}); }
  int Down() { return 1 | (d_.Percent(85) ? 0 : d_.Pick({2, 4})); }

  int PressLength() {
    const int r = d_.Below(100);
    if (r < 30) return 1;
    if (r < 60) return 2;
    if (r < 88) return d_.Between(3, 8);
    return d_.Between(9, 40);
  }

  // Hover, a press held for a while (jittering, sometimes dragged off and back), a release.
  void Click(Control c) {
    const Point p = In(c);
    for (int k = d_.Between(0, 3); k > 0; --k) Put(p, Up());
    const int held = PressLength();
    for (int k = 0; k < held; ++k) {
      const int r = d_.Below(100);
      if (r < 20)
        Put(In(c), Down());
      else if (r < 28)
        Put(Anywhere(), Down());
      else
        Put(p, Down());
    }
    for (int k = d_.Between(0, 3); k > 0; --k) Put(d_.Percent(80) ? p : In(c), Up());
  }

  // A click into an entry box, typing over a number of passes, then Enter, Esc, design 5 (which ends a
  // title edit) or nothing (the edit runs on into what follows).
  void Edit(bool upper) {
    const Control box = upper ? kUpperBox : kLowerBox;
    const Point p = In(box);
    for (int k = d_.Between(1, 2); k > 0; --k) Put(p, Down());
    for (int k = d_.Between(1, 2); k > 0; --k) Put(p, 0);
    for (int k = d_.Between(1, 25); k > 0; --k) {
      const int r = d_.Below(100);
      if (r < 12)
        Put(Anywhere(), d_.Below(8));  // clicks elsewhere start nothing while the edit runs
      else if (r < 20)
        Put(In(PickControl()), d_.Below(2));
      else
        Put(last_, 0);
      if (d_.Percent(55)) {
        std::string text = d_.Pick(kTyped);
        for (int more = d_.Below(3); more > 0; --more) text += d_.Pick(kTyped);
        out_.back().typed = std::move(text);
      }
    }
    const int r = d_.Below(100);
    if (r < 45) {
      out_.back().enter = true;
    } else if (r < 80) {
      out_.back().escape = true;
    } else if (r < 90 && upper) {
      const Point five = In(kDesign5);
      for (int k = d_.Between(2, 3); k > 0; --k) Put(five, 1);
      Put(five, 0);
    }
  }

  void Wander() {
    for (int k = d_.Between(1, 20); k > 0; --k) Put(Anywhere(), d_.Below(8));
  }

  // Pressed at one control, moved across others with the button held, released somewhere.
  void Drag() {
    Put(In(PickControl()), Down());
    for (int k = d_.Between(2, 15); k > 0; --k) Put(d_.Percent(60) ? In(PickControl()) : Anywhere(), Down());
    Put(last_, 0);
  }

  void Idle() {
    for (int k = d_.Between(1, 30); k > 0; --k) Put(last_, 0);
  }

  // Far outside the client area on any side, pressed or not.
  void Outside() {
    for (int k = d_.Between(1, 10); k > 0; --k) {
      Point p{d_.Between(-5000, 5000), d_.Between(-5000, 5000)};
      switch (d_.Below(4)) {
        case 0: p.x = d_.Between(-5000, -1); break;
        case 1: p.x = d_.Between(745, 5000); break;
        case 2: p.y = d_.Between(-5000, -1); break;
        default: p.y = d_.Between(160, 5000); break;
      }
      Put(p, d_.Below(8));
    }
  }

  Dice& d_;
  std::vector<ScriptedPass>& out_;
  std::size_t length_;
  Point last_{0, 0};
};

// The key track: chords of Space, Right and Left held for a few passes, with either or both Shift keys
// held over part of the chord, and every key up for at least one pass between chords. The background is
// switched off now and then, and on again a chord or two later, since every pass with it off saves.
void AddKeys(Dice& d, std::vector<ScriptedPass>& script) {
  bool backgroundOn = true;
  std::size_t at = 0;
  while (true) {
    at += static_cast<std::size_t>(d.Between(1, 25));
    if (at >= script.size()) break;
    const bool space = backgroundOn ? d.Below(45) == 0 : d.Percent(70);
    const int arrows = space ? d.Below(4) : d.Between(1, 3);  // bit 0 Right, bit 1 Left
    int shift = 0;
    switch (d.Below(6)) {
      case 0: shift = kLeftShift; break;
      case 1: shift = kRightShift; break;
      case 2: shift = -1; break;  // both
      default: break;
    }
    const int length = d.Percent(90) ? d.Between(1, 8) : d.Between(9, 40);
    const int shiftFrom = d.Percent(70) ? 0 : d.Below(length);
    const int shiftTo = d.Percent(70) ? length : d.Between(shiftFrom, length);
    for (int k = 0; k < length && at < script.size(); ++k, ++at) {
      std::vector<int>& keys = script[at].keysDown;
      if (space) keys.push_back(kSpace);
      if (arrows & 1) keys.push_back(kRight);
      if (arrows & 2) keys.push_back(kLeft);
      if (shift != 0 && k >= shiftFrom && k < shiftTo) {
        if (shift == kLeftShift || shift == -1) keys.push_back(kLeftShift);
        if (shift == kRightShift || shift == -1) keys.push_back(kRightShift);
      }
    }
    if (space) backgroundOn = !backgroundOn;
  }
}

std::vector<ScriptedPass> MakeScript(int passes) {
  Dice d(kSeed);
  std::vector<ScriptedPass> script;
  script.reserve(static_cast<std::size_t>(passes) + 64);
  PointerTrack(d, script, static_cast<std::size_t>(passes)).Fill();
  AddKeys(d, script);
  // Stray typing, Enter and Esc, whether or not an edit runs.
  for (ScriptedPass& p : script) {
    const int r = d.Below(1000);
    if (r < 15)
      p.typed += d.Pick(kTyped);
    else if (r < 22)
      p.enter = true;
    else if (r < 29)
      p.escape = true;
  }
  return script;
}

// The saves of one pass, as the kit saw them.
struct SaveLog {
  int calls = 0;
  int normal = 0;  // (0, 10) to (210, 76) into "1P_NamePlate.png"
  int full = 0;    // (0, 10) to (280, 89) into "1P_NamePlateFull.png"
};

void OnKitCall(const KitCall& call, void* user) {
  if (std::strcmp(call.op, "SaveRectAsPng") != 0) return;
  SaveLog& log = *static_cast<SaveLog*>(user);
  ++log.calls;
  const double* a = call.args;
  const bool rectNormal = a[0] == 0 && a[1] == 10 && a[2] == 210 && a[3] == 76;
  const bool rectFull = a[0] == 0 && a[1] == 10 && a[2] == 280 && a[3] == 89;
  if (rectNormal && call.text && std::strcmp(call.text, "1P_NamePlate.png") == 0) ++log.normal;
  if (rectFull && call.text && std::strcmp(call.text, "1P_NamePlateFull.png") == 0) ++log.full;
}

// The fields that no step changes after loading.
struct LoadedField {
  const char* name;
  std::size_t offset, size;
};
#define LOADED(field) LoadedField{#field, offsetof(EditorState, field), sizeof(EditorState::field)}
const LoadedField kLoadedFields[] = {
    LOADED(plateImages),        LOADED(plateTwoPImage),        LOADED(fullPlateImages), LOADED(fullPlateTwoPImage),
    LOADED(designButtonImages), LOADED(designButtonTwoPImage), LOADED(badgeBaseImage),  LOADED(numberImages),
    LOADED(badgeImages),        LOADED(badgeCount),            LOADED(nameFont),        LOADED(titleFont),
    LOADED(saveLabelFont),      LOADED(smallLabelFont),        LOADED(fullLabelFont),   LOADED(fontNameFile),
    LOADED(fontFaceName),
};
#undef LOADED

struct Checker {
  const EditorState& loaded;  // the state right after StartEditor
  Colour yellow, grey;

  // The first broken invariant after a pass, named, or empty. `before` is the state the pass started from, `saves`
  // what the pass handed to SaveRectAsPng.
  std::string Check(const EditorState& s, const EditorState& before, const SaveLog& saves) const {
    for (const LoadedField& f : kLoadedFields)
      if (std::memcmp(reinterpret_cast<const char*>(&s) + f.offset, reinterpret_cast<const char*>(&loaded) + f.offset,
                      f.size) != 0)
        return std::string(f.name) + " changed after loading";

    if (s.designIndex < 0 || s.designIndex > 4) return "designIndex outside 0..4";
    for (int i = 0; i < 5; ++i)
      if (s.designButtonColour[i] != (i == s.designIndex ? yellow : grey))
        return "designButtonColour: not yellow exactly at designIndex and grey elsewhere";

    const std::int32_t lastSlot = std::min(std::max(22, s.badgeCount - 1), kBadgeSlots - 1);
    if (s.badgeIndex < 0 || s.badgeIndex > lastSlot) return "badgeIndex outside 0..max(22, badgeCount - 1), slot 99";
    if (s.shownBadgeImage != s.badgeImages[before.badgeIndex])
      return "shownBadgeImage is not the badge of the slot selected at the start of the pass";

    const struct {
      const char* name;
      Flag value;
    } flags[] = {{"editingUpper", s.editingUpper},   {"editingLower", s.editingLower},
                 {"fullLayout", s.fullLayout},       {"secondPlayer", s.secondPlayer},
                 {"badgeShown", s.badgeShown},       {"backgroundShown", s.backgroundShown},
                 {"saveRequested", s.saveRequested}};
    for (const auto& f : flags)
      if (f.value > 1) return std::string(f.name) + " holds neither 0 nor 1";
    if (s.editingUpper && s.editingLower) return "editingUpper and editingLower both set";

    // Lines: zero-terminated within 255 bytes and never past the entries' maxima; a length is 0 while its
    // edit runs and the line's byte count once an edit has ended (0 for the initial line feed, and for the
    // title while design 5 holds it at 0 and until its next edit ends).
    if (!std::memchr(s.upperLine, 0, kLineBytes)) return "upperLine not zero-terminated within 255 bytes";
    if (!std::memchr(s.lowerLine, 0, kLineBytes)) return "lowerLine not zero-terminated within 255 bytes";
    const std::size_t upperBytes = strnlen(s.upperLine, kLineBytes), lowerBytes = strnlen(s.lowerLine, kLineBytes);
    if (upperBytes > 30) return "upperLine holds more than 30 bytes";
    if (lowerBytes > 20) return "lowerLine holds more than 20 bytes";
    if (s.upperLength < 0 || s.upperLength > 30) return "upperLength outside 0..30";
    if (s.lowerLength < 0 || s.lowerLength > 20) return "lowerLength outside 0..20";
    if (s.editingUpper && s.upperLength != 0) return "upperLength not 0 while its edit runs";
    if (s.editingLower && s.lowerLength != 0) return "lowerLength not 0 while its edit runs";
    if (!s.editingUpper && s.upperLength != 0 && static_cast<std::size_t>(s.upperLength) != upperBytes)
      return "upperLength is neither 0 nor the byte count of upperLine";
    const bool initialLower = std::strcmp(s.lowerLine, "\n") == 0 && s.lowerLength == 0;
    if (!s.editingLower && !initialLower && static_cast<std::size_t>(s.lowerLength) != lowerBytes)
      return "lowerLength is not the byte count of lowerLine after its edit ended";
    if (s.designIndex == kDesignFive && (s.editingUpper || s.upperLength != 0))
      return "title edit or title length while design 5 is selected";

    // The running edit's entry is alive and being typed into; an ended edit's entry has been deleted.
    const int query = QueryTextEntry(s.entryHandle);
    if ((s.editingUpper || s.editingLower) && query != 0) return "entryHandle: no entry being typed into while an edit runs";
    if (!s.editingUpper && !s.editingLower && query != -1) return "entryHandle: the entry outlived its edit";

    const struct {
      const char* name;
      float value, lo, hi;
    } bounds[] = {
        {"plateX", s.plateX, -100.0f, 0.0f},           {"badgeX", s.badgeX, -140.0f, 0.0f},
        {"textShift", s.textShift, -5.0f, 65.0f},       {"dimAlpha", s.dimAlpha, 0.0f, 150.0f},
        {"previewSlide", s.previewSlide, -10.0f, 10.0f}, {"prevGrow", s.prevGrow, 0.0f, 3.0f},
        {"nextGrow", s.nextGrow, 0.0f, 3.0f},           {"onOffGrow", s.onOffGrow, 0.0f, 3.0f},
        {"saveGrow", s.saveGrow, 0.0f, 5.0f},           {"fullGrow", s.fullGrow, 0.0f, 3.0f},
        {"playerGrow", s.playerGrow, 0.0f, 3.0f},
    };
    for (const auto& b : bounds)
      if (!(b.value >= b.lo && b.value <= b.hi))  // NaN fails too
        return std::string(b.name) + " = " + std::to_string(b.value) + " outside " + std::to_string(b.lo) + ".." +
               std::to_string(b.hi);
    for (int i = 0; i < 5; ++i) {
      if (!(s.designButtonGrow[i] >= 0.0f && s.designButtonGrow[i] <= 10.0f)) return "designButtonGrow outside 0..10";
      if (!(s.designButtonScale[i] >= 0.0f && s.designButtonScale[i] <= 1.1f)) return "designButtonScale outside 0..1.1";
    }

    const struct {
      const char* name;
      std::int32_t value;
    } counters[] = {{"holdDesign", s.holdDesign}, {"holdEntry", s.holdEntry},   {"holdSelector", s.holdSelector},
                    {"holdSave", s.holdSave},     {"holdFull", s.holdFull},     {"holdPlayer", s.holdPlayer},
                    {"spaceHeld", s.spaceHeld},   {"rightHeld", s.rightHeld}, {"leftHeld", s.leftHeld}};
    for (const auto& c : counters)
      if (c.value < 0) return std::string(c.name) + " below 0";

    // A pass saves once, into the file of the layout it started in, exactly when it started with a request
    // pending or the background off; the counter is back at 0 by the end of every pass.
    if (s.saveCounter != 0) return "saveCounter not 0 at the end of the pass";
    const bool due = before.saveRequested || before.backgroundShown != 1;
    if (saves.calls != (due ? 1 : 0)) return "saves: a pass saved when it should not have, or failed to save";
    if (due && (before.fullLayout ? saves.full : saves.normal) != 1) return "saves: wrong rectangle or file name";
    return {};
  }
};

// What the run went through, counted after every pass.
struct Coverage {
  long design[5] = {}, full = 0, normal = 0, secondPlayer = 0, design5SecondPlayer = 0;
  long designChanges = 0, fullToggles = 0, playerToggles = 0, badgeSteps = 0, badgeAtFirst = 0, badgeAtLast = 0;
  long badgeShownPasses = 0, badgeSwitches = 0;
  long upperEdits = 0, lowerEdits = 0, upperEditing = 0, lowerEditing = 0, typedIntoEdit = 0;
  long endedByEnter = 0, endedByEsc = 0, upperEndedByDesign5 = 0, endedDoubleByte = 0, endedEmpty = 0;
  long upperAtMax = 0, lowerAtMax = 0, longUpperPasses = 0, longLowerPasses = 0;
  long savesNormal = 0, savesFull = 0, saveRequests = 0, backgroundOff = 0, spaceToggles = 0;
  long upperNudges = 0, lowerNudges = 0;
  long grownDesign[5] = {}, grownPrev = 0, grownNext = 0, grownSwitch = 0, grownSave = 0, grownFull = 0,
       grownPlayer = 0;
  long dimmed = 0, outside = 0;
  long heldDesign = 0, heldEntry = 0, heldSelector = 0, heldSave = 0, heldFull = 0, heldPlayer = 0;

  static bool DoubleByte(const char* line) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p; ++p)
      if ((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) return true;
    return false;
  }

  void EditEnded(const ScriptedPass& in, const EditorState& s, bool upper) {
    if (in.enter)
      ++endedByEnter;
    else if (in.escape)
      ++endedByEsc;
    const char* line = upper ? s.upperLine : s.lowerLine;
    if (DoubleByte(line)) ++endedDoubleByte;
    if (line[0] == 0) ++endedEmpty;
    if (upper && s.upperLength == 30) ++upperAtMax;
    if (!upper && s.lowerLength == 20) ++lowerAtMax;
  }

  void Count(const EditorState& s, const EditorState& b, const ScriptedPass& in, const SaveLog& saves) {
    ++design[s.designIndex];
    ++(s.fullLayout ? full : normal);
    secondPlayer += s.secondPlayer;
    design5SecondPlayer += s.secondPlayer && s.designIndex == kDesignFive;
    designChanges += s.designIndex != b.designIndex;
    fullToggles += s.fullLayout != b.fullLayout;
    playerToggles += s.secondPlayer != b.secondPlayer;
    badgeSteps += s.badgeIndex != b.badgeIndex;
    badgeAtFirst += s.badgeIndex == 0;
    badgeAtLast += s.badgeIndex == s.badgeCount - 1;
    badgeShownPasses += s.badgeShown;
    badgeSwitches += s.badgeShown != b.badgeShown;

    upperEdits += s.editingUpper && !b.editingUpper;
    lowerEdits += s.editingLower && !b.editingLower;
    upperEditing += s.editingUpper;
    lowerEditing += s.editingLower;
    typedIntoEdit += (b.editingUpper || b.editingLower) && !in.typed.empty();
    if (b.editingUpper && !s.editingUpper) {
      if (s.designIndex == kDesignFive && !in.enter && !in.escape)
        ++upperEndedByDesign5;
      else
        EditEnded(in, s, true);
    }
    if (b.editingLower && !s.editingLower) EditEnded(in, s, false);
    longUpperPasses += s.upperLength >= 22;
    longLowerPasses += s.lowerLength > 10;

    savesNormal += saves.normal;
    savesFull += saves.full;
    saveRequests += s.saveRequested && !b.saveRequested;
    backgroundOff += !s.backgroundShown;
    spaceToggles += s.backgroundShown != b.backgroundShown;
    upperNudges += s.upperNudge != b.upperNudge;
    lowerNudges += s.lowerNudge != b.lowerNudge;

    for (int i = 0; i < 5; ++i) grownDesign[i] += s.designButtonGrow[i] > 5.0f;
    grownPrev += s.prevGrow > 1.5f;
    grownNext += s.nextGrow > 1.5f;
    grownSwitch += s.onOffGrow > 1.5f;
    grownSave += s.saveGrow > 2.5f;
    grownFull += s.fullGrow > 1.5f;
    grownPlayer += s.playerGrow > 1.5f;
    dimmed += s.dimAlpha > 140.0f;
    outside += s.mouseX < 0 || s.mouseX > 739 || s.mouseY < 0 || s.mouseY > 159;

    heldDesign += s.holdDesign >= 2 && s.holdDesign != b.holdDesign;
    heldEntry += s.holdEntry >= 2 && s.holdEntry != b.holdEntry;
    heldSelector += s.holdSelector >= 2 && s.holdSelector != b.holdSelector;
    heldSave += s.holdSave >= 2 && s.holdSave != b.holdSave;
    heldFull += s.holdFull >= 2 && s.holdFull != b.holdFull;
    heldPlayer += s.holdPlayer >= 2 && s.holdPlayer != b.holdPlayer;
  }

  struct Row {
    const char* name;
    long count, minimum;
  };
  std::vector<Row> Rows() const {
    return {
        {"passes with design 1", design[0], 3000},
        {"passes with design 2", design[1], 3000},
        {"passes with design 3", design[2], 3000},
        {"passes with design 4", design[3], 3000},
        {"passes with design 5", design[4], 3000},
        {"passes in the Full layout", full, 10000},
        {"passes in the normal layout", normal, 10000},
        {"passes with the second player", secondPlayer, 10000},
        {"passes with design 5 for the second player", design5SecondPlayer, 1000},
        {"design changes", designChanges, 300},
        {"Full toggles", fullToggles, 200},
        {"P toggles", playerToggles, 200},
        {"badge steps by the arrows", badgeSteps, 300},
        {"passes at the first badge slot", badgeAtFirst, 100},
        {"passes at the last badge found", badgeAtLast, 100},
        {"passes with the badge shown", badgeShownPasses, 10000},
        {"badge switched on or off", badgeSwitches, 200},
        {"upper edits started", upperEdits, 300},
        {"lower edits started", lowerEdits, 300},
        {"passes with an upper edit running", upperEditing, 3000},
        {"passes with a lower edit running", lowerEditing, 3000},
        {"passes typing into a running edit", typedIntoEdit, 2000},
        {"edits ended by Enter", endedByEnter, 200},
        {"edits ended by Esc", endedByEsc, 200},
        {"title edits ended by design 5", upperEndedByDesign5, 20},
        {"edits ended holding double-byte text", endedDoubleByte, 100},
        {"edits ended empty", endedEmpty, 20},
        {"title edits ended at 30 bytes", upperAtMax, 20},
        {"name edits ended at 20 bytes", lowerAtMax, 20},
        {"passes with a title of 22 bytes or more", longUpperPasses, 2000},
        {"passes with a name of more than 10 bytes", longLowerPasses, 2000},
        {"saves of 1P_NamePlate.png", savesNormal, 1000},
        {"saves of 1P_NamePlateFull.png", savesFull, 1000},
        {"save requests by the Save button", saveRequests, 200},
        {"passes with the background off", backgroundOff, 1000},
        {"background switched by Space", spaceToggles, 100},
        {"upper line nudges", upperNudges, 300},
        {"lower line nudges", lowerNudges, 300},
        {"passes with design button 1 grown", grownDesign[0], 500},
        {"passes with design button 2 grown", grownDesign[1], 500},
        {"passes with design button 3 grown", grownDesign[2], 500},
        {"passes with design button 4 grown", grownDesign[3], 500},
        {"passes with design button 5 grown", grownDesign[4], 500},
        {"passes with the left arrow grown", grownPrev, 500},
        {"passes with the right arrow grown", grownNext, 500},
        {"passes with the switch grown", grownSwitch, 500},
        {"passes with Save grown", grownSave, 500},
        {"passes with Full grown", grownFull, 500},
        {"passes with P grown", grownPlayer, 500},
        {"passes with the title box dimmed", dimmed, 2000},
        {"passes with the pointer outside the window", outside, 2000},
        {"passes counting on a press held over a design button", heldDesign, 500},
        {"passes counting on a held press (entry boxes)", heldEntry, 500},
        {"passes counting on a press held over the selector", heldSelector, 500},
        {"passes counting on a press held over Save", heldSave, 100},
        {"passes counting on a press held over Full", heldFull, 100},
        {"passes counting on a press held over P", heldPlayer, 100},
    };
  }
};

int PassesToRun() {
  const char* text = std::getenv("QUELLITH_SOAK_PASSES");
  if (!text || !*text) return kPasses;
  const int n = std::atoi(text);
  return n > kWarmUp ? n : kWarmUp + 1;
}

TEST(Soak, HundredThousandPassesKeepTheInvariantsAndTheHeapFlat) {
  const int passes = PassesToRun();
  const std::vector<ScriptedPass> script = MakeScript(passes);

  TempWorkDir dir;
  CopySamples();
  HeadlessReset();
  HeadlessSetScript(script);
  SaveLog saves;
  SetKitObserver(OnKitCall, &saves);

  EditorState s{};
  ASSERT_EQ(StartEditor(s), 0);
  const EditorState loaded = s;
  ASSERT_GT(loaded.badgeCount, 22) << "the sample set should hold the badge selected at start";
  const Checker checker{loaded, PackColour(255, 241, 0), PackColour(50, 50, 50)};
  Coverage coverage;

  std::size_t heapAtWarmUp = 0;
  int played = 0;
  for (int pass = 1; pass <= passes; ++pass) {
    const EditorState before = s;
    saves = SaveLog{};
    if (RunPass(s) != 0) {
      ADD_FAILURE() << "pass " << pass << " ended the run before the script did";
      break;
    }
    played = pass;
    if (const std::string fault = checker.Check(s, before, saves); !fault.empty()) {
      ADD_FAILURE() << "pass " << pass << ": " << fault << " (designIndex " << s.designIndex << ", fullLayout "
                    << int(s.fullLayout) << ", editingUpper " << int(s.editingUpper) << ", editingLower "
                    << int(s.editingLower) << ", mouse " << s.mouseX << "," << s.mouseY << " buttons "
                    << s.mouseButtons << ")";
      break;
    }
    coverage.Count(s, before, script[static_cast<std::size_t>(pass - 1)], saves);
    if (pass == kWarmUp) heapAtWarmUp = HeapInUse();
  }
  const std::size_t heapAtEnd = HeapInUse();
  if (played == passes) {
    EXPECT_NE(RunPass(s), 0) << "the pump after the last scripted pass should end the run";
  }
  SetKitObserver(nullptr, nullptr);
  EndEditor(s);
  HeadlessReset();
  if (::testing::Test::HasFailure()) return;  // the failure above names the pass that stopped the run

  std::printf("[ soak     ] %d passes; heap in use %zu bytes at pass %d, %zu at the end\n", passes, heapAtWarmUp,
              kWarmUp, heapAtEnd);
  EXPECT_LE(heapAtEnd, heapAtWarmUp + kHeapGrowthBound)
      << "the heap grew by " << (heapAtEnd - heapAtWarmUp) << " bytes after the warm-up";

  for (const Coverage::Row& row : coverage.Rows()) {
    std::printf("[ soak     ] %-48s %ld\n", row.name, row.count);
    if (passes == kPasses) {
      EXPECT_GE(row.count, row.minimum) << row.name;
    }
  }

  // Both layouts were saved as sound pictures of their sizes, and the saves left nothing else behind.
  const struct {
    const char* file;
    int width, height;
  } files[] = {{"1P_NamePlate.png", 210, 66}, {"1P_NamePlateFull.png", 280, 79}};
  for (const auto& f : files) {
    const PngFile png = ReadPng(f.file);
    EXPECT_TRUE(png.ok) << f.file;
    EXPECT_EQ(png.width, f.width) << f.file;
    EXPECT_EQ(png.height, f.height) << f.file;
    std::string chunks;  // the chunk types in file order
    for (const PngChunk& c : png.chunks) chunks += c.type == "IDAT" && chunks.ends_with("IDAT ") ? "" : c.type + " ";
    EXPECT_EQ(chunks, "IHDR IDAT IEND ") << f.file;
  }
  std::set<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries.insert(e.path().filename().string());
  const std::set<std::string> expected = {"Graphs", "フォント名.txt", "1P_NamePlate.png", "1P_NamePlateFull.png"};
  EXPECT_EQ(entries, expected);
}

}  // namespace
