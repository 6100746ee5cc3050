// Placeholders until the real demo code lands; each is removed as it is written.
#include "demo/demo.h"
#include "shell/shell.h"
#include "platform/window.h"
CameraRecord Camera;
void setCameraShot(float, float, float, float, float, float, float, float) {}
void updateCamera() {}
void placeCamera(float, float, float) {}
void computeViewAngles() {}
float sinDeg(float) { return 0; }
float cosDeg(float) { return 1; }
void freeFlightStep() {}
ParticleEmitter ParticleEmitters[EmitterCount];
void defineEmitter(unsigned, float, float, float, float, float, float, unsigned, float, float, float, float) {}
void animateParticles() {}
OverlayEntry OverlayTable[OverlayCount];
FadeTintRecord FadeTint = {{1, 1, 1}, {1, 1, 1}};
uint32_t defineOverlay(unsigned, float, float, float, float, const char*, float, float, float, float) { return 0; }
void moveOverlay(unsigned, float, float, float) {}
void hideOverlay(unsigned) {}
void drawOverlays() {}
void stepFade() {}
// Until the demo lands: show empty frames and wait for Esc.
void runDemoSequence() {
  for (;;) {
    windowSwapBuffers();
    windowPumpEvents();
  }
}
float demoSeconds() { return 0; }
void showLoadProgress(float, float) {}
void holdFor(float, bool, void (*)()) {}
void fadeTo(float, float, float) {}
