// The statue (szobor): a robed figure about two units tall, arms raised,
// holding a ring above its head; it faces +z, towards the opening scene's
// camera, and stands on a round plinth half a unit behind the origin. The
// same file is loaded three times larger for the top of the orbit scene's
// temple.
#include "datagen.h"
#include <algorithm>

namespace {

constexpr float StandBack = -0.5f;   // the figure's axis, behind the origin

// Everything but the head and neck, which get a finer grid of their own.
float bodyDistance(Vec3 p) {
  // Robe: a cone from the hem to the waist, with folds that fade upwards.
  float robe = sdRoundCone(p, {0, 0.30f, 0}, {0, 1.08f, 0}, 0.26f, 0.15f);
  float angle = std::atan2(p.x, p.z);
  float foldWeight = smoothstepf(1.05f, 0.35f, p.y);
  robe += 0.014f * std::sin(angle * 9.0f + p.y * 2.5f) * foldWeight;
  // Hem: flat bottom resting on the plinth.
  robe = std::max(robe, 0.24f - p.y);
  // A cord belt at the waist.
  float ring = std::sqrt(p.x * p.x + p.z * p.z) - 0.158f;
  robe = std::min(robe, std::sqrt(ring * ring + (p.y - 1.07f) * (p.y - 1.07f)) - 0.018f);
  float torso = sdEllipsoid(p, {0, 1.27f, 0.005f}, {0.185f, 0.27f, 0.12f});
  float d = smoothUnion(robe, torso, 0.08f);
  float shoulders = sdCapsule(p, {-0.17f, 1.47f, -0.01f}, {0.17f, 1.47f, -0.01f}, 0.072f);
  d = smoothUnion(d, shoulders, 0.05f);
  // Arms raised in a V, hands gripping the ring's sides.
  for (int side = -1; side <= 1; side += 2) {
    float s = float(side);
    Vec3 shoulder{0.19f * s, 1.47f, -0.01f}, elbow{0.30f * s, 1.78f, 0.02f}, wrist{0.175f * s, 2.07f, 0.03f};
    float upper = sdRoundCone(p, shoulder, elbow, 0.058f, 0.046f);
    float fore = sdRoundCone(p, elbow, wrist, 0.046f, 0.034f);
    float hand = sdEllipsoid(p, {0.158f * s, 2.14f, 0.03f}, {0.034f, 0.052f, 0.038f});
    float arm = smoothUnion(smoothUnion(upper, fore, 0.02f), hand, 0.02f);
    d = smoothUnion(d, arm, 0.04f);
  }
  return d;
}

float headDistance(Vec3 p) {
  // The neck starts inside the shoulders so the two meshes meet without a gap.
  float neck = sdCapsule(p, {0, 1.47f, 0}, {0, 1.68f, 0.015f}, 0.058f);
  float head = sdEllipsoid(p, {0, 1.80f, 0.015f}, {0.106f, 0.136f, 0.12f});
  float d = smoothUnion(neck, head, 0.03f);
  float chin = sdEllipsoid(p, {0, 1.72f, 0.08f}, {0.047f, 0.036f, 0.042f});
  d = smoothUnion(d, chin, 0.02f);
  float brow = sdEllipsoid(p, {0, 1.838f, 0.095f}, {0.086f, 0.02f, 0.04f});
  d = smoothUnion(d, brow, 0.02f);
  float nose = sdCapsule(p, {0, 1.818f, 0.12f}, {0, 1.774f, 0.145f}, 0.017f);
  d = smoothUnion(d, nose, 0.014f);
  for (int side = -1; side <= 1; side += 2) {
    float socket = sdSphere(p, {0.04f * side, 1.812f, 0.125f}, 0.023f);
    d = smoothSubtract(d, socket, 0.01f);
    float ear = sdEllipsoid(p, {0.105f * side, 1.80f, 0.0f}, {0.016f, 0.032f, 0.022f});
    d = smoothUnion(d, ear, 0.01f);
  }
  float mouth = sdCapsule(p, {-0.025f, 1.745f, 0.124f}, {0.025f, 1.745f, 0.124f}, 0.006f);
  d = smoothSubtract(d, mouth, 0.006f);
  // Hair drawn back into a bun: a cap over the skull whose hairline rises
  // towards the forehead, leaving the face free.
  float cap = sdEllipsoid(p, {0, 1.822f, -0.008f}, {0.114f, 0.13f, 0.125f});
  cap = std::max(cap, p.z - (0.02f + (p.y - 1.80f) * 1.2f));
  float bun = sdSphere(p, {0, 1.85f, -0.126f}, 0.05f);
  d = smoothUnion(d, smoothUnion(cap, bun, 0.02f), 0.006f);
  return d;
}

// Marble is mapped around the vertical axis, a little more than once per unit of height.
void cylinderUv(Vec3 p, Vec3, float& u, float& v) {
  u = std::atan2(p.x, p.z) / (2 * Pi) + 0.5f;
  v = p.y * 1.3f;
}

}  // namespace

Model buildStatue() {
  Model m;
  m.name = "szobor";

  Part body;
  body.material = {"marvany.tga"};
  addSdfSurface(body, bodyDistance, {-0.42f, 0.20f, -0.32f}, {0.42f, 2.22f, 0.32f}, 0.032f, cylinderUv);
  fixSeams(body, 0);

  Part head;
  head.material = {"marvany.tga"};
  addSdfSurface(head, headDistance, {-0.15f, 1.44f, -0.19f}, {0.15f, 1.96f, 0.19f}, 0.016f, cylinderUv);
  fixSeams(head, 0);

  // The ring held aloft, in the figure's frontal plane, clear of the head.
  Part ring;
  ring.material = {"arany.tga"};
  addTorus(ring, 0.158f, 0.021f, 40, 8, 4.0f, 1.0f);
  rotatePart(ring, 0, AxisX, 90.0f);
  translatePart(ring, 0, {0, 2.15f, 0.03f});

  // Plinth: two textures (stone and a detail layer), so it is drawn unshaded.
  Part plinth;
  plinth.material = {"talapzat.tga", "reszlet_MULTI_ko.tga"};
  addLathe(plinth,
           {{0.0f, 0.0f}, {0.36f, 0.0f}, {0.36f, 0.045f}, {0.325f, 0.07f}, {0.325f, 0.19f}, {0.355f, 0.215f},
            {0.355f, 0.245f}, {0.0f, 0.245f}},
           32, 4.0f, 2.0f, false);

  // Eyes: small glowing discs in the sockets, added to the picture.
  Part eyes;
  eyes.material = {"alphablendingl", "szemfeny.tga"};
  for (int side = -1; side <= 1; side += 2) {
    Vec3 c{0.04f * side, 1.812f, 0.113f};
    const int n = 10;
    for (int i = 0; i < n; i++) {
      float a0 = 2 * Pi * i / n, a1 = 2 * Pi * (i + 1) / n;
      Vertex centre{c, {0, 0, 1}, 0.5f, 0.5f};
      Vertex e0{c + Vec3{std::cos(a0) * 0.016f, std::sin(a0) * 0.012f, 0}, {0, 0, 1}, 0.5f + 0.5f * std::cos(a0),
                0.5f + 0.5f * std::sin(a0)};
      Vertex e1{c + Vec3{std::cos(a1) * 0.016f, std::sin(a1) * 0.012f, 0}, {0, 0, 1}, 0.5f + 0.5f * std::cos(a1),
                0.5f + 0.5f * std::sin(a1)};
      eyes.tris.insert(eyes.tris.end(), {centre, e0, e1});
    }
  }

  // The opening's camera starts at the origin, where the loading phase left
  // it, and glides up and forward (+z) to its first shot, looking back
  // along -z: the figure stands far enough behind the origin for that path
  // and the near plane in front of it to stay clear of the plinth and robe.
  m.parts = {body, head, ring, plinth, eyes};
  for (Part& p : m.parts) translatePart(p, 0, {0, 0, StandBack});
  return m;
}
