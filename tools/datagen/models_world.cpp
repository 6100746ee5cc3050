// The temple of the orbit scene (harmadik), the two grass tufts that the
// landscape scatters over green cells (fu_m, fu_n), and the three sky domes
// (egbolt1..3) that the frame keeps centred on the eye.
#include "datagen.h"
#include <algorithm>

// World x and z of the seven fire origins of the orbit scene; the particles
// start at height 42, so each bowl's embers lie just below that.
const float FireBowlPositions[FireBowlCount][2] = {
    {-32.0f, 5.3f}, {30.0f, 5.3f}, {-0.789f, -24.73f}, {18.5f, -15.5f}, {-22.8f, -15.4f}, {20.5f, 27.9f}, {-23.5f, 27.9f},
};

namespace {
constexpr float ColumnTop = 40.0f;
constexpr float TowerTop = 42.0f;
constexpr float PedestalTop = 43.8f;   // the large statue stands here

// A flat horizontal disc (or ring) facing up, textured by its world x and z.
void addPlanarDisc(Part& part, float inner, float outer, float y, int segments, int rings, float uvScale) {
  for (int j = 0; j < rings; j++)
    for (int i = 0; i < segments; i++) {
      float r0 = mixf(inner, outer, float(j) / rings), r1 = mixf(inner, outer, float(j + 1) / rings);
      float a0 = 2 * Pi * i / segments, a1 = 2 * Pi * (i + 1) / segments;
      Vec3 p[4] = {{r0 * std::sin(a0), y, r0 * std::cos(a0)},
                   {r0 * std::sin(a1), y, r0 * std::cos(a1)},
                   {r1 * std::sin(a1), y, r1 * std::cos(a1)},
                   {r1 * std::sin(a0), y, r1 * std::cos(a0)}};
      Vertex v[4];
      for (int k = 0; k < 4; k++) v[k] = {p[k], {0, 1, 0}, p[k].x * uvScale, p[k].z * uvScale};
      if (r0 > 0) part.tris.insert(part.tris.end(), {v[0], v[2], v[1]});
      part.tris.insert(part.tris.end(), {v[0], v[3], v[2]});
    }
}

// A vertical card of the given width and height, standing on `base` and facing
// `facing` degrees around y; both sides when `twoSided`.
void addCard(Part& part, Vec3 base, float width, float height, float facing, float u0, float u1, bool twoSided) {
  float a = facing * Pi / 180;
  Vec3 side{std::cos(a) * width * 0.5f, 0, -std::sin(a) * width * 0.5f};
  Vec3 n{std::sin(a), 0, std::cos(a)};
  Vec3 p0 = base - side, p1 = base + side, p2 = base + side + Vec3{0, height, 0}, p3 = base - side + Vec3{0, height, 0};
  Vertex v0{p0, n, u0, 0}, v1{p1, n, u1, 0}, v2{p2, n, u1, 1}, v3{p3, n, u0, 1};
  part.tris.insert(part.tris.end(), {v0, v1, v2, v0, v2, v3});
  if (twoSided) {
    Vec3 m = n * -1.0f;
    v0.n = v1.n = v2.n = v3.n = m;
    part.tris.insert(part.tris.end(), {v0, v2, v1, v0, v3, v2});
  }
}
}  // namespace

Model buildTemple() {
  Model m;
  m.name = "harmadik";

  // Stepped tower with battered walls, a cornice and the statue's drum on top.
  Part tower;
  tower.material = {"homokko.tga"};
  addLathe(tower,
           {{0.0f, 0.0f},    {13.0f, 0.0f},  {12.5f, 7.0f},  {11.0f, 7.0f},  {10.6f, 15.0f},        {9.3f, 15.0f},
            {9.0f, 23.0f},   {7.9f, 23.0f},  {7.6f, 31.0f},  {6.6f, 31.0f},  {6.4f, 38.6f},         {7.4f, 39.6f},
            {8.3f, 41.2f},   {8.3f, 42.0f},  {2.7f, 42.0f},  {2.45f, 42.3f}, {2.45f, 43.45f},       {2.75f, 43.55f},
            {2.75f, PedestalTop}, {0.0f, PedestalTop}},
           24, 6.0f, 0.12f, false);

  // Bridges from the cornice out to every fire column.
  Part bridges;
  bridges.material = {"homokko.tga"};
  for (const auto& fp : FireBowlPositions) {
    float dist = std::sqrt(fp[0] * fp[0] + fp[1] * fp[1]);
    size_t from = bridges.tris.size();
    addBox(bridges, {-0.6f, ColumnTop - 0.9f, 7.0f}, {0.6f, ColumnTop - 0.2f, dist}, 0.25f);
    rotatePart(bridges, from, AxisY, std::atan2(fp[0], fp[1]) * 180 / Pi);
  }

  Part columns;
  columns.material = {"oszlop.tga"};
  for (const auto& fp : FireBowlPositions) {
    size_t from = columns.tris.size();
    addLathe(columns,
             {{0.0f, 0.0f}, {1.5f, 0.0f}, {1.5f, 0.8f}, {1.15f, 1.1f}, {0.85f, 1.4f}, {0.8f, 37.6f}, {1.05f, 38.4f},
              {1.35f, 39.3f}, {1.35f, ColumnTop}, {0.0f, ColumnTop}},
             12, 3.0f, 0.08f, false);
    translatePart(columns, from, {fp[0], 0, fp[1]});
  }

  // Fire bowls: a stem and a wide cup whose rim is just under the fire origin.
  Part bowls;
  bowls.material = {"bronz.tga"};
  for (const auto& fp : FireBowlPositions) {
    size_t from = bowls.tris.size();
    addLathe(bowls,
             {{0.0f, ColumnTop}, {0.55f, ColumnTop}, {0.4f, 40.5f}, {0.5f, 40.8f}, {0.95f, 41.2f}, {1.45f, 41.65f},
              {1.75f, 41.95f}, {1.85f, 42.05f}, {1.72f, 42.1f}, {1.5f, 41.85f}, {0.9f, 41.6f}, {0.0f, 41.55f}},
             24, 3.0f, 0.5f, true);
    translatePart(bowls, from, {fp[0], 0, fp[1]});
  }

  // Glowing embers in each bowl and a few flame cards over them (added light).
  Part embers;
  embers.material = {"alphablendingl", "parazs.tga"};
  for (const auto& fp : FireBowlPositions) {
    size_t from = embers.tris.size();
    addLathe(embers, {{0.0f, 41.8f}, {0.7f, 41.75f}, {1.45f, 41.68f}}, 16, 2.0f, 1.0f, true);
    translatePart(embers, from, {fp[0], 0, fp[1]});
  }
  Part flames;
  flames.material = {"alphablending", "lang.tga"};
  for (const auto& fp : FireBowlPositions)
    for (int k = 0; k < 3; k++) addCard(flames, {fp[0], 41.6f, fp[1]}, 2.2f, 2.6f, 60.0f * k, 0, 1, true);

  // Lit slits in the tower walls, one ring per tier.
  Part windows;
  windows.material = {"alphablending3", "ablak.tga"};
  const float tiers[4][3] = {{3.0f, 12.8f, 12.4f}, {10.0f, 10.85f, 10.6f}, {18.0f, 9.2f, 9.0f}, {26.0f, 7.8f, 7.6f}};
  for (const auto& tier : tiers)
    for (int k = 0; k < 12; k++) {
      float a = 360.0f * (k + 0.5f) / 12;
      float rad = mixf(tier[1], tier[2], 0.35f) + 0.06f;
      float ar = a * Pi / 180;
      addCard(windows, {rad * std::sin(ar), tier[0], rad * std::cos(ar)}, 0.7f, 2.4f, a, 0, 1, false);
    }

  // Paved floor around the temple: two textures, so it is drawn unshaded.
  Part floor;
  floor.material = {"padlo.tga", "reszlet_MULTI_ko.tga"};
  addPlanarDisc(floor, 0.0f, 50.0f, 0.0f, 48, 6, 0.125f);

  m.parts = {tower, bridges, columns, bowls, embers, flames, windows, floor};
  return m;
}

Model buildGrass(bool nearVariant) {
  // One tuft fills one 4 x 4 terrain cell centred on the origin; it must stay
  // under the camera's lowest flight height (0.15), so blades are short.
  Model m;
  m.name = nearVariant ? "fu_n" : "fu_m";
  const std::string blades = nearVariant ? "fu_n.tga" : "fu_m.tga";
  Rng rng = makeRng(nearVariant ? 22 : 11);

  // Scattered cards; each shows a quarter of the blade picture.
  Part main;
  main.material = {blades};
  int count = nearVariant ? 52 : 40;
  for (int i = 0; i < count; i++) {
    Vec3 base{nextRange(rng, -1.85f, 1.85f), -0.01f, nextRange(rng, -1.85f, 1.85f)};
    float u0 = float(nextU32(rng) % 4) * 0.25f;
    addCard(main, base, nextRange(rng, 0.5f, 0.85f), nextRange(rng, 0.085f, 0.13f), nextRange(rng, 0.0f, 180.0f),
            u0, u0 + 0.25f, false);
  }
  // Cards along the cell's edges, so neighbouring tufts join up.
  Part edges;
  edges.material = {blades};
  // Jittered in place and angle: cards in a straight row would show the
  // cell grid to a camera looking along it.
  for (int i = 0; i < 8; i++) {
    float t = -1.5f + (i % 4) + nextRange(rng, -0.3f, 0.3f), across = -1.95f + nextRange(rng, -0.15f, 0.3f);
    Vec3 base = i < 4 ? Vec3{t, -0.01f, across} : Vec3{across, -0.01f, t};
    float u0 = float(i % 4) * 0.25f;
    float facing = (i < 4 ? 0.0f : 90.0f) + nextRange(rng, -30.0f, 30.0f);
    addCard(edges, base, 1.0f, nextRange(rng, 0.08f, 0.11f), facing, u0, u0 + 0.25f, false);
  }
  // Accessories of the whole model, which the tuft pass does not draw.
  Part flowers;
  flowers.material = {"virag.tga"};
  for (int i = 0; i < 5; i++) {
    Vec3 base{nextRange(rng, -1.5f, 1.5f), 0.0f, nextRange(rng, -1.5f, 1.5f)};
    float f = nextRange(rng, 0.0f, 180.0f);
    addCard(flowers, base, 0.16f, 0.15f, f, 0, 1, false);
    addCard(flowers, base, 0.16f, 0.15f, f + 90.0f, 0, 1, false);
  }
  Part pebbles;
  pebbles.material = {"kavics.tga"};
  for (int i = 0; i < 3; i++) {
    size_t from = pebbles.tris.size();
    addSphere(pebbles, {0, 0, 0}, {0.09f, 0.04f, 0.07f}, 8, 4, 1.0f, 1.0f);
    rotatePart(pebbles, from, AxisY, nextRange(rng, 0.0f, 180.0f));
    translatePart(pebbles, from, {nextRange(rng, -1.6f, 1.6f), 0.0f, nextRange(rng, -1.6f, 1.6f)});
  }
  m.parts = {main, edges, flowers, pebbles};
  return m;
}

// The sky is split by elevation over the three domes, each part 1 carrying
// the sky picture (the script swaps that picture on all three at once):
// egbolt1 the cap from 30 degrees up, egbolt2 the band from 8 to 30 degrees
// plus an added cloud layer, egbolt3 the band from -30 to 8 degrees plus a
// ring of distant mountains. The picture's v runs from -30 degrees (0) to the
// zenith (1), so all three bands line up. The radius keeps the sky behind the
// landscape's farthest cells (about 570 units) and well inside the far plane.
Model buildSkyDome(int index) {
  constexpr float Radius = 1500.0f;
  Model m;
  m.name = "egbolt" + std::to_string(index);
  m.noCelShading = true;
  auto band = [&](Part& part, float radius, float lowDeg, float highDeg, int rings, float vLow, float vHigh,
                  float uRepeat) {
    // Normals point inwards, at the viewer in the middle.
    addSurface(
        part, 48, rings,
        [&](float s, float t) {
          float a = 2 * Pi * s, e = mixf(lowDeg, highDeg, t) * Pi / 180;
          return Vec3{radius * std::cos(e) * std::sin(a), radius * std::sin(e), radius * std::cos(e) * std::cos(a)};
        },
        uRepeat, 1.0f, true);
    size_t n = size_t(48) * rings * 6;
    for (size_t i = part.tris.size() - n; i < part.tris.size(); i++) {
      Vertex& v = part.tris[i];
      float e = std::asin(clampf(v.p.y / radius, -1.0f, 1.0f)) * 180 / Pi;
      v.v = mixf(vLow, vHigh, (e - lowDeg) / (highDeg - lowDeg));
    }
  };
  auto skyV = [](float deg) { return (deg + 30.0f) / 120.0f; };
  Part sky;
  sky.material = {"egbolt.tga"};
  if (index == 1) band(sky, Radius, 30.0f, 90.0f, 8, skyV(30), skyV(90), 1.0f);
  if (index == 2) band(sky, Radius, 8.0f, 30.0f, 4, skyV(8), skyV(30), 1.0f);
  if (index == 3) band(sky, Radius, -30.0f, 8.0f, 5, skyV(-30), skyV(8), 1.0f);
  m.parts.push_back(sky);

  if (index == 2) {
    // Added clouds in front of the bands already drawn (this slot's own band
    // and the cap), never over the lower band that the next slot draws.
    Part clouds;
    clouds.material = {"alphablending2", "felhok.tga"};
    band(clouds, 1400.0f, 10.0f, 58.0f, 6, 0.0f, 1.0f, 2.0f);
    m.parts.push_back(clouds);
  }
  if (index == 3) {
    // Mountains on the horizon: a ring whose top edge follows a ridge line.
    Part ridge;
    ridge.material = {"hegyek.tga"};
    const float R = 1300.0f;
    const int N = 96;
    for (int i = 0; i < N; i++) {
      auto top = [&](int k) {
        float s = float(k % N) / N;
        float h = 2.5f + 3.2f * (0.5f + 0.5f * fbm2(s * 12.0f, 0.5f, 77, 4, 12, 0));
        return h * Pi / 180;
      };
      float a0 = 2 * Pi * i / N, a1 = 2 * Pi * (i + 1) / N;
      float t0 = top(i), t1 = top(i + 1), b = -10.0f * Pi / 180;
      auto at = [&](float a, float e) { return Vec3{R * std::cos(e) * std::sin(a), R * std::sin(e), R * std::cos(e) * std::cos(a)}; };
      Vec3 n0 = normalize(at(a0, 0) * -1.0f), n1 = normalize(at(a1, 0) * -1.0f);
      float u0 = float(i) / N * 8, u1 = float(i + 1) / N * 8;
      Vertex p00{at(a0, b), n0, u0, 0}, p10{at(a1, b), n1, u1, 0};
      Vertex p01{at(a0, t0), n0, u0, (t0 - b) / (16.0f * Pi / 180)}, p11{at(a1, t1), n1, u1, (t1 - b) / (16.0f * Pi / 180)};
      ridge.tris.insert(ridge.tris.end(), {p00, p11, p10, p00, p01, p11});
    }
    m.parts.push_back(ridge);
  }
  return m;
}
