// The landscape: a 256 x 256 height map ("hma1.dat", elevation in the blue
// byte) and colour map ("hma2.dat"), both 24-bit bitmaps, plus the ground and
// water textures. The ring group stands at cell (64, 64) in a flat green
// meadow at elevation 127 (ground height -0.5); hills, a lake and a rim of
// rocky, snow-capped mountains lie farther out and hide the map's edges.
#include "datagen.h"
#include <algorithm>

namespace {
constexpr float CentreRow = 64, CentreColumn = 64;
constexpr float MeadowRadius = 15;       // cells of exactly level meadow
constexpr float LakeRow = 74, LakeColumn = 99, LakeRadius = 11;
constexpr int WaterLevel = 121;
// The whole map lies one elevation step (half a unit) below the scene's zero.
// The script's low shots hold the eye 0.15 to 0.23 up, and the camera's
// damped glide carries it below its target height on the way there, at low
// frame rates a little below zero; the ground must stay more than the near
// plane's 0.1 beneath it. The ring group's models reach down to this ground.
constexpr int Lowered = 1;

float rawElevation(int r, int c) {
  float d = std::hypot(r - CentreRow, c - CentreColumn);
  float hills = fbm2(r / 22.0f, c / 22.0f, 301, 4) * 13.0f * smoothstepf(MeadowRadius, 34, d);
  float ridged = 1.0f - std::fabs(fbm2(r / 15.0f, c / 15.0f, 302, 5));
  float mountains = smoothstepf(46, 84, d) * (45.0f + 60.0f * ridged * ridged);
  float dl = std::hypot(r - LakeRow, c - LakeColumn);
  float lake = 14.0f * (1.0f - smoothstepf(LakeRadius * 0.4f, LakeRadius * 1.3f, dl));
  return 128.0f + hills + mountains - lake;
}
}  // namespace

TerrainSample terrainCell(int r, int c) {
  float d = std::hypot(r - CentreRow, c - CentreColumn);
  int e = d < MeadowRadius ? 128 : int(std::lround(rawElevation(r, c)));
  bool water = e <= WaterLevel && std::hypot(r - LakeRow, c - LakeColumn) < LakeRadius * 1.6f;
  if (water) e = WaterLevel;
  e = std::clamp(e - Lowered, 1, 254);   // 0 would freeze the renderer's light factor

  // Meadow green with a little variation; green stays above red + blue, the
  // renderer's test for a grass tuft.
  float n1 = fbm2(r / 6.0f, c / 6.0f, 311, 3), n2 = fbm2(r / 9.0f, c / 9.0f, 312, 2);
  float patch = fbm2(r / 20.0f, c / 20.0f, 313, 3);
  float red = 36 + 10 * n2 + 14 * patch, green = 84 + 12 * n1 + 18 * patch, blue = 24 + 5 * n2 - 4 * patch;
  green = std::max(green, red + blue + 12);
  // Higher up: dry olive grass, then rock, then snow; steep ground is rock.
  float slope = 0;
  for (int k = 0; k < 4; k++) {
    static const int dr[4] = {1, -1, 0, 0}, dc[4] = {0, 0, 1, -1};
    slope = std::max(slope, std::fabs(rawElevation(r + dr[k], c + dc[k]) - rawElevation(r, c)));
  }
  const float level = float(e + Lowered);   // colours as on the unlowered map
  float rock = std::max(smoothstepf(168, 190, level), smoothstepf(2.5f, 4.5f, slope));
  float olive = smoothstepf(145, 168, level);
  float snow = smoothstepf(206, 220, level + 8 * n1);
  auto blend = [&](float tr, float tg, float tb, float k) {
    red = mixf(red, tr, k);
    green = mixf(green, tg, k);
    blue = mixf(blue, tb, k);
  };
  blend(72, 86, 30, olive * 0.8f);
  blend(104 + 8 * n1, 96 + 8 * n1, 90 + 8 * n1, rock);
  blend(225, 228, 236, snow);
  if (water) {
    red = 26;
    green = 60 + 6 * n1;
    blue = 112;
  } else if (e + Lowered <= WaterLevel + 2 && std::hypot(r - LakeRow, c - LakeColumn) < LakeRadius * 1.8f) {
    red = 142;
    green = 128;
    blue = 88;   // sandy shore
  }
  return {e, std::clamp(int(std::lround(red)), 0, 255), std::clamp(int(std::lround(green)), 0, 255),
          std::clamp(int(std::lround(blue)), 0, 255)};
}

namespace {

Image groundTexture() {
  // Neutral and soft: the cell colours tint it, and without mipmaps fine
  // contrast would shimmer in the distance.
  return paintTexture(256, 256, [](float u, float v) {
    float blotch = tileNoise(u, v, 3, 3, 321, 3);
    float grain = tileNoise(u, v, 24, 24, 322, 2);
    float k = 0.46f + blotch * 0.07f + grain * 0.04f;
    return Rgba{k * 1.02f, k, k * 0.94f, 1};
  });
}

Image waterTexture() {
  return paintTexture(256, 256, [](float u, float v) {
    float w = tileNoise(u, v, 8, 8, 331, 4);
    float ripple = 0.5f + 0.5f * std::sin(2 * Pi * (v * 12 + w * 1.5f));
    float k = 0.7f + 0.3f * ripple;
    return Rgba{0.10f * k, 0.24f * k, 0.38f * k + 0.04f, 1};
  });
}

}  // namespace

bool writeTerrain(const std::string& root, std::vector<std::string>& log) {
  // The loader puts the n-th pixel of the file (rows bottom to top) into
  // cell row n / side, column side - n % side: rows run up the picture and
  // columns are mirrored. Column 0 is never read.
  const int N = MapSide;
  Image height = makeImage(N, N, {0, 0, 0, 1}), colour = makeImage(N, N, {0, 0, 0, 1});
  int meadow = 0, water = 0, lowest = 255, highest = 0;
  for (int r = 0; r < N; r++)
    for (int x = 0; x < N; x++) {
      TerrainSample s = terrainCell(r, N - x);
      float e = s.elevation / 255.0f;
      pixel(height, x, N - 1 - r) = {e, e, e, 1};
      pixel(colour, x, N - 1 - r) = {s.red / 255.0f, s.green / 255.0f, s.blue / 255.0f, 1};
      if (s.green > s.red + s.blue) meadow++;
      if (s.elevation == WaterLevel - Lowered && s.blue > s.green && s.blue > s.red) water++;
      lowest = std::min(lowest, s.elevation);
      highest = std::max(highest, s.elevation);
    }
  const std::string dir = root + "/map/";
  if (!writeBmp(dir + "2map/hma1.dat", height)) return false;
  if (!writeBmp(dir + "2map/hma2.dat", colour)) return false;
  if (!writeTga(dir + "map_t/0.tex", groundTexture(), 24, false)) return false;
  if (!writeTga(dir + "map_t/viz.tga", waterTexture(), 24, false)) return false;
  log.push_back("map " + std::to_string(N) + " x " + std::to_string(N) + ": elevation " + std::to_string(lowest) +
                ".." + std::to_string(highest) + ", " + std::to_string(meadow) + " grass cells, " +
                std::to_string(water) + " water cells");
  return true;
}
