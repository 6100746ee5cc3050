// The sky pictures: three panoramas (dusk, sunset, day) that the domes wrap
// around the viewer, an added cloud layer and the distant mountain ridge.
// A panorama's u is the direction around the viewer (u = 0.5 looks towards
// world -z, the opening shot's view) and its v the elevation from -30 degrees
// (v = 0) to the zenith (v = 1), matching the domes' coordinates.
#include "datagen.h"
#include <algorithm>

namespace {

constexpr int SkyW = 512, SkyH = 256;

float elevationOf(float v) { return v * 120.0f - 30.0f; }

// Angle in degrees between the panorama point (u, v) and a direction given by
// its own u and elevation.
float angleTo(float u, float v, float u0, float elev0) {
  auto dir = [](float uu, float e) {
    float a = 2 * Pi * uu, er = e * Pi / 180;
    return Vec3{std::cos(er) * std::sin(a), std::sin(er), std::cos(er) * std::cos(a)};
  };
  float c = clampf(dot(dir(u, elevationOf(v)), dir(u0, elev0)), -1.0f, 1.0f);
  return std::acos(c) * 180 / Pi;
}

// A vertical colour ramp: (elevation, colour) stops in increasing elevation.
Rgba ramp(float elev, const std::vector<std::pair<float, Rgba>>& stops) {
  if (elev <= stops.front().first) return stops.front().second;
  for (size_t i = 1; i < stops.size(); i++)
    if (elev <= stops[i].first) {
      float t = (elev - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
      return mixc(stops[i - 1].second, stops[i].second, smoothstepf(0, 1, t));
    }
  return stops.back().second;
}

Rgba add(Rgba a, Rgba b, float k) { return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k, 1}; }

// Stars: a hashed sparse field, brighter near the zenith where the sky is darkest.
float stars(float u, float v, uint32_t seed) {
  int x = int(u * SkyW), y = int(v * SkyH);
  uint32_t h = hash3i(x, y, 0, seed);
  if ((h & 1023) > 9) return 0;
  return 0.25f + float((h >> 10) & 255) / 255.0f * 0.75f;
}

Image dusk() {
  Image img = paintTexture(SkyW, SkyH, [](float u, float v) {
    float e = elevationOf(v);
    Rgba c = ramp(e, {{-30, {0.02f, 0.018f, 0.035f, 1}},
                      {-2, {0.05f, 0.03f, 0.06f, 1}},
                      {0.5f, {0.26f, 0.09f, 0.15f, 1}},
                      {8, {0.15f, 0.06f, 0.16f, 1}},
                      {25, {0.05f, 0.035f, 0.13f, 1}},
                      {90, {0.012f, 0.015f, 0.06f, 1}}});
    // Afterglow stronger towards the opening view.
    float glow = std::exp(-angleTo(u, v, 0.5f, 0.0f) / 35.0f) * std::exp(-std::fabs(e) / 6.0f);
    c = add(c, {0.2f, 0.07f, 0.05f, 1}, glow);
    if (e > 10) c = add(c, {0.3f, 0.3f, 0.34f, 1}, stars(u, v, 201) * smoothstepf(10, 30, e));
    // A ringed planet, up and to the side of the opening view.
    float d = angleTo(u, v, 0.56f, 24.0f);
    float disc = 1 - smoothstepf(3.8f, 4.2f, d);
    float shade = clampf(0.35f + 0.65f * (angleTo(u, v, 0.58f, 26.0f) < 4.2f ? 1.0f : 0.3f), 0, 1);
    c = mixc(c, {0.22f * shade, 0.16f * shade, 0.24f * shade, 1}, disc);
    float du = (u - 0.56f) * 360 * std::cos(24 * Pi / 180), dv = elevationOf(v) - 24.0f;
    float ru = du * 0.96f + dv * 0.28f, rv = -du * 0.28f + dv * 0.96f;
    float ring = std::sqrt(ru * ru + (rv * 4) * (rv * 4));
    float ringBand = (1 - smoothstepf(0.0f, 0.5f, std::fabs(ring - 7.0f))) * (rv < 0 || d > 4.2f ? 1.0f : 0.0f);
    c = add(c, {0.2f, 0.17f, 0.14f, 1}, ringBand);
    c = add(c, {0.06f, 0.03f, 0.06f, 1}, std::exp(-d / 6.0f) * 0.8f);
    return c;
  });
  return img;
}

Image sunset() {
  return paintTexture(SkyW, SkyH, [](float u, float v) {
    float e = elevationOf(v);
    Rgba c = ramp(e, {{-30, {0.05f, 0.02f, 0.02f, 1}},
                      {-1, {0.12f, 0.04f, 0.02f, 1}},
                      {1, {0.40f, 0.17f, 0.04f, 1}},
                      {10, {0.28f, 0.09f, 0.05f, 1}},
                      {30, {0.12f, 0.03f, 0.07f, 1}},
                      {90, {0.04f, 0.015f, 0.07f, 1}}});
    float d = angleTo(u, v, 0.75f, 2.0f);
    c = add(c, {0.45f, 0.3f, 0.1f, 1}, 1 - smoothstepf(5.5f, 6.0f, d));
    c = add(c, {0.25f, 0.1f, 0.02f, 1}, std::exp(-d / 18.0f));
    // Long lit cloud streaks low over the horizon.
    float streak = fbm2(u * 8, e / 3.0f, 211, 4, 8, 0);
    float band = smoothstepf(2, 6, e) * smoothstepf(26, 12, e);
    float cloud = smoothstepf(0.05f, 0.4f, streak) * band;
    Rgba lit = mixc({0.18f, 0.04f, 0.08f, 1}, {0.45f, 0.2f, 0.08f, 1}, std::exp(-d / 50.0f));
    return mixc(c, lit, cloud * 0.85f);
  });
}

Image daylight() {
  return paintTexture(SkyW, SkyH, [](float u, float v) {
    float e = elevationOf(v);
    Rgba c = ramp(e, {{-30, {0.1f, 0.11f, 0.12f, 1}},
                      {-1, {0.16f, 0.18f, 0.2f, 1}},
                      {1, {0.24f, 0.28f, 0.33f, 1}},
                      {15, {0.11f, 0.17f, 0.3f, 1}},
                      {50, {0.05f, 0.11f, 0.26f, 1}},
                      {90, {0.03f, 0.08f, 0.22f, 1}}});
    float d = angleTo(u, v, 0.25f, 30.0f);
    c = add(c, {0.5f, 0.45f, 0.3f, 1}, 1 - smoothstepf(2.5f, 3.0f, d));
    c = add(c, {0.16f, 0.14f, 0.08f, 1}, std::exp(-d / 12.0f));
    // Fair-weather clouds: puffy, brighter on top, thinning towards the zenith.
    float n = fbm2(u * 10, e / 7.0f, 221, 5, 10, 0);
    float band = smoothstepf(1, 6, e) * smoothstepf(45, 20, e);
    float cloud = smoothstepf(0.0f, 0.35f, n) * band;
    float top = smoothstepf(-0.1f, 0.3f, fbm2(u * 10, e / 7.0f + 0.3f, 221, 5, 10, 0) - n + 0.2f);
    Rgba puff = mixc({0.17f, 0.18f, 0.22f, 1}, {0.34f, 0.34f, 0.35f, 1}, top);
    return mixc(c, puff, cloud);
  });
}

Image cloudLayer() {
  return paintTexture(512, 128, [](float u, float v) {
    float n = tileNoise(u, v, 12, 3, 231, 5);
    float cover = smoothstepf(0.05f, 0.45f, n);
    float envelope = std::sin(Pi * v);
    float k = cover * envelope * 0.13f;
    return Rgba{k * 0.95f, k, k * 1.1f, 1};
  });
}

Image ridge() {
  return paintTexture(256, 64, [](float u, float v) {
    float n = tileNoise(u, v, 16, 4, 241, 4);
    float snow = smoothstepf(0.72f, 0.85f, v + n * 0.15f);
    Rgba rock = mixc({0.05f, 0.055f, 0.08f, 1}, {0.1f, 0.11f, 0.15f, 1}, v);
    rock = add(rock, {0.02f, 0.02f, 0.03f, 1}, n);
    return mixc(rock, {0.24f, 0.25f, 0.3f, 1}, snow * 0.8f);
  });
}

}  // namespace

bool writeSkyTextures(const std::string& dir, std::vector<std::string>& log) {
  if (!writeTga(dir + "egbolt.tga", dusk(), 24, false)) return false;
  if (!writeTga(dir + "egbolt2.tga", sunset(), 24, false)) return false;
  if (!writeTga(dir + "egbolt3.tga", daylight(), 24, false)) return false;
  if (!writeTga(dir + "felhok.tga", cloudLayer(), 24, false)) return false;
  if (!writeTga(dir + "hegyek.tga", ridge(), 24, false)) return false;
  log.push_back("sky pictures: egbolt, egbolt2, egbolt3, clouds, ridge");
  return true;
}
