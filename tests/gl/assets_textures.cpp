// Uploaded pictures on a real (headless Mesa) context: sizes, component
// counts, texels read back with glGetTexImage, the registry's loading, and
// pictures written by ImageMagick compared with what ImageMagick reads back.
#include <gtest/gtest.h>
#include "gl_context.h"
#include "../unit/assets_fixtures.h"
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace assets_test;

namespace {
struct Upload {
  GLint width = 0, height = 0, internalFormat = 0;
  GLint minFilter = 0, magFilter = 0;
  std::vector<uint8_t> rgba;  // texels read back as RGBA, row 0 first
};

// Reads back the texture under TextureNames[id].
Upload readBack(uint32_t id) {
  Upload upload;
  glBindTexture(GL_TEXTURE_2D, TextureNames[id]);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &upload.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &upload.height);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &upload.internalFormat);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &upload.minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &upload.magFilter);
  upload.rgba.resize(size_t(upload.width) * size_t(upload.height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, upload.rgba.data());
  return upload;
}

std::vector<uint8_t> texelAt(const Upload& upload, int x, int y) {
  auto at = upload.rgba.begin() + (ptrdiff_t(y) * upload.width + x) * 4;
  return std::vector<uint8_t>(at, at + 4);
}

struct AssetsTextureUpload : testing::Test {
  std::string folder = makeTempDir("assets_upload");
  void SetUp() override {
    ASSERT_TRUE(ensureGlContext());
    clearRegistry();
  }
  ~AssetsTextureUpload() override { std::system(("rm -rf '" + folder + "'").c_str()); }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    writeFile(folder + "/" + name, bytes);
    return folder + "/" + name;
  }
};

std::vector<uint8_t> bytesCounting(int n, int step) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(uint8_t(i * step));
  return bytes;
}
}  // namespace

TEST_F(AssetsTextureUpload, PicturesBecomeTexturesOfTheirSizeAndComponents) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    GLint width, height, components;
    // Expected texel (x, y) as RGBA, computed from the stored bytes.
    int x, y;
    std::vector<uint8_t> texel;
  };
  const std::vector<uint8_t> bmpPixels = bytesCounting(16 * 3, 5);
  const std::vector<uint8_t> oddPixels = bytesCounting(5 * 3 * 3, 3);  // 15-byte rows
  const Case cases[] = {
      // Pixel 6 of the bitmap (x 2, row 1) is stored as bytes 90, 95, 100.
      {"plain.bmp", bitmapBytes(4, 4, bmpPixels), 4, 4, 3, 2, 1, {100, 95, 90, 255}},
      {"RGBA_plain.bmp", bitmapBytes(4, 4, bmpPixels), 4, 4, 4, 0, 0, {10, 5, 0, 255}},
      // Pixel 13 (x 3, row 2) of a 5 x 3 picture: bytes 117, 120, 123.
      {"odd.tga", targaBytes(2, 5, 3, 24, oddPixels), 5, 3, 3, 3, 2, {123, 120, 117, 255}},
      {"alpha.tga", targaBytes(2, 3, 1, 32, bytesCounting(12, 7)), 3, 1, 4, 2, 0, {70, 63, 56, 77}},
      {"0.tex", targaBytes(10, 3, 3, 24, {0x88, 1, 2, 3}), 3, 3, 3, 2, 2, {3, 2, 1, 255}},
  };
  uint32_t id = 10;
  for (const Case& c : cases) {
    loadImageTexture(write(c.name, c.bytes).c_str(), id);
    ASSERT_NE(TextureNames[id], 0u) << c.name;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), TextureNames[id]) << c.name << ": the new texture stays bound";
    Upload upload = readBack(id);
    EXPECT_EQ(upload.width, c.width) << c.name;
    EXPECT_EQ(upload.height, c.height) << c.name;
    EXPECT_EQ(upload.internalFormat, c.components) << c.name;
    EXPECT_EQ(upload.minFilter, GL_LINEAR) << c.name;
    EXPECT_EQ(upload.magFilter, GL_LINEAR) << c.name;
    EXPECT_EQ(texelAt(upload, c.x, c.y), c.texel) << c.name;
    ++id;
  }
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);  // the upload put the unpack alignment back
}

TEST_F(AssetsTextureUpload, ARefusedPictureStoresNothing) {
  TextureNames[20] = 4242;
  GLuint before = 0;
  glGenTextures(1, &before);
  glBindTexture(GL_TEXTURE_2D, before);
  loadImageTexture(write("wide.bmp", bitmapBytes(8, 4, bytesCounting(96, 1))).c_str(), 20);
  loadImageTexture(write("cut.tga", targaBytes(10, 2, 2, 24, {0x83, 1, 2})).c_str(), 20);
  loadImageTexture((folder + "/missing.tga").c_str(), 20);
  EXPECT_EQ(TextureNames[20], 4242u);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), before);
  GLuint after = 0;
  glGenTextures(1, &after);
  EXPECT_EQ(after, before + 1);  // no texture object was made on the way
  glDeleteTextures(1, &before);
  glDeleteTextures(1, &after);
}

TEST_F(AssetsTextureUpload, TheRegistryLoadsEachFileOnce) {
  DataSandbox sandbox("assets_registry_gl");
  writeFile(sandbox.data("tex/wall.tga"), targaBytes(2, 2, 2, 24, bytesCounting(12, 9)));
  EXPECT_EQ(textureId("wall.tga"), 4u);
  const GLuint name = TextureNames[4];
  EXPECT_TRUE(glIsTexture(name));
  EXPECT_EQ(textureId("wall.tga"), 4u);
  EXPECT_EQ(TextureNames[4], name);
  EXPECT_EQ(textureId("none.tga"), 5u);
  EXPECT_EQ(TextureNames[5], 0u);
}

// ---- Pictures no one here wrote ---------------------------------------------

namespace {
bool haveConvert() { return std::system("convert -version > /dev/null 2>&1") == 0; }

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST_F(AssetsTextureUpload, ImageMagickPicturesGiveTheTexelsImageMagickReads) {
  if (!haveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // A noisy gradient (raw packets) over flat areas (run packets), 20 x 16,
  // and a 16 x 16 crop for the bitmaps, which must be square.
  const std::string source = folder + "/source.png";
  const std::string make = "convert -size 20x8 gradient:'#ff2000-#0020ff' -seed 4 -attenuate 0.4 +noise Uniform "
                           "\\( -size 20x8 xc:'#336699' -fill '#ffff00' -draw 'rectangle 2,1 9,5' \\) -append "
                           "-alpha set -channel A -fx '0.2+j/h/2' +channel '" + source + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  struct Case {
    const char* file;
    const char* options;  // how convert writes it
    int components;
  };
  const Case cases[] = {
      {"raw24.tga", "-alpha off -compress None", 3},
      {"rle24.tga", "-alpha off -compress RLE", 3},
      {"raw32.tga", "-compress None", 4},
      {"rle32.tga", "-compress RLE", 4},
      {"pic.bmp", "-alpha off -crop 16x16+2+0 +repage -type TrueColor -define bmp:format=bmp3", 3},
  };
  uint32_t id = 30;
  for (const Case& c : cases) {
    const std::string file = folder + "/" + c.file;
    const std::string target = std::string(strstr(c.file, ".bmp") ? "BMP3:" : "") + file;
    ASSERT_EQ(std::system(("convert '" + source + "' " + c.options + " '" + target + "'").c_str()), 0) << c.file;
    // ImageMagick's own reading of the picture as shown (its raw output keeps
    // the stored row order otherwise), top row first, always with alpha.
    ASSERT_EQ(std::system(("convert '" + file + "' -auto-orient -depth 8 'rgba:" + file + ".rgba'").c_str()), 0)
        << c.file;
    const std::vector<uint8_t> expected = readBytes(file + ".rgba");
    const std::vector<uint8_t> stored = readBytes(file);

    loadImageTexture(file.c_str(), id);
    ASSERT_NE(TextureNames[id], 0u) << c.file;
    Upload upload = readBack(id);
    EXPECT_EQ(upload.internalFormat, c.components) << c.file;
    ASSERT_EQ(size_t(upload.width) * size_t(upload.height) * 4, expected.size()) << c.file;
    // Rows go to the texture in file order: the bottom row of the picture as
    // shown comes first, unless a TGA's descriptor puts the origin at the top.
    const bool topFirst = strstr(c.file, ".tga") && (stored[17] & 0x20);
    int mismatches = 0;
    for (int y = 0; y < upload.height; ++y) {
      const int sourceRow = topFirst ? y : upload.height - 1 - y;
      for (int x = 0; x < upload.width; ++x) {
        std::vector<uint8_t> want(expected.begin() + (ptrdiff_t(sourceRow) * upload.width + x) * 4,
                                  expected.begin() + (ptrdiff_t(sourceRow) * upload.width + x) * 4 + 4);
        if (c.components == 3) want[3] = 255;
        if (texelAt(upload, x, y) != want && ++mismatches <= 3)
          ADD_FAILURE() << c.file << " texel (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(mismatches, 0) << c.file;
    ++id;
  }
}

TEST_F(AssetsTextureUpload, ImageMagickBitmapsGetAlphaFromDarkness) {
  if (!haveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // Four dark greys, one per quarter: sums 0, 6, 12 and 15.
  const std::string file = folder + "/RGBA_dark.bmp";
  const std::string make = "convert -size 8x8 xc:'rgb(0,0,0)' -fill 'rgb(2,2,2)' -draw 'rectangle 4,0 7,3' "
                           "-fill 'rgb(4,4,4)' -draw 'rectangle 0,4 3,7' -fill 'rgb(5,5,5)' "
                           "-draw 'rectangle 4,4 7,7' -type TrueColor BMP3:'" + file + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  loadImageTexture(file.c_str(), 40);
  ASSERT_NE(TextureNames[40], 0u);
  Upload upload = readBack(40);
  // Texture row 0 is the picture's bottom row.
  EXPECT_EQ(texelAt(upload, 1, 7), (std::vector<uint8_t>{0, 0, 0, 255}));
  EXPECT_EQ(texelAt(upload, 6, 7), (std::vector<uint8_t>{2, 2, 2, 135}));
  EXPECT_EQ(texelAt(upload, 1, 0), (std::vector<uint8_t>{4, 4, 4, 15}));
  EXPECT_EQ(texelAt(upload, 6, 0), (std::vector<uint8_t>{5, 5, 5, 255}));
}
