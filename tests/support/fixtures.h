// fixtures.h - small helpers shared by the tests: temporary working directories and files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/headless.h"

// A fresh temporary directory that becomes the working directory for the fixture's life, and is
// removed (with everything in it) afterwards; the previous working directory is restored.
class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes bytes to a file (creating parent folders); returns false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);

// A valid 2x1 RGBA PNG (an opaque red pixel and a half-transparent blue one, 0,0,255,128), for fixtures that need a
// picture file that loads.
std::string TinyPng();

// Records every kit operation while alive (the kit's call trace), in order.
struct RecordedCall {
  std::string op;
  std::vector<double> args;
  std::string text;
};
class TraceRecorder {
 public:
  TraceRecorder();
  ~TraceRecorder();
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;
  std::vector<RecordedCall> calls;
  // The calls named op, in order.
  std::vector<RecordedCall> Named(const std::string& op) const;
  // How many calls named op.
  int Count(const std::string& op) const;
};

// The kit calls of each pass of a scripted run: for pass k (from 1), the calls after its ClearTarget
// and before its mouse sample, that is the body's own calls. Element 0 is pass 1.
std::vector<std::vector<RecordedCall>> PassBodies(const TraceRecorder& trace);
// The calls named op within one pass's body.
std::vector<RecordedCall> NamedIn(const std::vector<RecordedCall>& body, const std::string& op);

// A PNG file read back: its chunk types in file order, its header, and its pixels as 8-bit RGBA rows
// (converted from whatever the file holds). ok is false when the file is missing or does not decode.
struct PngFile {
  bool ok = false;
  std::vector<std::string> chunks;
  int width = 0, height = 0, bitDepth = 0, colourType = -1, interlace = -1;
  std::vector<unsigned char> rgba;  // width * height * 4
  const unsigned char* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};
PngFile ReadPng(const std::string& path);

// Copies the generated sample picture set (Graphs/ and the font-name file) into the working directory.
void CopySamples();

// A test with the headless kit started on a 740 x 160 back buffer, cleared; shut down afterwards.
class RunningKit : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The back buffer's pixel as stored: premultiplied 0xAARRGGBB.
  static std::uint32_t BufferPixel(int x, int y);
};

// The real editor run over a script on the headless kit, in a fresh working directory holding the
// sample picture set (or nothing), with the whole kit call trace recorded and split by pass.
struct EditorRun {
  explicit EditorRun(std::vector<ScriptedPass> script, bool withSamples = true, PresentObserver onPresent = nullptr);
  TempWorkDir dir;
  EditorState state{};
  TraceRecorder trace;
  int result = -1;
  std::vector<std::vector<RecordedCall>> passes;  // PassBodies(trace)
};
