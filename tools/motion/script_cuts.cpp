// Where the show changes its picture at once, read from the engine's own
// loading and timeline scripts: the holds run on a virtual clock like the
// recorder's, stepped as finely as the recorder steps the rate, so the frame
// numbers are the ones a recording has.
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
  // The show's clock runs `steps` steps a recorded frame (more than one at a
  // rate the recorder steps finer); a change at a step shows first in the
  // recorded frame composed at or after it. Every loading step changes the
  // picture, so every recorded loading frame is a cut.
  const int steps = recordingStepsPerFrame(fps);
  std::vector<ScriptCut> cuts;
  const int loading = loadingFrameCount();
  for (uint64_t frame = 0; frame < recordedFrameAtStep(uint64_t(loading), steps); ++frame)
    cuts.push_back({frame, "loading step"});

  // The holds themselves decide how many steps each one draws: the step each
  // begins at, on the recorder's clock (nothing else of the script runs).
  std::vector<uint64_t> holdStart(size_t(TimelineStepCount), 0);
  walkTimelineFrames(
      fps * steps, uint64_t(loading),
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
        pending.frame = recordedFrameAtStep(holdStart[size_t(i)], steps);
        if (previousHold >= 0) {
          // The change's moment is where the hold before ends on the script's
          // clock: a recorded frame's own moment only where the hold lasts
          // whole steps and ends on a frame's step.
          const float seconds = TimelineScript[previousHold].v[0];
          const uint64_t end = holdStart[size_t(previousHold)] + uint64_t(std::llround(double(seconds) * fps * steps));
          pending.betweenFrames = !(endsOnAFrame(seconds, fps * steps) && end % uint64_t(steps) == 0);
        }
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
