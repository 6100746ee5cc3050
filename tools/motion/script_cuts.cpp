// Where the show changes its picture at once, read from the engine's own
// loading and timeline scripts: the holds run on a virtual clock like the
// recorder's, so the frame numbers are the ones a recording has.
#include "motion.h"
#include "demo/demo.h"
#include <algorithm>
#include <cmath>

namespace {
// The steps whose change shows in the next frame whole; the others glide
// (a camera shot with a step limit, an overlay moving, a fade) or change nothing.
bool changesPictureAtOnce(const ScriptStep& step) {
  switch (step.op) {
    case OpScene:
    case OpMoveOverlay:
    case OpFade:
    case OpHold: return false;
    case OpShot: return step.v[6] < 0;   // a cut
    default: return true;
  }
}

// Whether a hold of `seconds` ends on a frame's own moment at `fps`: it
// starts on one (every hold does on the recorder's clock), so its seconds
// must be a whole number of frames, as exactly as the float the script keeps
// them in can say (0.2 s is 4 frames at 20 fps, 28.8 at 144). Such a hold
// may still draw one frame more where the float clock reads its end a hair
// short (the 0.2 s draws 5 at 20 fps); the recorder's clock does the same, so
// that frame shows the old picture whole and no frame covers the change.
bool endsOnAFrame(float seconds, int fps) {
  const double frames = std::round(double(seconds) * fps);
  return float(frames / fps) == seconds;
}

const char* describe(ScriptOp op) {
  switch (op) {
    case OpShot: return "camera cut";
    case OpPlaceCamera: return "camera placed";
    case OpShowSlots: return "models shown";
    case OpHideSlots: return "models hidden";
    case OpPlaceSlots: return "models placed";
    case OpTurnSlot: return "model turned";
    case OpSkyTexture: return "sky changed";
    case OpLandscape: return "landscape switched";
    case OpDefineOverlay: return "overlay shown";
    case OpHideOverlay: return "overlay hidden";
    case OpSnapFade: return "fade snapped";
    case OpEmitters: return "fountains started";
    case OpResetRings: return "rings restarted";
    case OpResetOrbit: return "orbit restarted";
    default: return "script step";
  }
}
}  // namespace

int loadingFrames() { return loadingFrameCount(); }

std::vector<ScriptCut> scriptCuts(int fps) {
  std::vector<ScriptCut> cuts;
  const int loading = loadingFrameCount();
  for (int frame = 0; frame < loading; ++frame) cuts.push_back({uint64_t(frame), "loading step"});

  // The holds themselves decide how many frames each one draws: the frame
  // each begins at, on the recorder's clock (nothing else of the script runs).
  std::vector<uint64_t> holdStart(size_t(TimelineStepCount), 0);
  walkTimelineFrames(
      fps, uint64_t(loading),
      [](int step, uint64_t frame, void* data) { (*static_cast<std::vector<uint64_t>*>(data))[size_t(step)] = frame; },
      &holdStart);
  // Every kind of step since the last hold shows whole in that hold's first
  // frame; all of them are named, so that none hides behind another.
  // The timeline starts on a frame of its own, after the loading frames; each
  // later cut's moment is where the hold before it ends.
  ScriptCut pending{0, "", {}};
  bool starting = true;
  int scene = 0, previousHold = -1;
  for (int i = 0; i < TimelineStepCount; ++i) {
    const ScriptStep& step = TimelineScript[i];
    if (step.op == OpScene) scene = step.first;
    if (step.op == OpHold) {
      if (starting || !pending.steps.empty()) {
        pending.frame = holdStart[size_t(i)];
        pending.betweenFrames = previousHold >= 0 && !endsOnAFrame(TimelineScript[previousHold].v[0], fps);
        pending.what = "scene " + std::to_string(scene) + ": " + (starting ? "timeline starts" : "");
        for (size_t k = 0; k < pending.steps.size(); ++k)
          pending.what += std::string(starting || k > 0 ? ", " : "") + describe(pending.steps[k]);
        cuts.push_back(pending);
      }
      pending = ScriptCut{0, "", {}};
      starting = false;
      previousHold = i;
    } else if (changesPictureAtOnce(step) &&
               std::find(pending.steps.begin(), pending.steps.end(), step.op) == pending.steps.end()) {
      pending.steps.push_back(step.op);
    }
  }
  return cuts;
}
