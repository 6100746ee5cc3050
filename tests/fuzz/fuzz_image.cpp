// Picture files under the fuzzer: the decoder the programs use, through the
// file name that chooses it (ZEPT_FUZZ_IMAGE_NAME: a bitmap, a bitmap whose
// alpha is made from darkness, or a TGA). A refused file leaves no picture and
// no texture; an accepted one is as large as its header says and holds the
// file's pixels; a short bitmap of the alpha kind keeps the pixels it has.
#include "fuzz_support.h"
#include "assets/assets.h"
#include <cstring>
#include <string>

#ifndef ZEPT_FUZZ_IMAGE_NAME
#error "ZEPT_FUZZ_IMAGE_NAME names the picture file"
#endif

namespace {
const char* const FileName = ZEPT_FUZZ_IMAGE_NAME;
constexpr uint32_t TextureSlot = 4;

uint32_t le32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
bool nameSays(const char* word) { return strstr(FileName, word) != nullptr; }

// Reads the picture's first and last byte: the pixels are one allocation, so
// one too small for the header's size makes the sanitizer report the last
// read. (Reading more would fault in every page of a large, mostly untouched
// picture: that was three quarters of the alpha bitmaps' time.)
volatile uint32_t pictureSum;
void readPictureEnds(const DecodedImage& image) {
  const size_t bytes = size_t(image.width) * size_t(image.height) * size_t(image.components);
  pictureSum = uint32_t(image.pixels[0]) + image.pixels[bytes - 1];
}

void checkBitmap(const uint8_t* data, size_t size, const DecodedImage& image, bool alpha) {
  FUZZ_CHECK(size >= 26, "a bitmap is read only with its header up to the height");
  const uint32_t offset = le32(data + 10);
  const int32_t side = int32_t(le32(data + 18));
  FUZZ_CHECK(image.width == side && image.height == side, "the picture has the header's size");
  FUZZ_CHECK(side >= 1 && side <= 2048, "only square bitmaps of 1 to 2048 pixels are accepted");
  FUZZ_CHECK(int32_t(le32(data + 22)) == side, "a bitmap that is not square is refused");
  FUZZ_CHECK(image.components == (alpha ? 4 : 3), "the name decides whether alpha is made");
  const size_t pixels = size_t(side) * size_t(side);
  // Whole pixels the file holds from the data offset on.
  const size_t held = offset < size ? (size - offset) / 3 : 0;
  if (!alpha) {
    FUZZ_CHECK(held >= pixels, "a plain bitmap is accepted only when the file holds every pixel");
  }
  const size_t compared = held < pixels ? held : pixels;
  // Blue, green, red in the file; red, green, blue in the picture. Spot checks
  // at both ends of what was read keep the target fast on large pictures.
  for (size_t k : {size_t(0), compared / 2, compared - 1}) {
    if (compared == 0) break;
    const uint8_t* source = data + offset + 3 * k;
    const uint8_t* texel = image.pixels + size_t(image.components) * k;
    FUZZ_CHECK(texel[0] == source[2] && texel[1] == source[1] && texel[2] == source[0],
               "each pixel comes from its place in the file");
    if (alpha && source[0] + source[1] + source[2] > 12) FUZZ_CHECK(texel[3] == 255, "bright pixels stay opaque");
    if (alpha) FUZZ_CHECK(texel[3] != 0, "no pixel read from the file is wholly see-through");
  }
  // The pixels a short file does not hold stay transparent black.
  for (size_t k = compared; k < pixels && k < compared + 1024; ++k)
    FUZZ_CHECK(le32(image.pixels + 4 * k) == 0, "a short file keeps what was read and nothing more");
  if (compared < pixels) FUZZ_CHECK(le32(image.pixels + 4 * (pixels - 1)) == 0, "the last missing pixel is empty");
}

void checkTarga(const uint8_t* data, size_t size, const DecodedImage& image) {
  FUZZ_CHECK(size >= 18, "a TGA is read only with its whole header");
  const bool runLength = data[2] == 10;
  const int32_t width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;
  FUZZ_CHECK(image.width == width && image.height == height, "the picture has the header's size");
  FUZZ_CHECK(width > 0 && height > 0, "an empty TGA is refused");
  FUZZ_CHECK(data[16] == 24 || data[16] == 32, "only 24 and 32 bits are accepted");
  FUZZ_CHECK(image.components == data[16] / 8, "the depth gives the texel size");
  const size_t bytes = size_t(width) * size_t(height) * size_t(image.components);
  if (!runLength) {
    FUZZ_CHECK(data[2] == 2, "only raw and run-length true-colour files are accepted");
    FUZZ_CHECK(size - 18 >= bytes, "a raw TGA is accepted only when the file holds every pixel");
    const uint8_t* last = data + 18 + bytes - size_t(image.components);
    const uint8_t* texel = image.pixels + bytes - size_t(image.components);
    FUZZ_CHECK(texel[0] == last[2] && texel[1] == last[1] && texel[2] == last[0], "the last pixel is the file's last");
  } else {
    // At least one header byte and one stored pixel for every 128 pixels.
    FUZZ_CHECK((size - 18) / size_t(1 + image.components) * 128 >= size_t(width) * size_t(height),
               "a run-length file too short for its pixels is refused");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InFuzzRun inRun;
  const std::string relative = std::string("DATA/tex/") + FileName;
  writeFuzzFile(relative, data, size);
  const std::string path = "../" + relative;
  DecodedImage image;
  if (!decodeImageFile(path.c_str(), &image)) {
    FUZZ_CHECK(image.pixels == nullptr && image.width == 0 && image.height == 0 && image.components == 0,
               "a refused file leaves no picture");
    TextureNames[TextureSlot] = 0;
    loadImageTexture(path.c_str(), TextureSlot);
    FUZZ_CHECK(TextureNames[TextureSlot] == 0, "a refused file leaves no texture");
    return 0;
  }
  FUZZ_CHECK(image.pixels != nullptr, "an accepted picture has pixels");
  readPictureEnds(image);
  if (nameSays(".bmp"))
    checkBitmap(data, size, image, nameSays("RGBA_"));
  else
    checkTarga(data, size, image);
  releaseDecodedImage(&image);
  FUZZ_CHECK(image.pixels == nullptr, "a released picture forgets its pixels");
  return 0;
}
