// The progress line on stderr. On a terminal it is redrawn in place; into a
// file or a pipe a plain line goes out each time another 5 % is done (and at
// the end), so a log holds some twenty lines instead of one endless one.
// The frames before the recorded range are only reached (a line of their
// own); the percentage, the rate and the time left count recorded frames.
// A child of --jobs shows nothing: it reports its frames to the parent, which
// shows one line for the whole run.
#include "targets/record/record.h"
#include <algorithm>
#include <cstdio>
#include <unistd.h>

volatile uint64_t* JobFramesDone = nullptr;

namespace {
ProgressLineRecord Line;
double RecordingStartWall = -1;   // when the range's first frame began

void writeOwnProgress(bool last) {
  const FrameRange range = recordedRange(Recording);
  const uint64_t composed = VirtualClock.framesDone;
  const double wall = RecordingStartWall < 0 ? 0 : wallSeconds() - RecordingStartWall;
  writeProgressLine(Line, progressFigures(range, Recording.fps, composed, wall), last);
}

void writeTimeLeft(const ProgressFigures& f) {
  if (f.secondsLeft < 0) {
    fputs("-:-- left", stderr);
    return;
  }
  const int left = int(f.secondsLeft + 0.5);
  fprintf(stderr, "%d:%02d left", left / 60, left % 60);
}
}  // namespace

void writeProgressLine(ProgressLineRecord& line, const ProgressFigures& f, bool last) {
  static const bool terminal = isatty(STDERR_FILENO) == 1;
  line.lastWall = wallSeconds();
  if (terminal) {
    if (f.reaching) fprintf(stderr, "\rzept_record: reaching %.1f s   ", f.at);
    else {
      fprintf(stderr, "\rzept_record: %6.1f s of %.1f s, %5.1f frames/s, ", f.at, f.end, f.rate);
      writeTimeLeft(f);
      fputs("   ", stderr);
    }
    fflush(stderr);
    line.shown = true;
    return;
  }
  if (f.reaching) {
    if (!line.reachingSaid) fprintf(stderr, "zept_record: reaching %.1f s\n", f.at);
    line.reachingSaid = true;
    fflush(stderr);
    return;
  }
  const int percent = std::min(100, f.percent);
  const bool nextStep = line.lastPercent < 0 || percent / 5 > line.lastPercent / 5;
  if (!(nextStep || (last && percent != line.lastPercent))) return;
  line.lastPercent = percent;
  fprintf(stderr, "zept_record: %3d%%, %.1f s of %.1f s, %.1f frames/s, ", percent, f.at, f.end, f.rate);
  writeTimeLeft(f);
  fputc('\n', stderr);
  fflush(stderr);
}

void finishProgressLine(ProgressLineRecord& line) {
  line.lastPercent = -1;
  line.reachingSaid = false;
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
  // The rate counts from the start of the range's first frame: now, when the
  // frame just composed was the one before it.
  const uint64_t first = recordedRange(Recording).first;
  if (RecordingStartWall < 0 && VirtualClock.framesDone >= first)
    RecordingStartWall = VirtualClock.framesDone == first ? wallSeconds() : VirtualClock.frameStartWall;
  if (Line.lastWall >= 0 && wallSeconds() - Line.lastWall < 0.25) return;
  writeOwnProgress(false);
}

void endProgressLine() {
  if (JobFramesDone) return;
  if (Line.lastPercent >= 0) writeOwnProgress(true);
  else if (Line.shown) writeOwnProgress(false);
  finishProgressLine(Line);
}
