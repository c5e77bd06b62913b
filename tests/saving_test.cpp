// Saving the plate: the Save button's press counter pass by pass, the passes that leave the grey box out
// and write the file, the background-off mode, and the written picture itself (size, format, pixels).
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/saving.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr Sample kOver{700, 125, 0}, kOverDown{700, 125, 1}, kAway{100, 2, 0}, kAwayDown{100, 2, 1};
constexpr Sample kRightEdgeDown{742, 120, 1}, kRightEdge{742, 120, 0};

// Which passes (from 1) saved, and which painted the grey box.
struct SaveRun {
  std::vector<int> saved, grey;
  std::int32_t saveCounter;
};

SaveRun RunSamples(const std::vector<Sample>& samples) {
  const EditorRun run(Script(samples), false);
  SaveRun out{{}, {}, run.state.saveCounter};
  for (size_t i = 0; i < run.passes.size(); ++i) {
    if (!NamedIn(run.passes[i], "SaveRectAsPng").empty()) out.saved.push_back(static_cast<int>(i + 1));
    if (!NamedIn(run.passes[i], "PaintRectangle").empty()) out.grey.push_back(static_cast<int>(i + 1));
  }
  return out;
}

TEST(SaveButton, PressCounterPassByPass) {
  // Sample k is taken at the end of pass k and seen by pass k + 1.
  const struct {
    const char* name;
    std::vector<Sample> samples;
    std::vector<int> saved;
  } rows[] = {
      {"click: press seen in 2, request in 3, written in 4", {kOverDown, kOver, kOver, kOver, kOver}, {4}},
      {"held press writes one file", {kOverDown, kOverDown, kOverDown, kOverDown, kOverDown, kOverDown}, {4}},
      {"one pressed sample, then away, then back with the button up",
       {kOverDown, kAway, kAway, kAway, kOver, kOver, kOver}, {7}},
      {"one pressed sample, then away, then back with the button down",
       {kOverDown, kAway, kAway, kOverDown, kOverDown, kOverDown}, {6}},
      {"leaving held and coming back held counts on from 2: no second request",
       {kOverDown, kOverDown, kAwayDown, kOverDown, kOverDown, kOverDown}, {4}},
      {"press outside dragged in: the counter only counts over the button",
       {kAwayDown, kOverDown, kOver, kOver, kOver}, {5}},
      {"two clicks, two files", {kOverDown, kOver, kOver, kOverDown, kOver, kOver, kOver}, {4, 7}},
      {"x 740 to 744, right of the window, is over the button", {kRightEdgeDown, kRightEdge, kRightEdge}, {4}},
      {"hovering without a press saves nothing", {kOver, kOver, kOver, kOver}, {}},
      {"a press away from the button saves nothing", {kAwayDown, kAwayDown, kAway, kAway}, {}},
  };
  for (const auto& row : rows) {
    // One more pass than samples, so the last sample is seen.
    std::vector<Sample> samples = row.samples;
    samples.push_back(samples.back());
    const SaveRun run = RunSamples(samples);
    EXPECT_EQ(run.saved, row.saved) << row.name;
    for (int pass : run.saved)
      EXPECT_TRUE(std::find(run.grey.begin(), run.grey.end(), pass) == run.grey.end())
          << row.name << ": pass " << pass << " saved over the grey box";
    EXPECT_EQ(run.grey.size() + run.saved.size(), samples.size()) << row.name << ": every other pass is grey";
    EXPECT_EQ(run.saveCounter, 0) << row.name;
  }
}

TEST(SaveButton, DrawsItsBackingGrowthAndLabel) {
  const EditorRun run(Script({kOver, kOver, kOver, kOver}));
  const EditorState& state = run.state;
  const auto& passes = run.passes;
  const float growths[] = {0.0f, 0.0f, 0.5f, 0.95f};  // hovered from pass 2 on
  for (int i = 0; i < 4; ++i) {
    // The Save backing is the one that reaches x 745 + g.
    std::vector<RecordedCall> backing;
    for (const auto& c : NamedIn(passes[i], "FillRoundRectSmooth"))
      if (c.args[0] == 665.0f - growths[i] && c.args[2] == 745.0f + growths[i]) backing.push_back(c);
    ASSERT_EQ(backing.size(), 1u) << "pass " << i + 1;
    const float g = growths[i];
    EXPECT_EQ(backing[0].args, (std::vector<double>{665.0f - g, 100.0f - g, 745.0f + g, 150.0f + g, 5, 5, 4,
                                                    double(PackColour(50, 50, 50)), 1, 1}))
        << "pass " << i + 1;
    bool label = false;
    for (const auto& c : NamedIn(passes[i], "DrawTextLine"))
      label |= c.text == "Save" && c.args[0] == 670 && c.args[1] == 110 && c.args[2] == PackColour(250, 250, 250) &&
               c.args[3] == state.saveLabelFont;
    EXPECT_TRUE(label) << "pass " << i + 1;
  }
  EXPECT_EQ(state.saveGrow, 1.355f);

  // Hovered for good, the growth rests just short of 5.
  EditorState s{};
  InitEditorState(s);
  s.mouseX = 700;
  s.mouseY = 125;
  for (int i = 0; i < 400; ++i) SaveButtonAndSavePoint(s);
  EXPECT_EQ(s.saveGrow, 4.999998f);
}

// The two steps alone, with the background switched off: every pass saves, a click changes nothing.
TEST(SaveSteps, BackgroundOffSavesEveryPass) {
  HeadlessReset();
  EditorState s{};
  InitEditorState(s);
  s.backgroundShown = 0;
  s.mouseX = kOver.x;
  s.mouseY = kOver.y;
  for (int pass = 1; pass <= 6; ++pass) {
    s.mouseButtons = pass == 2 ? 1 : 0;  // a click on Save along the way
    TraceRecorder trace;
    PassStartAndBackground(s);
    EXPECT_EQ(s.saveCounter, 1) << "pass " << pass;
    SaveButtonAndSavePoint(s);
    EXPECT_EQ(trace.Count("PaintRectangle"), 0) << "pass " << pass;
    EXPECT_EQ(trace.Count("SaveRectAsPng"), 1) << "pass " << pass;
    EXPECT_EQ(s.saveCounter, 0) << "pass " << pass;
  }
  EXPECT_EQ(s.saveRequested, 0) << "the click's request was cleared by a saving pass";

  // Switched back on before a pass: that pass paints the grey box and saves nothing.
  s.backgroundShown = 1;
  s.mouseX = kAway.x;
  for (int pass = 7; pass <= 9; ++pass) {
    TraceRecorder trace;
    PassStartAndBackground(s);
    SaveButtonAndSavePoint(s);
    EXPECT_EQ(trace.Count("SaveRectAsPng"), 0) << "pass " << pass;
    EXPECT_EQ(trace.Count("PaintRectangle"), 1) << "pass " << pass;
  }
}

TEST(SaveSteps, RectangleAndFileFollowTheLayout) {
  HeadlessReset();
  const struct {
    Flag full, twoP;
    std::vector<double> rect;
    const char* file;
  } rows[] = {
      {0, 0, {0, 10, 210, 76, -1}, "1P_NamePlate.png"},
      {1, 0, {0, 10, 280, 89, -1}, "1P_NamePlateFull.png"},
      {0, 1, {0, 10, 210, 76, -1}, "1P_NamePlate.png"},
      {1, 1, {0, 10, 280, 89, -1}, "1P_NamePlateFull.png"},
  };
  for (const auto& row : rows) {
    EditorState s{};
    InitEditorState(s);
    s.fullLayout = row.full;
    s.secondPlayer = row.twoP;
    s.saveRequested = 1;
    TraceRecorder trace;
    PassStartAndBackground(s);
    SaveButtonAndSavePoint(s);
    const auto saves = trace.Named("SaveRectAsPng");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].args, row.rect);
    EXPECT_EQ(saves[0].text, row.file);
    EXPECT_EQ(s.saveRequested, 0);
  }
}

// ---- the written picture ----

// A plate picture of its own: every pixel opaque in a colour of its position, but for a transparent
// top-left corner and a half-transparent bottom band, so the test can tell each pixel's origin.
void WritePlate(const std::string& path, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
  const int stride = cairo_image_surface_get_stride(surface) / 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel = 0xFF000000u | (std::uint32_t(x) << 16) | (std::uint32_t(y * 3) << 8) | 0x40u;
      if (x < 12 && y < 12) pixel = 0;                       // transparent corner
      if (y >= height - 4) pixel = 0x80400020u;              // half transparent, premultiplied
      data[y * stride + x] = pixel;
    }
  cairo_surface_mark_dirty(surface);
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
}

TEST(SavedPicture, IsThePlateCutOutOnTransparency) {
  TempWorkDir dir;
  WritePlate("Graphs/NamePlate_1.png", 210, 66);
  const PngFile plate = ReadPng("Graphs/NamePlate_1.png");
  ASSERT_TRUE(plate.ok);

  // The plate rests from pass 45; a click seen in pass 47 saves in pass 49.
  std::vector<Sample> samples(45, kAway);
  samples.push_back(kOverDown);
  for (int i = 0; i < 4; ++i) samples.push_back(kOver);
  HeadlessReset();
  HeadlessSetScript(Script(samples));
  // The frames shown: the saving pass shows the cleared buffer where the grey box would be.
  std::vector<std::uint32_t> corner;  // the pixel at (400, 155) of each present
  HeadlessOnPresent([&](int, const unsigned char* pixels, int stride) {
    corner.push_back(*reinterpret_cast<const std::uint32_t*>(pixels + 155 * stride + 400 * 4));
  });
  EditorState state{};
  TraceRecorder trace;
  RunEditor(state);
  const auto passes = PassBodies(trace);
  ASSERT_EQ(NamedIn(passes[48], "SaveRectAsPng").size(), 1u) << "pass 49 saves";

  const PngFile saved = ReadPng("1P_NamePlate.png");
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.width, 210);
  EXPECT_EQ(saved.height, 66);
  EXPECT_EQ(saved.colourType, 6);
  EXPECT_EQ(saved.bitDepth, 8);
  ASSERT_GE(saved.chunks.size(), 3u);
  EXPECT_EQ(saved.chunks.front().type, "IHDR");
  EXPECT_EQ(saved.chunks.back().type, "IEND");
  for (size_t i = 1; i + 1 < saved.chunks.size(); ++i) EXPECT_EQ(saved.chunks[i].type, "IDAT") << "chunk " << i;

  int opaque = 0, clear = 0, grey = 0;
  for (int y = 0; y < 66; ++y)
    for (int x = 0; x < 210; ++x) {
      const Rgba want = plate.At(x, y);
      const Rgba got = saved.At(x, y);
      if (want[3] == 255) {
        ++opaque;
        ASSERT_EQ(got, want) << "at " << x << "," << y;
      } else if (want[3] == 0) {
        ++clear;
        ASSERT_EQ(got, (Rgba{0, 0, 0, 0})) << "at " << x << "," << y;
      }
      grey += got[0] == 200 && got[1] == 200 && got[2] == 200;
    }
  EXPECT_GT(opaque, 10000);
  EXPECT_EQ(clear, 144);
  EXPECT_EQ(grey, 0) << "the grey box is never in a saved picture";

  ASSERT_EQ(corner.size(), samples.size() + 1);  // and the present before the loop
  EXPECT_EQ(corner[49], 0u) << "the saving pass shows no grey box";
  EXPECT_EQ(corner[48], 0xFFC8C8C8u) << "the pass before it does";
  EXPECT_EQ(corner[50], 0xFFC8C8C8u) << "and the pass after it";
}

TEST(SavedPicture, FullLayoutWritesTheWiderRectangle) {
  TempWorkDir dir;
  HeadlessReset();
  ASSERT_EQ(StartKit(), 0);
  EditorState s{};
  InitEditorState(s);
  s.fullLayout = 1;
  s.saveRequested = 1;
  ClearTarget(nullptr);
  PassStartAndBackground(s);
  PaintRectangle(0, 10, 280, 89, PackColour(10, 20, 30), 1);  // stands in for the layers
  SaveButtonAndSavePoint(s);
  ShutDownKit();
  const PngFile saved = ReadPng("1P_NamePlateFull.png");
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.width, 280);
  EXPECT_EQ(saved.height, 79);
  EXPECT_EQ(saved.At(279, 78), (Rgba{10, 20, 30, 255}));
  EXPECT_FALSE(fs::exists("1P_NamePlate.png"));
}

}  // namespace
