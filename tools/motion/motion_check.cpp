// The check itself, on measured frames: jumps far above the changes around
// them, told apart by whether a script cut explains them, and stretches of a
// picture that does not change at all while it is not black.
#include "motion.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

FrameMeasure measureFrame(const GreyPicture& picture, const GreyPicture* previous, uint64_t frame) {
  FrameMeasure m{frame, 0, 0};
  const size_t n = picture.pixels.size();
  if (n == 0) return m;
  uint64_t sum = 0, difference = 0;
  for (size_t i = 0; i < n; ++i) sum += picture.pixels[i];
  if (previous && previous->pixels.size() == n)
    for (size_t i = 0; i < n; ++i) difference += uint64_t(std::abs(int(picture.pixels[i]) - int(previous->pixels[i])));
  m.level = double(sum) / double(n);
  m.change = double(difference) / double(n);
  return m;
}

uint64_t firstRecordedFrame(double fromSeconds, int fps) {
  // As the recorder rounds: decimal moments land just below whole frames.
  return uint64_t(std::ceil(fromSeconds * fps - 1e-6));
}

namespace {
double median(std::vector<double>& values) {
  if (values.empty()) return 0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + long(middle), values.end());
  return values[middle];
}

// The cut a frame's change belongs to: from the frame before the cut (a
// recording's frame numbers may sit one off a moment rounded differently) to
// `settle` frames after it.
int cutOf(uint64_t frame, const std::vector<ScriptCut>& cuts, uint64_t settle) {
  for (size_t k = 0; k < cuts.size(); ++k)
    if (frame + 1 >= cuts[k].frame && frame <= cuts[k].frame + settle) return int(k);
  return -1;
}
}  // namespace

std::vector<MotionEvent> findMotionEvents(const std::vector<FrameMeasure>& frames, const std::vector<ScriptCut>& cuts,
                                          int fps, const MotionLimits& limits) {
  std::vector<MotionEvent> events;
  if (fps <= 0) return events;
  const size_t reach = size_t(std::max(2.0, std::round(limits.neighbourhoodSeconds * fps)));
  const uint64_t settle =
      uint64_t(std::max(double(limits.cutSettleFrames), std::ceil(limits.cutSettleSeconds * fps)));

  // Jumps. The first frame of a recording has nothing to change from.
  std::vector<double> around;
  for (size_t i = 1; i < frames.size(); ++i) {
    around.clear();
    for (size_t j = i > reach ? i - reach : 1; j <= std::min(frames.size() - 1, i + reach); ++j)
      if (j != i) around.push_back(frames[j].change);
    const double typical = median(around);
    const double change = frames[i].change;
    if (change > limits.jumpFactor * typical && change - typical >= limits.jumpFloor)
      events.push_back({MotionEvent::Jump, frames[i].frame, frames[i].frame, change, typical,
                        cutOf(frames[i].frame, cuts, settle)});
  }

  // Freezes: runs of still frames while the picture is not black. A run's
  // length is the time from the picture it repeats to its last frame.
  size_t start = 0;
  bool inRun = false;
  auto closeRun = [&](size_t end) {   // frames start..end are still
    const double seconds = double(frames[end].frame - frames[start - 1].frame) / fps;
    if (seconds > limits.freezeSeconds) {
      double largest = 0;
      for (size_t j = start; j <= end; ++j) largest = std::max(largest, frames[j].change);
      events.push_back({MotionEvent::Freeze, frames[start].frame, frames[end].frame, largest, 0, -1});
    }
  };
  for (size_t i = 1; i < frames.size(); ++i) {
    const bool still = frames[i].change < limits.stillChange && frames[i].level > limits.blackLevel &&
                       frames[i - 1].level > limits.blackLevel;
    if (still && !inRun) {
      start = i;
      inRun = true;
    } else if (!still && inRun) {
      closeRun(i - 1);
      inRun = false;
    }
  }
  if (inRun) closeRun(frames.size() - 1);
  std::stable_sort(events.begin(), events.end(),
                   [](const MotionEvent& a, const MotionEvent& b) { return a.frame < b.frame; });
  return events;
}

bool motionFails(const std::vector<MotionEvent>& events) {
  for (const MotionEvent& e : events)
    if (e.kind == MotionEvent::Freeze || e.cut < 0) return true;
  return false;
}
