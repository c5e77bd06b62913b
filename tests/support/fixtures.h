// fixtures.h - small helpers shared by the tests: temporary working directories and files.
#pragma once
#include <gtest/gtest.h>

#include <array>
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

// The chunks of a PNG byte string in file order; empty when the signature is wrong or a chunk runs past
// the end.
struct PngChunk {
  std::string type;
  std::string data;
};
std::vector<PngChunk> WalkChunks(const std::string& bytes);
// A big-endian 32-bit number at a byte offset, as PNG stores its lengths and sizes.
std::uint32_t BigEndian32(const std::string& bytes, size_t at);

// A PNG file read back: its chunks, its header as stored, and its pixels decoded by libpng without any
// transform. ok only for a sound 8-bit RGBA (colour type 6) file without interlace; the header fields
// are filled whenever the header could be read.
using Rgba = std::array<int, 4>;
struct PngFile {
  bool ok = false;
  std::vector<PngChunk> chunks;
  int width = 0, height = 0, bitDepth = 0, colourType = -1, interlace = -1;
  std::vector<unsigned char> rgba;  // width * height * 4, as stored
  Rgba At(int x, int y) const {
    const unsigned char* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};
PngFile ReadPng(const std::string& path);

// Copies the generated sample picture set (Graphs/ and the font-name file) into the working directory.
void CopySamples();

// The horizontal scales at which the editor draws its text lines once they are at rest: 1, the name of
// 9 to 20 bytes with its shift at rest (badge hidden: -5 in the normal layout, 10 in the Full one;
// badge shown: 40 up to 10 bytes, 65 beyond), and the title of 22 to 30 bytes.
std::vector<double> EditorTextScales();

// A test with the headless kit started on a 740 x 160 back buffer, cleared; shut down afterwards.
class RunningKit : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The back buffer's pixel as stored: premultiplied 0xAARRGGBB.
  static std::uint32_t BufferPixel(int x, int y);
};

// A script that only moves the pointer and works the left button: each sample is the pointer and the
// buttons of one pass, as the mouse sample at the end of that pass reads them.
struct Sample {
  int x, y, buttons;
};
std::vector<ScriptedPass> Script(const std::vector<Sample>& samples);

// One pass of a single step on a state that sees the mouse sample m; gives the kit calls the step made.
std::vector<RecordedCall> StepOnSample(EditorState& s, void (*step)(EditorState&), const Sample& m);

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
