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
  previous_ = fs::current_path().string();
  std::string templ = (fs::temp_directory_path() / "quellith-test-XXXXXX").string();
  char* made = mkdtemp(templ.data());
  if (!made) std::abort();
  path_ = made;
  fs::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
  std::error_code ec;
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TinyPng() {
  static const char bytes[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01"
      "\x08\x06\x00\x00\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00"
      "\x42\x0d\x00\x0f\x7a\x03\x7e\x77\xe9\x7f\x97\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  return std::string(bytes, sizeof bytes - 1);
}

static void RecordCall(const KitCall& call, void* user) {
  auto* recorder = static_cast<TraceRecorder*>(user);
  RecordedCall r;
  r.op = call.op;
  r.args.assign(call.args, call.args + call.argCount);
  if (call.text) r.text = call.text;
  recorder->calls.push_back(std::move(r));
}

TraceRecorder::TraceRecorder() { SetKitObserver(RecordCall, this); }
TraceRecorder::~TraceRecorder() { SetKitObserver(nullptr, nullptr); }

std::vector<RecordedCall> TraceRecorder::Named(const std::string& op) const {
  std::vector<RecordedCall> out;
  for (const RecordedCall& c : calls)
    if (c.op == op) out.push_back(c);
  return out;
}

int TraceRecorder::Count(const std::string& op) const {
  int n = 0;
  for (const RecordedCall& c : calls) n += c.op == op ? 1 : 0;
  return n;
}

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

// The chunk types of a PNG byte string, in order; empty when it is no PNG.
static std::vector<std::string> ChunkTypes(const std::string& bytes) {
  std::vector<std::string> types;
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return types;
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const size_t length = (size_t{p[0]} << 24) | (size_t{p[1]} << 16) | (size_t{p[2]} << 8) | p[3];
    types.push_back(bytes.substr(at + 4, 4));
    if (length > bytes.size() - at - 12) break;
    at += 12 + length;
  }
  return types;
}

PngFile ReadPng(const std::string& path) {
  PngFile out;
  out.chunks = ChunkTypes(ReadFile(path));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    out.rgba.clear();
    return out;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);

  // The header fields as stored, read with the low-level reader.
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    out.interlace = png_get_interlace_type(png, info);
    out.ok = true;
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  std::fclose(file);
  return out;
}

void CopySamples() {
  const fs::path from(SAMPLES_DIR);
  fs::copy(from / "Graphs", "Graphs", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.is_regular_file() && entry.path().extension() == ".txt")
      fs::copy_file(entry.path(), entry.path().filename(), fs::copy_options::overwrite_existing);
}

void RunningKit::SetUp() {
  HeadlessReset();
  ASSERT_EQ(RequestScreenMode(740, 160, 32, 60), 0);
  ASSERT_EQ(StartKit(), 0);
  ClearTarget(nullptr);
}

void RunningKit::TearDown() {
  if (Kit().running) ShutDownKit();
  HeadlessReset();
}

std::uint32_t RunningKit::BufferPixel(int x, int y) {
  cairo_surface_t* buffer = Kit().backBuffer;
  cairo_surface_flush(buffer);
  const unsigned char* data = cairo_image_surface_get_data(buffer);
  return *reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * cairo_image_surface_get_stride(buffer) +
                                                 static_cast<size_t>(x) * 4);
}

EditorRun::EditorRun(std::vector<ScriptedPass> script, bool withSamples, PresentObserver onPresent) {
  if (withSamples) CopySamples();
  HeadlessReset();
  HeadlessSetScript(std::move(script));
  if (onPresent) HeadlessOnPresent(std::move(onPresent));
  result = RunEditor(state);
  passes = PassBodies(trace);
  HeadlessReset();
}
