// Which whole frame rates the eye's path clears the scenery at, and how
// finely a recording at a rate is stepped to follow a clear path. The list
// is what the camera clearance test finds when it runs the whole show at
// every checked rate; the recorder and the motion check read it from here.
#include "demo/demo.h"
#include <algorithm>

// At 12 to 16 frames a second the eye reaches the pole at the group's centre
// or comes within half a unit of it, inside the floating rings; at 22, 23,
// 24, 29 and 33 it crosses the cage where an arc stands.
const int CameraCrossingRates[] = {12, 13, 14, 15, 16, 22, 23, 24, 29, 33};
const int CameraCrossingRateCount = int(sizeof CameraCrossingRates / sizeof CameraCrossingRates[0]);

bool cameraPathCrosses(int fps) {
  return std::find(CameraCrossingRates, CameraCrossingRates + CameraCrossingRateCount, fps) !=
         CameraCrossingRates + CameraCrossingRateCount;
}

bool cameraPathKnownClear(int fps) {
  return fps >= CameraPathFirstRate && fps <= CameraPathLastRate && !cameraPathCrosses(fps);
}

int recordingStepsPerFrame(int fps) {
  if (!cameraPathCrosses(fps)) return 1;
  // Every listed rate has a clear multiple within the checked ones (twice
  // the largest listed rate lies below the last checked rate).
  for (int k = 2; k * fps <= CameraPathLastRate; ++k)
    if (cameraPathKnownClear(k * fps)) return k;
  return 1;
}

uint64_t recordedFrameAtStep(uint64_t step, int steps) {
  const uint64_t k = uint64_t(steps < 1 ? 1 : steps);
  return step / k + (step % k != 0 ? 1 : 0);
}
