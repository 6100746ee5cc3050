// The per-frame animations the script's holds run: the ring scene's bobbing
// rings, growing rate and spinning swirl, and the orbit around the large
// sculpture. Each steps its arithmetic at the clamped frame rate, then places
// the slots or the camera.
#include "demo/demo.h"
#include "assets/assets.h"
#include "render/render.h"
#include <cmath>

TimelineAnimationRecord TimelineAnimation;

namespace {
// Adds step to an angle; past a whole turn the angle drops by 360 and takes
// the step once more (so a wrapping ring jumps a little further than the rest).
float advanceTurn(float angle, double step) {
  angle = float(angle + step);
  while (angle > 360) {
    angle -= 360;
    angle = float(angle + step);
  }
  return angle;
}
}  // namespace

void resetRingAnimation() {
  const float phases[BobbingRingCount] = {70, 140, 210, 280, 350, 60, 130};
  for (int i = 0; i < BobbingRingCount; ++i) TimelineAnimation.ringPhase[i] = phases[i];
  TimelineAnimation.ringRate = 1.0f;
  TimelineAnimation.spin = 0;
}

void stepRings(double rate) {
  TimelineAnimationRecord& a = TimelineAnimation;
  for (int i = 0; i < BobbingRingCount; ++i) {
    a.ringPhase[i] = advanceTurn(a.ringPhase[i], a.ringRate / rate);
    // Each ring speeds up the next: the bobbing quickens over the scene.
    a.ringRate = float(a.ringRate + a.rateIncrement / rate);
  }
  a.spin = advanceTurn(a.spin, a.spinSpeed / rate);
}

void stepOrbit(double rate) { TimelineAnimation.orbitAngle = advanceTurn(TimelineAnimation.orbitAngle, 20 / rate); }

void ringAnimation() {
  stepRings(FrameClock.clampedRate);
  for (int i = 0; i < BobbingRingCount; ++i)
    setSlotPosition(SlotFirstBobbingRing + i, 256, float(std::sin(TimelineAnimation.ringPhase[i])), -256);
  setSlotRotation(SlotSwirl, 0, TimelineAnimation.spin, 0);
}

void orbitAnimation() {
  stepOrbit(FrameClock.clampedRate);
  const float angle = TimelineAnimation.orbitAngle;
  // Circle the vertical axis 43 units out and 36 up, facing it, tilted down a little.
  placeCamera(43 * sinDeg(angle), 36, 43 * cosDeg(angle));
  Camera.yaw = angle + 180;
  Camera.pitch = 2;
  Camera.roll = 0;
}
