// Signed-distance primitives and smooth blends, for shapes that are easier to
// describe than to build face by face (the statue, rounded stones).
#include "datagen.h"
#include <algorithm>

float sdSphere(Vec3 p, Vec3 c, float r) { return length(p - c) - r; }

float sdEllipsoid(Vec3 p, Vec3 c, Vec3 r) {
  // A good-enough distance bound: exact on the axes, close elsewhere.
  Vec3 q = p - c;
  Vec3 a{q.x / r.x, q.y / r.y, q.z / r.z};
  Vec3 b{q.x / (r.x * r.x), q.y / (r.y * r.y), q.z / (r.z * r.z)};
  float k0 = length(a), k1 = length(b);
  if (k1 < 1e-9f) return -std::min({r.x, r.y, r.z});
  return k0 * (k0 - 1.0f) / k1;
}

float sdCapsule(Vec3 p, Vec3 a, Vec3 b, float r) {
  Vec3 pa = p - a, ba = b - a;
  float h = clampf(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
  return length(pa - ba * h) - r;
}

float sdRoundCone(Vec3 p, Vec3 a, Vec3 b, float ra, float rb) {
  // Two spheres joined by their common tangent cone.
  Vec3 ba = b - a;
  float l2 = dot(ba, ba), rr = ra - rb, a2 = l2 - rr * rr, il2 = 1.0f / l2;
  Vec3 pa = p - a;
  float y = dot(pa, ba), z = y - l2;
  Vec3 xv = pa * l2 - ba * y;
  float x2 = dot(xv, xv), y2 = y * y * l2, z2 = z * z * l2;
  float k = (rr > 0 ? 1.0f : -1.0f) * rr * rr * x2;
  if ((z > 0 ? 1.0f : -1.0f) * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - rb;
  if ((y > 0 ? 1.0f : -1.0f) * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - ra;
  return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - ra;
}

float smoothUnion(float a, float b, float k) {
  float h = clampf(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  return mixf(b, a, h) - k * h * (1.0f - h);
}

float smoothSubtract(float a, float b, float k) {
  float h = clampf(0.5f - 0.5f * (a + b) / k, 0.0f, 1.0f);
  return mixf(a, -b, h) + k * h * (1.0f - h);
}
