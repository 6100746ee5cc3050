// The check itself, on measured frames: jumps far above the changes around
// them, told apart by whether a script cut explains them, glitches (a picture
// that leaves and comes back within a few frames, which no cut explains), and
// stretches of a picture that does not change at all while it is not black.
#include "motion.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

double pictureDifference(const GreyPicture& a, const GreyPicture& b) {
  const size_t n = a.pixels.size();
  if (n == 0 || b.pixels.size() != n) return 0;
  uint64_t difference = 0;
  for (size_t i = 0; i < n; ++i) difference += uint64_t(std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  return double(difference) / double(n);
}

FrameMeasure measureFrame(const GreyPicture& picture, const std::vector<const GreyPicture*>& earlier, uint64_t frame) {
  FrameMeasure m{frame, 0, 0, {}};
  for (double& c : m.changeFrom) c = -1;
  const size_t n = picture.pixels.size();
  if (n == 0) return m;
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += picture.pixels[i];
  m.level = double(sum) / double(n);
  for (size_t back = 1; back <= std::min(earlier.size(), size_t(GlitchFrames) + 1); ++back) {
    if (!earlier[back - 1]) break;
    const double change = pictureDifference(picture, *earlier[back - 1]);
    if (back == 1)
      m.change = change;
    else
      m.changeFrom[back - 2] = change;
  }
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

// The cut a frame's change belongs to: the cut's own frame, or the frame
// before it only where the cut's moment falls inside that frame's time. The
// cut frames come from the same walk of the holds as the recorder's clock, so
// a cut on a frame's own moment shows first in exactly that frame, and the
// frame before it must still show the old picture: a change there (a black
// frame before a cut into a bright scene, say) is a fault, not the cut. Where
// the moment lies between two frames, the frame before it covers the switch,
// and a recorder or player rounding the moment to the nearer frame shows the
// new picture there already.
int cutOf(uint64_t frame, const std::vector<ScriptCut>& cuts) {
  for (size_t k = 0; k < cuts.size(); ++k)
    if (frame == cuts[k].frame || (cuts[k].betweenFrames && frame + 1 == cuts[k].frame)) return int(k);
  return -1;
}

// The median change of the frames within `reach` of frame i, itself left out.
double changeAround(const std::vector<FrameMeasure>& frames, size_t i, size_t reach, std::vector<double>& around) {
  around.clear();
  for (size_t j = i > reach ? i - reach : 1; j <= std::min(frames.size() - 1, i + reach); ++j)
    if (j != i) around.push_back(frames[j].change);
  return median(around);
}

// A glitch that begins at frame i: how many frames (1 to GlitchFrames) leave
// the picture of frame i - 1 before a frame comes back to it, 0 when none
// does. `back` receives the returning frame's change from frame i - 1.
int glitchAt(const std::vector<FrameMeasure>& frames, size_t i, double typical, const MotionLimits& limits,
             double& back) {
  const double away = frames[i].change;
  if (!(away >= limits.glitchFactor * typical && away - typical >= limits.glitchFloor)) return 0;
  double smallest = away;
  for (int k = 1; k <= GlitchFrames && i + size_t(k) < frames.size(); ++k) {
    // Only consecutive composed frames: a folder of stills may skip some.
    const FrameMeasure& returning = frames[i + size_t(k)];
    if (returning.frame != frames[i - 1].frame + uint64_t(k) + 1) return 0;
    // Frame i + k - 1, the glitch's last frame if this one comes back, must
    // still stand apart from the picture before the glitch.
    const double leave = frames[i + size_t(k) - 1].changeBack(k);
    if (leave < 0 || leave < limits.glitchAway * away) return 0;
    smallest = std::min(smallest, leave);
    back = returning.changeBack(k + 1);
    if (back >= 0 && back <= limits.glitchBack * smallest) return k;
  }
  return 0;
}
}  // namespace

std::vector<MotionEvent> findMotionEvents(const std::vector<FrameMeasure>& frames, const std::vector<ScriptCut>& cuts,
                                          int fps, const MotionLimits& limits) {
  std::vector<MotionEvent> events;
  if (fps <= 0) return events;
  const size_t reach = size_t(std::max(2.0, std::round(limits.neighbourhoodSeconds * fps)));

  // Glitches first: their frames' changes are theirs, not jumps of their own.
  // The first frame of a recording has nothing to change from.
  std::vector<double> around;
  std::vector<bool> inGlitch(frames.size(), false);
  for (size_t i = 1; i < frames.size(); ++i) {
    double back = 0;
    const double typical = changeAround(frames, i, reach, around);
    const int length = glitchAt(frames, i, typical, limits, back);
    if (length == 0) continue;
    const size_t last = i + size_t(length) - 1;
    MotionEvent glitch{MotionEvent::Glitch, frames[i].frame, frames[last].frame, frames[i].change, typical,
                       cutOf(frames[i].frame, cuts)};
    glitch.back = back;
    events.push_back(glitch);
    for (size_t j = i; j <= last + 1; ++j) inGlitch[j] = true;
    i = last + 1;
  }

  // Jumps away from a cut's own frame.
  for (size_t i = 1; i < frames.size(); ++i) {
    if (inGlitch[i]) continue;
    const double typical = changeAround(frames, i, reach, around);
    const double change = frames[i].change;
    // The smaller change of the frames beside it (the first frame of a
    // recording has no change of its own to compare; 0 when neither has one).
    double beside = -1;
    if (i > 1) beside = frames[i - 1].change;
    if (i + 1 < frames.size()) beside = beside < 0 ? frames[i + 1].change : std::min(beside, frames[i + 1].change);
    beside = std::max(beside, 0.0);
    if (change > limits.jumpFactor * typical && change - typical >= limits.jumpFloor &&
        change > limits.jumpOverNeighbours * beside)
      events.push_back({MotionEvent::Jump, frames[i].frame, frames[i].frame, change, typical,
                        cutOf(frames[i].frame, cuts)});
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
      events.push_back({MotionEvent::Freeze, frames[start].frame, frames[end].frame, largest, 0, -1, 0});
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
    if (e.kind != MotionEvent::Jump || e.cut < 0) return true;
  return false;
}
