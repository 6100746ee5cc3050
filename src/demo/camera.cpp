// The viewer: the shot controller that glides the eye and the look point
// towards the script's targets, direct placement, the view angles aimed at the
// look point, and the keyboard free flight of the interactive frame loop.
#include "demo/demo.h"
#include "render/render.h"
#include "base/base.h"
#include <cmath>

CameraRecord Camera;
bool pointerTurnsCamera = true;

namespace {
// Degrees to radians with the engine's pi (EnginePi), as one factor, so that
// the free flight's steps round as they always have.
constexpr double DegreesToRadians = EnginePi / 180.0;

// Brings an angle into 0..360 by whole turns. Repeated subtraction keeps the
// value exact for the small angles the program produces; an angle too large
// for a turn to change it (or an infinite one) would never leave the loop, so
// those are reduced in one step first.
float wrapDegrees(float a) {
  if (!std::isfinite(a)) return a;
  if (std::fabs(a) > 1.0e6f) a = std::fmod(a, 360.0f);
  while (a > 360) a -= 360;
  while (a < 0) a += 360;
  return a;
}

double clampStep(double velocity, double limit) {
  if (velocity > limit) velocity = limit;
  if (-limit > velocity) velocity = -limit;
  return velocity;
}
}  // namespace

void setCameraShot(float eyeX, float eyeY, float eyeZ, float lookX, float lookY, float lookZ,
                   float limit, float damping) {
  Camera.eyeTarget[0] = -eyeX;
  Camera.eyeTarget[1] = -eyeY;
  Camera.eyeTarget[2] = eyeZ;
  Camera.lookTarget[0] = lookX;
  Camera.lookTarget[1] = lookY;
  Camera.lookTarget[2] = lookZ;
  Camera.stepLimit = limit;
  if (damping > 1) damping = 1;
  if (damping < 0) damping = 0;
  Camera.damping = damping;
}

void updateCamera() {
  if (Camera.stepLimit < 0) {
    // A cut: jump to the shot at once and glide slowly from there on.
    Camera.stepLimit = 0.01;
    for (int i = 0; i < 3; ++i) {
      Camera.position[i] = Camera.eyeTarget[i];
      Camera.lookPoint[i] = Camera.lookTarget[i];
    }
  }
  // The pull is per second, but the limit and the damping act per frame.
  double f = FrameClock.clampedRate;
  for (int i = 0; i < 3; ++i)
    Camera.eyeVelocity[i] += (Camera.eyeTarget[i] - Camera.position[i]) / f / 4;
  for (int i = 0; i < 3; ++i)
    Camera.lookVelocity[i] += (Camera.lookTarget[i] - Camera.lookPoint[i]) / f / 4;
  for (int i = 0; i < 3; ++i) {
    Camera.eyeVelocity[i] = clampStep(Camera.eyeVelocity[i], Camera.stepLimit) * Camera.damping;
    Camera.lookVelocity[i] = clampStep(Camera.lookVelocity[i], Camera.stepLimit) * Camera.damping;
    Camera.position[i] += Camera.eyeVelocity[i];
    Camera.lookPoint[i] += Camera.lookVelocity[i];
  }
  computeViewAngles();
}

void placeCamera(float x, float y, float z) {
  Camera.position[0] = -x;
  Camera.position[1] = -y;
  Camera.position[2] = z;
}

void computeViewAngles() {
  const float k = float(180.0 / EnginePi);
  float eyeX = float(-Camera.position[0]), eyeY = float(-Camera.position[1]);
  float eyeZ = float(Camera.position[2]);
  float lookX = float(Camera.lookPoint[0]), lookY = float(Camera.lookPoint[1]);
  float lookZ = float(Camera.lookPoint[2]);

  float dx = lookX - eyeX, dz = lookZ - eyeZ;
  float r = std::fabs(dz) > 0 ? std::atan(std::fabs(dx) / std::fabs(dz)) * k : 0.0f;
  if (dz > 0) Camera.yaw = dx >= 0 ? r : 360 - r;
  else if (dz == 0) Camera.yaw = dx >= 0 ? 90.0f : 270.0f;
  else Camera.yaw = dx < 0 ? 180 + r : 180 - r;

  float h = std::sqrt(dx * dx + dz * dz);
  float q = h > 0 ? std::atan(std::fabs(lookY - eyeY) / h) * k : 0.0f;
  if (lookY < eyeY) Camera.pitch = q;
  else if (lookY == eyeY) Camera.pitch = 0;
  else Camera.pitch = 360 - q;
}

float sinDeg(float degrees) { return float(std::sin(engineRadians(wrapDegrees(degrees)))); }
float cosDeg(float degrees) { return float(std::cos(engineRadians(wrapDegrees(degrees)))); }

void freeFlightStep() {
  Camera.yaw = wrapDegrees(Camera.yaw);
  Camera.pitch = wrapDegrees(Camera.pitch);
  Camera.roll = wrapDegrees(Camera.roll);

  auto sinOf = [](float a) { return float(std::sin(a * DegreesToRadians)); };
  auto cosOf = [](float a) { return float(std::cos(a * DegreesToRadians)); };
  auto held = [](char upper, char lower) { return keysDown[uint8_t(upper)] || keysDown[uint8_t(lower)]; };

  if (held('W', 'w')) {
    Camera.position[0] -= cosOf(Camera.pitch) * (sinOf(Camera.yaw) / 10);
    Camera.position[2] += cosOf(Camera.pitch) * (cosOf(Camera.yaw) / 10);
    Camera.position[1] += sinOf(Camera.pitch) / 10;
  }
  if (held('A', 'a')) {
    Camera.yaw -= 90;
    Camera.position[0] -= sinOf(Camera.yaw) / 10;
    Camera.position[2] += cosOf(Camera.yaw) / 10;
    Camera.yaw += 90;
  }
  if (held('S', 's')) {
    Camera.position[0] += cosOf(Camera.pitch) * (sinOf(Camera.yaw) / 10);
    Camera.position[2] -= cosOf(Camera.pitch) * (cosOf(Camera.yaw) / 10);
    Camera.position[1] -= sinOf(Camera.pitch) / 10;
  }
  if (held('D', 'd')) {
    Camera.yaw += 90;
    Camera.position[0] -= sinOf(Camera.yaw) / 10;
    Camera.position[2] += cosOf(Camera.yaw) / 10;
    Camera.yaw -= 90;
  }
}
