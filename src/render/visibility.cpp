// The renderer's two geometric helpers: the behind-the-viewer box test that
// culls blocks of triangles (no side planes, whole-degree table lookups, no
// trigonometric calls) and the plain distance of two points.
#include "render/render.h"
#include "assets/assets.h"
#include <cmath>

namespace {
// Brings an angle into 0..360 the way repeated steps of 360 would (a negative
// angle ends in 0..360, one above 360 in (0, 360], so 720 stays 360), but in
// one step, so that a huge angle cannot spin the loop. A non-finite angle has
// no direction at all; 0 keeps the table index inside the table.
float reduceAngle(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  if (angle < 0.0f) {
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f) angle += 360.0f;
  }
  if (angle > 360.0f) {
    angle = std::fmod(angle, 360.0f);
    if (angle == 0.0f) angle = 360.0f;
  }
  return angle;
}

// Distance from the origin of a point given as three 32-bit component sums;
// the squares and the root are taken in 64 bits.
double length3(float x, float y, float z) {
  return std::sqrt(double(x) * double(x) + double(y) * double(y) + double(z) * double(z));
}
}  // namespace

int isBoxVisible(float ex, float ey, float ez, float pitch, float yaw, float roll,
                 float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
  if (minX < ex && ex < maxX && minY < ey && ey < maxY && minZ < ez && ez < maxZ) return 1;

  yaw = reduceAngle(yaw);
  pitch = reduceAngle(pitch);
  roll = reduceAngle(roll);  // reduced like the others; the test does not use it
  (void)roll;

  const int ip = int(pitch);
  const int iy = int(yaw);
  const float sinP = SinTable[ip], cosP = CosTable[ip];
  const float sinY = SinTable[iy], cosY = CosTable[iy];

  // The camera position as passed, and a point stepped from it along the
  // view; the step grows with the box's own extents (the y step with the z
  // extent and the z step with the y extent, which is how the test has
  // always judged boxes).
  const float cx = -ex, cy = -ey, cz = -ez;
  const float qx = float(cx - double((maxX - minX) * sinY) * 0.05 * cosP);
  const float qy = float(cy + double((maxZ - minZ) * sinP) * 0.05);
  const float qz = float(cz + double((maxY - minY) * cosY) * 0.05 * cosP);

  const float corners[8][3] = {
      {minX, minY, minZ}, {maxX, minY, minZ}, {minX, maxY, minZ}, {minX, minY, maxZ},
      {maxX, maxY, minZ}, {maxX, minY, maxZ}, {minX, maxY, maxZ}, {maxX, maxY, maxZ},
  };
  for (const float* k : corners) {
    const double toEye = length3(k[0] + cx, k[1] + cy, k[2] + cz);
    const double toStep = length3(k[0] + qx, k[1] + qy, k[2] + qz);
    if (toEye >= toStep) return 1;
  }
  return 0;
}

float distance3(float ax, float ay, float az, float bx, float by, float bz) {
  return float(length3(ax - bx, ay - by, az - bz));
}
