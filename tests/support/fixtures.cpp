/*
 * Test support for a headless UI kit and an editor built on it. TempWorkDir moves the process into
 * a fresh directory and removes it afterwards. TraceRecorder registers itself as the kit's
 * observer and collects each kit call. PassBodies and NamedIn then cut that trace into per-pass
 * slices. The PNG helpers split a file into chunks and decode it through libpng. RunningKit and
 * EditorRun put the headless kit into a known state before a test and reset it afterwards.
 */
#include "support/fixtures.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/trace.h"

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
  // Saved first so the destructor can return here; the constructor then changes the working
  // directory, and the destructor must undo that before deleting the tree.
  previous_ = fs::current_path().string();
  std::string templ = (fs::temp_directory_path() / "quellith-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX inside the string's own buffer, which std::string::data()
  // exposes as writable, so the string ends up holding the created path.
  char* made = mkdtemp(templ.data());
  // A fixture without its directory cannot run safely in the caller's own working directory, so
  // the process stops instead.
  if (!made) std::abort();
  path_ = made;
  fs::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
  // The error_code overloads keep the destructor from throwing; failures here are silently
  // ignored.
  std::error_code ec;
  // The previous directory is restored before remove_all, so the process is never left sitting in
  // the directory being deleted.
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  const fs::path p(path);
  // Errors from creating parent folders are swallowed; they show up instead as the stream failing
  // to open, which makes the return value false.
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // For a missing file the stream has no open buffer, so nothing is inserted and the result is
  // empty rather than an exception.
  s << in.rdbuf();
  return s.str();
}

std::string TinyPng() {
  static const char bytes[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01"
      "\x08\x06\x00\x00\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00"
      "\x42\x0d\x00\x0f\x7a\x03\x7e\x77\xe9\x7f\x97\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  // sizeof counts the literal's terminating zero, hence the minus one; the explicit length also
  // keeps the embedded zero bytes that a C-string constructor would stop at.
  return std::string(bytes, sizeof bytes - 1);
}

// Observer callback: user is the TraceRecorder passed at registration. The argCount arguments are
// copied out, and text is copied only when non-null, so recorded calls outlive the kit's buffers.
static void RecordCall(const KitCall& call, void* user) {
  auto* recorder = static_cast<TraceRecorder*>(user);
  RecordedCall r;
  r.op = call.op;
  r.args.assign(call.args, call.args + call.argCount);
  if (call.text) r.text = call.text;
  recorder->calls.push_back(std::move(r));
}

// Registration happens in the constructor and is cleared in the destructor, so recording covers
// exactly the recorder's lifetime.
TraceRecorder::TraceRecorder() { SetKitObserver(RecordCall, this); }
TraceRecorder::~TraceRecorder() { SetKitObserver(nullptr, nullptr); }

std::vector<RecordedCall> TraceRecorder::Named(const std::string& op) const { return NamedIn(calls, op); }

int TraceRecorder::Count(const std::string& op) const {
  int n = 0;
  for (const RecordedCall& c : calls) n += c.op == op ? 1 : 0;
  return n;
}

// A ClearTarget opens a new pass, and a ReadMousePosition closes its body. Calls before the first
// ClearTarget, and calls between a ReadMousePosition and the next ClearTarget, are dropped.
// passes.back() is safe because inBody is only set after emplace_back. The ClearTarget and
// ReadMousePosition calls themselves are never stored.
std::vector<std::vector<RecordedCall>> PassBodies(const TraceRecorder& trace) {
  std::vector<std::vector<RecordedCall>> passes;
  bool inBody = false;
  for (const RecordedCall& c : trace.calls) {
    if (c.op == "ClearTarget") {
      passes.emplace_back();
      inBody = true;
    } else if (c.op == "ReadMousePosition") {
      inBody = false;
    } else if (inBody) {
      passes.back().push_back(c);
    }
  }
  return passes;
}

std::vector<RecordedCall> NamedIn(const std::vector<RecordedCall>& body, const std::string& op) {
  std::vector<RecordedCall> out;
  for (const RecordedCall& c : body)
    if (c.op == op) out.push_back(c);
  return out;
}

std::uint32_t BigEndian32(const std::string& bytes, size_t at) {
  std::uint32_t v = 0;
  // Shifts in one byte at a time, most significant first; the bytes 01 02 03 04 give 0x01020304.
  // The cast to unsigned char keeps bytes of 0x80 and above from sign-extending.
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

std::vector<PngChunk> WalkChunks(const std::string& bytes) {
  std::vector<PngChunk> chunks;
  // Only the eight-byte signature is compared; compare on a string shorter than eight bytes simply
  // reports a mismatch.
  if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return {};
  size_t at = 8;
  while (at < bytes.size()) {
    // Each chunk takes 4 length bytes, 4 type bytes, its data and 4 CRC bytes, so 12 bytes is the
    // least a chunk can occupy. The CRC is skipped without being checked.
    if (bytes.size() - at < 12) return {};
    const std::uint32_t length = BigEndian32(bytes, at);
    // The length is compared against the bytes that remain instead of adding it to at, so a huge
    // length cannot wrap the sum around.
    if (length > bytes.size() - at - 12) return {};
    chunks.push_back({bytes.substr(at + 4, 4), bytes.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

// Reads the open file into d; false on a libpng error or a file that is not 8-bit RGBA. Everything that
// changes after setjmp lives in the caller's objects, reached through pointers that do not change.
static bool ReadInto(png_structp png, png_infop info, FILE* f, PngFile* d, std::vector<png_bytep>* rows) {
  // libpng reports errors by longjmp back to this point, which then returns false. That is why
  // only pointers that stay fixed are used after it.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  png_get_IHDR(png, info, &w, &h, &d->bitDepth, &d->colourType, &d->interlace, nullptr, nullptr);
  d->width = static_cast<int>(w);
  d->height = static_cast<int>(h);
  // Anything other than 8-bit, non-interlaced RGBA is refused before any pixel memory is set up.
  // The rowbytes check confirms each row is exactly 4 bytes per pixel, so the row pointers below
  // line up with rgba.
  if (d->bitDepth != 8 || d->colourType != PNG_COLOR_TYPE_RGB_ALPHA || d->interlace != PNG_INTERLACE_NONE ||
      png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
    return false;
  d->rgba.resize(static_cast<size_t>(w) * h * 4);
  rows->resize(h);
  // Each row pointer aims into d->rgba at y * width * 4, so png_read_image decodes straight into
  // the caller's buffer; rgba must not be resized after this.
  for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = d->rgba.data() + static_cast<size_t>(y) * w * 4;
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  return true;
}

PngFile ReadPng(const std::string& path) {
  PngFile d;
  // Chunks come from a separate raw read and stay filled even when decoding fails or the file is
  // rejected.
  d.chunks = WalkChunks(ReadFile(path));
  std::vector<png_bytep> rows;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return d;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  d.ok = info && ReadInto(png, info, f, &d, &rows);
  // info is passed only when it was created, so a failed png_create_info_struct does not hand
  // libpng a null info to free.
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  std::fclose(f);
  return d;
}

void CopySamples() {
  const fs::path from(SAMPLES_DIR);
  // Both destinations are relative, so they land in the current working directory; call this from
  // inside a TempWorkDir. Only top-level .txt files are copied besides the Graphs tree.
  fs::copy(from / "Graphs", "Graphs", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.is_regular_file() && entry.path().extension() == ".txt")
      fs::copy_file(entry.path(), entry.path().filename(), fs::copy_options::overwrite_existing);
}

std::vector<double> EditorTextScales() {
  std::vector<double> scales = {1.0};
  // For each name length from 9 to 20, one scale is added per shift value. For length 9 with the
  // first shift: 1 - (-1)(0.03) - (-0.4999998)/20 ≈ 1.055.
  for (int length = 9; length <= 20; ++length)
    for (float shift : {-4.999998f, 9.999996f, length <= 10 ? 39.999985f : 64.99997f})
      scales.push_back(1.0 - (length - 10) * 0.03 - (static_cast<double>(shift) * 0.1) / 20);
  for (int length = 22; length <= 30; ++length) scales.push_back(1.0 - (length - 20) * 0.03);
  return scales;
}

void RunningKit::SetUp() {
  HeadlessReset();
  // ASSERT_EQ returns from SetUp on failure, so the kit is never started on a screen mode that was
  // refused.
  ASSERT_EQ(RequestScreenMode(740, 160, 32, 60), 0);
  ASSERT_EQ(StartKit(), 0);
  ClearTarget(nullptr);
}

void RunningKit::TearDown() {
  // Guarded because a test may already have shut the kit down itself.
  if (Kit().running) ShutDownKit();
  HeadlessReset();
}

std::uint32_t RunningKit::BufferPixel(int x, int y) {
  cairo_surface_t* buffer = Kit().backBuffer;
  // Flushing first makes any pending cairo drawing visible in the raw data. x and y must lie
  // inside the 740 x 160 buffer, since the offset is not checked.
  cairo_surface_flush(buffer);
  const unsigned char* data = cairo_image_surface_get_data(buffer);
  return *reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * cairo_image_surface_get_stride(buffer) +
                                                 static_cast<size_t>(x) * 4);
}

std::vector<ScriptedPass> Script(const std::vector<Sample>& samples) {
  std::vector<ScriptedPass> script;
  for (const Sample& m : samples) {
    ScriptedPass p;
    // Only the pointer and buttons are set; every other ScriptedPass field keeps its default.
    p.mouseX = m.x;
    p.mouseY = m.y;
    p.buttons = m.buttons;
    script.push_back(p);
  }
  return script;
}

std::vector<RecordedCall> StepOnSample(EditorState& s, void (*step)(EditorState&), const Sample& m) {
  s.mouseX = m.x;
  s.mouseY = m.y;
  s.mouseButtons = static_cast<std::uint32_t>(m.buttons);
  // Created after the mouse fields are set, so the trace holds only the calls the step makes.
  TraceRecorder trace;
  step(s);
  return trace.calls;
}

EditorRun::EditorRun(std::vector<ScriptedPass> script, bool withSamples, PresentObserver onPresent) {
  // Members are built in declaration order, so dir has already made the temporary directory
  // current. The samples therefore land there, and trace is recording before RunEditor starts.
  if (withSamples) CopySamples();
  HeadlessReset();
  HeadlessSetScript(std::move(script));
  if (onPresent) HeadlessOnPresent(std::move(onPresent));
  result = RunEditor(state);
  passes = PassBodies(trace);
  // Reset again so the script and present observer do not leak into later tests.
  HeadlessReset();
}
