// The demo's frame: what it hands the renderer each frame. The fade moves on
// first, at the rate the last frame measured (as every per-frame step of the
// demo), then the frame draws the camera's view with the fade's tint, the
// landscape when the script shows it, and the demo's own passes.
#include "demo/demo.h"
#include "assets/assets.h"

FrameView demoView() {
  FrameView view{};
  for (int axis = 0; axis < 3; ++axis) view.eye[axis] = Camera.position[axis];
  view.pitch = Camera.pitch;
  view.yaw = Camera.yaw;
  view.roll = Camera.roll;
  for (int channel = 0; channel < 3; ++channel) view.tint[channel] = FadeTint.current[channel];
  view.landscape = landscapeEnabled == 1;
  view.particles = animateParticles;
  view.overlays = drawOverlays;
  return view;
}

void composeDemoFrame() {
  stepFade();
  composeFrame(demoView());
}
