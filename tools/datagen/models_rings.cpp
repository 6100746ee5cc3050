// The ring group of the landscape and ring scenes, all built around their own
// origin (the script places them at one spot of the meadow): the stand with its
// cage and mirror ball (gyuruk), the ground ring (gyuru1), seven floating rings
// that bob up and down by up to one unit (gyuru2..8), the spinning sheaf of
// light inside them (nyalab), the circle of holed stones around the group
// (korengeteg) and the rainbow beside it (szivarvany).
#include "datagen.h"
#include <algorithm>

namespace {
constexpr float CageBase = 3.0f;     // radius of the cage at the ground
constexpr float CageTop = 5.6f;      // height where the cage arcs meet the pole
constexpr int CageArcs = 6;
// The meadow lies half a unit below the group's origin (the terrain's own
// comment says why). What stands on it low and wide, the plinth, the ground
// ring and its stones, stays below the lowest shots' eye (0.15 up) by more
// than the near plane's distance, so the camera's glide over it never cuts
// into it; the cage's feet come down to the ring.
constexpr float Ground = -0.5f;
}  // namespace

namespace {
// Where arc k stands around the pole, in radians. The camera's damped glide
// takes another path at every frame rate, and below about 35 frames per
// second it crosses the cage's surface several times a run (at eye height
// 0.15 on the moves between the low shots, about 1.5 to 2 up late in the
// ring scene, about 3 up at the landscape's fourth shot). The cage's size
// and this turn were chosen together, by running the script's camera at
// every whole rate from 10 to 60 and at 72, 90, 120 and 144, as the pair
// that leaves the fewest rates where a crossing meets an arc; no pair leaves
// none, and the arcs still stand in the way at 12, 22, 23, 24, 29 and 33.
float cageArcAngle(int k) { return 2 * Pi * (float(k) + 17.5f / 60.0f) / CageArcs; }
}  // namespace

float cageRadius(float height) {
  float h = clampf(height / CageTop, 0.0f, 1.0f);
  return CageBase * std::sqrt(1.0f - h);
}

// The floating rings stack up like a cone inside the cage; each keeps clear of
// the cage even at the top of its bob (one unit up), of its neighbours and of
// the sheaf of light around the pole. They stay within 0.85 units of the
// pole: at low frame rates the camera's damped glide between the shots swings
// the eye into the cage, at 11 frames per second to 1.1 units from the pole
// at the rings' heights, and it must pass them by more than the near plane's
// distance; the stack starts 1.45 up, so that at 17 the eye, on its way out
// from the pole, passes the lowest ring's radius about 1.15 up, under it
// (still before the rings bob). At 12 to 16 the eye comes closer still (0.5
// units at 12, the pole itself at 13 to 16) and no ring around the sheaf can
// keep out of its way.
float floatingRingHeight(int index) { return 1.45f + 0.45f * float(index - 2); }
float floatingRingRadius(int index) { return 0.85f - 0.2f * float(index - 2) / 6.0f; }
float floatingRingTube(int index) { return 0.075f - 0.004f * float(index - 2); }

Model buildRingStand() {
  Model m;
  m.name = "gyuruk";

  Part pedestal;
  pedestal.material = {"talapzat.tga", "reszlet_MULTI_ko.tga"};
  // Two steps, the lower sunk a little into the ground, the top 0.05 below the origin.
  const float b = Ground - 0.05f;
  addLathe(pedestal,
           {{0.0f, b}, {1.5f, b}, {1.5f, -0.31f}, {1.38f, -0.285f}, {1.1f, -0.285f}, {1.1f, -0.075f}, {1.0f, -0.05f},
            {0.0f, -0.05f}},
           32, 6.0f, 1.5f, false);

  Part pole;
  pole.material = {"acel.tga"};
  addLathe(pole,
           {{0.0f, -0.075f}, {0.16f, -0.075f}, {0.16f, 0.05f}, {0.09f, 0.2f}, {0.09f, 1.9f}, {0.13f, 1.95f}, {0.09f, 2.0f},
            {0.09f, 3.6f}, {0.13f, 3.65f}, {0.09f, 3.7f}, {0.09f, 5.4f}, {0.15f, 5.5f}, {0.08f, 5.6f}, {0.0f, 5.6f}},
           12, 1.0f, 0.5f, false);

  // Cage: arcs that follow r = CageBase * cos(a), y = CageTop * sin^2(a).
  Part cage;
  cage.material = {"acel.tga"};
  for (int k = 0; k < CageArcs; k++) {
    std::vector<Vec3> path;
    float around = cageArcAngle(k);
    // A straight foot from the ground ring up to where the arc begins.
    path.push_back({CageBase * std::sin(around), Ground + 0.1f, CageBase * std::cos(around)});
    for (int i = 0; i <= 28; i++) {
      float a = (Pi / 2) * float(i) / 28.0f;
      float r = CageBase * std::cos(a), y = CageTop * std::sin(a) * std::sin(a);
      path.push_back({r * std::sin(around), y + 0.05f, r * std::cos(around)});
    }
    addTube(cage, path, 0.045f, 8, 1.0f);
  }

  // The finial reflects the previous frame: a mirror ball on top of the pole.
  Part ball;
  ball.material = {"TUKORTEXTURA"};
  addSphere(ball, {0, 5.8f, 0}, {0.21f, 0.21f, 0.21f}, 24, 12, 1.0f, 1.0f);

  Part halo;
  halo.material = {"alphablending", "izzas.tga"};
  addSphere(halo, {0, 5.8f, 0}, {0.36f, 0.36f, 0.36f}, 16, 8, 1.0f, 1.0f);

  m.parts = {pedestal, pole, cage, ball, halo};
  return m;
}

Model buildGroundRing() {
  Model m;
  m.name = "gyuru1";
  Part ring;
  ring.material = {"arany.tga"};
  addTorus(ring, CageBase, 0.1f, 72, 8, 12.0f, 1.0f);
  translatePart(ring, 0, {0, Ground + 0.1f, 0});

  // Sockets where the cage arcs come down, set with red stones.
  Part gems;
  gems.material = {"drago.tga"};
  for (int k = 0; k < CageArcs; k++) {
    size_t from = gems.tris.size();
    addSphere(gems, {0, 0, 0}, {0.17f, 0.2f, 0.17f}, 8, 5, 1.0f, 1.0f);
    float around = cageArcAngle(k);
    translatePart(gems, from, {CageBase * std::sin(around), Ground + 0.16f, CageBase * std::cos(around)});
  }
  m.parts = {ring, gems};
  return m;
}

Model buildFloatingRing(int index) {
  Model m;
  m.name = "gyuru" + std::to_string(index);
  float y = floatingRingHeight(index), r = floatingRingRadius(index), tube = floatingRingTube(index);

  Part ring;
  ring.material = {"gyuru" + std::to_string(index) + ".tga"};
  addTorus(ring, r, tube, 48, 8, std::max(4.0f, std::round(r * 4)), 1.0f);
  translatePart(ring, 0, {0, y, 0});

  // A thin band of light just inside the ring, seen from above and below.
  Part glow;
  glow.material = {"alphablending", "izzas.tga"};
  float inner = r - tube - 0.1f, outer = r - tube * 0.6f;
  for (int side = 0; side < 2; side++) {
    addSurface(
        glow, 48, 1,
        [&](float s, float t) {
          float a = 2 * Pi * s, rad = mixf(inner, outer, t);
          return Vec3{rad * std::sin(a), y, rad * std::cos(a)};
        },
        8.0f, 1.0f, side == 1);
  }
  m.parts = {ring, glow};
  return m;
}

Model buildLightSheaf() {
  Model m;
  m.name = "nyalab";
  // Added light, the same from every side: no cel shading for this model.
  m.noCelShading = true;

  // Four helical ribbons around the pole: as the model spins they seem to climb.
  Part ribbons;
  ribbons.material = {"alphablending1", "nyalab.tga"};
  const int Ribbons = 4;
  const float Radius = 0.42f, Bottom = 0.4f, Top = 5.2f, Turns = 2.5f, Width = 0.13f;
  for (int k = 0; k < Ribbons; k++) {
    float phase = 2 * Pi * k / Ribbons;
    addSurface(
        ribbons, 150, 2,
        [&](float s, float t) {
          float a = phase + s * Turns * 2 * Pi;
          float rr = Radius + 0.03f * std::sin(s * 9.0f + k);
          return Vec3{rr * std::sin(a), mixf(Bottom, Top, s) + (t - 0.5f) * Width, rr * std::cos(a)};
        },
        6.0f, 1.0f);
  }

  // Sparks riding the ribbons: small crossed cards.
  Part sparks;
  sparks.material = {"alphablending", "szikra.tga"};
  Rng rng = makeRng(103);
  for (int i = 0; i < 28; i++) {
    int k = int(nextU32(rng) % Ribbons);
    float s = nextFloat(rng);
    float a = 2 * Pi * k / Ribbons + s * Turns * 2 * Pi;
    Vec3 c{Radius * std::sin(a), mixf(Bottom, Top, s), Radius * std::cos(a)};
    float h = nextRange(rng, 0.06f, 0.12f);
    addQuad(sparks, c + Vec3{-h, -h, 0}, c + Vec3{h, -h, 0}, c + Vec3{h, h, 0}, c + Vec3{-h, h, 0}, 0, 0, 1, 1);
    addQuad(sparks, c + Vec3{0, -h, -h}, c + Vec3{0, -h, h}, c + Vec3{0, h, h}, c + Vec3{0, h, -h}, 0, 0, 1, 1);
  }
  m.parts = {ribbons, sparks};
  return m;
}

namespace {

// One holed standing stone, its face towards +z, bottom at y = 0: an outer
// outline and a round hole, joined by front, back, rim and bore, then
// roughened with noise and shaded flat like hewn rock.
void addHoledStone(Part& part, uint32_t seed, float width, float height, float thick, float holeY, float holeR) {
  const int N = 20;
  auto outline = [&](int i) {
    // Superellipse around the hole centre, flattened at the bottom.
    float a = 2 * Pi * i / N;
    float ca = std::cos(a), sa = std::sin(a);
    float ex = 2.0f / 3.5f;
    float x = (width * 0.5f) * (ca < 0 ? -1.0f : 1.0f) * std::pow(std::fabs(ca), ex);
    float yUp = height - holeY, yDown = holeY;
    float y = (sa < 0 ? yDown : yUp) * (sa < 0 ? -1.0f : 1.0f) * std::pow(std::fabs(sa), ex);
    return Vec3{x, std::max(holeY + y, 0.0f), 0};
  };
  auto hole = [&](int i) {
    float a = 2 * Pi * i / N;
    return Vec3{holeR * std::cos(a), holeY + holeR * std::sin(a), 0};
  };
  auto rough = [&](Vec3 p) {
    Vec3 q = p * 2.2f;
    return p + Vec3{fbm3(q, seed, 3), fbm3(q, seed + 1, 3) * 0.6f, fbm3(q, seed + 2, 3)} * 0.07f;
  };
  // Each face is given the direction it should face; the winding follows it.
  auto face = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 out) {
    Vec3 ra = rough(a), rb = rough(b), rc = rough(c);
    Vec3 n = normalize(cross(rb - ra, rc - ra));
    if (dot(n, out) < 0) {
      std::swap(rb, rc);
      std::swap(b, c);
      n = n * -1.0f;
    }
    auto vert = [&](Vec3 p, Vec3 q) { return Vertex{q, n, (p.x + p.z) * 0.5f + 0.5f, p.y * 0.5f}; };
    part.tris.push_back(vert(a, ra));
    part.tris.push_back(vert(b, rb));
    part.tris.push_back(vert(c, rc));
  };
  float zf = thick * 0.5f, zb = -thick * 0.5f;
  Vec3 front{0, 0, zf}, back{0, 0, zb}, centre{0, holeY, 0};
  for (int i = 0; i < N; i++) {
    int j = (i + 1) % N;
    Vec3 o0 = outline(i), o1 = outline(j), h0 = hole(i), h1 = hole(j);
    face(o0 + front, o1 + front, h1 + front, {0, 0, 1});
    face(o0 + front, h1 + front, h0 + front, {0, 0, 1});
    face(o1 + back, o0 + back, h0 + back, {0, 0, -1});
    face(o1 + back, h0 + back, h1 + back, {0, 0, -1});
    Vec3 rimOut = (o0 + o1) * 0.5f - centre;
    face(o0 + back, o1 + back, o1 + front, rimOut);
    face(o0 + back, o1 + front, o0 + front, rimOut);
    Vec3 boreOut = centre - (h0 + h1) * 0.5f;
    face(h1 + back, h0 + back, h0 + front, boreOut);
    face(h1 + back, h0 + front, h1 + front, boreOut);
  }
}

}  // namespace

Model buildStoneCircle() {
  Model m;
  m.name = "korengeteg";
  const int Stones = 16;
  const float Radius = 12.5f;

  Part stones;
  stones.material = {"kor_ko.bmp"};
  Rng rng = makeRng(105);
  for (int i = 0; i < Stones; i++) {
    size_t from = stones.tris.size();
    float height = nextRange(rng, 2.7f, 3.3f), width = nextRange(rng, 1.4f, 1.8f);
    addHoledStone(stones, 500 + i, width, height, nextRange(rng, 0.45f, 0.6f), height * 0.64f,
                  nextRange(rng, 0.36f, 0.46f));
    float around = 360.0f * i / Stones;
    // Face the centre, with a little irregularity in lean and turn.
    rotatePart(stones, from, AxisX, nextRange(rng, -4.0f, 4.0f));
    rotatePart(stones, from, AxisY, around + 180.0f + nextRange(rng, -8.0f, 8.0f));
    float a = around * Pi / 180;
    translatePart(stones, from, {Radius * std::sin(a), Ground, Radius * std::cos(a)});
  }

  // Round stepping stones between the standing ones, just above the grass
  // (the script sinks this model 0.45 units, and the meadow lies half a unit
  // below the origin: both stones and discs stand on it as they did on level 0).
  Part discs;
  discs.material = {"kor_ko.bmp"};
  for (int i = 0; i < Stones; i++) {
    size_t from = discs.tris.size();
    float r = nextRange(rng, 0.3f, 0.42f);
    addLathe(discs, {{0.0f, 0.0f}, {r, 0.0f}, {r, 0.5f}, {r * 0.85f, 0.56f}, {0.0f, 0.57f}}, 10, 1.0f, 1.0f, false);
    float a = 2 * Pi * (i + 0.5f) / Stones;
    translatePart(discs, from, {Radius * std::sin(a), Ground, Radius * std::cos(a)});
  }
  m.parts = {stones, discs};
  return m;
}

Model buildRainbow() {
  Model m;
  m.name = "szivarvany";
  // Pure added light; shading would only dim it at an angle.
  m.noCelShading = true;
  auto arc = [](Part& part, float inner, float outer, float v0, float v1) {
    addSurface(
        part, 72, 3,
        [&](float s, float t) {
          float a = Pi * s, r = mixf(inner, outer, t);
          return Vec3{-r * std::cos(a), r * std::sin(a), 0};
        },
        1.0f, 1.0f);
    // Spectrum across the band (v), fading ends along it (u).
    for (size_t i = part.tris.size() - 72 * 3 * 6; i < part.tris.size(); i++) {
      Vertex& v = part.tris[i];
      float r = std::sqrt(v.p.x * v.p.x + v.p.y * v.p.y);
      v.v = mixf(v0, v1, (r - inner) / (outer - inner));
      v.n = {0, 0, 1};
    }
  };
  Part main;
  main.material = {"alphablending3", "szivarvany.tga"};
  arc(main, 9.6f, 11.2f, 0.0f, 1.0f);
  // The fainter second bow outside, its colours in reverse order.
  Part second;
  second.material = {"alphablending1", "szivarvany2.tga"};
  arc(second, 12.4f, 13.3f, 1.0f, 0.0f);
  m.parts = {main, second};
  return m;
}
