// Where the grabbed pictures go, and the end of a run: each kept frame to its
// writer (the video part of record_video.cpp, or a PNG still named by its
// time), the frame-cost log of the benchmark, and at exit the video finished
// (its part joined with the sound, or left as the stretch's part) or the run
// failed when a kept moment was never reached. Which frames are kept:
// record_choice.h.
#include "platform/record/record.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct RecordOutputRecord {
  std::string part;            // the encoder's file, until the run ends well
  std::vector<bool> stillSaved;
  FILE* frameLog = nullptr;
  bool failed = false;         // the process is ending with status 1 already
  bool finished = false;
};
RecordOutputRecord Output;

// Process start as the frame log counts it: static initialisation runs right
// after the dynamic loader, before main.
const double ProcessStartWall = wallSeconds();

std::string text(double value, const char* format) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

void savePng(double seconds, const uint8_t* rgba) {
  const std::string path = stillPath(seconds, ".png");
  if (!writePng(path, rgba, Recording.width, Recording.height))
    failRecording("cannot write " + path + ": " + strerror(errno));
}

// Ctrl-C or a parent ending this stretch: the encoder is stopped and its
// half-written part removed, so nothing unfinished stays behind.
void stopOnSignal(int signal) {
  abandonPart(Output.part);
  _exit(128 + signal);
}

// A stretch's part is its OUTPUT; a whole run's part waits beside OUTPUT for
// the sound. Either is written under a name of its own until it is complete.
std::string partPath(const RecordSettings& s) { return s.output + ".partial.mp4"; }
}  // namespace

void failRecording(const std::string& message) {
  endProgressLine();
  fprintf(stderr, "zept_record: %s\n", message.c_str());
  Output.failed = true;
  exit(1);
}

bool prepareFolder(const std::string& folder, std::string& error) {
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    error = "cannot make the folder " + folder + ": " + strerror(errno);
    return false;
  }
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = folder + " is not a folder (a video must end in .mp4)";
    return false;
  }
  if (access(folder.c_str(), W_OK) != 0) {
    error = "cannot write into " + folder + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool prepareOutputs(const RecordSettings& s, std::string& error) {
  signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a failed write, with a message
  if (s.mode == RecordVideo) {
    if (!findOnPath("ffmpeg")) {
      error = "ffmpeg is not on the PATH; install Debian's ffmpeg package, or give a folder to receive PNG stills";
      return false;
    }
    Output.part = partPath(s);
    const int probe = open(Output.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (probe < 0) {
      error = "cannot write " + s.output + ": " + strerror(errno);
      return false;
    }
    close(probe);
    // The handler runs only async-signal-safe calls (close, kill, waitpid,
    // unlink, _exit) on a path set before it is installed.
    struct sigaction stop = {};
    stop.sa_handler = stopOnSignal;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
  } else {
    if (!prepareFolder(s.output, error)) return false;
    Output.stillSaved.assign(s.stills.size(), false);
  }
  if (!s.frameLog.empty()) {
    Output.frameLog = fopen(s.frameLog.c_str(), "w");
    if (!Output.frameLog) {
      error = "cannot write the frame log " + s.frameLog + ": " + strerror(errno);
      if (!Output.part.empty()) unlink(Output.part.c_str());
      return false;
    }
    fprintf(Output.frameLog,
            "# frame virtual_seconds wall_cost_seconds wall_seconds_since_start cpu_cost_seconds drawn\n");
  }
  atexit(finishRecording);
  return true;
}

std::string stillPath(double seconds, const char* suffix) {
  char name[64];
  snprintf(name, sizeof name, "/%07.3f", seconds);
  return Recording.output + name + suffix;
}

bool stillMoment(uint64_t frame, double& seconds) {
  if (Recording.mode != RecordStills || !frameWanted(Recording, frame)) return false;
  const int still = stillIndexAt(Recording, frame);
  if (still < 0) return false;
  seconds = Recording.stills[size_t(still)];
  return true;
}

void takeFrame(uint64_t frame, const uint8_t* rgba) {
  switch (Recording.mode) {
    case RecordVideo:
      if (!partStarted()) {
        const FrameRange range = recordedRange(Recording);
        startPart(Output.part, frame, range, Recording.stretch, Recording.stretchCount);
      }
      sendToPart(rgba);
      break;
    case RecordEveryFrame: savePng(frameSeconds(frame), rgba); break;
    case RecordStills:
      for (size_t i = 0; i < Recording.stills.size(); ++i)
        if (!Output.stillSaved[i] && stillFrame(Recording.stills[i], Recording.fps) == frame) {
          savePng(Recording.stills[i], rgba);
          Output.stillSaved[i] = true;
        }
      break;
    case RecordJoin: break;
  }
}

void logFrameCost(uint64_t frame, double wallCost, double cpuCost, bool drawn) {
  if (!Output.frameLog) return;
  fprintf(Output.frameLog, "%llu %.6f %.6f %.6f %.6f %d\n", static_cast<unsigned long long>(frame),
          frameSeconds(frame), wallCost, wallSeconds() - ProcessStartWall, cpuCost, drawn ? 1 : 0);
}

void finishRecording() {
  if (Output.finished) return;
  Output.finished = true;
  endProgressLine();
  if (Output.frameLog) {
    // Peak resident memory of the whole run, as the kernel counted it.
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    while (status && fgets(line, sizeof line, status))
      if (strncmp(line, "VmHWM:", 6) == 0) fprintf(Output.frameLog, "# peak_rss_kib %ld\n", atol(line + 6));
    if (status) fclose(status);
    fclose(Output.frameLog);
    Output.frameLog = nullptr;
  }
  // A run that ended before its first frame (no context, a bad option) has
  // already said why; a failed write has too.
  if (VirtualClock.framesDone == 0 || Output.failed) {
    if (!Output.part.empty()) abandonPart(Output.part);
    return;
  }

  std::string problem;
  if (Recording.mode == RecordVideo) {
    if (!partStarted()) {
      problem = "nothing recorded: the demo ended at " + text(virtualSeconds(), "%.3f") + " s, before --from";
    } else if (!closePart()) {
      problem = "ffmpeg failed to encode the frames";
    } else if (Recording.stretchCount > 0) {
      // A stretch ends with its part, silent, under the name asked for. The
      // join lays the sound from the end of loading: that must be where this
      // run started it.
      const uint64_t started = uint64_t(RecordMusic.startSeconds * Recording.fps + 0.5);
      if (RecordMusic.started && started != uint64_t(Recording.loadingFrames))
        problem = "the program started the sound track at frame " + std::to_string(started) +
                  ", not when loading ended (frame " + std::to_string(Recording.loadingFrames) +
                  "); a join would misplace it";
      else if (rename(Output.part.c_str(), Recording.output.c_str()) != 0)
        problem = "cannot write " + Recording.output + ": " + strerror(errno);
    } else {
      JoinSound sound;
      sound.known = RecordMusic.started;
      sound.musicStartFrame = uint64_t(RecordMusic.startSeconds * Recording.fps + 0.5);
      sound.track = RecordMusic.path;
      std::string error;
      if (!joinParts({Output.part}, Recording.output, sound, error)) problem = error;
    }
    unlink(Output.part.c_str());
  } else {
    for (size_t i = 0; i < Recording.stills.size(); ++i)
      if (!Output.stillSaved[i] && frameWanted(Recording, stillFrame(Recording.stills[i], Recording.fps))) {
        problem = "the demo ended at " + text(virtualSeconds(), "%.3f") + " s, before the still at " +
                  text(Recording.stills[i], "%.3f") + " s";
        break;
      }
  }
  if (!problem.empty()) {
    fprintf(stderr, "zept_record: %s\n", problem.c_str());
    // exit() is already running; only _exit can still change the status.
    fflush(nullptr);
    _exit(1);
  }
}
