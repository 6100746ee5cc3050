// Readers for the contact sheet: ".glm" models (material keywords and the
// three arrays per part), TGA (raw and run-length, 24 and 32 bits) and 24-bit
// BMP pictures, and the two terrain bitmaps with their mirrored cell order.
#include "sheet.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool has(const char* line, const char* word) { return std::strstr(line, word) != nullptr; }

// Reads the value lines of one array until its closing brace; each line gives
// up to `fields` numbers, missing ones keep the previous line's values.
void readArray(FILE* f, std::vector<float>& out, int fields) {
  char line[256];
  // Values carry over from line to line, and the first line falls back to zeros.
  float last[3] = {0, 0, 0};
  while (fgets(line, sizeof line, f)) {
    // A brace anywhere on the line ends the array, and any numbers on that line are dropped.
    if (has(line, "}")) return;
    char* p = line;
    for (int k = 0; k < fields; k++) {
      // Only the first two fields look for a comma; the third reads to the end of the line.
      char* comma = k < 2 ? std::strchr(p, ',') : nullptr;
      last[k] = std::strtof(p, nullptr);
      // With no comma, the remaining fields keep the previous line's values: after "0, 2, 3", a
      // line "1.5" yields 1.5, 2, 3.
      if (!comma) break;
      p = comma + 1;
    }
    // Each line before the brace pushes exactly `fields` values, even a line holding no numbers.
    for (int k = 0; k < fields; k++) out.push_back(last[k]);
  }
}

}  // namespace

bool readModel(const std::string& path, SheetModel& model) {
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return false;
  // Clears any earlier contents, so a failed parse leaves no parts from a previous model.
  model = SheetModel{};
  // Collects material keywords and texture names until the next coordinate array turns them into a
  // part.
  SheetPart next;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    if (has(line, "nincscellshading") || has(line, "NINCSCELLSHADING")) model.noCel = true;
    // has() matches substrings, so this bare keyword also fires on lines carrying the numbered
    // variants below; those tests must come after it so their values win, e.g. "alphablending2"
    // first sets 0.5 and then 0.35.
    if (has(line, "alphablending")) next.alpha = 0.5f;
    if (has(line, "alphablending1")) next.alpha = 0.15f;
    if (has(line, "alphablending2")) next.alpha = 0.35f;
    if (has(line, "alphablending3")) next.alpha = 0.75f;
    if (has(line, "alphablendingl")) next.alpha = 0.99f;
    // The whole line, minus its line ending, is kept as the texture name, including any leading
    // blanks or punctuation.
    if (has(line, ".tga") || has(line, ".TGA") || has(line, ".bmp") || has(line, ".BMP")) {
      std::string name(line);
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
      if (has(line, "_MULTI_"))
        next.detail = name;
      else
        next.base = name;
    }
    if (has(line, "TUKORTEXTURA") || has(line, "tukortextura")) next.mirror = true;
    // A coordinate array opens a new part and resets the pending material, so keywords seen after
    // it apply to the following part.
    if (has(line, "_coords[] = {")) {
      model.parts.push_back(next);
      next = SheetPart{};
      readArray(f, model.parts.back().pos, 3);
    } else if (has(line, "_normals[] = {") && !model.parts.empty()) {
      readArray(f, model.parts.back().nrm, 3);
    } else if (has(line, "_texcoords[] = {") && !model.parts.empty()) {
      SheetPart& p = model.parts.back();
      // A part with no texture and no mirror flag borrows the first part's base texture.
      if (p.base.empty() && !p.mirror && p.detail.empty()) p.base = model.parts.front().base;
      readArray(f, p.uv, 2);
    }
  }
  fclose(f);
  // Sentinels: with no parts, lo and hi keep them, but the function then returns false.
  for (int k = 0; k < 3; k++) {
    model.lo[k] = 1e30f;
    model.hi[k] = -1e30f;
  }
  for (const SheetPart& p : model.parts)
    for (size_t i = 0; i + 2 < p.pos.size(); i += 3)
      for (int k = 0; k < 3; k++) {
        model.lo[k] = std::min(model.lo[k], p.pos[i + k]);
        model.hi[k] = std::max(model.hi[k], p.pos[i + k]);
      }
  return !model.parts.empty();
}

// `bitmap` forces the BMP path even when the file name does not show it.
bool readImage(const std::string& path, SheetImage& image, bool bitmap) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  auto u16 = [&](size_t o) { return int(bytes[o]) | (int(bytes[o + 1]) << 8); };
  auto u32 = [&](size_t o) { return uint32_t(u16(o)) | (uint32_t(u16(o + 2)) << 16); };
  bitmap = bitmap || path.find(".bmp") != std::string::npos || path.find(".BMP") != std::string::npos;
  if (bitmap) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header that holds the offset and
    // size read below.
    if (bytes.size() < 54) return false;
    uint32_t offset = u32(10);
    int w = int(u32(18)), h = int(u32(22));
    // Only square pictures are accepted, and the file must hold w * h * 3 bytes from the pixel
    // offset on.
    if (w != h || size_t(offset) + size_t(w) * h * 3 > bytes.size()) return false;
    image.width = w;
    image.height = h;
    image.components = 3;
    image.pixels.resize(size_t(w) * h * 3);
    // Rows stay in file order; each pixel's BGR bytes become RGB.
    for (size_t i = 0; i < size_t(w) * h; i++) {
      const uint8_t* p = &bytes[offset + i * 3];
      image.pixels[i * 3] = p[2];
      image.pixels[i * 3 + 1] = p[1];
      image.pixels[i * 3 + 2] = p[0];
    }
    return true;
  }
  // TGA header: the id length and colour-map type must be 0, so pixel data starts at byte 18; type
  // 2 is raw true colour, type 10 is run-length true colour.
  if (bytes.size() < 18 || (bytes[2] != 2 && bytes[2] != 10) || bytes[0] != 0 || bytes[1] != 0) return false;
  int w = u16(12), h = u16(14), bpp = bytes[16];
  if (w == 0 || h == 0 || (bpp != 24 && bpp != 32)) return false;
  int c = bpp / 8;
  image.width = w;
  image.height = h;
  image.components = c;
  image.pixels.assign(size_t(w) * h * c, 0);
  size_t at = 18, out = 0, total = size_t(w) * h;
  // Swaps BGR(A) to RGB(A) and advances the output pixel.
  auto copy = [&](const uint8_t* p) {
    uint8_t* d = &image.pixels[out * c];
    d[0] = p[2];
    d[1] = p[1];
    d[2] = p[0];
    if (c == 4) d[3] = p[3];
    out++;
  };
  if (bytes[2] == 2) {
    if (at + total * c > bytes.size()) return false;
    for (size_t i = 0; i < total; i++) copy(&bytes[at + i * c]);
    return true;
  }
  while (out < total) {
    if (at >= bytes.size()) return false;
    uint8_t head = bytes[at++];
    // Packet header: below 128 means head + 1 literal pixels, otherwise one pixel repeated head -
    // 127 times; e.g. 2 gives 3 literal pixels and 131 gives 4 repeats.
    size_t count = head < 128 ? head + 1 : head - 127;
    // A packet running past the picture's end rejects the file rather than being clipped.
    if (out + count > total) return false;
    if (head < 128) {
      if (at + count * c > bytes.size()) return false;
      for (size_t i = 0; i < count; i++, at += c) copy(&bytes[at]);
    } else {
      if (at + c > bytes.size()) return false;
      for (size_t i = 0; i < count; i++) copy(&bytes[at]);
      // A run stores its pixel once, so the read position moves by one pixel only.
      at += c;
    }
  }
  return true;
}

bool readTerrain(const std::string& dir, SheetTerrain& terrain) {
  SheetImage height, colour;
  // The maps are bitmaps under another extension: read them as such.
  auto readBitmap = [](const std::string& path, SheetImage& img) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t header[54];
    if (fread(header, 1, 54, f) != 54) {
      fclose(f);
      return false;
    }
    uint32_t offset = header[10] | (header[11] << 8) | (header[12] << 16) | (uint32_t(header[13]) << 24);
    // Only the low 16 bits of the width and height are read.
    img.width = header[18] | (header[19] << 8);
    img.height = header[22] | (header[23] << 8);
    img.components = 3;
    // Pixel bytes are stored as in the file, BGR with no row flip.
    img.pixels.resize(size_t(img.width) * img.height * 3);
    fseek(f, long(offset), SEEK_SET);
    bool ok = fread(img.pixels.data(), 1, img.pixels.size(), f) == img.pixels.size();
    fclose(f);
    return ok;
  };
  if (!readBitmap(dir + "/hma1.dat", height) || !readBitmap(dir + "/hma2.dat", colour)) return false;
  int side = height.height;
  terrain.side = side;
  // The cell arrays are always 2048 x 2048, whatever the map's side.
  size_t cells = size_t(2048) * 2048;
  terrain.elevation.assign(cells, 0);
  terrain.red.assign(cells, 0);
  terrain.green.assign(cells, 0);
  terrain.blue.assign(cells, 0);
  // Pixel n (file order, bgr) belongs to row n / side, column side - n % side.
  for (size_t n = 0; n < size_t(height.width) * side; n++) {
    // For side 256: n = 0 goes to row 0, column 256; n = 255 to column 1; n = 256 to cell 2048 +
    // 256. Column 0 is never written.
    size_t cell = (n / side) * 2048 + (side - n % side);
    // Elevation takes the first byte of each height-map pixel.
    terrain.elevation[cell] = height.pixels[n * 3];
    terrain.blue[cell] = colour.pixels[n * 3];
    terrain.green[cell] = colour.pixels[n * 3 + 1];
    terrain.red[cell] = colour.pixels[n * 3 + 2];
  }
  return true;
}
