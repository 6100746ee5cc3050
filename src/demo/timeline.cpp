// The six scenes after loading, written down as one table of steps read top to
// bottom, with the holds that draw frames until their time has passed and the
// per-frame animations of the ring and orbit scenes.
#include "demo/demo.h"
#include "assets/assets.h"
#include "platform/platform.h"
#include "render/render.h"
#include <cmath>

float (*demoClock)() = demoSeconds;
void (*demoFrame)() = composeDemoFrame;

TimelineAnimationRecord TimelineAnimation;

float demoSeconds() { return platformDemoSeconds(); }

void holdFor(float seconds, bool camera, void (*action)()) {
  // The clock is read once as the start; the first frame follows at once, so
  // every hold draws at least one frame, however short it is.
  const float start = demoClock();
  do {
    if (action) action();
    if (camera) updateCamera();
    demoFrame();
  } while (demoClock() - start < seconds);
}

void fadeTo(float red, float green, float blue) {
  FadeTint.target[0] = red, FadeTint.target[1] = green, FadeTint.target[2] = blue;
}

void snapFade(float red, float green, float blue) {
  fadeTo(red, green, blue);
  FadeTint.current[0] = red, FadeTint.current[1] = green, FadeTint.current[2] = blue;
}

// ---- Ring and orbit animations ------------------------------------------------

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

void stepRings(double f) {
  TimelineAnimationRecord& a = TimelineAnimation;
  for (int i = 0; i < BobbingRingCount; ++i) {
    a.ringPhase[i] = advanceTurn(a.ringPhase[i], a.ringRate / f);
    // Each ring speeds up the next: the bobbing quickens over the scene.
    a.ringRate = float(a.ringRate + a.rateIncrement / f);
  }
  a.spin = advanceTurn(a.spin, a.spinSpeed / f);
}

void stepOrbit(double f) { TimelineAnimation.orbitAngle = advanceTurn(TimelineAnimation.orbitAngle, 20 / f); }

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

// ---- The script ----------------------------------------------------------------

namespace {
// A scene's mark and its name, which a video's chapters show.
constexpr ScriptStep scene(int number, const char* name) { return {OpScene, number, number, {}, name, false, nullptr}; }
constexpr ScriptStep show(int first, int last) { return {OpShowSlots, first, last, {}, nullptr, false, nullptr}; }
constexpr ScriptStep show(int slot) { return show(slot, slot); }
constexpr ScriptStep hide(int first, int last) { return {OpHideSlots, first, last, {}, nullptr, false, nullptr}; }
constexpr ScriptStep hide(int slot) { return hide(slot, slot); }
constexpr ScriptStep place(int first, int last, float x, float y, float z) {
  return {OpPlaceSlots, first, last, {x, y, z}, nullptr, false, nullptr};
}
constexpr ScriptStep place(int slot, float x, float y, float z) { return place(slot, slot, x, y, z); }
constexpr ScriptStep turn(int slot, float a, float b, float c) {
  return {OpTurnSlot, slot, slot, {a, b, c}, nullptr, false, nullptr};
}
constexpr ScriptStep sky(const char* name) { return {OpSkyTexture, SlotSkyFirst, SlotSkyLast, {}, name, false, nullptr}; }
constexpr ScriptStep landscape(int on) { return {OpLandscape, on, on, {}, nullptr, false, nullptr}; }
constexpr ScriptStep overlay(int id, float x, float y, float w, float h, const char* name, float r, float g,
                             float b, float alpha) {
  return {OpDefineOverlay, id, id, {x, y, w, h, r, g, b, alpha}, name, false, nullptr};
}
constexpr ScriptStep glide(int id, float x, float y, float speed) {
  return {OpMoveOverlay, id, id, {x, y, speed}, nullptr, false, nullptr};
}
constexpr ScriptStep unshow(int id) { return {OpHideOverlay, id, id, {}, nullptr, false, nullptr}; }
constexpr ScriptStep fade(float c) { return {OpFade, 0, 0, {c, c, c}, nullptr, false, nullptr}; }
constexpr ScriptStep snap(float c) { return {OpSnapFade, 0, 0, {c, c, c}, nullptr, false, nullptr}; }
constexpr ScriptStep shot(float ex, float ey, float ez, float lx, float ly, float lz, float limit, float damping) {
  return {OpShot, 0, 0, {ex, ey, ez, lx, ly, lz, limit, damping}, nullptr, false, nullptr};
}
constexpr ScriptStep eye(float x, float y, float z) { return {OpPlaceCamera, 0, 0, {x, y, z}, nullptr, false, nullptr}; }
// Two emitters per origin double the particles there: fire-coloured, 42 up.
constexpr ScriptStep fountain(int first, float x, float z) {
  return {OpEmitters, first, first + 1, {x, 42, z, 4, 6.7f, 4, 0, 1, 0, 0, 15}, nullptr, false, nullptr};
}
constexpr ScriptStep resetRings() { return {OpResetRings, 0, 0, {}, nullptr, false, nullptr}; }
constexpr ScriptStep resetOrbit() { return {OpResetOrbit, 0, 0, {}, nullptr, false, nullptr}; }

constexpr bool WithCamera = true, NoCamera = false;
constexpr ScriptStep hold(float seconds, bool camera) { return {OpHold, 0, 0, {seconds}, nullptr, camera, nullptr}; }
constexpr ScriptStep ringHold(float seconds, float spinSpeed, float rateIncrement) {
  return {OpHold, 0, 0, {seconds, spinSpeed, rateIncrement}, nullptr, WithCamera, ringAnimation};
}
constexpr ScriptStep orbitHold(float seconds) { return {OpHold, 0, 0, {seconds}, nullptr, NoCamera, orbitAnimation}; }

constexpr float Black = 0, White = 1;
}  // namespace

const ScriptStep TimelineScript[] = {
    // Opening: the sculpture from close by, five slow shots.
    scene(1, "Opening"),
    show(SlotStatue),
    shot(0.4f, 1.8f, -1.7f, 0.4f, 1.8f, 0, 0.1f, 0.8f), hold(2, WithCamera),
    shot(-0.4f, 1.8f, -1.7f, -0.4f, 1.8f, 0, 0.0008f, 0.98f), hold(5, WithCamera),
    shot(-0.58f, 1.2f, -1.5f, -0.4f, 1.8f, 0, 0.001f, 0.98f), hold(4, WithCamera),
    shot(0, 1.8f, -1.7f, 0, 1.8f, 0, 0.0008f, 0.98f), hold(5, WithCamera),
    shot(0, 1.7f, -1.8f, 0, 1.8f, 0, 0.0008f, 0.98f), hold(3, WithCamera),

    // Logo: slides in from above left over five seconds, then the picture fades to black.
    scene(2, "Logo"),
    overlay(OverlayOpeningLogo, -1, -1, 1, 1, "elogo.tga", 1, 1, 1, 1),
    glide(OverlayOpeningLogo, 0, 0, 0.2f),
    shot(-3, 2, -6, -3, 2, 0, 0.008f, 0.99f), hold(6, WithCamera),
    fade(Black), hold(6, WithCamera),
    unshow(OverlayOpeningLogo),

    // Landscape: the ring group on the height field, cut to while the screen is black.
    scene(3, "Landscape"),
    hide(SlotStatue),
    show(SlotRingBase), show(SlotRingGroup, SlotLastRing),
    sky("egbolt3.tga"),
    landscape(1),
    place(SlotStatue, SlotLastRing, 256, 0, -256),
    place(SlotRingBase, 256, -0.45f, -256),
    place(SlotOrbitCentre, 0, 0, 0),
    shot(260, 2, -262, 264, 2, -280, -1, 0.98f), hold(1, WithCamera),
    eye(248, 2, -262),
    snap(White),
    shot(260, 2, -262, 264, 2, -280, 0.04f, 0.98f), hold(4, WithCamera),
    shot(260, 2, -260, 256, 3, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(260, 3, -256, 256, 2, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(256, 3, -260, 256, 1, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(260, 3, -264, 256, 1, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(252, 4, -264, 256, 1, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(250, 4, -266, 256, 1, -256, 0.01f, 0.98f), hold(4, WithCamera),
    shot(252, 3, -264, 256, 0, -256, 0.2f, 0.98f), hold(4, WithCamera),
    shot(260, 3, -264, 256, 1, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(256, 0.23f, -264, 256, 1, -256, 0.02f, 0.97f), hold(4, WithCamera),
    shot(256.8f, 0.18f, -262.8f, 256, 0.5f, -256, 0.03f, 0.97f), hold(4, WithCamera),
    shot(260, 0.18f, -263.6f, 256, 0.5f, -256, 0.03f, 0.97f), hold(4, WithCamera),
    shot(264, 0.18f, -256, 264, 0.5f, -256, 0.03f, 0.97f), hold(4, WithCamera),
    shot(256, 0.15f, -248, 256, 1, -256, 0.03f, 0.98f), hold(4, WithCamera),
    shot(260, 0.15f, -248, 256, 1, -256, 0.01f, 0.98f), hold(4, WithCamera),
    shot(252, 0.15f, -248, 256, 1, -256, 0.02f, 0.98f), hold(4, WithCamera),
    shot(248, 0.15f, -248, 256, 1, -256, 0.02f, 0.98f), hold(4, WithCamera),
    shot(256, 3, -250, 256, 3, -256, 0.03f, 0.98f), hold(6, WithCamera),

    // Rings: the rings bob, the swirl spins, the picture strip crosses the screen.
    scene(4, "Rings"),
    show(SlotRainbow), show(SlotSwirl),
    place(SlotRainbow, 240, 0, -258),
    turn(SlotRainbow, 0, 270, 0),
    shot(252, 3.4f, -262, 256, 3.4f, -256, 0.03f, 0.98f),
    resetRings(),
    ringHold(6, 20, 0.02f),
    glide(201, -1, 0.82f, 0.2f), glide(203, -1, 0.82f, 0.2f), glide(205, -1, 0.82f, 0.2f),
    glide(207, -1, 0.82f, 0.2f), glide(209, -1, 0.82f, 0.2f),
    glide(202, -1, 0.72f, 0.2f), glide(204, -1, 0.72f, 0.2f), glide(206, -1, 0.72f, 0.2f),
    glide(208, -1, 0.72f, 0.2f),
    shot(260.8f, 1.6f, -260.8f, 256, 1.7f, -256, 0.02f, 0.98f), ringHold(6, 50, 0.02f),
    shot(257.2f, 1.7f, -263.2f, 256, 1.7f, -256, 0.02f, 0.98f), ringHold(6, 50, 0.02f),
    shot(263.2f, 1.4f, -261.2f, 256, 1.8f, -256, 0.02f, 0.98f), ringHold(6, 50, 0.02f),
    shot(261.6f, 1.3f, -261.6f, 256, 1.5f, -256, 0.01f, 0.98f), ringHold(6, 50, 0.01f),
    shot(257.6f, 1.3f, -263.2f, 256, 1.5f, -256, 0.01f, 0.98f), ringHold(6, 50, 0.01f),
    fade(Black), ringHold(5, 50, 0.01f),

    // Orbit: cut to the origin in the dark, then circle the large sculpture
    // among the fountains while the picture comes back.
    scene(5, "Orbit"),
    shot(0, 0, 0, 0, 0, 0, -1, 0.98f), hold(0.2f, WithCamera),
    landscape(0),
    fade(White),
    hide(SlotRingBase), hide(SlotRingGroup, SlotLastRing),
    sky("egbolt2.tga"),
    hide(SlotRainbow), hide(SlotStatue), hide(SlotSwirl),
    show(SlotLargeStatue),
    place(SlotLargeStatue, 0, 43.8f, 0),
    turn(SlotLargeStatue, 345, 0, 0),
    show(SlotOrbitCentre),
    fountain(1, -32, 5.3f),
    fountain(3, 30, 5.3f),
    fountain(5, -0.789f, -24.73f),
    fountain(7, 18.5f, -15.5f),
    fountain(9, -22.8f, -15.4f),
    fountain(11, 20.5f, 27.9f),
    fountain(13, -23.5f, 27.9f),
    resetOrbit(),
    orbitHold(27),
    fade(Black), orbitHold(6),

    // Closing: the logo over the sky while the camera drifts back to the origin.
    scene(6, "Closing"),
    hide(SlotLargeStatue), hide(SlotRainbow), hide(SlotSwirl), hide(SlotOrbitCentre),
    fade(White),
    overlay(OverlayClosingLogo, 0, 0, 1, 1, "vlogo.tga", 1, 1, 1, 0.5f),
    sky("egbolt.tga"),
    hold(8, WithCamera),
    fade(Black), hold(6, WithCamera),
};
const int TimelineStepCount = int(sizeof TimelineScript / sizeof TimelineScript[0]);

void performScriptStep(const ScriptStep& step) {
  const float* v = step.v;
  switch (step.op) {
    case OpScene: break;
    case OpShowSlots:
      for (int s = step.first; s <= step.last; ++s) setSlotVisible(s, 1);
      break;
    case OpHideSlots:
      for (int s = step.first; s <= step.last; ++s) setSlotVisible(s, 0);
      break;
    case OpPlaceSlots:
      for (int s = step.first; s <= step.last; ++s) setSlotPosition(s, v[0], v[1], v[2]);
      break;
    case OpTurnSlot: setSlotRotation(step.first, v[0], v[1], v[2]); break;
    case OpSkyTexture:
      for (int s = step.first; s <= step.last; ++s) setPartTexture(s, 1, step.name);
      break;
    case OpLandscape: landscapeEnabled = uint8_t(step.first); break;
    case OpDefineOverlay:
      defineOverlay(unsigned(step.first), v[0], v[1], v[2], v[3], step.name, v[4], v[5], v[6], v[7]);
      break;
    case OpMoveOverlay: moveOverlay(unsigned(step.first), v[0], v[1], v[2]); break;
    case OpHideOverlay: hideOverlay(unsigned(step.first)); break;
    case OpFade: fadeTo(v[0], v[1], v[2]); break;
    case OpSnapFade: snapFade(v[0], v[1], v[2]); break;
    case OpShot: setCameraShot(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); break;
    case OpPlaceCamera: placeCamera(v[0], v[1], v[2]); break;
    case OpEmitters:
      for (int i = step.first; i <= step.last; ++i)
        defineEmitter(unsigned(i), v[0], v[1], v[2], v[3], v[4], v[5], unsigned(v[6]), v[7], v[8], v[9], v[10]);
      break;
    case OpResetRings: resetRingAnimation(); break;
    case OpResetOrbit: TimelineAnimation.orbitAngle = 0; break;
    case OpHold:
      // The ring animation's speeds travel with the hold that runs it.
      TimelineAnimation.spinSpeed = v[1];
      TimelineAnimation.rateIncrement = v[2];
      holdFor(v[0], step.camera, step.action);
      break;
  }
}

void runTimeline() {
  pointerTurnsCamera = true;
  for (int i = 0; i < TimelineStepCount; ++i) performScriptStep(TimelineScript[i]);
}

namespace {
// A clock of whole frames: each frame moves it on by exactly 1 / fps.
int CountingFps = 1;
uint64_t CountedFrames = 0;
float countingClock() { return float(double(CountedFrames) / CountingFps); }
void countFrame() { ++CountedFrames; }
}  // namespace

uint64_t walkTimelineFrames(int fps, uint64_t firstFrame, void (*atHold)(int step, uint64_t frame, void* data),
                            void* data) {
  // Only the holds run, on the counting clock: nothing is drawn, loaded or moved.
  float (*savedClock)() = demoClock;
  void (*savedFrame)() = demoFrame;
  CountingFps = fps;
  CountedFrames = firstFrame;
  demoClock = countingClock;
  demoFrame = countFrame;
  for (int i = 0; i < TimelineStepCount; ++i) {
    if (TimelineScript[i].op != OpHold) continue;
    if (atHold) atHold(i, CountedFrames, data);
    holdFor(TimelineScript[i].v[0], false, nullptr);
  }
  demoClock = savedClock;
  demoFrame = savedFrame;
  return CountedFrames;
}

namespace {
struct SceneSearch {
  int scene;
  uint64_t frame;
  bool found;
};
// The scene a step of the script belongs to: the mark last before it.
int sceneOfStep(int step) {
  for (int i = step; i >= 0; --i)
    if (TimelineScript[i].op == OpScene) return TimelineScript[i].first;
  return 0;
}
}  // namespace

uint64_t sceneFirstFrame(int scene, int fps) {
  if (scene <= 0) return 0;
  SceneSearch search{scene, 0, false};
  walkTimelineFrames(fps, uint64_t(loadingFrameCount()),
                     [](int step, uint64_t frame, void* data) {
                       auto& s = *static_cast<SceneSearch*>(data);
                       if (!s.found && sceneOfStep(step) == s.scene) s = {s.scene, frame, true};
                     },
                     &search);
  return search.found ? search.frame : showFrameCount(fps);
}

uint64_t showFrameCount(int fps) { return walkTimelineFrames(fps, uint64_t(loadingFrameCount()), nullptr, nullptr); }

double timelineLength() {
  double holds = 0;
  for (int i = 0; i < TimelineStepCount; ++i)
    if (TimelineScript[i].op == OpHold) holds += double(TimelineScript[i].v[0]);
  return holds;
}

namespace {
// Walks the script once: where a scene's mark stands on the timeline and where
// the scene ends (at the next mark, or at the end of the script).
struct SceneSpan {
  double start, end;
};
bool findScene(int scene, SceneSpan& span) {
  double clock = 0;
  int current = 0;
  for (int i = 0; i < TimelineStepCount; ++i) {
    const ScriptStep& step = TimelineScript[i];
    if (step.op == OpScene) {
      if (current == scene) break;
      ++current;
      if (current == scene) span.start = clock;
    } else if (step.op == OpHold) {
      clock += double(step.v[0]);
    }
  }
  span.end = clock;
  return scene >= 1 && current == scene;
}
}  // namespace

int sceneCount() {
  int scenes = 0;
  for (int i = 0; i < TimelineStepCount; ++i) scenes += TimelineScript[i].op == OpScene;
  return scenes;
}

const char* sceneName(int scene) {
  if (scene == 0) return LoadingName;
  for (int i = 0; i < TimelineStepCount; ++i)
    if (TimelineScript[i].op == OpScene && TimelineScript[i].first == scene) return TimelineScript[i].name;
  return "";
}

double sceneStart(int scene) {
  SceneSpan span{};
  return findScene(scene, span) ? span.start : 0;
}

double sceneLength(int scene) {
  SceneSpan span{};
  return findScene(scene, span) ? span.end - span.start : 0;
}
