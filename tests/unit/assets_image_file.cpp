// Picture decoding without OpenGL, on BMP and TGA files written byte by byte by
// the tests: which reader a name picks, texel order, the alpha made from
// darkness, run-length packets, and every refused or damaged file.
#include <gtest/gtest.h>
#include "assets_fixtures.h"
#include <filesystem>

using namespace assets_test;

namespace {
// Each test gets its own temporary folder, removed when the fixture is destroyed, and one image
// that every decode and TearDown release first, so a test may decode many files in turn.
struct AssetsImageFile : testing::Test {
  std::string folder = makeTempDir("assets_image");
  ~AssetsImageFile() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Writes the bytes under the name and decodes them; the image is released
  // by the fixture at the end.
  bool decode(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Dropping the previous result first keeps one case's pixels from carrying into the next.
    releaseDecodedImage(&image);
    writeFile(folder + "/" + name, bytes);
    return decodeImageFile((folder + "/" + name).c_str(), &image);
  }
  std::vector<uint8_t> texel(int index) const {
    // Texels run row after row in decoded order; texel 15 of a 3-component image starts at byte
    // 45.
    const uint8_t* t = image.pixels + size_t(index) * size_t(image.components);
    return std::vector<uint8_t>(t, t + image.components);
  }
  void TearDown() override { releaseDecodedImage(&image); }
  DecodedImage image{};
};

// A 4 x 4 bitmap whose pixel i is stored as (i, 2i, 3i) blue-green-red.
std::vector<uint8_t> countingPixels(int count) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < count; ++i) {
    pixels.push_back(uint8_t(i));
    pixels.push_back(uint8_t(2 * i));
    pixels.push_back(uint8_t(3 * i));
  }
  return pixels;
}

// The header's data offset changed, the bytes left where they are.
std::vector<uint8_t> withDataOffset(std::vector<uint8_t> bytes, uint32_t offset) {
  // Bytes 10 to 13 of the file hold the data offset, lowest byte first.
  for (int i = 0; i < 4; ++i) bytes[10 + i] = uint8_t(offset >> (8 * i));
  return bytes;
}
}  // namespace

TEST_F(AssetsImageFile, BitmapTexelsAreRedGreenBlueInFileOrder) {
  std::vector<uint8_t> pixels = countingPixels(16);
  // Pixel 0 becomes blue 10, green 20, red 30, so the swap shows: it reads 30, 20, 10. Pixel 15,
  // stored 15, 30, 45, reads 45, 30, 15.
  pixels[0] = 10, pixels[1] = 20, pixels[2] = 30;
  ASSERT_TRUE(decode("pic.bmp", bitmapBytes(4, 4, pixels)));
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(image.components, 3);
  EXPECT_EQ(texel(0), (std::vector<uint8_t>{30, 20, 10}));
  EXPECT_EQ(texel(15), (std::vector<uint8_t>{45, 30, 15}));
}

TEST_F(AssetsImageFile, TheNameChoosesTheReader) {
  const std::vector<uint8_t> bitmap = bitmapBytes(4, 4, countingPixels(16));
  const std::vector<uint8_t> targa = targaBytes(2, 4, 4, 24, countingPixels(16));
  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
    bool decoded;
    int components;
  };
  // By these results, .bmp, .BMP and .Bmp pick the bitmap reader and .bMp picks none. An rgba_
  // prefix in upper, lower or capitalised case gives bitmaps four components but not a TGA. A .tex
  // file reads as TGA, a.bmp.tga is read as a bitmap, and bitmap bytes named .tga fail.
  const Case cases[] = {
      {"a.bmp", &bitmap, true, 3},       {"a.BMP", &bitmap, true, 3},       {"a.Bmp", &bitmap, true, 3},
      {"RGBA_a.bmp", &bitmap, true, 4},  {"x_rgba_a.BMP", &bitmap, true, 4}, {"Rgba_a.Bmp", &bitmap, true, 4},
      {"RGBA_a.tga", &targa, true, 3},   {"a.bMp", &bitmap, false, 0},      {"0.tex", &targa, true, 3},
      {"a.bmp.tga", &bitmap, true, 3},   {"a.tga", &bitmap, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.name, *c.bytes), c.decoded) << c.name;
    // A refused file leaves components at 0.
    EXPECT_EQ(image.components, c.components) << c.name;
  }
}

TEST_F(AssetsImageFile, AlphaComesFromTheDarknessOfBitmapPixels) {
  // Pixel sums 0, 3, 12, 15, 13 and 12 split unevenly over the channels.
  const std::vector<uint8_t> pixels = {0, 0, 0, 1, 1, 1, 4, 4, 4, 5, 5, 5, 13, 0, 0, 0, 0, 12};
  // The expected alpha falls by 20 per unit of channel sum: 255, 195 and 15 for sums 0, 3 and 12.
  // It is 255 for sums 13 and 15, however the sum is split.
  const uint8_t alphas[] = {255, 195, 15, 255, 255, 15};
  std::vector<uint8_t> all = pixels;
  // The remaining ten pixels are 200 in each channel, and texel 15 is expected to be opaque.
  all.resize(16 * 3, 200);
  ASSERT_TRUE(decode("RGBA_dark.bmp", bitmapBytes(4, 4, all)));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(texel(i)[3], alphas[i]) << i;
    // Red and blue compare crosswise with the file bytes, so the alpha reader swaps them too.
    EXPECT_EQ(texel(i)[0], pixels[3 * i + 2]) << i;
    EXPECT_EQ(texel(i)[2], pixels[3 * i]) << i;
  }
  EXPECT_EQ(texel(15), (std::vector<uint8_t>{200, 200, 200, 255}));
}

TEST_F(AssetsImageFile, BitmapsOutsideTheRulesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool refusedWithAlpha;  // the alpha reader takes whatever pixels the file holds
  };
  std::vector<uint8_t> shortHeader = bitmapBytes(4, 4, countingPixels(16));
  // A 25-byte file ends inside the height field, which occupies bytes 22 to 25.
  shortHeader.resize(25);
  const Case cases[] = {
      {"wider than high", bitmapBytes(8, 4, countingPixels(32)), true},
      {"over 2048", bitmapBytes(4096, 4096, {}), true},
      {"one over 2048", bitmapBytes(2049, 2049, {}), true},
      {"zero size", bitmapBytes(0, 0, {}), true},
      {"negative size", bitmapBytes(-4, -4, countingPixels(16)), true},
      {"top-down rows", bitmapBytes(4, -4, countingPixels(16)), true},
      {"header cut short", shortHeader, true},
      {"pixels past the end", bitmapBytes(4, 4, countingPixels(15)), false},
      {"data offset past the end", withDataOffset(bitmapBytes(4, 4, countingPixels(16)), 0x7FFFFFF0u), false},
      {"data offset past 2 GB", withDataOffset(bitmapBytes(4, 4, countingPixels(16)), 0x80000000u), true},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decode("bad.bmp", c.bytes)) << c.what;
    EXPECT_EQ(image.pixels, nullptr) << c.what;
    // Every case is also given to the alpha reader, and only the two short-data cases decode
    // there.
    EXPECT_EQ(decode("RGBA_bad.bmp", c.bytes), !c.refusedWithAlpha) << c.what;
  }
}

TEST_F(AssetsImageFile, TheLargestBitmapIs2048Square) {
  // The limit itself is legal, for both readers.
  std::vector<uint8_t> pixels(size_t(2048) * 2048 * 3, 0);
  pixels[0] = 10, pixels[1] = 20, pixels[2] = 30;
  ASSERT_TRUE(decode("big.bmp", bitmapBytes(2048, 2048, pixels)));
  EXPECT_EQ(image.width, 2048);
  EXPECT_EQ(image.height, 2048);
  EXPECT_EQ(texel(0), (std::vector<uint8_t>{30, 20, 10}));
  ASSERT_TRUE(decode("RGBA_big.bmp", bitmapBytes(2048, 2048, {})));
  EXPECT_EQ(image.width, 2048);
  EXPECT_EQ(image.components, 4);
}

TEST_F(AssetsImageFile, ABitmapWithSynthesisedAlphaReadsUntilTheFileEnds) {
  // Ten of sixteen pixels are present: texel 9, stored 9, 18, 27, reads 27, 18, 9 with alpha 255.
  // Texels 10 to 15 stay zero, alpha included.
  ASSERT_TRUE(decode("RGBA_short.bmp", bitmapBytes(4, 4, countingPixels(10))));
  EXPECT_EQ(texel(9), (std::vector<uint8_t>{27, 18, 9, 255}));
  EXPECT_EQ(texel(10), (std::vector<uint8_t>{0, 0, 0, 0}));  // not in the file
  EXPECT_EQ(texel(15), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(AssetsImageFile, UncompressedTargaTexelsAreSwappedPerPixel) {
  ASSERT_TRUE(decode("a.tga", targaBytes(2, 3, 2, 24, countingPixels(6))));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.components, 3);
  EXPECT_EQ(texel(5), (std::vector<uint8_t>{15, 10, 5}));

  // At 32 bits only the first and third bytes swap; the fourth stays in place as alpha.
  ASSERT_TRUE(decode("b.tga", targaBytes(2, 1, 2, 32, {1, 2, 3, 4, 5, 6, 7, 8})));
  EXPECT_EQ(image.components, 4);
  EXPECT_EQ(texel(0), (std::vector<uint8_t>{3, 2, 1, 4}));
  EXPECT_EQ(texel(1), (std::vector<uint8_t>{7, 6, 5, 8}));
}

namespace {
// Full runs of 128 pixels, one a colour (k, 2k, 3k) blue-green-red (plus alpha
// 4k), and nothing after the last: the most pixels a file of its size can hold.
std::vector<uint8_t> fullRuns(int runs, int depth) {
  std::vector<uint8_t> packets;
  for (int k = 1; k <= runs; ++k) {
    // A header of 0xFF is a run whose low seven bits, 127, give 128 copies of the one pixel after
    // it.
    packets.insert(packets.end(), {0xFF, uint8_t(k), uint8_t(2 * k), uint8_t(3 * k)});
    if (depth == 32) packets.push_back(uint8_t(4 * k));
  }
  return packets;
}
}  // namespace

TEST_F(AssetsImageFile, RunLengthPacketsRepeatOrCopyPixels) {
  struct Texel {
    int index;
    std::vector<uint8_t> value;
  };
  struct Case {
    const char* what;
    int width, height, depth;
    std::vector<uint8_t> packets;
    std::vector<Texel> texels;
  };
  // In the first case, 0x82 repeats 1, 2, 3 three times, 0x01 copies two raw pixels and 0x80
  // repeats once. In the 24-bit full runs, 256 by 2 is 512 texels, so texel 128 starts run 2 (6,
  // 4, 2) and 384 starts run 4.
  const Case cases[] = {
      {"24 bits: a run of 3, two raw pixels, a run of 1", 3, 2, 24,
       {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x80, 10, 11, 12},
       {{0, {3, 2, 1}}, {1, {3, 2, 1}}, {2, {3, 2, 1}}, {3, {6, 5, 4}}, {4, {9, 8, 7}}, {5, {12, 11, 10}}}},
      {"32 bits: raw 1, run 2", 3, 1, 32, {0x00, 1, 2, 3, 4, 0x81, 5, 6, 7, 8},
       {{0, {3, 2, 1, 4}}, {1, {7, 6, 5, 8}}, {2, {7, 6, 5, 8}}}},
      {"24 bits, only full runs", 256, 2, 24, fullRuns(4, 24),
       {{0, {3, 2, 1}}, {127, {3, 2, 1}}, {128, {6, 4, 2}}, {384, {12, 8, 4}}, {511, {12, 8, 4}}}},
      {"32 bits, only full runs", 128, 3, 32, fullRuns(3, 32),
       {{0, {3, 2, 1, 4}}, {255, {6, 4, 2, 8}}, {256, {9, 6, 3, 12}}, {383, {9, 6, 3, 12}}}},
      {"one full run", 128, 1, 24, fullRuns(1, 24), {{0, {3, 2, 1}}, {127, {3, 2, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool decoded = decode("r.tga", targaBytes(10, c.width, c.height, c.depth, c.packets));
    EXPECT_TRUE(decoded);
    // Texel checks are skipped after a failure, since there is no image to index.
    if (!decoded) continue;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.components, c.depth / 8);
    for (const Texel& t : c.texels) EXPECT_EQ(texel(t.index), t.value) << "texel " << t.index;
  }
}

TEST_F(AssetsImageFile, TargaFilesOutsideTheRulesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  const std::vector<uint8_t> good = targaBytes(2, 2, 2, 24, countingPixels(4));
  // The good file is 30 bytes: an 18-byte header and 12 bytes of pixels. A cut at 11 ends inside
  // the first twelve header bytes, and a cut at 17 drops the header's last byte. Both run cases
  // spell 5 pixels for a 2-by-2 picture. The cut raw packet needs 6 bytes but has 2. 65535 squared
  // at 4 bytes declares about 17 GB over a few bytes of data.
  const Case cases[] = {
      {"identification field", targaBytes(2, 2, 2, 24, countingPixels(4), 3)},
      {"colour map", targaBytes(2, 2, 2, 24, countingPixels(4), 0, 1)},
      {"grey image type", targaBytes(3, 2, 2, 24, countingPixels(4))},
      {"zero width", targaBytes(2, 0, 2, 24, {})},
      {"zero height", targaBytes(2, 2, 0, 24, {})},
      {"16 bits", targaBytes(2, 2, 2, 16, countingPixels(4))},
      {"header cut short", cut(good, 11)},
      {"size cut short", cut(good, 17)},
      {"pixels cut short", cut(good, good.size() - 1)},
      {"run past the picture", targaBytes(10, 2, 2, 24, {0x82, 1, 2, 3, 0x81, 4, 5, 6})},
      {"raw packet past the picture", targaBytes(10, 2, 2, 24, {0x04, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3})},
      {"packets cut short", targaBytes(10, 2, 2, 24, {0x81, 1, 2, 3, 0x01, 4, 5})},
      {"no packet header", targaBytes(10, 2, 2, 24, {0x81, 1, 2, 3})},
      {"huge raw picture", targaBytes(2, 65535, 65535, 32, countingPixels(8))},
      {"huge run-length picture", targaBytes(10, 65535, 65535, 32, {0xFF, 1, 2, 3, 4})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decode("bad.tga", c.bytes)) << c.what;
    EXPECT_EQ(image.pixels, nullptr) << c.what;
  }
  // The unaltered file still decodes, so each refusal comes from its case's one change.
  EXPECT_TRUE(decode("good.tga", good));
}

TEST_F(AssetsImageFile, MissingFilesAreRefused) {
  // Called directly, with no file written.
  EXPECT_FALSE(decodeImageFile((folder + "/none.bmp").c_str(), &image));
  EXPECT_FALSE(decodeImageFile((folder + "/none.tga").c_str(), &image));
}
