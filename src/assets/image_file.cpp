// Picture decoding, apart from OpenGL: uncompressed 24-bit BMP (optionally with
// an alpha made from darkness) and TGA, raw or run-length encoded, 24 or 32
// bits. Header fields are checked before they size a read or an allocation.
#include "assets/assets.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int32_t MaxBitmapSide = 2048;
// Offsets past 2 GB do not fit the 32-bit long that fseek takes on Windows;
// both targets refuse them alike.
constexpr uint32_t MaxFileOffset = 0x7FFFFFFF;

uint32_t readLe32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool contains(const char* text, const char* word) { return strstr(text, word) != nullptr; }

// Bytes from the current position to the end of the file; -1 when unknown.
long remainingBytes(FILE* file) {
  long here = ftell(file);
  if (here < 0 || fseek(file, 0, SEEK_END) != 0) return -1;
  long end = ftell(file);
  if (fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
  return end - here;
}

// Bitmaps: the header up to the height, then rows of blue-green-red pixels
// from the data offset on, square and without row padding.
bool decodeBitmap(FILE* file, bool synthesiseAlpha, DecodedImage* image) {
  uint8_t header[26];
  if (fread(header, 1, sizeof header, file) != sizeof header) return false;
  const uint32_t dataOffset = readLe32(header + 10);
  const int32_t width = int32_t(readLe32(header + 18));
  const int32_t height = int32_t(readLe32(header + 22));
  if (width != height || width > MaxBitmapSide) return false;
  if (width <= 0) return false;  // no pixels to show (or a garbage header)
  if (dataOffset > MaxFileOffset || fseek(file, long(dataOffset), SEEK_SET) != 0) return false;

  const size_t pixelCount = size_t(width) * size_t(width);
  if (!synthesiseAlpha) {
    uint8_t* pixels = static_cast<uint8_t*>(malloc(pixelCount * 3));
    if (!pixels) return false;
    // Pixels that would run past the end of the file: the picture is refused.
    if (fread(pixels, 3, pixelCount, file) != pixelCount) {
      free(pixels);
      return false;
    }
    for (size_t i = 0; i < pixelCount; ++i) {
      uint8_t blue = pixels[3 * i];
      pixels[3 * i] = pixels[3 * i + 2];
      pixels[3 * i + 2] = blue;
    }
    *image = DecodedImage{width, width, 3, pixels};
    return true;
  }

  // With synthesised alpha the pixels are read until the file ends; the ones
  // it does not hold stay zero (transparent black).
  uint8_t* pixels = static_cast<uint8_t*>(calloc(pixelCount, 4));
  if (!pixels) return false;
  uint8_t source[3];
  for (size_t i = 0; i < pixelCount && fread(source, 1, 3, file) == 3; ++i) {
    uint8_t* texel = pixels + 4 * i;
    texel[0] = source[2];
    texel[1] = source[1];
    texel[2] = source[0];
    // Near-black turns see-through; pure black and anything brighter stay opaque.
    int darkness = source[0] + source[1] + source[2];
    texel[3] = uint8_t(darkness > 12 ? 255 : 255 - 20 * darkness);
  }
  *image = DecodedImage{width, width, 4, pixels};
  return true;
}

const uint8_t TargaRawHeader[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t TargaRunLengthHeader[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Copies one stored pixel (blue, green, red, alpha) as red, green, blue, alpha.
void putTargaPixel(uint8_t* target, const uint8_t* source, int bytesPerPixel) {
  target[0] = source[2];
  target[1] = source[1];
  target[2] = source[0];
  if (bytesPerPixel == 4) target[3] = source[3];
}

bool decodeTargaRunLength(FILE* file, uint8_t* pixels, size_t pixelCount, int bytesPerPixel) {
  size_t produced = 0;
  uint8_t packet[128 * 4];
  while (produced < pixelCount) {
    int header = fgetc(file);
    if (header == EOF) return false;
    const bool repeated = header >= 128;
    const size_t run = repeated ? size_t(header - 127) : size_t(header + 1);
    if (run > pixelCount - produced) return false;  // would run past the picture
    const size_t stored = repeated ? 1 : run;
    if (fread(packet, size_t(bytesPerPixel), stored, file) != stored) return false;
    for (size_t i = 0; i < run; ++i, ++produced)
      putTargaPixel(pixels + produced * bytesPerPixel, packet + (repeated ? 0 : i * bytesPerPixel), bytesPerPixel);
  }
  return true;
}

bool decodeTarga(FILE* file, DecodedImage* image) {
  uint8_t header[12];
  if (fread(header, 1, sizeof header, file) != sizeof header) return false;
  const bool runLength = memcmp(header, TargaRunLengthHeader, sizeof header) == 0;
  if (!runLength && memcmp(header, TargaRawHeader, sizeof header) != 0) return false;
  uint8_t info[6];
  if (fread(info, 1, sizeof info, file) != sizeof info) return false;
  const int32_t width = info[0] + 256 * info[1];
  const int32_t height = info[2] + 256 * info[3];
  const int depth = info[4];
  if (width == 0 || height == 0 || (depth != 24 && depth != 32)) return false;
  const int bytesPerPixel = depth / 8;

  // 65535 x 65535 x 4 bytes does not fit a 32-bit size; and a file that cannot
  // hold the pixels it announces is refused before anything is allocated.
  const uint64_t pixelCount = uint64_t(width) * uint64_t(height);
  const uint64_t bytes = pixelCount * uint64_t(bytesPerPixel);
  if (bytes > SIZE_MAX) return false;
  const long remaining = remainingBytes(file);
  if (remaining >= 0) {
    const uint64_t available = uint64_t(remaining);
    // A packet of at least one header byte and one pixel gives at most 128 pixels.
    const uint64_t mostPixels = runLength ? available / uint64_t(1 + bytesPerPixel) * 128 : available / bytesPerPixel;
    if (pixelCount > mostPixels) return false;
  }
  uint8_t* pixels = static_cast<uint8_t*>(malloc(size_t(bytes)));
  if (!pixels) return false;

  bool complete;
  if (runLength) {
    complete = decodeTargaRunLength(file, pixels, size_t(pixelCount), bytesPerPixel);
  } else {
    complete = fread(pixels, 1, size_t(bytes), file) == size_t(bytes);
    for (size_t i = 0; complete && i < size_t(bytes); i += size_t(bytesPerPixel)) {
      uint8_t blue = pixels[i];
      pixels[i] = pixels[i + 2];
      pixels[i + 2] = blue;
    }
  }
  if (!complete) {
    free(pixels);
    return false;
  }
  *image = DecodedImage{width, height, bytesPerPixel, pixels};
  return true;
}
}  // namespace

bool decodeImageFile(const char* path, DecodedImage* image) {
  *image = DecodedImage{};
  // Only a name that says bitmap is read as one; everything else is TGA,
  // whatever its extension (the terrain texture is "0.tex").
  const bool bitmap = contains(path, ".BMP") || contains(path, ".bmp") || contains(path, ".Bmp");
  const bool synthesiseAlpha = bitmap && (contains(path, "RGBA_") || contains(path, "Rgba_") || contains(path, "rgba_"));
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  bool decoded = bitmap ? decodeBitmap(file, synthesiseAlpha, image) : decodeTarga(file, image);
  fclose(file);
  if (!decoded) *image = DecodedImage{};
  return decoded;
}

void releaseDecodedImage(DecodedImage* image) {
  free(image->pixels);
  *image = DecodedImage{};
}
