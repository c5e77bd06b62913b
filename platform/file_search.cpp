// file_search.cpp - counting the entries of a folder whose names match a pattern such as "dir/*.png".
//
// FindFirstFileA splits the pattern at its last '/': the part before goes to the file system unchanged as
// the folder (no '/' means the working directory), the part after is the name pattern. Only the name part
// holds wildcards: '*' matches any run of characters (also none), '?' exactly one character (one UTF-8
// sequence); every other byte, '[' included, stands for itself, ASCII letters matched without regard to
// case. "." and ".." never match; folders match as well as files.
//
// Promises: the folder is read once, at FindFirstFileA, and closed at once; a search keeps only the
// matching names and their kinds. Handles are small positive integers naming a slot of one table; a
// handle that names no live search makes FindNextFileA give 0. The FindNextFileA that finds nothing left
// releases the search, and FreeAllSearches (called by ShutDownKit) releases every search still held.
// None of this needs a started kit.
//
// Limits: at most kMaxSearches searches are held at once (a further FindFirstFileA gives
// kInvalidSearch), and one search keeps at most kMaxMatches names (further matches are not reported), so
// neither a caller that never finishes its searches nor a huge folder can grow memory without bound.
// Names are handed back cut to 259 bytes. The matcher is iterative and takes at most
// (name length) x (pattern length) steps.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"

static constexpr size_t kMaxSearches = 256;
static constexpr size_t kMaxMatches = 100000;
static constexpr unsigned int kFolderAttribute = 0x10;
static constexpr unsigned int kFileAttribute = 0x80;

struct FoundEntry {
  std::string name;
  unsigned int attributes;
};

struct Search {
  bool live = false;
  std::vector<FoundEntry> entries;
  size_t next = 0;  // the entry the following FindNextFileA hands back
};

// Slot i is named by handle i + 1.
static std::vector<Search> g_searches;

static unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Bytes taken by the character starting at name[i]: a well-formed UTF-8 sequence, or one byte when
// the bytes there are not one.
static size_t CharLength(const char* name, size_t length, size_t i) {
  const size_t n = Utf8SequenceBytes(reinterpret_cast<const unsigned char*>(name) + i, length - i);
  return n ? n : 1;
}

// Wildcard match of the whole name. On a mismatch after a '*', the '*' takes one more character and the
// rest is tried again from there; only the latest '*' needs remembering, so there is no recursion and
// no backtracking beyond it.
static bool NameMatches(const char* name, const char* pattern) {
  const size_t nameLength = std::strlen(name);
  size_t n = 0, p = 0;
  size_t starP = std::string::npos, starN = 0;
  while (n < nameLength) {
    const char pc = pattern[p];
    if (pc == '*') {
      starP = p++;
      starN = n;
    } else if (pc == '?') {
      ++p;
      n += CharLength(name, nameLength, n);
    } else if (pc != '\0' && AsciiLower(static_cast<unsigned char>(pc)) ==
                                 AsciiLower(static_cast<unsigned char>(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      starN += CharLength(name, nameLength, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (pattern[p] == '*') ++p;
  return pattern[p] == '\0';
}

static unsigned int EntryAttributes(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_DIR) return kFolderAttribute;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return kFileAttribute;
  // Unknown to the folder listing, or a link: ask for what it names (a broken link counts as a file).
  struct stat st;
  if (fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) return kFolderAttribute;
  return kFileAttribute;
}

static void FillFindData(const FoundEntry& entry, KitFindData* data) {
  if (!data) return;
  data->attributes = entry.attributes;
  const size_t n = entry.name.size() < sizeof data->name - 1 ? entry.name.size() : sizeof data->name - 1;
  std::memcpy(data->name, entry.name.data(), n);
  data->name[n] = '\0';
}

// Reads the folder once and keeps the matching entries; false when it cannot be opened or read.
static bool ReadMatches(const std::string& folder, const char* namePattern, std::vector<FoundEntry>* out) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) {
      ok = errno == 0;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!NameMatches(entry->d_name, namePattern)) continue;
    if (out->size() >= kMaxMatches) break;
    out->push_back(FoundEntry{entry->d_name, EntryAttributes(dir, entry)});
  }
  closedir(dir);
  return ok;
}

static Search* SearchFor(SearchHandle handle) {
  if (handle < 1 || static_cast<size_t>(handle) > g_searches.size()) return nullptr;
  Search& s = g_searches[static_cast<size_t>(handle) - 1];
  return s.live ? &s : nullptr;
}

static void Release(Search* s) {
  s->live = false;
  std::vector<FoundEntry>().swap(s->entries);
  s->next = 0;
}

SearchHandle FindFirstFileA(const char* pattern, KitFindData* data) {
  KitTrace("FindFirstFileA", pattern);
  if (!pattern || !*pattern) return kInvalidSearch;

  const char* slash = std::strrchr(pattern, '/');
  std::string folder;
  const char* namePattern = pattern;
  if (slash) {
    folder.assign(pattern, static_cast<size_t>(slash - pattern));
    if (folder.empty()) folder.assign(1, '/');  // "/x.png": the root folder
    namePattern = slash + 1;
  } else {
    folder = ".";
  }

  size_t slot = 0;
  while (slot < g_searches.size() && g_searches[slot].live) ++slot;
  if (slot >= kMaxSearches) return kInvalidSearch;

  std::vector<FoundEntry> entries;
  if (!ReadMatches(folder, namePattern, &entries) || entries.empty()) return kInvalidSearch;

  if (slot == g_searches.size()) g_searches.emplace_back();
  Search& s = g_searches[slot];
  s.live = true;
  s.entries = std::move(entries);
  s.next = 1;
  FillFindData(s.entries[0], data);
  return static_cast<SearchHandle>(slot + 1);
}

int FindNextFileA(SearchHandle search, KitFindData* data) {
  Search* s = SearchFor(search);
  int result = 0;
  if (s) {
    if (s->next < s->entries.size()) {
      FillFindData(s->entries[s->next++], data);
      result = 1;
    } else {
      Release(s);
    }
  }
  KitTrace("FindNextFileA", nullptr, search, result);
  return result;
}

void FreeAllSearches() { std::vector<Search>().swap(g_searches); }
