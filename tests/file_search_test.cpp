// file_search_test.cpp - FindFirstFileA / FindNextFileA over folders built by each test.
//
// Each case builds its folder in a fresh temporary working directory, runs the search the way the
// editor counts its rank badges (first, then next until 0), and compares the names and kinds found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

using Found = std::vector<std::pair<std::string, unsigned int>>;  // name, attributes; sorted

// Attribute value the search reports for a folder entry, as the subfolder and directory-link cases
// expect.
constexpr unsigned int kFolder = 0x10;
// Attribute value the search reports for a plain file, also given for links whose target is a file
// or is missing.
constexpr unsigned int kFile = 0x80;

// Every match of the pattern, read to the end; empty when FindFirstFileA gives kInvalidSearch.
Found SearchAll(const char* pattern) {
  Found found;
  KitFindData data{};
  // FindFirstFileA already fills data with the first match, so the loop body runs once before any
  // FindNextFileA call.
  const SearchHandle h = FindFirstFileA(pattern, &data);
  if (h == kInvalidSearch) return found;
  // The 100000 cap ends the loop even if FindNextFileA never returns 0, so a broken search fails
  // the comparison instead of hanging the test.
  do found.emplace_back(data.name, data.attributes);
  while (FindNextFileA(h, &data) != 0 && found.size() < 100000);
  // Sorting by name, then attributes, makes the result independent of the order the directory
  // yields entries in.
  std::sort(found.begin(), found.end());
  return found;
}

void MakeFiles(const std::vector<std::string>& files) {
  // An ASSERT inside a void helper returns only from MakeFiles; the calling case still runs its
  // search and reports its own mismatch.
  for (const std::string& f : files) ASSERT_TRUE(WriteFile(f, "x")) << f;
}

const char kBadges[] = "Graphs/段位/*.png";

}  // namespace

TEST(FileSearch, FindsExactlyTheMatchingEntries) {
  struct Case {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    const char* pattern;
    Found expected;  // empty: kInvalidSearch
  };
  // The look-alike case keeps only ".png", because '*' may match nothing. The many-star cases run
  // a 200-character name without and with the final 'b', so matching must finish on a pattern with
  // many backtracking points.
  const std::vector<Case> cases = {
      {"folder missing", {}, {}, kBadges, {}},
      {"no match", {"Graphs/段位/a.txt", "Graphs/段位/b.jpg"}, {}, kBadges, {}},
      {"empty folder", {}, {"Graphs/段位"}, kBadges, {}},
      {"three badges",
       {"Graphs/段位/1.png", "Graphs/段位/2.png", "Graphs/段位/7.png", "Graphs/段位/notes.txt"},
       {},
       kBadges,
       {{"1.png", kFile}, {"2.png", kFile}, {"7.png", kFile}}},
      {"a subfolder counts", {"Graphs/段位/1.png"}, {"Graphs/段位/x.png"}, kBadges,
       {{"1.png", kFile}, {"x.png", kFolder}}},
      {"letters in any case", {"Graphs/段位/A.PNG", "Graphs/段位/b.Png"}, {}, kBadges,
       {{"A.PNG", kFile}, {"b.Png", kFile}}},
      {"look-alikes do not count",
       {"Graphs/段位/x.png.bak", "Graphs/段位/png", "Graphs/段位/xpng", "Graphs/段位/.png", "Graphs/段位/x.pn"},
       {},
       kBadges,
       {{".png", kFile}}},
      {"'?' is one character, UTF-8 too",
       {"Graphs/段位/1.png", "Graphs/段位/12.png", "Graphs/段位/段.png", "Graphs/段位/.png"},
       {},
       "Graphs/段位/?.png",
       {{"1.png", kFile}, {"段.png", kFile}}},
      {"'[' is a plain character", {"d/[1].png", "d/1.png"}, {}, "d/[1].png", {{"[1].png", kFile}}},
      {"no wildcard: the one name", {"d/Same.png", "d/other.png"}, {}, "d/same.PNG", {{"Same.png", kFile}}},
      {"the folder part is no pattern", {"G*/1.png", "Gx/2.png"}, {}, "G*/*.png", {{"1.png", kFile}}},
      {"no '/': the working directory", {"top.png", "d/deep.png"}, {}, "*.png", {{"top.png", kFile}}},
      {"'*' alone skips . and ..", {"d/a"}, {"d/b"}, "d/*", {{"a", kFile}, {"b", kFolder}}},
      {"pattern ends in '/'", {"d/a.png"}, {}, "d/", {}},
      {"folder part is a file", {"a.txt"}, {}, "a.txt/*.png", {}},
      {"many stars, no match", {"d/" + std::string(200, 'a')}, {}, "d/*a*a*a*a*a*a*a*a*a*a*b", {}},
      {"many stars, a match", {"d/" + std::string(200, 'a') + "b"}, {}, "d/*a*a*a*a*a*a*a*a*a*a*b",
       {{std::string(200, 'a') + "b", kFile}}},
  };
  // Each case gets its own TempWorkDir, so files made for one case never show up in another's
  // search.
  for (const Case& c : cases) {
    TempWorkDir dir;
    MakeFiles(c.files);
    for (const std::string& f : c.folders) fs::create_directories(f);
    Found expected = c.expected;
    // Sorted the same way SearchAll sorts, so the two vectors compare element by element.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SearchAll(c.pattern), expected) << c.label;
  }
}

// A link counts by what it points to: "folder.png" to a directory is kFolder, and "file.png" is
// kFile. The dangling "broken.png" is also kFile.
TEST(FileSearch, LinksCountAsWhatTheyName) {
  TempWorkDir dir;
  fs::create_directories("Graphs/段位/real");
  ASSERT_TRUE(WriteFile("Graphs/段位/1.png", "x"));
  fs::create_directory_symlink("real", "Graphs/段位/folder.png");
  fs::create_symlink("1.png", "Graphs/段位/file.png");
  fs::create_symlink("nowhere", "Graphs/段位/broken.png");
  const Found expected = {{"1.png", kFile}, {"broken.png", kFile}, {"file.png", kFile}, {"folder.png", kFolder}};
  EXPECT_EQ(SearchAll(kBadges), expected);
}

// 150 entries check that the search returns every entry of a large folder, not just the first
// batch.
TEST(FileSearch, CountsEveryOneOfManyEntries) {
  TempWorkDir dir;
  std::vector<std::string> files;
  for (int k = 1; k <= 150; ++k) files.push_back("Graphs/段位/" + std::to_string(k) + ".png");
  MakeFiles(files);
  const Found found = SearchAll(kBadges);
  ASSERT_EQ(found.size(), 150u);
  // binary_search relies on SearchAll having sorted the result.
  for (int k = 1; k <= 150; ++k)
    EXPECT_TRUE(std::binary_search(found.begin(), found.end(), std::make_pair(std::to_string(k) + ".png", kFile)))
        << k;
}

TEST(FileSearch, FinishedSearchNamesNothing) {
  TempWorkDir dir;
  MakeFiles({"d/1.png", "d/2.png"});
  KitFindData data{};
  const SearchHandle h = FindFirstFileA("d/*.png", &data);
  ASSERT_NE(h, kInvalidSearch);
  // Valid handles start at 1; the reset case below shows the first slot after FreeAllSearches is
  // 1.
  EXPECT_GE(h, 1);
  // With two matches, this call yields the second; the next call finds nothing and returns 0.
  EXPECT_NE(FindNextFileA(h, &data), 0);
  const std::string last = data.name;
  EXPECT_EQ(FindNextFileA(h, &data), 0);
  EXPECT_EQ(FindNextFileA(h, &data), 0);  // released: the handle names nothing now
  EXPECT_EQ(data.name, last);             // and nothing was written
}

// Null pattern, empty pattern, null data and handles that were never issued, including 0 and the
// intptr_t extremes, must give failure values rather than crash.
TEST(FileSearch, BadArgumentsAreHarmless) {
  TempWorkDir dir;
  MakeFiles({"d/1.png", "d/2.png", "d/3.png"});
  EXPECT_EQ(FindFirstFileA(nullptr, nullptr), kInvalidSearch);
  EXPECT_EQ(FindFirstFileA("", nullptr), kInvalidSearch);
  for (SearchHandle bad : {kInvalidSearch, SearchHandle{0}, SearchHandle{9999}, INTPTR_MAX, INTPTR_MIN})
    EXPECT_EQ(FindNextFileA(bad, nullptr), 0) << bad;

  // No data to fill is fine on both calls; the search still walks all three.
  const SearchHandle h = FindFirstFileA("d/*.png", nullptr);
  ASSERT_NE(h, kInvalidSearch);
  // Starts at 1 because FindFirstFileA already consumed the first match.
  int count = 1;
  while (FindNextFileA(h, nullptr) != 0) ++count;
  EXPECT_EQ(count, 3);
}

// FreeAllSearches drops every open search, including one read only partway, and resets handle
// numbering.
TEST(FileSearch, FreeAllSearchesReleasesHalfReadSearches) {
  TempWorkDir dir;
  MakeFiles({"a/1.png", "a/2.png", "a/3.png", "b/1.png", "b/2.png"});
  KitFindData data{};
  const SearchHandle a = FindFirstFileA("a/*.png", &data);
  const SearchHandle b = FindFirstFileA("b/*.png", &data);
  ASSERT_NE(a, kInvalidSearch);
  ASSERT_NE(b, kInvalidSearch);
  EXPECT_NE(a, b);
  EXPECT_NE(FindNextFileA(a, &data), 0);

  // After this, neither a nor b may yield the rest of its folder.
  FreeAllSearches();
  EXPECT_EQ(FindNextFileA(a, &data), 0);
  EXPECT_EQ(FindNextFileA(b, &data), 0);

  // The table starts over: a new search is slot 1 and reads from its start.
  const SearchHandle again = FindFirstFileA("a/*.png", &data);
  EXPECT_EQ(again, 1);
  int count = 1;
  while (FindNextFileA(again, &data) != 0) ++count;
  EXPECT_EQ(count, 3);
}

TEST(FileSearch, ShutDownKitReleasesSearches) {
  TempWorkDir dir;
  MakeFiles({"d/1.png", "d/2.png"});
  // Searches opened after StartKit must not outlive ShutDownKit.
  ASSERT_EQ(StartKit(), 0);
  KitFindData data{};
  const SearchHandle h = FindFirstFileA("d/*.png", &data);
  ASSERT_NE(h, kInvalidSearch);
  ASSERT_EQ(ShutDownKit(), 0);
  EXPECT_EQ(FindNextFileA(h, &data), 0);
}

TEST(FileSearch, TracesEachCall) {
  TempWorkDir dir;
  MakeFiles({"d/1.png", "d/2.png"});
  struct Seen {
    std::string op, text;
    std::vector<double> args;
  };
  std::vector<Seen> seen;
  // The observer copies op, text and args right away, since the KitCall it receives may not be
  // kept after the callback.
  SetKitObserver(
      [](const KitCall& call, void* user) {
        static_cast<std::vector<Seen>*>(user)->push_back(
            {call.op, call.text ? call.text : "", std::vector<double>(call.args, call.args + call.argCount)});
      },
      &seen);
  KitFindData data{};
  const SearchHandle h = FindFirstFileA("d/*.png", &data);
  FindNextFileA(h, &data);
  FindNextFileA(h, &data);
  SetKitObserver(nullptr, nullptr);

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].op, "FindFirstFileA");
  EXPECT_EQ(seen[0].text, "d/*.png");
  EXPECT_TRUE(seen[0].args.empty());
  const double hd = static_cast<double>(h);
  EXPECT_EQ(seen[1].op, "FindNextFileA");
  // FindNextFileA traces its handle and its result: 1 when it yielded the second file, then 0 when
  // the folder was exhausted.
  EXPECT_EQ(seen[1].args, (std::vector<double>{hd, 1.0}));
  EXPECT_EQ(seen[2].op, "FindNextFileA");
  EXPECT_EQ(seen[2].args, (std::vector<double>{hd, 0.0}));
}

// The sample set the build makes is what the editor's searches expect to find.
TEST(FileSearch, CountsTheSampleSet) {
  TempWorkDir dir;
  // Each path is single-quoted so the shell passes it as one argument; 12 matches the badge count
  // checked below.
  const std::string run = std::string("'") + MAKE_SAMPLES + "' '" + dir.path() + "/set' 12";
  ASSERT_EQ(std::system(run.c_str()), 0) << run;
  // Patterns are relative, so they resolve inside the generated set only after this chdir.
  ASSERT_EQ(chdir("set"), 0);
  EXPECT_EQ(SearchAll(kBadges).size(), 12u);
  EXPECT_EQ(SearchAll("Graphs/NamePlate*.png").size(), 21u);  // 6 plates, 6 full, 6 buttons, base, 2 tags
  // The file is compared byte for byte, so both the name's encoding and the CRLF ending must
  // match.
  EXPECT_EQ(ReadFile("フォント名.txt"), "IPA\x83\x53\x83\x56\x83\x62\x83\x4E\r\n");
}
