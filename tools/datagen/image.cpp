// Float pictures and the two picture formats the demo reads: Truevision TGA
// (24 or 32 bits, raw or run-length) and 24-bit Windows bitmaps. Pictures are
// drawn top row first; both formats are written bottom row first, the order the
// loaders hand to OpenGL, so every picture shows upright.
#include "datagen.h"
#include <algorithm>
#include <cstdio>

// The pixel vector holds width × height entries, all equal to fill; the product is taken in
// size_t.
Image makeImage(int width, int height, Rgba fill) {
  Image img;
  img.width = width;
  img.height = height;
  img.px.assign(size_t(width) * height, fill);
  return img;
}

// A bilinear sample with integer coordinates on pixel positions, so x = 3, y = 5 returns that
// pixel unchanged. Coordinates wrap around both edges, so x = −0.5 mixes the last and the first
// column half and half.
Rgba sampleWrap(const Image& img, float x, float y) {
  float fx = std::floor(x), fy = std::floor(y);
  int x0 = int(fx), y0 = int(fy);
  float tx = x - fx, ty = y - fy;
  auto at = [&](int xi, int yi) -> const Rgba& {
    // C++ % keeps the dividend's sign, so −1 % width is −1, which the next lines move to width −
    // 1.
    xi %= img.width;
    yi %= img.height;
    if (xi < 0) xi += img.width;
    if (yi < 0) yi += img.height;
    return pixel(img, xi, yi);
  };
  Rgba a = mixc(at(x0, y0), at(x0 + 1, y0), tx);
  Rgba b = mixc(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
  return mixc(a, b, ty);
}

// The same blend rules as the font's cell drawing; coverage of zero or less leaves the pixel
// untouched.
static void put(Rgba& dst, Rgba colour, float coverage, bool additive) {
  if (coverage <= 0) return;
  if (additive) {
    dst.r += colour.r * coverage;
    dst.g += colour.g * coverage;
    dst.b += colour.b * coverage;
    dst.a = std::max(dst.a, colour.a * coverage);
  } else {
    float k = coverage * colour.a;
    dst.r = mixf(dst.r, colour.r, k);
    dst.g = mixf(dst.g, colour.g, k);
    dst.b = mixf(dst.b, colour.b, k);
    dst.a = dst.a + (1 - dst.a) * k;
  }
}

// shape returns a signed distance, negative inside, sampled at each pixel centre. The inclusive
// rectangle is clamped to the image, so callers may pass bounds that reach outside it.
void paintShape(Image& img, int x0, int y0, int x1, int y1, const std::function<float(float, float)>& shape,
                Rgba colour, bool additive) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, img.width - 1);
  y1 = std::min(y1, img.height - 1);
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      // d ≤ −0.5 gives full coverage, d = 0 (centre on the edge) gives half, and d ≥ 0.5 gives
      // none.
      float d = shape(x + 0.5f, y + 0.5f);
      // One pixel of soft edge: coverage from the signed distance.
      float coverage = clampf(0.5f - d, 0.0f, 1.0f);
      put(pixel(img, x, y), colour, coverage, additive);
    }
}

void fillDisc(Image& img, float cx, float cy, float radius, Rgba colour, bool additive) {
  // The bounds reach two pixels past the radius so that the soft edge is never cut off.
  paintShape(
      img, int(cx - radius - 2), int(cy - radius - 2), int(cx + radius + 2), int(cy + radius + 2),
      [&](float x, float y) { return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - radius; }, colour,
      additive);
}

// Paints a capsule, a segment with round ends, whose distance is the distance to the segment minus
// half the width.
void strokeLine(Image& img, float x0, float y0, float x1, float y1, float width, Rgba colour, bool additive) {
  float r = width * 0.5f;
  float dx = x1 - x0, dy = y1 - y0;
  // The floor keeps a zero-length line from dividing by zero. t is then 0 everywhere, so the line
  // becomes a disc at (x0, y0).
  float len2 = std::max(dx * dx + dy * dy, 1e-6f);
  paintShape(
      img, int(std::min(x0, x1) - r - 2), int(std::min(y0, y1) - r - 2), int(std::max(x0, x1) + r + 2),
      int(std::max(y0, y1) + r + 2),
      [&](float x, float y) {
        // The projection of the point onto the segment, clamped to its two ends.
        float t = clampf(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f);
        float px = x0 + dx * t - x, py = y0 + dy * t - y;
        return std::sqrt(px * px + py * py) - r;
      },
      colour, additive);
}

void addGlow(Image& img, float cx, float cy, float radius, Rgba colour) {
  int x0 = std::max(0, int(cx - radius)), x1 = std::min(img.width - 1, int(cx + radius));
  int y0 = std::max(0, int(cy - radius)), y1 = std::min(img.height - 1, int(cy + radius));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy)) / radius;
      if (d >= 1) continue;
      // The falloff is quadratic: full colour at the centre, a quarter at half the radius and
      // nothing at the radius. It is always added, never blended.
      float k = (1 - d) * (1 - d);
      put(pixel(img, x, y), colour, k, true);
    }
}

// Each pass blurs the rows and then the columns; several box passes in a row approach a Gaussian.
// With wrap the edges read around, otherwise they repeat the edge pixel.
void blur(Image& img, int radius, int passes, bool wrap) {
  // Box blur as a running sum along rows, then along columns: constant work
  // per pixel whatever the radius.
  auto index = [&](int i, int n) {
    if (wrap) {
      i %= n;
      return i < 0 ? i + n : i;
    }
    return std::clamp(i, 0, n - 1);
  };
  // The window spans 2 × radius + 1 pixels, so radius 2 averages five.
  const float norm = 1.0f / float(2 * radius + 1);
  std::vector<Rgba> line;
  auto blurLine = [&](int n, const std::function<Rgba&(int)>& at) {
    line.resize(n);
    // The line is copied because at(i) overwrites pixels in place while later windows still need
    // the original values.
    for (int i = 0; i < n; i++) line[i] = at(i);
    Rgba sum{0, 0, 0, 0};
    // The window for position 0 covers −radius..radius, with the ends mapped by index.
    for (int k = -radius; k <= radius; k++) {
      const Rgba& c = line[index(k, n)];
      sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
    }
    for (int i = 0; i < n; i++) {
      at(i) = {sum.r * norm, sum.g * norm, sum.b * norm, sum.a * norm};
      // Sliding the window adds the pixel entering at i + radius + 1 and drops the one leaving at
      // i − radius, giving the sum for i + 1.
      const Rgba& in = line[index(i + radius + 1, n)];
      const Rgba& out = line[index(i - radius, n)];
      sum = {sum.r + in.r - out.r, sum.g + in.g - out.g, sum.b + in.b - out.b, sum.a + in.a - out.a};
    }
  };
  for (int pass = 0; pass < passes; pass++) {
    for (int y = 0; y < img.height; y++) blurLine(img.width, [&](int x) -> Rgba& { return pixel(img, x, y); });
    for (int x = 0; x < img.width; x++) blurLine(img.height, [&](int y) -> Rgba& { return pixel(img, x, y); });
  }
}

void clampImage(Image& img) {
  // Additive drawing can push channels above 1; this brings every channel back into 0..1.
  for (Rgba& c : img.px) c = {clampf(c.r, 0, 1), clampf(c.g, 0, 1), clampf(c.b, 0, 1), clampf(c.a, 0, 1)};
}

// Rounds to the nearest of 0..255, so 1.0 becomes 255 and 0.5 becomes 128 (127.5 rounds to even).
static uint8_t toByte(float v) { return uint8_t(std::lrint(clampf(v, 0.0f, 1.0f) * 255.0f)); }

// The low byte goes first, as both formats store numbers little-endian.
static void put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(v & 0xff));
  out.push_back(uint8_t((v >> 8) & 0xff));
}

static void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(uint8_t((v >> (8 * i)) & 0xff));
}

// bitsPerPixel is taken as 24 or 32 (3 or 4 bytes); pixels are stored blue, green, red, then
// alpha.
std::vector<uint8_t> encodeTga(const Image& img, int bitsPerPixel, bool runLength) {
  const int bytes = bitsPerPixel / 8;
  // 12-byte header: no identification field, no colour map, true colour
  // (type 2) or run-length true colour (type 10), origin (0, 0).
  std::vector<uint8_t> out = {0, 0, uint8_t(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Only the low 16 bits of each size are kept.
  put16(out, img.width);
  put16(out, img.height);
  out.push_back(uint8_t(bitsPerPixel));
  // Bit 5 is left clear for a bottom-left origin, which is why the rows go out from y = height − 1
  // upward.
  out.push_back(uint8_t(bytes == 4 ? 8 : 0));   // alpha bits; origin bottom left
  std::vector<uint8_t> row(size_t(img.width) * bytes);
  for (int y = img.height - 1; y >= 0; y--) {
    for (int x = 0; x < img.width; x++) {
      const Rgba& c = pixel(img, x, y);
      uint8_t* p = &row[size_t(x) * bytes];
      p[0] = toByte(c.b);
      p[1] = toByte(c.g);
      p[2] = toByte(c.r);
      if (bytes == 4) p[3] = toByte(c.a);
    }
    if (!runLength) {
      out.insert(out.end(), row.begin(), row.end());
      continue;
    }
    // Packets stay within a row, as the format's older readers expect.
    auto same = [&](int a, int b) { return std::equal(&row[size_t(a) * bytes], &row[size_t(a) * bytes] + bytes, &row[size_t(b) * bytes]); };
    int x = 0;
    while (x < img.width) {
      int run = 1;
      while (x + run < img.width && run < 128 && same(x, x + run)) run++;
      if (run >= 2) {
        // A run packet: its header 127 + run is 0x80 | (run − 1) and is followed by one pixel, so
        // 128 equal pixels give 255.
        out.push_back(uint8_t(127 + run));
        out.insert(out.end(), &row[size_t(x) * bytes], &row[size_t(x) * bytes] + bytes);
        x += run;
        continue;
      }
      int raw = 1;
      while (x + raw < img.width && raw < 128 && !(x + raw + 1 < img.width && same(x + raw, x + raw + 1))) raw++;
      out.push_back(uint8_t(raw - 1));
      out.insert(out.end(), &row[size_t(x) * bytes], &row[size_t(x + raw) * bytes]);
      x += raw;
    }
  }
  return out;
}

std::vector<uint8_t> encodeBmp(const Image& img) {
  // Rows of 3-byte pixels need no padding only when the width is a multiple
  // of 4, and the demo's bitmap reader reads no padding: refuse other widths.
  if (img.width % 4 != 0) return {};
  // 54 bytes of headers come before the pixels: a 14-byte file header and a 40-byte info header.
  uint32_t dataSize = uint32_t(img.width) * uint32_t(img.height) * 3;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, 54 + dataSize);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, uint32_t(img.width));
  // A positive height marks the rows as stored bottom first.
  put32(out, uint32_t(img.height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, dataSize);
  // 2835 pixels per metre, which is about 72 per inch, horizontally and vertically.
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (int y = img.height - 1; y >= 0; y--)
    for (int x = 0; x < img.width; x++) {
      const Rgba& c = pixel(img, x, y);
      out.push_back(toByte(c.b));
      out.push_back(toByte(c.g));
      out.push_back(toByte(c.r));
    }
  return out;
}

// The write succeeds only if every byte is written and fclose succeeds. fclose is evaluated first
// in the && so that it always runs, since buffered data can still fail on close.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "zept_datagen: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (fclose(f) == 0) && ok;
  if (!ok) fprintf(stderr, "zept_datagen: short write %s\n", path.c_str());
  return ok;
}

bool writeTga(const std::string& path, const Image& img, int bitsPerPixel, bool runLength) {
  return writeBytes(path, encodeTga(img, bitsPerPixel, runLength));
}

bool writeBmp(const std::string& path, const Image& img) {
  // An empty result is encodeBmp's refusal of a width that is not a multiple of 4, since any
  // accepted picture yields at least the headers.
  std::vector<uint8_t> bytes = encodeBmp(img);
  if (bytes.empty()) {
    fprintf(stderr, "zept_datagen: %s: bitmap width must be a multiple of 4\n", path.c_str());
    return false;
  }
  return writeBytes(path, bytes);
}
