// Which frames the recorder draws and keeps, from its settings alone.
#include "platform/record/record_choice.h"
#include <cmath>

namespace {
constexpr double Tolerance = 1e-6;
}

uint64_t frameAtOrAfter(double seconds, int fps) {
  // Scaled to frames first, so the tolerance is a millionth of a frame; 2.3 s at 10 fps gives
  // 22.9999…, which still ceils to 23, while 2.35 s gives 23.5 and ceils to 24.
  const double frame = std::ceil(seconds * fps - Tolerance);
  // A zero or negative moment maps to frame 0.
  return frame > 0 ? uint64_t(frame) : 0;
}

// Flooring after adding the tolerance lifts 22.9999… to frame 23, so the still shows the moment
// rather than the frame before it.
uint64_t stillFrame(double seconds, int fps) { return uint64_t(std::floor(seconds * fps + Tolerance)); }

uint64_t demoEndFrame(const RecordSettings& s) {
  // With 120 loading frames and 10.5 s of holds at 60 fps, this gives 120 + 630 = 750.
  return uint64_t(s.loadingFrames) + frameAtOrAfter(s.timelineSeconds, s.fps);
}

FrameRange askedRange(const RecordSettings& s) {
  FrameRange r;
  r.first = frameAtOrAfter(s.from, s.fps);
  r.open = s.to < 0;
  r.end = r.open ? demoEndFrame(s) : frameAtOrAfter(s.to, s.fps);
  // A --to before --from leaves an empty range (count 0) rather than an inverted one.
  if (r.end < r.first) r.end = r.first;
  return r;
}

FrameRange stretchOf(FrameRange range, int k, int n) {
  const uint64_t count = range.count();
  FrameRange part;
  // Stretch k begins after the first (k - 1) / n of the frames, rounded down.
  part.first = range.first + count * uint64_t(k - 1) / uint64_t(n);
  // For 10 frames in 3 stretches, the stretches are [0,3), [3,6) and [6,10).
  part.end = range.first + count * uint64_t(k) / uint64_t(n);
  part.open = range.open && k == n;
  return part;
}

FrameRange recordedRange(const RecordSettings& s) {
  const FrameRange asked = askedRange(s);
  return s.stretchCount > 0 ? stretchOf(asked, s.stretch, s.stretchCount) : asked;
}

bool pastRecordingEnd(const RecordSettings& s, uint64_t frame) {
  const FrameRange r = recordedRange(s);
  return !r.open && frame >= r.end;
}

int stillIndexAt(const RecordSettings& s, uint64_t frame) {
  for (size_t i = 0; i < s.stills.size(); ++i)
    if (stillFrame(s.stills[i], s.fps) == frame) return int(i);
  return -1;
}

bool frameWanted(const RecordSettings& s, uint64_t frame) {
  if (frame < recordedRange(s).first || pastRecordingEnd(s, frame)) return false;
  return s.mode != RecordStills || stillIndexAt(s, frame) >= 0;
}

uint64_t firstOutputFrame(const RecordSettings& s) {
  uint64_t first = recordedRange(s).first;
  if (s.mode != RecordStills) return first;
  // The earliest still this process keeps; past the end when it keeps none.
  bool found = false;
  uint64_t earliest = 0;
  for (double still : s.stills) {
    const uint64_t frame = stillFrame(still, s.fps);
    if (frameWanted(s, frame) && (!found || frame < earliest)) earliest = frame, found = true;
  }
  if (found) return earliest;
  const FrameRange r = recordedRange(s);
  // With an open range and no still in it, the maximum value keeps --draw-all from ever starting.
  return r.open ? UINT64_MAX : r.end;
}

bool outputWantedWithin(const RecordSettings& s, uint64_t frame, uint64_t ahead) {
  if (s.mode != RecordStills) {
    const FrameRange r = recordedRange(s);
    return frame + ahead >= r.first && !pastRecordingEnd(s, frame);
  }
  for (double still : s.stills) {
    const uint64_t wanted = stillFrame(still, s.fps);
    // Testing wanted >= frame first keeps the unsigned subtraction from wrapping.
    if (wanted >= frame && wanted - frame <= ahead && frameWanted(s, wanted)) return true;
  }
  return false;
}

bool frameDrawn(const RecordSettings& s, uint64_t frame) {
  return (s.drawAll && frame >= firstOutputFrame(s)) || outputWantedWithin(s, frame, SeekWarmupFrames);
}

int rendererThreadsFor(int k, int jobs, int cores) {
  // With 10 cores and 4 jobs, jobs 1 and 2 get 3 threads and jobs 3 and 4 get 2; with fewer cores
  // than jobs, the floor of 1 applies.
  const int share = cores / jobs + (k <= cores % jobs ? 1 : 0);
  return share > 0 ? share : 1;
}
