// The timeline's interpreter: the holds that draw frames until their time has
// passed, the fade's target, each step of the script performed, and the walks
// over the script that tools and the recorder ask of it (the holds on a clock
// of whole frames, the scenes' times and names). The script is in
// timeline_script.cpp, the per-frame animations in animations.cpp.
#include "demo/demo.h"
#include "assets/assets.h"
#include "platform/platform.h"
#include "render/render.h"

float (*demoClock)() = demoSeconds;
void (*demoFrame)() = composeDemoFrame;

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
