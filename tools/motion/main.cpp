// zept_motion RECORDING: watches a recording of the show frame by frame and
// lists the jumps on no frame of the script's cuts, the glitches and the
// freezes; exits 1 when it finds any, 2 when it cannot read the recording or
// the command line.
#include "motion.h"
#include "demo/demo.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const Usage =
    "Usage: zept_motion [options] RECORDING\n"
    "Checks a recording of the demo in motion. RECORDING is a video (decoded by\n"
    "ffmpeg) or a folder of PNG frames named by their moment, as zept_record\n"
    "writes them. Every frame is compared with the four before it on a small\n"
    "grey copy; the check lists\n"
    "  jumps    a change far above the changes within a second around it and\n"
    "           beside it that falls on no cut of the script (the cuts come\n"
    "           from the engine's loading and timeline scripts, at the\n"
    "           recording's frame rate; a cut explains the change of its own\n"
    "           frame, or of the frame before it where the cut's moment falls\n"
    "           inside that frame's time, nothing after it),\n"
    "  glitches one to three frames that leave the picture, followed by a frame\n"
    "           that is back close to the one before them, at a cut or not,\n"
    "  freezes  the picture standing still for over a second while not black.\n"
    "Frames are numbered as the program composes them: the loading frames first,\n"
    "then the timeline, whose seconds are shown beside each finding.\n"
    "\n"
    "  --fps N        the recording's frames per second (default: the video's\n"
    "                 own rate, or the rate the folder's names give)\n"
    "  --from S       the --from the recording was made with (default 0); its\n"
    "                 first picture is the frame at S seconds after the start\n"
    "  --all          also list the jumps that fall on cuts, and the cuts\n"
    "                 (each with the kinds of script step it shows)\n"
    "  --series FILE  write every frame's number, timeline seconds, level and\n"
    "                 change from the frames 1, 2, 3 and 4 before to FILE\n"
    "  --help         this text\n"
    "\n"
    "Exit status: 0 when the recording moves as the script does, 1 on a jump\n"
    "on no cut's frame, a glitch or a freeze, 2 when it cannot be checked.\n";

// Prints the problem to stderr and returns 2, the status for a command line that cannot be used,
// so each caller can return it straight from main.
int usageError(const std::string& problem) {
  fprintf(stderr, "zept_motion: %s (see zept_motion --help)\n", problem.c_str());
  return 2;
}

// Takes only a whole decimal number from 1 to 1000 with nothing after it: "60" passes, while "",
// "60x", "0" and "2000" fail. On failure `value` keeps what it held.
bool parseCount(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 1 || v > 1000) return false;
  value = int(v);
  return true;
}

// Rejects an empty text, trailing characters, negatives and anything over a million seconds;
// writing the test as !(v >= 0) also turns away a NaN that strtod reads from "nan".
bool parseSeconds(const char* text, double& value) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (!*text || *end || !(v >= 0) || v > 1e6) return false;
  value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int fps = 0;
  double from = 0;
  bool all = false;
  std::string series, recording;
  // Options and RECORDING may come in any order, and a repeated option keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Checked before any `++i`, so an option left at the end of the line gives the usage error
    // instead of reading past argv.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      fputs(Usage, stdout);
      return 0;
    } else if (arg == "--fps") {
      if (!hasValue || !parseCount(argv[++i], fps)) return usageError("--fps needs a whole number from 1 to 1000");
    } else if (arg == "--from") {
      if (!hasValue || !parseSeconds(argv[++i], from)) return usageError("--from needs seconds, 0 or more");
    } else if (arg == "--series") {
      // Looks at the next argument before taking it, so an empty name is refused and nothing is
      // consumed.
      if (!hasValue || !*argv[i + 1]) return usageError("--series needs a file name");
      series = argv[++i];
    } else if (arg == "--all") {
      all = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else if (!recording.empty()) {
      return usageError("more than one RECORDING given");
    } else {
      recording = arg;
    }
  }
  if (recording.empty()) return usageError("no RECORDING given");

  RecordingMeasures measures;
  std::string error;
  // On success measures.fps holds the rate actually used: the one given with --fps, or the one
  // read from the recording when `fps` is 0.
  if (!measureRecording(recording, fps, from, measures, error)) {
    fprintf(stderr, "zept_motion: %s\n", error.c_str());
    return 2;
  }
  // The measured rate rather than `fps`, since `fps` is 0 when the recording chooses its own rate.
  const int rate = measures.fps;
  const std::vector<ScriptCut> cuts = scriptCuts(rate);
  // The timeline starts after the loading steps, which a rate stepped finer
  // passes `steps` to a frame.
  const int steps = recordingStepsPerFrame(rate);
  const uint64_t timelineStep = uint64_t(loadingFrames());
  // Frames count in steps of `steps` each, from which the loading steps are taken away. For
  // example, with one step a frame at 20 fps and 40 loading steps, frame 60 reads 1.000 s, and
  // every loading frame reads negative.
  auto timelineSeconds = [&](uint64_t frame) {
    return (double(frame * uint64_t(steps)) - double(timelineStep)) / (double(rate) * steps);
  };

  if (!series.empty()) {
    // The series is written before the check, and a file that cannot be opened ends the run with 2
    // before anything is checked.
    FILE* out = fopen(series.c_str(), "w");
    if (!out) {
      fprintf(stderr, "zept_motion: cannot write %s: %s\n", series.c_str(), strerror(errno));
      return 2;
    }
    fprintf(out, "# frame timeline_seconds level change change_from_2_back 3_back 4_back (-1: none)\n");
    for (const FrameMeasure& m : measures.frames)
      fprintf(out, "%llu %.4f %.3f %.3f %.3f %.3f %.3f\n", static_cast<unsigned long long>(m.frame),
              timelineSeconds(m.frame), m.level, m.change, m.changeFrom[0], m.changeFrom[1], m.changeFrom[2]);
    fclose(out);
  }

  const MotionLimits limits;
  const std::vector<MotionEvent> events = findMotionEvents(measures.frames, cuts, rate, limits);
  const FrameMeasure& first = measures.frames.front();
  const FrameMeasure& last = measures.frames.back();
  printf("zept_motion: %zu frames at %d fps, frames %llu to %llu (timeline %.3f to %.3f s), %zu script cuts\n",
         measures.frames.size(), rate, static_cast<unsigned long long>(first.frame),
         static_cast<unsigned long long>(last.frame), timelineSeconds(first.frame), timelineSeconds(last.frame),
         cuts.size());
  // Only the cuts within the recorded frames are listed; the rest of the script's cuts are left
  // out.
  if (all)
    for (const ScriptCut& cut : cuts)
      if (cut.frame >= first.frame && cut.frame <= last.frame)
        printf("  cut    frame %6llu  timeline %8.3f s  %s\n", static_cast<unsigned long long>(cut.frame),
               timelineSeconds(cut.frame), cut.what.c_str());
  int faults = 0;
  for (const MotionEvent& e : events) {
    // Seconds into the recording itself. For example, a first frame of 100 and an event at frame
    // 160 at 20 fps read 3.000 s.
    const double video = double(e.frame - first.frame) / rate;
    if (e.kind == MotionEvent::Freeze) {
      ++faults;
      // The stillness is timed here over the event's own frames, first to last inclusive: frames
      // 100 to 130 at 20 fps read 1.550 s.
      printf("FREEZE  frames %llu to %llu (timeline %.3f to %.3f s, video %.3f s): still for %.3f s, largest change %.3f\n",
             static_cast<unsigned long long>(e.frame), static_cast<unsigned long long>(e.lastFrame),
             timelineSeconds(e.frame), timelineSeconds(e.lastFrame), video,
             double(e.lastFrame - e.frame + 1) / rate, e.change);
    } else if (e.kind == MotionEvent::Glitch) {
      // A glitch is a fault whether or not it falls on a cut; the cut's name is added only when
      // there is one.
      ++faults;
      printf("GLITCH  frames %llu to %llu (timeline %.3f s, video %.3f s): change %.2f, around it %.2f, back to "
             "%.2f from the picture before%s%s%s\n",
             static_cast<unsigned long long>(e.frame), static_cast<unsigned long long>(e.lastFrame),
             timelineSeconds(e.frame), video, e.change, e.neighbourhood, e.back, e.cut < 0 ? "" : ", at the cut \"",
             e.cut < 0 ? "" : cuts[size_t(e.cut)].what.c_str(), e.cut < 0 ? "" : "\"");
    } else if (e.cut < 0) {
      // Only a jump that no cut explains counts as a fault.
      ++faults;
      printf("JUMP    frame %llu (timeline %.3f s, video %.3f s): change %.2f, around it %.2f, on no cut's frame\n",
             static_cast<unsigned long long>(e.frame), timelineSeconds(e.frame), video, e.change, e.neighbourhood);
    } else if (all) {
      // A jump on a cut is listed only with --all and is never counted.
      printf("  jump   frame %llu (timeline %.3f s, video %.3f s): change %.2f, around it %.2f, at the cut \"%s\"\n",
             static_cast<unsigned long long>(e.frame), timelineSeconds(e.frame), video, e.change, e.neighbourhood,
             cuts[size_t(e.cut)].what.c_str());
    }
  }
  // motionFails fails on exactly the kinds counted above, so the status is 1 just when `faults` is
  // above zero.
  const bool fails = motionFails(events);
  printf("zept_motion: %s (%d fault%s)\n", fails ? "FAILED" : "moves as scripted", faults, faults == 1 ? "" : "s");
  return fails ? 1 : 0;
}
