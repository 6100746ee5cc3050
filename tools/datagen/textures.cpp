// Every texture the models name, painted from noise and simple shapes, with
// power-of-two sizes. Brightness is set for the demo's composition, which adds
// the finished frame onto itself three times: pictures shown unshaded
// (sky, glow, added light) are kept near a third of their intended brightness,
// and cel-shaded surfaces at about half, so that lit faces saturate only a little.
#include "datagen.h"
#include <algorithm>

// Painter in texture space: u runs left to right, v from the bottom row (v = 0,
// the first row OpenGL receives) to the top, as the models' coordinates do.
Image paintTexture(int w, int h, const std::function<Rgba(float, float)>& f) {
  Image img = makeImage(w, h, {0, 0, 0, 1});
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) pixel(img, x, y) = f((x + 0.5f) / w, 1.0f - (y + 0.5f) / h);
  return img;
}

// Tiling fractal noise in -1..1 over a texture, `cells` lattice cells across u and v.
float tileNoise(float u, float v, int cellsU, int cellsV, uint32_t seed, int octaves) {
  // cellsU and cellsV are passed as fbm2's periods as well as its scale, so the pattern repeats
  // exactly once across the texture. Gold, steel and ribbon call fbm2 directly to get unequal
  // scales.
  return fbm2(u * cellsU, v * cellsV, seed, octaves, cellsU, cellsV);
}

namespace {

// Cut-out pictures: the loader filters linearly, so a transparent texel's
// colour leaks into the edge of its opaque neighbours. Give every edge and
// transparent texel the colour of the opaque ones nearby.
void bleedColours(Image& img) {
  for (Rgba& p : img.px)
    if (p.a > 0.004f && p.a < 1) p = {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
  for (int pass = 0; pass < 8; pass++) {
    // Reads come from img and writes go to next, so a texel filled in this pass does not feed its
    // neighbours within the same pass.
    Image next = img;
    for (int y = 0; y < img.height; y++)
      for (int x = 0; x < img.width; x++) {
        if (pixel(img, x, y).a > 0.004f) continue;
        Rgba sum{0, 0, 0, 0};
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            // Neighbours wrap around horizontally but clamp at the top and bottom rows.
            int nx = (x + dx + img.width) % img.width, ny = std::clamp(y + dy, 0, img.height - 1);
            const Rgba& n = pixel(img, nx, ny);
            if (n.a > 0.004f) sum = {sum.r + n.r, sum.g + n.g, sum.b + n.b, sum.a + 1};
          }
        // A filled texel takes the average of its covered neighbours and keeps an alpha of only
        // 0.001, which the final cut turns to 0.
        if (sum.a > 0) pixel(next, x, y) = {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, 0.001f};
      }
    img = next;
  }
  // The alpha test keeps texels above 0.1, and a soft edge would only give
  // a darker rim: cut the coverage to fully on or off.
  for (Rgba& p : img.px) p.a = p.a >= 0.5f ? 1.0f : 0.0f;
}

Rgba hueColour(float hue, float value) {
  // Hue 0..1 through red, yellow, green, cyan, blue, magenta.
  float h = (hue - std::floor(hue)) * 6.0f;
  // With h = hue x 6, h = 0 gives red (1, 0, 0), h = 1 yellow (1, 1, 0), h = 2 green and h = 4
  // blue. A hue of 1.0 wraps back to red through the floor.
  float r = clampf(std::fabs(h - 3.0f) - 1.0f, 0, 1), g = clampf(2.0f - std::fabs(h - 2.0f), 0, 1),
        b = clampf(2.0f - std::fabs(h - 4.0f), 0, 1);
  return {r * value, g * value, b * value, 1};
}

Image marble() {
  return paintTexture(256, 256, [](float u, float v) {
    float n = tileNoise(u, v, 4, 4, 11, 5);
    // Veins follow diagonal bands where the sine crosses zero, bent by the noise. line is 1 on a
    // vein and 0 once |sin| reaches 0.2.
    float vein = std::fabs(std::sin(2 * Pi * (u * 2 + v + n * 1.6f)));
    float line = 1.0f - smoothstepf(0.0f, 0.2f, vein);
    float cloud = tileNoise(u, v, 8, 8, 13, 3) * 0.03f;
    float grain = tileNoise(u, v, 32, 32, 12, 2) * 0.015f + cloud;
    Rgba base{0.37f + grain, 0.355f + grain, 0.33f + grain, 1};
    // On a vein, the warm grey base is pulled up to 80% of the way towards dark blue-grey.
    return mixc(base, {0.17f, 0.18f, 0.22f, 1}, line * 0.8f);
  });
}

Image gold() {
  return paintTexture(128, 128, [](float u, float v) {
    // The lattice is 2 cells across u and 64 along v, so the brushing changes quickly up the
    // texture and its streaks run along u. The matching periods keep it tiling.
    float brushed = fbm2(u * 2, v * 64, 21, 3, 2, 64) * 0.08f;
    // The cosine makes two light bands across v, adding up to 12% brightness.
    float band = 0.5f + 0.5f * std::cos(2 * Pi * v * 2);
    float k = 0.82f + brushed + band * 0.12f;
    return Rgba{0.44f * k, 0.31f * k, 0.09f * k, 1};
  });
}

Image plinthStone() {
  return paintTexture(128, 128, [](float u, float v) {
    float n = tileNoise(u, v, 6, 6, 31, 4) * 0.06f;
    // Two carved lines run around the plinth.
    float groove = std::min(std::fabs(v - 0.3f), std::fabs(v - 0.7f));
    // g is 0 on the grooves at v = 0.3 and 0.7 and reaches 1 at 0.03 away, so the grooves fall to
    // 55% brightness.
    float g = smoothstepf(0.0f, 0.03f, groove);
    float k = (0.55f + 0.45f * g) + n;
    return Rgba{0.36f * k, 0.33f * k, 0.31f * k, 1};
  });
}

Image detailStone() {
  return paintTexture(128, 128, [](float u, float v) {
    float f1, f2;
    cellular2(u * 8, v * 8, 41, 8, 8, f1, f2);
    // f2 - f1 is small near the borders between cellular cells, so crack drops to 0 along those
    // seams and darkens them by 0.2.
    float crack = smoothstepf(0.0f, 0.08f, f2 - f1);
    float grain = tileNoise(u, v, 32, 32, 42, 3) * 0.12f;
    float k = 0.62f + grain - (1 - crack) * 0.2f;
    return Rgba{k, k, k * 0.97f, 1};
  });
}

Image eyeGlow() {
  return paintTexture(64, 64, [](float u, float v) {
    float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
    // r reaches 1 at the edge of the inscribed circle, so the corners stay black and the centre is
    // brightest.
    float k = std::pow(clampf(1 - r, 0, 1), 1.5f);
    return Rgba{0.15f * k, 0.32f * k, 0.36f * k, 1};
  });
}

Image sandstone() {
  return paintTexture(256, 256, [](float u, float v) {
    const int courses = 8, bricks = 4;
    float row = v * courses;
    int ri = int(std::floor(row));
    // Odd courses are shifted by half a brick.
    float col = u * bricks + (ri % 2) * 0.5f;
    float fr = row - ri, fc = col - std::floor(col);
    // A course is 1/8 of the texture and a brick is 1/4, so fc is doubled to measure the vertical
    // joints in the same 1/8 units as the horizontal ones.
    float mortar = std::min({fr, 1 - fr, fc * 2.0f, (1 - fc) * 2.0f});
    float edge = smoothstepf(0.02f, 0.07f, mortar);
    // Taking the brick index modulo bricks gives the half brick that wraps past u = 1 the same
    // tint as the brick it continues at u = 0.
    float tint = float(hash3i(int(std::floor(col)) % bricks, ri, 0, 51) & 255) / 255.0f;
    float n = tileNoise(u, v, 16, 16, 52, 4) * 0.07f;
    Rgba brick{0.38f + tint * 0.05f + n, 0.27f + tint * 0.03f + n, 0.18f + n, 1};
    return mixc({0.22f, 0.17f, 0.13f, 1}, brick, edge);
  });
}

Image column() {
  return paintTexture(128, 128, [](float u, float v) {
    // The cosine gives four flutes around the column in u.
    float flute = 0.5f + 0.5f * std::cos(2 * Pi * u * 4);
    float n = tileNoise(u, v, 8, 8, 61, 3) * 0.05f;
    float k = 0.7f + 0.3f * flute + n;
    return Rgba{0.40f * k, 0.37f * k, 0.33f * k, 1};
  });
}

Image bronze() {
  return paintTexture(128, 128, [](float u, float v) {
    // Patina appears as the noise rises from 0.1 to 0.45, blending the metal up to 80% of the way
    // towards green.
    float patina = smoothstepf(0.1f, 0.45f, tileNoise(u, v, 6, 6, 71, 4));
    float n = tileNoise(u, v, 24, 24, 72, 2) * 0.05f;
    Rgba metal{0.38f + n, 0.24f + n, 0.11f + n, 1};
    return mixc(metal, {0.18f, 0.34f, 0.28f, 1}, patina * 0.8f);
  });
}

Image embers() {
  return paintTexture(128, 128, [](float u, float v) {
    float f1, f2;
    cellular2(u * 10, v * 10, 81, 10, 10, f1, f2);
    // crack is 1 on cell seams and fades to 0 within 0.12 of them, so the glow follows the seams.
    float crack = 1 - smoothstepf(0.0f, 0.12f, f2 - f1);
    float heat = 0.5f + 0.5f * tileNoise(u, v, 4, 4, 82, 3);
    float k = 0.08f + crack * 0.35f * (0.6f + heat);
    // Green grows with k squared, so only the hottest cracks move from red towards orange. At the
    // largest k of 0.64, red is about 0.32 and green about 0.16.
    return Rgba{0.45f * k + 0.03f, 0.2f * k * k * 2.0f, 0.03f * k, 1};
  });
}

Image flame() {
  return paintTexture(64, 128, [](float u, float v) {
    // Teardrop: widest a quarter up, tapering to a wavering tip.
    float x = (u - 0.5f) * 2;
    float wobble = 0.12f * std::sin(v * 9.0f) * v;
    float width = 0.95f * std::pow(std::sin(Pi * std::min(v * 1.1f, 1.0f)), 0.5f) * (1 - v * 0.45f);
    // d is the distance from the wobbling centre line, measured in units of the local half-width.
    // body falls linearly to 0 at d = 1 and fades in over the lowest 8% of v.
    float d = std::fabs(x - wobble) / std::max(width, 1e-3f);
    float body = clampf(1 - d, 0, 1) * smoothstepf(0.0f, 0.08f, v);
    // The core is a sharper power of body and weakens with height.
    float core = std::pow(body, 2.5f) * (1 - v);
    return Rgba{0.2f * body + 0.06f * core, 0.07f * body + 0.1f * core, 0.01f * body + 0.04f * core, 1};
  });
}

Image windowSlit() {
  return paintTexture(32, 64, [](float u, float v) {
    float x = std::fabs(u - 0.5f) * 2;
    // Below v = 0.75 the slit has straight sides. Above that, height adds to the distance, which
    // rounds the top into an arch.
    float arch = v < 0.75f ? x : std::sqrt(x * x + ((v - 0.75f) * 4) * ((v - 0.75f) * 4) * 0.6f);
    // The side edge at arch = 0.7 is softened over 1/6 of a unit, and the bottom and top fade out
    // between 2% and 10% from each end.
    float inside = clampf((0.7f - arch) * 6, 0, 1) * smoothstepf(0.02f, 0.1f, v) * smoothstepf(0.98f, 0.9f, v);
    float k = inside * (0.7f + 0.3f * (1 - v));
    return Rgba{0.36f * k, 0.17f * k, 0.04f * k, 1};
  });
}

Image floorTiles() {
  return paintTexture(256, 256, [](float u, float v) {
    const int tiles = 4;
    float tu = u * tiles, tv = v * tiles;
    int iu = int(std::floor(tu)), iv = int(std::floor(tv));
    float fu = tu - iu, fv = tv - iv;
    float grout = std::min({fu, 1 - fu, fv, 1 - fv});
    float edge = smoothstepf(0.015f, 0.05f, grout);
    // Tiles alternate like a chessboard: tile (0, 0), and every tile whose index sum is even, is a
    // dark one.
    bool dark = (iu + iv) % 2 == 0;
    float n = tileNoise(u, v, 16, 16, 91, 4) * 0.06f;
    Rgba tile = dark ? Rgba{0.40f + n, 0.24f + n, 0.15f + n, 1} : Rgba{0.40f + n, 0.37f + n, 0.33f + n, 1};
    // A lighter inlay ring in every light tile.
    float r = std::sqrt((fu - 0.5f) * (fu - 0.5f) + (fv - 0.5f) * (fv - 0.5f));
    // Light tiles get an inlay ring at radius 0.3 from the tile centre, fading out within 0.03 on
    // each side.
    if (!dark) tile = mixc(tile, {0.46f, 0.41f, 0.32f, 1}, 1 - smoothstepf(0.0f, 0.03f, std::fabs(r - 0.3f)));
    return mixc({0.15f, 0.13f, 0.12f, 1}, tile, edge);
  });
}

Image steel() {
  return paintTexture(128, 64, [](float u, float v) {
    // Here the fast lattice axis is u, so the brushing streaks run along v, the opposite of gold.
    float brushed = fbm2(u * 64, v * 2, 101, 3, 64, 2) * 0.08f;
    float sheen = 0.5f + 0.5f * std::cos(2 * Pi * v);
    float k = 0.78f + brushed + 0.16f * sheen;
    return Rgba{0.33f * k, 0.36f * k, 0.43f * k, 1};
  });
}

Image glowBand() {
  return paintTexture(64, 64, [](float u, float v) {
    // The band is brightest along v = 0.5 and black at both edges, with four beads repeating along
    // u.
    float across = std::pow(std::sin(Pi * v), 2.0f);
    float beads = 0.75f + 0.25f * std::cos(2 * Pi * u * 4);
    float k = across * beads;
    return Rgba{0.30f * k, 0.26f * k, 0.13f * k, 1};
  });
}

Image gem() {
  return paintTexture(64, 64, [](float u, float v) {
    float f1, f2;
    cellular2(u * 4, v * 4, 111, 4, 4, f1, f2);
    uint32_t h = hash3i(int(f1 * 1000), 0, 0, 112);
    float facet = 0.6f + 0.4f * float(h & 255) / 255.0f;
    float edge = smoothstepf(0.0f, 0.06f, f2 - f1);
    float k = facet * (0.6f + 0.4f * edge);
    return Rgba{0.50f * k, 0.05f * k, 0.10f * k, 1};
  });
}

Image ringMetal(int index) {
  // Indices 2 to 8 give hues 0, 1/7 and so on up to 6/7: seven evenly spaced hues.
  float hue = float(index - 2) / 7.0f;
  return paintTexture(128, 64, [hue, index](float u, float v) {
    Rgba c = hueColour(hue, 1.0f);
    c = mixc(c, {1, 1, 1, 1}, 0.25f);
    // Engraved chevrons along the ring, a raised ridge around the tube.
    float chevron = std::fabs(std::fmod(u * 8 + std::fabs(v - 0.5f) * 1.5f + 10.0f, 1.0f) - 0.5f);
    float groove = 1 - (1 - smoothstepf(0.02f, 0.06f, chevron)) * 0.35f;
    float ridge = 0.85f + 0.15f * std::cos(2 * Pi * v * 2);
    // Each ring gets its own noise seed, 120 + index.
    float n = tileNoise(u, v, 16, 8, 120 + index, 2) * 0.05f;
    float k = 0.40f * groove * ridge + n;
    return Rgba{c.r * k, c.g * k, c.b * k, 1};
  });
}

Image ribbon() {
  return paintTexture(256, 64, [](float u, float v) {
    float across = std::pow(std::sin(Pi * v), 1.5f);
    // A much sharper power of the same arch adds a thin bright core at v = 0.5 on top of the
    // broader band.
    float core = std::pow(std::sin(Pi * v), 12.0f);
    float pulse = 0.55f + 0.45f * std::cos(2 * Pi * u * 3);
    float streak = 0.8f + 0.2f * fbm2(u * 32, v * 4, 131, 2, 32, 4);
    // The colour cycles once across u, from teal to purple and back.
    Rgba c = mixc({0.03f, 0.15f, 0.22f, 1}, {0.18f, 0.04f, 0.21f, 1}, 0.5f + 0.5f * std::sin(2 * Pi * u));
    float k = across * pulse * streak;
    return Rgba{c.r * k + core * 0.1f, c.g * k + core * 0.11f, c.b * k + core * 0.13f, 1};
  });
}

Image sparkle() {
  return paintTexture(64, 64, [](float u, float v) {
    float x = std::fabs(u - 0.5f) * 2, y = std::fabs(v - 0.5f) * 2;
    // Each term is a thin arm. The first is nonzero only while 8x + y < 1.11, a spike along the
    // vertical axis; the second is its horizontal twin.
    float star = std::max(0.0f, 1 - (x * 8 + y) * 0.9f) + std::max(0.0f, 1 - (y * 8 + x) * 0.9f);
    float dot = std::pow(clampf(1 - std::sqrt(x * x + y * y), 0, 1), 3.0f);
    float k = clampf(star * 0.6f + dot, 0, 1.2f);
    return Rgba{0.28f * k, 0.32f * k, 0.36f * k, 1};
  });
}

Image lichenStone() {
  return paintTexture(128, 128, [](float u, float v) {
    float n = tileNoise(u, v, 8, 8, 141, 5);
    float lichen = smoothstepf(0.25f, 0.45f, tileNoise(u, v, 5, 5, 142, 4));
    float f1, f2;
    cellular2(u * 5, v * 5, 143, 5, 5, f1, f2);
    float crack = 1 - (1 - smoothstepf(0.0f, 0.04f, f2 - f1)) * 0.22f;
    float k = (0.86f + n * 0.14f) * crack;
    Rgba rock{0.31f * k, 0.30f * k, 0.29f * k, 1};
    return mixc(rock, {0.30f * k, 0.31f * k, 0.13f * k, 1}, lichen * 0.75f);
  });
}

Image spectrum(float strength) {
  return paintTexture(256, 64, [strength](float u, float v) {
    // v = 1 (outer edge) is red, v = 0 (inner edge) violet.
    float hue = (1 - v) * 0.78f;
    Rgba c = hueColour(hue, 1.0f);
    // The envelope is 0 along both long edges and fades in and out over the first and last 12% of
    // u.
    float envelope = std::pow(std::sin(Pi * v), 0.8f) * smoothstepf(0.0f, 0.12f, u) * smoothstepf(1.0f, 0.88f, u);
    float k = 0.24f * strength * envelope;
    return Rgba{c.r * k, c.g * k, c.b * k, 1};
  });
}

// Grass blades on a transparent ground: alpha is the blade coverage, and the
// colour is pale so that the cell's green tint decides the hue.
Image blades(int w, int h, int count, float thickness, uint32_t seed) {
  Image img = makeImage(w, h, {0, 0, 0, 0});
  Rng rng = makeRng(seed);
  for (int i = 0; i < count; i++) {
    float x = nextRange(rng, 0.02f, 0.98f) * w;
    float top = nextRange(rng, 0.05f, 0.45f) * h;
    float lean = nextRange(rng, -0.12f, 0.12f) * h;
    float width = thickness * nextRange(rng, 0.8f, 1.3f);
    float shade = nextRange(rng, 0.75f, 1.0f);
    // Lighter than the ground under them, so the tufts read against it.
    Rgba tip{0.98f * shade, 0.98f * shade, 0.62f * shade, 1}, root{0.62f * shade, 0.72f * shade, 0.5f * shade, 1};
    const int steps = 24;
    for (int s = 0; s < steps; s++) {
      float t0 = float(s) / steps, t1 = float(s + 1) / steps;
      // Each blade rises from the bottom row y = h to a tip between 5% and 45% of the height from
      // the top, and is drawn as 24 segments.
      float y0 = h - (h - top) * t0, y1 = h - (h - top) * t1;
      // The lean grows with the square of height, so blades stay upright at the root and bend near
      // the tip.
      float x0 = x + lean * t0 * t0, x1 = x + lean * t1 * t1;
      // Width narrows linearly from the root towards 15% of its value at the tip.
      float wd = width * (1 - t0 * 0.85f);
      Rgba c = mixc(root, tip, t0);
      strokeLine(img, x0, y0, x1, y1, wd, c, false);
    }
  }
  // bleedColours gives the clear texels beside the blades the blades' colour and cuts coverage to
  // fully on or off.
  bleedColours(img);
  return img;
}

Image flowers() {
  Image img = makeImage(64, 64, {0, 0, 0, 0});
  // A stem runs from the bottom edge up to the head. Six white petal discs then circle the centre
  // at (31, 20), with a yellow disc drawn over them.
  strokeLine(img, 32, 64, 31, 26, 2.5f, {0.5f, 0.65f, 0.4f, 1}, false);
  for (int k = 0; k < 6; k++) {
    float a = 2 * Pi * k / 6;
    fillDisc(img, 31 + std::cos(a) * 8, 20 + std::sin(a) * 8, 6, {0.95f, 0.92f, 0.95f, 1}, false);
  }
  fillDisc(img, 31, 20, 5, {0.95f, 0.8f, 0.2f, 1}, false);
  bleedColours(img);
  return img;
}

Image pebbles() {
  return paintTexture(64, 64, [](float u, float v) {
    float n = tileNoise(u, v, 8, 8, 151, 4);
    float k = 0.75f + n * 0.2f;
    return Rgba{0.48f * k, 0.46f * k, 0.43f * k, 1};
  });
}

}  // namespace

bool writeTextures(const std::string& root, std::vector<std::string>& log) {
  const std::string dir = root + "/tex/";
  struct Entry {
    std::string name;
    Image img;
    int bits;
    bool runLength;
  };
  std::vector<Entry> list;
  list.push_back({"marvany.tga", marble(), 24, false});
  list.push_back({"arany.tga", gold(), 24, false});
  list.push_back({"talapzat.tga", plinthStone(), 24, false});
  list.push_back({"reszlet_MULTI_ko.tga", detailStone(), 24, false});
  list.push_back({"szemfeny.tga", eyeGlow(), 24, true});
  list.push_back({"homokko.tga", sandstone(), 24, false});
  list.push_back({"oszlop.tga", column(), 24, false});
  list.push_back({"bronz.tga", bronze(), 24, false});
  list.push_back({"parazs.tga", embers(), 24, false});
  list.push_back({"lang.tga", flame(), 24, true});
  list.push_back({"ablak.tga", windowSlit(), 24, true});
  list.push_back({"padlo.tga", floorTiles(), 24, false});
  list.push_back({"acel.tga", steel(), 24, false});
  list.push_back({"izzas.tga", glowBand(), 24, false});
  list.push_back({"drago.tga", gem(), 24, false});
  // Ring textures are numbered 2 to 8, giving seven files.
  for (int i = 2; i <= 8; i++) list.push_back({"gyuru" + std::to_string(i) + ".tga", ringMetal(i), 24, false});
  list.push_back({"nyalab.tga", ribbon(), 24, false});
  list.push_back({"szikra.tga", sparkle(), 24, true});
  list.push_back({"szivarvany.tga", spectrum(1.0f), 24, false});
  list.push_back({"szivarvany2.tga", spectrum(0.4f), 24, false});
  // The far tufts get thicker blades: without mipmaps, thin ones would flicker.
  list.push_back({"fu_m.tga", blades(256, 64, 44, 3.2f, 161), 32, false});
  list.push_back({"fu_n.tga", blades(512, 128, 110, 3.6f, 162), 32, false});
  list.push_back({"virag.tga", flowers(), 32, true});
  list.push_back({"kavics.tga", pebbles(), 24, false});
  for (Entry& e : list) {
    // Writing stops at the first failure, and the files written before it remain.
    if (!writeTga(dir + e.name, e.img, e.bits, e.runLength)) return false;
  }
  // One stone texture is a plain bitmap, the other format the loader reads.
  if (!writeBmp(dir + "kor_ko.bmp", lichenStone())) return false;
  if (!writeSkyTextures(dir, log)) return false;
  // The count adds kor_ko.bmp to the list's 30 entries; files written by writeSkyTextures are not
  // included.
  log.push_back("model textures: " + std::to_string(list.size() + 1) + " files");
  return true;
}
