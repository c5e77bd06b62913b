// make_seeds.cpp - writes the fuzzer's own seed set: tiny PNGs of every colour type and bit depth.
//
// scripts/fuzz seeds its corpus from the project's copy of PngSuite (tests/data/pngsuite) and from
// fuzz/seeds/, which this program made (run: make_fuzz_seeds FOLDER). Each picture is 9x7, an odd size so
// that every Adam7 pass has its own width, with a pattern that is not flat so the filters differ from row
// to row. Some files carry tRNS, text chunks (plain, compressed, international), gAMA and a chunk after
// the image data, so the loader's handling of those is reached from the start.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 9, kHeight = 7;

struct Seed {
  const char* name;
  int colourType, bitDepth, interlace;
  bool transparency, text;
};

// The sample (0 .. 2^bitDepth - 1) of channel c at (x, y): a pattern that differs between neighbours.
unsigned Sample(int x, int y, int c, int bitDepth) {
  const unsigned max = (1u << bitDepth) - 1;
  return ((x * 37u + y * 91u + c * 53u + x * y * 7u) * 2654435761u >> 7) % (max + 1);
}

bool Write(const std::string& path, const Seed& s) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, s.bitDepth, s.colourType, s.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  int channels = 1;
  switch (s.colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: break;
  }
  png_color palette[256];
  png_byte paletteAlpha[256];
  const int entries = s.colourType == PNG_COLOR_TYPE_PALETTE ? 1 << s.bitDepth : 0;
  for (int i = 0; i < entries; ++i) {
    palette[i] = {static_cast<png_byte>(i * 97), static_cast<png_byte>(255 - i * 13), static_cast<png_byte>(i * 41)};
    paletteAlpha[i] = static_cast<png_byte>(i * 255 / (entries - 1));
  }
  if (entries) png_set_PLTE(png, info, palette, entries);
  if (s.transparency) {
    png_color_16 colour{};
    colour.gray = static_cast<png_uint_16>(Sample(0, 0, 0, s.bitDepth));
    colour.red = static_cast<png_uint_16>(Sample(0, 0, 0, s.bitDepth));
    colour.green = static_cast<png_uint_16>(Sample(0, 0, 1, s.bitDepth));
    colour.blue = static_cast<png_uint_16>(Sample(0, 0, 2, s.bitDepth));
    png_set_tRNS(png, info, entries ? paletteAlpha : nullptr, entries ? entries / 2 : 0, entries ? nullptr : &colour);
  }
  if (s.text) {
    png_set_gAMA(png, info, 0.45455);
    char plainKey[] = "Title", plain[] = "seed";
    char zKey[] = "Comment", z[] = "compressed comment compressed comment compressed comment";
    char iKey[] = "Author", i[] = "\xe5\x90\x8d\xe5\x89\x8d";
    png_text texts[3] = {};
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE, texts[0].key = plainKey, texts[0].text = plain;
    texts[1].compression = PNG_TEXT_COMPRESSION_zTXt, texts[1].key = zKey, texts[1].text = z;
    texts[2].compression = PNG_ITXT_COMPRESSION_NONE, texts[2].key = iKey, texts[2].text = i;
    png_set_text(png, info, texts, 3);
  }
  png_write_info(png, info);

  const int bitsPerPixel = channels * s.bitDepth;
  const size_t rowBytes = (static_cast<size_t>(kWidth) * bitsPerPixel + 7) / 8;
  std::vector<std::vector<png_byte>> rows(kHeight, std::vector<png_byte>(rowBytes, 0));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < channels; ++c) {
        const unsigned v = Sample(x, y, c, s.bitDepth);
        const size_t bit = static_cast<size_t>(x * channels + c) * s.bitDepth;
        if (s.bitDepth == 16) {
          rows[y][bit / 8] = static_cast<png_byte>(v >> 8);
          rows[y][bit / 8 + 1] = static_cast<png_byte>(v);
        } else {
          rows[y][bit / 8] |= static_cast<png_byte>(v << (8 - s.bitDepth - bit % 8));
        }
      }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  if (s.text) {
    // A text chunk after the image data, read by the loader's png_read_end.
    char key[] = "Software", text[] = "make_seeds";
    png_text after{};
    after.compression = PNG_TEXT_COMPRESSION_NONE, after.key = key, after.text = text;
    png_set_text(png, info, &after, 1);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  const Seed seeds[] = {
      {"grey1.png", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, false, false},
      {"grey2-interlaced.png", PNG_COLOR_TYPE_GRAY, 2, PNG_INTERLACE_ADAM7, false, false},
      {"grey4-trns.png", PNG_COLOR_TYPE_GRAY, 4, PNG_INTERLACE_NONE, true, false},
      {"grey8-text.png", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, false, true},
      {"grey16-trns-interlaced.png", PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_ADAM7, true, false},
      {"grey-alpha8.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, false, false},
      {"grey-alpha16-interlaced.png", PNG_COLOR_TYPE_GRAY_ALPHA, 16, PNG_INTERLACE_ADAM7, false, false},
      {"palette1.png", PNG_COLOR_TYPE_PALETTE, 1, PNG_INTERLACE_NONE, false, false},
      {"palette2-trns.png", PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE, true, false},
      {"palette4-interlaced.png", PNG_COLOR_TYPE_PALETTE, 4, PNG_INTERLACE_ADAM7, false, false},
      {"palette8-trns-text.png", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, true, true},
      {"rgb8-trns.png", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, true, false},
      {"rgb16-interlaced.png", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_ADAM7, false, false},
      {"rgba8-interlaced-text.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7, false, true},
      {"rgba16.png", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE, false, false},
  };
  int failed = 0;
  for (const Seed& s : seeds) {
    const std::string path = std::string(argv[1]) + "/" + s.name;
    if (!Write(path, s)) {
      std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
      failed = 1;
    }
  }
  return failed;
}
