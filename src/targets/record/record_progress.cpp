// The progress line on stderr. On a terminal it is redrawn in place; into a
// file or a pipe a plain line goes out each time another 5 % is done (and at
// the end), so a log holds some twenty lines instead of one endless one.
// A child of --jobs shows nothing: it reports its frames to the parent, which
// shows one line for the whole run.
#include "targets/record/record.h"
#include <algorithm>
#include <cstdio>
#include <unistd.h>

volatile uint64_t* JobFramesDone = nullptr;

namespace {
ProgressLineRecord Line;
double StartWall = 0;   // the first frame's start, for the frame rate shown

// The moment the run ends: the end of what it records, known before the first
// frame, so the total is the same on every line.
double expectedEnd() { return frameSeconds(recordedRange(Recording).end); }

void writeOwnProgress(bool last) {
  const double done = virtualSeconds();
  const double end = expectedEnd();
  const double elapsed = wallSeconds() - StartWall;
  const double rate = elapsed > 0 ? double(VirtualClock.framesDone) / elapsed : 0;
  const double framesLeft = (end > done ? end - done : 0) * Recording.fps;
  writeProgressLine(Line, done, end, rate, rate > 0 ? framesLeft / rate : 0, last);
}
}  // namespace

void writeProgressLine(ProgressLineRecord& line, double done, double end, double rate, double secondsLeft,
                       bool last) {
  static const bool terminal = isatty(STDERR_FILENO) == 1;
  const int left = int(secondsLeft + 0.5);
  line.lastWall = wallSeconds();
  if (terminal) {
    fprintf(stderr, "\rzept_record: %6.1f s of %.1f s, %5.1f frames/s, %d:%02d left   ", done, end, rate, left / 60,
            left % 60);
    fflush(stderr);
    line.shown = true;
    return;
  }
  const int percent = end > 0 ? int(std::min(100.0, 100.0 * done / end)) : 0;
  const bool nextStep = line.lastPercent < 0 || percent / 5 > line.lastPercent / 5;
  if (!(nextStep || (last && percent != line.lastPercent))) return;
  line.lastPercent = percent;
  fprintf(stderr, "zept_record: %3d%%, %.1f s of %.1f s, %.1f frames/s, %d:%02d left\n", percent, done, end, rate,
          left / 60, left % 60);
  fflush(stderr);
}

void finishProgressLine(ProgressLineRecord& line) {
  line.lastPercent = -1;
  if (!line.shown) return;
  fputc('\n', stderr);
  fflush(stderr);
  line.shown = false;
}

void showProgress() {
  if (JobFramesDone) {
    *JobFramesDone = VirtualClock.framesDone;
    return;
  }
  if (StartWall == 0) StartWall = VirtualClock.frameStartWall;
  if (Line.lastWall >= 0 && wallSeconds() - Line.lastWall < 0.25) return;
  writeOwnProgress(false);
}

void endProgressLine() {
  if (JobFramesDone) return;
  if (Line.lastPercent >= 0) writeOwnProgress(true);
  else if (Line.shown) writeOwnProgress(false);
  finishProgressLine(Line);
}
