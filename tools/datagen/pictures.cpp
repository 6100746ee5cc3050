// The pictures the demo shows as overlays: the loading screen and its bar,
// the opening and closing logos, and the strip of nine effect pictures.
// Overlays are added to the frame (black adds nothing) and the frame is then
// added onto itself three times, so full white here is about 0.34. Shapes are
// laid out in screen units (4:3 per screen) and mapped onto each picture's
// own pixel grid, so nothing looks squeezed once stretched onto the screen.
#include "datagen.h"
#include <algorithm>

namespace {

// Renders f(sx, sy) with sx in 0..screenW and sy in 0..1 (top to bottom),
// sampled 2 x 2 per pixel.
Image renderScreen(int w, int h, float screenW, const std::function<Rgba(float, float)>& f) {
  Image img = makeImage(w, h, {0, 0, 0, 1});
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      Rgba s{0, 0, 0, 0};
      for (int k = 0; k < 4; k++) {
        float sx = (x + 0.25f + 0.5f * (k & 1)) / w * screenW, sy = (y + 0.25f + 0.5f * (k >> 1)) / h;
        Rgba c = f(sx, sy);
        s = {s.r + c.r * 0.25f, s.g + c.g * 0.25f, s.b + c.b * 0.25f, s.a + c.a * 0.25f};
      }
      pixel(img, x, y) = s;
    }
  return img;
}

Rgba addc(Rgba a, Rgba b) { return {a.r + b.r, a.g + b.g, a.b + b.b, std::max(a.a, b.a)}; }

// Soft ring of light: radius and width in screen units.
float ringLight(float dx, float dy, float radius, float width) {
  float d = std::fabs(std::sqrt(dx * dx + dy * dy) - radius);
  return std::exp(-(d * d) / (width * width));
}

// Text with a glow: the letters in `core`, a blurred halo in `halo`.
void glowText(Image& img, float x, float y, float cell, const std::string& text, Rgba core, Rgba halo,
              float aspect, int blurRadius) {
  Image glow = makeImage(img.width, img.height, {0, 0, 0, 0});
  drawText(glow, x, y, cell, text, halo, true, aspect);
  blur(glow, blurRadius, 2, false);
  for (size_t i = 0; i < img.px.size(); i++) {
    img.px[i].r += glow.px[i].r;
    img.px[i].g += glow.px[i].g;
    img.px[i].b += glow.px[i].b;
    img.px[i].a = std::max(img.px[i].a, glow.px[i].a);
  }
  drawText(img, x, y, cell, text, core, false, aspect);
}

// Centres text horizontally on pixel column cx.
void glowTextCentred(Image& img, float cx, float y, float cell, const std::string& text, Rgba core, Rgba halo,
                     float aspect, int blurRadius) {
  glowText(img, cx - textWidth(text, cell, aspect) * 0.5f, y, cell, text, core, halo, aspect, blurRadius);
}

// The big four-letter logo: font pixels drawn as bevelled tiles with a
// vertical gradient, so the word reads as a solid sign.
void logoWord(Image& img, float cx, float cy, float cell, float aspect, float brightness) {
  const std::string word = "ZEPT";
  float w = textWidth(word, cell, aspect);
  float x0 = cx - w * 0.5f, y0 = cy - cell * 5.5f;   // glyph rows 2..8 around cy
  Image mask = makeImage(img.width, img.height, {0, 0, 0, 0});
  drawText(mask, x0, y0, cell, word, {1, 1, 1, 1}, false, aspect);
  Image halo = mask;
  blur(halo, std::max(2, int(cell * 0.6f)), 3, false);
  float top = y0 + 2 * cell, bottom = y0 + 9 * cell;
  for (int y = 0; y < img.height; y++)
    for (int x = 0; x < img.width; x++) {
      float m = pixel(mask, x, y).a, hl = pixel(halo, x, y).a;
      float t = clampf((y - top) / (bottom - top), 0, 1);
      Rgba grad = mixc({0.30f, 0.34f, 0.36f, 1}, {0.34f, 0.10f, 0.30f, 1}, t);
      float scan = (int(y / std::max(1.0f, cell * 0.25f)) % 2) ? 1.0f : 0.8f;
      Rgba& p = pixel(img, x, y);
      p.r += (grad.r * m * scan + 0.10f * hl * (1 - m)) * brightness;
      p.g += (grad.g * m * scan + 0.16f * hl * (1 - m)) * brightness;
      p.b += (grad.b * m * scan + 0.24f * hl * (1 - m)) * brightness;
      p.a = std::max(p.a, std::max(m, hl));
    }
}

Image loadingScreen() {
  // Three 4:3 screens side by side (2048 x 512 is exactly 4:1); the demo
  // scrolls from the first to the third as loading advances. The bottom strip
  // stays dark for the progress bar.
  const int W = 2048, H = 512;
  Image img = renderScreen(W, H, 4.0f, [](float sx, float sy) {
    Rgba c{0.0f, 0.0f, 0.0f, 1};
    float horizon = 0.64f;
    // A faint perspective floor grid below the horizon, fading before the bar.
    if (sy > horizon) {
      float depth = (sy - horizon) / (1 - horizon);
      float z = 1.0f / std::max(depth, 0.02f);
      float gx = (sx - 2.0f) * z * 1.5f;
      float lineX = 1 - smoothstepf(0.0f, 0.05f * z, std::fabs(gx - std::round(gx)));
      float lineZ = 1 - smoothstepf(0.0f, 0.08f, std::fabs(z * 0.6f - std::round(z * 0.6f)));
      float fade = depth * smoothstepf(0.88f, 0.78f, sy);
      c = addc(c, {0.05f * fade * (lineX + lineZ), 0.03f * fade * (lineX + lineZ), 0.08f * fade * (lineX + lineZ), 1});
    }
    float glow = std::exp(-std::fabs(sy - horizon) * 40.0f);
    c = addc(c, {0.10f * glow, 0.04f * glow, 0.12f * glow, 1});
    // Rings along the way, more complete from screen to screen.
    for (int k = 0; k < 3; k++) {
      float cx = 0.667f + k * 1.333f, cy = 0.36f;
      float dx = sx - cx, dy = sy - cy;
      float a = std::atan2(dy, dx) / (2 * Pi) + 0.5f;
      float shown = (k + 1) / 3.0f;
      float arc = a < shown ? 1.0f : 0.15f;
      float rl = ringLight(dx, dy, 0.27f, 0.012f) * arc;
      c = addc(c, {0.06f * rl, 0.16f * rl, 0.2f * rl, 1});
    }
    // Stars in the upper half.
    uint32_t h = hash3i(int(sx * 400), int(sy * 400), 0, 401);
    if ((h & 511) == 0 && sy < 0.6f) c = addc(c, {0.12f, 0.12f, 0.14f, 1});
    return c;
  });
  // Square font pixels: this picture is shown unstretched. Each screen's text
  // stays inside its own third (682 pixels).
  logoWord(img, 341, 170, 22.0f, 1.0f, 1.0f);
  glowTextCentred(img, 341, 262, 7.0f, "BETÖLTÉS...", {0.30f, 0.30f, 0.32f, 1}, {0.05f, 0.1f, 0.16f, 1}, 1.0f, 6);
  glowTextCentred(img, 1024, 150, 11.0f, "MODELLEK", {0.30f, 0.28f, 0.32f, 1}, {0.06f, 0.1f, 0.16f, 1}, 1.0f, 6);
  glowTextCentred(img, 1024, 262, 6.0f, "TEXTÚRÁK, TÁJ", {0.24f, 0.24f, 0.28f, 1}, {0.05f, 0.08f, 0.14f, 1}, 1.0f, 5);
  glowTextCentred(img, 1707, 130, 11.0f, "MINDJÁRT", {0.32f, 0.28f, 0.30f, 1}, {0.14f, 0.06f, 0.12f, 1}, 1.0f, 6);
  glowTextCentred(img, 1707, 240, 11.0f, "INDUL!", {0.34f, 0.30f, 0.30f, 1}, {0.16f, 0.06f, 0.12f, 1}, 1.0f, 6);
  clampImage(img);
  return img;
}

Image loadingBar() {
  return paintTexture(512, 32, [](float u, float v) {
    float across = std::pow(std::sin(Pi * v), 3.0f);
    float core = std::pow(std::sin(Pi * v), 20.0f);
    Rgba c = mixc({0.05f, 0.22f, 0.30f, 1}, {0.30f, 0.06f, 0.26f, 1}, u);
    float ticks = 0.85f + 0.15f * std::cos(2 * Pi * u * 32);
    return Rgba{c.r * across * ticks + core * 0.12f, c.g * across * ticks + core * 0.14f,
                c.b * across * ticks + core * 0.16f, 1};
  });
}

// The logos cover the whole 4:3 screen with a 1024 x 512 picture, so a font
// pixel is 1.5 picture pixels wide for every one tall.
constexpr float LogoAspect = 1.5f;

Image openingLogo() {
  Image img = renderScreen(1024, 512, 4.0f / 3.0f, [](float sx, float sy) {
    float dx = sx - 0.667f, dy = sy - 0.47f;
    float r1 = ringLight(dx, dy, 0.43f, 0.008f), r2 = ringLight(dx, dy, 0.46f, 0.003f);
    float halo = std::exp(-std::fabs(std::sqrt(dx * dx + dy * dy) - 0.43f) * 12.0f) * 0.25f;
    return Rgba{0.22f * r1 + 0.08f * r2 + 0.05f * halo, 0.2f * r1 + 0.14f * r2 + 0.08f * halo,
                0.26f * r1 + 0.2f * r2 + 0.12f * halo, 1};
  });
  logoWord(img, 512, 232, 17.0f, LogoAspect, 1.0f);
  glowTextCentred(img, 512, 336, 5.0f, "BEMUTATJA", {0.28f, 0.28f, 0.30f, 1}, {0.06f, 0.08f, 0.14f, 1},
                  LogoAspect, 5);
  clampImage(img);
  return img;
}

Image closingLogo() {
  // Drawn with alpha 0.5 under the alpha test, so only texels whose alpha
  // exceeds 0.2 show: alpha follows the brightness, and the faint outer glow
  // (which would add almost nothing) is cut away cleanly.
  Image img = renderScreen(1024, 512, 4.0f / 3.0f, [](float sx, float sy) {
    float dx = sx - 0.667f, dy = sy - 0.40f;
    float r1 = ringLight(dx, dy, 0.33f, 0.007f);
    return Rgba{0.30f * r1, 0.18f * r1, 0.26f * r1, r1};
  });
  logoWord(img, 512, 205, 14.0f, LogoAspect, 1.0f);
  glowTextCentred(img, 512, 390, 4.0f, "KÖSZÖNJÜK A FIGYELMET!", {0.30f, 0.30f, 0.32f, 1},
                  {0.10f, 0.06f, 0.12f, 1}, LogoAspect, 4);
  glowTextCentred(img, 512, 440, 3.0f, "ZENE ÉS KÉP: SAJÁT KÓD", {0.20f, 0.20f, 0.24f, 1},
                  {0.04f, 0.04f, 0.08f, 1}, LogoAspect, 3);
  for (Rgba& p : img.px) {
    float lum = std::max({p.r, p.g, p.b});
    p.a = clampf(lum * 6.0f, 0, 1);
  }
  clampImage(img);
  return img;
}

// ---- The effect strip ---------------------------------------------------------------------

Rgba palette(float t) {
  t -= std::floor(t);
  return {0.5f + 0.5f * std::cos(2 * Pi * (t + 0.0f)), 0.5f + 0.5f * std::cos(2 * Pi * (t + 0.33f)),
          0.5f + 0.5f * std::cos(2 * Pi * (t + 0.67f)), 1};
}

// Each effect is a function of (x, y) in -1..1 by -0.5625..0.5625 (16:9).
Rgba effect(int k, float x, float y) {
  switch (k) {
    case 1: {   // plasma
      float v = std::sin(x * 7) + std::sin(y * 9 + x * 3) + std::sin(std::sqrt(x * x * 40 + y * y * 60) + 1) +
                std::sin((x + y) * 5);
      return palette(v * 0.18f);
    }
    case 2: {   // tunnel
      float r = std::sqrt(x * x + y * y) + 1e-3f, a = std::atan2(y, x) / Pi;
      float u = 0.3f / r, v = a * 4;
      bool check = (int(std::floor(u * 4)) + int(std::floor(v * 2 + 8))) % 2 == 0;
      float fog = clampf(r * 1.6f, 0, 1);
      return check ? Rgba{0.9f * fog, 0.5f * fog, 0.9f * fog, 1} : Rgba{0.2f * fog, 0.3f * fog, 0.8f * fog, 1};
    }
    case 3: {   // rotating, zooming chequer with an xor pattern
      float c = std::cos(0.6f), s = std::sin(0.6f);
      float u = (x * c - y * s) * 6, v = (x * s + y * c) * 6;
      int iu = int(std::floor(u * 4)) & 15, iv = int(std::floor(v * 4)) & 15;
      float t = float(iu ^ iv) / 15.0f;
      return {0.2f + 0.8f * t, 0.8f * t * t, 0.3f + 0.5f * (1 - t), 1};
    }
    case 4: {   // fire
      float yy = 0.5625f - y;   // 0 at the bottom edge, where the fire burns hottest
      float n = fbm2(x * 3, yy * 4 - 1, 501, 4);
      float heat = clampf(1.0f - yy * 1.1f + n * 0.6f, 0, 1);
      heat = heat * heat;
      return {clampf(heat * 2.0f, 0, 1), clampf(heat * 1.3f - 0.3f, 0, 1), clampf(heat * 1.5f - 1.0f, 0, 1), 1};
    }
    case 5: {   // star field streaking out of the centre
      Rgba c{0.02f, 0.02f, 0.06f, 1};
      Rng rng = makeRng(505);
      for (int i = 0; i < 90; i++) {
        float a = nextRange(rng, 0, 2 * Pi), r0 = nextRange(rng, 0.05f, 1.0f), len = r0 * 0.25f;
        float ca = std::cos(a), sa = std::sin(a);
        float along = x * ca + y * sa, side = -x * sa + y * ca;
        if (along > r0 && along < r0 + len && std::fabs(side) < 0.006f + r0 * 0.006f) {
          float k = (along - r0) / len;
          c = addc(c, {k, k, k * 1.1f, 0});
        }
      }
      return c;
    }
    case 6: {   // interference of two ring sources
      float d1 = std::sqrt((x - 0.35f) * (x - 0.35f) + y * y), d2 = std::sqrt((x + 0.4f) * (x + 0.4f) + (y - 0.2f) * (y - 0.2f));
      bool a = int(d1 * 24) % 2 == 0, b = int(d2 * 24) % 2 == 0;
      return a != b ? Rgba{0.2f, 0.9f, 0.8f, 1} : Rgba{0.05f, 0.1f, 0.3f, 1};
    }
    case 7: {   // metaballs
      const float balls[4][3] = {{-0.5f, -0.1f, 0.05f}, {0.1f, 0.2f, 0.07f}, {0.5f, -0.2f, 0.04f}, {-0.1f, -0.3f, 0.03f}};
      float f = 0;
      for (const auto& b : balls) f += b[2] / ((x - b[0]) * (x - b[0]) + (y - b[1]) * (y - b[1]) + 1e-4f);
      float inside = smoothstepf(0.9f, 1.1f, f);
      float rim = std::exp(-std::fabs(f - 1.0f) * 6);
      return {0.9f * inside + 0.4f * rim, 0.3f * inside + 0.9f * rim, 0.6f * inside + 0.9f * rim, 1};
    }
    case 8: {   // julia set
      float zx = x * 1.5f, zy = y * 1.5f;
      int i = 0;
      for (; i < 64 && zx * zx + zy * zy < 4; i++) {
        float t = zx * zx - zy * zy - 0.8f;
        zy = 2 * zx * zy + 0.156f;
        zx = t;
      }
      return i == 64 ? Rgba{0, 0, 0, 1} : palette(float(i) / 24.0f + 0.6f);
    }
    default: {   // copper bars behind a sine wave
      float bar = 0.5f + 0.5f * std::sin(y * 40);
      Rgba c = mixc({0.1f, 0.0f, 0.2f, 1}, {0.9f, 0.5f, 0.1f, 1}, bar * bar);
      float wave = 0.25f * std::sin(x * 6);
      float line = std::exp(-std::fabs(y - wave) * 40);
      return addc(c, {line, line, line, 0});
    }
  }
}

Image effectPicture(int k) {
  // Shown 0.24 x 0.18 of a 4:3 screen, a 16:9 frame: 256 x 128 pixels, so a
  // font pixel is 1.125 picture pixels wide per one tall.
  const int W = 256, H = 128;
  Image img = makeImage(W, H, {0, 0, 0, 1});
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      Rgba s{0, 0, 0, 0};
      for (int q = 0; q < 4; q++) {
        float fx = ((x + 0.25f + 0.5f * (q & 1)) / W) * 2 - 1;
        float fy = (((y + 0.25f + 0.5f * (q >> 1)) / H) * 2 - 1) * 0.5625f;
        Rgba c = effect(k, fx, fy);
        s = {s.r + c.r * 0.25f, s.g + c.g * 0.25f, s.b + c.b * 0.25f, 1};
      }
      // The effect sits inside a dark frame; the picture is added to the screen.
      float edge = std::min({float(x), float(W - 1 - x), float(y) * 2, float(H - 1 - y) * 2});
      float inside = smoothstepf(5.0f, 7.0f, edge);
      float frame = (1 - smoothstepf(0.5f, 1.5f, std::fabs(edge - 3.0f)));
      float k3 = 0.3f;
      pixel(img, x, y) = {s.r * k3 * inside + 0.25f * frame, s.g * k3 * inside + 0.25f * frame,
                          s.b * k3 * inside + 0.28f * frame, 1};
    }
  static const char* Labels[9] = {"PLAZMA", "ALAGÚT", "FORGÓ", "TŰZ", "CSILLAGOK", "KÖRÖK", "CSEPPEK", "FRAKTÁL", "HULLÁM"};
  // Label in a dark box, bottom left, and the number, top right.
  const float aspect = 1.125f, cell = 2.0f;
  float w = textWidth(Labels[k - 1], cell, aspect);
  for (int y = H - 30; y < H - 9; y++)
    for (int x = 9; x < int(w + 20) && x < W; x++) pixel(img, x, y) = scalec(pixel(img, x, y), 0.25f);
  drawText(img, 14, H - 28, cell, Labels[k - 1], {0.34f, 0.34f, 0.36f, 1}, false, aspect);
  std::string number = std::to_string(k);
  drawText(img, W - 14 - textWidth(number, 2.0f, aspect), 10, 2.0f, number, {0.34f, 0.3f, 0.2f, 1}, false, aspect);
  clampImage(img);
  return img;
}

}  // namespace

bool writePictures(const std::string& root, std::vector<std::string>& log) {
  const std::string dir = root + "/tex/";
  if (!writeTga(dir + "betoltk.tga", loadingScreen(), 24, true)) return false;
  if (!writeTga(dir + "betoltcsik.tga", loadingBar(), 24, false)) return false;
  if (!writeTga(dir + "elogo.tga", openingLogo(), 24, true)) return false;
  if (!writeTga(dir + "vlogo.tga", closingLogo(), 32, true)) return false;
  for (int k = 1; k <= 9; k++)
    if (!writeTga(dir + "ef_" + std::to_string(k) + ".tga", effectPicture(k), 24, k % 2 == 0)) return false;
  log.push_back("pictures: loading screen and bar, two logos, nine strip pictures");
  return true;
}
