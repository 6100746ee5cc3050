// The demo as one call: the loading phase behind its scrolling loading screen,
// the music start, the timeline, the shutdown. Loading is synchronous; each
// step is followed by one frame so the progress bar moves.
#include "demo/demo.h"
#include "assets/assets.h"
#include "audio/audio.h"
#include "render/render.h"
#include "base/base.h"
#include "platform/platform.h"

namespace {
constexpr LoadingStep progress(float offset, float width) {
  return {LoadProgress, 0, {offset, width}, nullptr};
}
// Scene models stay hidden until the timeline shows them.
constexpr LoadingStep model(const char* path, int slot, float scale = 1) {
  return {LoadHiddenModel, slot, {scale}, path};
}
constexpr LoadingStep overlay(unsigned id, float x, float y, float w, float h, const char* name, float alpha) {
  return {LoadOverlay, int(id), {x, y, w, h, 1, 1, 1, alpha}, name};
}
constexpr LoadingStep place(int slot, float x, float y, float z) { return {LoadPlaceSlot, slot, {x, y, z}, nullptr}; }
constexpr LoadingStep heightMaps(const char* folder) { return {LoadHeightMaps, 0, {}, folder}; }
constexpr LoadingStep strip() { return {LoadStrip, 0, {}, nullptr}; }
constexpr LoadingStep frame() { return {LoadFrame, 0, {}, nullptr}; }
}  // namespace

const LoadingStep LoadingScript[] = {
    // The orbit scene's copy of the sculpture is three times as large.
    progress(0, 0.08f),
    model("..\\DATA\\glm\\szobor.glm", SlotStatue),
    model("..\\DATA\\glm\\szobor.glm", SlotLargeStatue, 3.0f),
    frame(),
    // The logos wait off screen and transparent until their scenes.
    progress(-0.1f, 0.1f), overlay(OverlayOpeningLogo, -1, -1, 1, 1, "elogo.tga", 0), frame(),
    progress(-0.2f, 0.17f), overlay(OverlayClosingLogo, -1, -1, 1, 1, "vlogo.tga", 0), frame(),
    progress(-0.4f, 0.21f), model("..\\DATA\\glm\\szivarvany.glm", SlotRainbow), frame(),
    progress(-0.42f, 0.22f), model("..\\DATA\\glm\\nyalab.glm", SlotSwirl), frame(),
    progress(-1, 0.5f), model("..\\DATA\\glm\\harmadik.glm", SlotOrbitCentre), frame(),
    progress(-1.4f, 0.7f), model("..\\DATA\\glm\\korengeteg.glm", SlotRingBase), place(SlotRingBase, 0, -0.7f, 0),
    frame(),
    // The height maps switch the landscape on when they load; it stays off
    // until the landscape scene.
    progress(-1.48f, 0.74f), heightMaps("2map"), model("..\\DATA\\glm\\gyuruk.glm", SlotRingGroup), frame(),
    progress(-1.54f, 0.77f), model("..\\DATA\\glm\\gyuru1.glm", SlotStaticRing), frame(),
    progress(-1.6f, 0.8f), model("..\\DATA\\glm\\gyuru2.glm", SlotFirstBobbingRing), frame(),
    progress(-1.68f, 0.84f), model("..\\DATA\\glm\\gyuru3.glm", SlotFirstBobbingRing + 1), frame(),
    progress(-1.76f, 0.88f), model("..\\DATA\\glm\\gyuru4.glm", SlotFirstBobbingRing + 2), strip(), frame(),
    progress(-1.82f, 0.91f), model("..\\DATA\\glm\\gyuru5.glm", SlotFirstBobbingRing + 3), frame(),
    progress(-1.88f, 0.94f), model("..\\DATA\\glm\\gyuru6.glm", SlotFirstBobbingRing + 4), frame(),
    progress(-1.92f, 0.96f), model("..\\DATA\\glm\\gyuru7.glm", SlotFirstBobbingRing + 5), frame(),
    // The last step shows no frame: the timeline's first frame follows at once.
    progress(-2, 1), model("..\\DATA\\glm\\gyuru8.glm", SlotLastRing),
};
const int LoadingStepCount = int(sizeof LoadingScript / sizeof LoadingScript[0]);

// What the loading phase is called where the show is listed scene by scene
// (a video's chapters).
const char* const LoadingName = "Loading";

int loadingFrameCount() {
  int frames = 0;
  for (int i = 0; i < LoadingStepCount; ++i) frames += LoadingScript[i].op == LoadFrame;
  return frames;
}

void showLoadProgress(float offset, float width) {
  defineOverlay(OverlayLoadingBackground, offset, 0, 3, 1, "betoltk.tga", 1, 1, 1, 1);
  defineOverlay(OverlayProgressBar, 0, 0.89f, width, 0.04f, "betoltcsik.tga", 1, 1, 1, 1);
}

void performLoadingStep(const LoadingStep& step) {
  const float* v = step.v;
  switch (step.op) {
    case LoadProgress: showLoadProgress(v[0], v[1]); break;
    case LoadHiddenModel:
      LoadScale = v[0];
      loadModel(step.name, step.slot);
      // Back to 1 whether or not the load succeeded.
      LoadScale = 1.0;
      setSlotVisible(step.slot, 0);
      break;
    case LoadOverlay:
      defineOverlay(unsigned(step.slot), v[0], v[1], v[2], v[3], step.name, v[4], v[5], v[6], v[7]);
      break;
    case LoadStrip:
      // The picture strip lines up right of the screen, alternating between two heights.
      for (int k = 1; k <= StripPictureCount; ++k) {
        char name[16] = "ef_0.tga";
        name[3] = char('0' + k);
        defineOverlay(OverlayStripFirst + unsigned(k - 1), 1 + 0.28f * float(k - 1), k % 2 == 1 ? 0.82f : 0.72f,
                      0.24f, 0.18f, name, 1, 1, 1, 1);
      }
      break;
    case LoadPlaceSlot: setSlotPosition(step.slot, v[0], v[1], v[2]); break;
    case LoadHeightMaps:
      loadTerrain(step.name);
      landscapeEnabled = 0;
      break;
    case LoadFrame: demoFrame(); break;
  }
}

void runLoadingPhase() {
  // The camera waits at the origin, level, behind the loading screen; events
  // are pumped after every frame, so the pointer must not turn it meanwhile.
  pointerTurnsCamera = false;
  for (int i = 0; i < 3; ++i) Camera.position[i] = 0;
  Camera.pitch = Camera.yaw = Camera.roll = 0;
  for (int i = 0; i < LoadingStepCount; ++i) performLoadingStep(LoadingScript[i]);
  hideOverlay(OverlayLoadingBackground);
  hideOverlay(OverlayProgressBar);
}

void (*demoFinish)() = nullptr;

void runDemoSequence() {
  runLoadingPhase();
  playMusic(platformSoundTrack());
  runTimeline();
  demoFinish();
}
