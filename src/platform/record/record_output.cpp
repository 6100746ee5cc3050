// Where the grabbed pictures go: raw frames over a pipe into ffmpeg (then, at
// exit, the sound track laid under them from the moment the program started
// it), or PNG stills named by their time. Also the progress line on stderr
// and the frame-cost log of the benchmark.
#include "platform/record/record.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct RecordOutputRecord {
  pid_t encoder = -1;          // the ffmpeg that takes the raw frames
  int pipeFd = -1;
  std::string partialVideo;    // the frames alone, before the sound is added
  uint64_t firstFrame = 0;     // number of the first frame sent to the encoder
  uint64_t framesWritten = 0;
  std::vector<bool> stillSaved;
  FILE* frameLog = nullptr;
  double startWall = 0;        // the first frame's start, for the frame rate shown
  double lastProgressWall = -1;
  int lastProgressPercent = -1;  // off a terminal: the last percentage written as a line
  bool progressShown = false;
  bool failed = false;         // the process is ending with status 1 already
  bool finished = false;
};
RecordOutputRecord Output;

// Process start as the frame log counts it: static initialisation runs right
// after the dynamic loader, before main.
const double ProcessStartWall = wallSeconds();

constexpr double Tolerance = 1e-6;  // decimal times such as 2.3 x 10 land just below whole frames

uint64_t firstWantedFrame() { return uint64_t(std::ceil(Recording.from * Recording.fps - Tolerance)); }
uint64_t stillFrame(double seconds) { return uint64_t(std::floor(seconds * Recording.fps + Tolerance)); }

[[noreturn]] void failRecording(const std::string& message) {
  endProgressLine();
  fprintf(stderr, "zept_record: %s\n", message.c_str());
  Output.failed = true;
  exit(1);
}

bool findOnPath(const char* program) {
  const char* path = getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(at, end - at);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + program;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    at = end + 1;
  }
  return false;
}

// Runs ffmpeg with these arguments; standard input from `inputFd` (or
// /dev/null), standard output to /dev/null, its messages on our stderr.
// posix_spawn, because this process has the driver's threads running.
pid_t startFfmpeg(const std::vector<std::string>& arguments, int inputFd) {
  fflush(stdout);
  fflush(stderr);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("ffmpeg"));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFd >= 0) posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    errno = failed;
    return -1;
  }
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string text(double value, const char* format) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

void startEncoder(uint64_t frame) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) failRecording(std::string("no pipe for ffmpeg: ") + strerror(errno));
  const std::string size = std::to_string(Recording.width) + "x" + std::to_string(Recording.height);
  // OpenGL reads the picture bottom row first; the encoder turns it upright.
  Output.encoder = startFfmpeg({"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba",
                                "-video_size", size, "-framerate", std::to_string(Recording.fps), "-i", "pipe:0",
                                "-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                                "-pix_fmt", "yuv420p", "-f", "matroska", Output.partialVideo},
                               ends[0]);
  close(ends[0]);
  if (Output.encoder < 0) failRecording(std::string("cannot start ffmpeg: ") + strerror(errno));
  Output.pipeFd = ends[1];
  Output.firstFrame = frame;
}

void sendToEncoder(uint64_t frame, const uint8_t* rgba) {
  if (Output.encoder < 0) startEncoder(frame);
  size_t left = size_t(Recording.width) * size_t(Recording.height) * 4;
  const uint8_t* at = rgba;
  while (left > 0) {
    const ssize_t n = write(Output.pipeFd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failRecording("ffmpeg stopped taking frames (its message, if any, is above)");
    at += n;
    left -= size_t(n);
  }
  ++Output.framesWritten;
}

void savePng(double seconds, const uint8_t* rgba) {
  const std::string path = stillPath(seconds, ".png");
  if (!writePng(path, rgba, Recording.width, Recording.height))
    failRecording("cannot write " + path + ": " + strerror(errno));
}

// Lays the sound track under the frames: silence until the moment the program
// started the track (or the track cut to the first frame, when recording
// began later), padded or cut to the video's length.
bool finaliseVideo() {
  const double videoStart = frameSeconds(Output.firstFrame);
  const double duration = double(Output.framesWritten) / Recording.fps;
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", Output.partialVideo};
  const bool sound = RecordMusic.started && RecordMusic.startSeconds < videoStart + duration &&
                     access(RecordMusic.path.c_str(), R_OK) == 0;
  if (RecordMusic.started && !sound && access(RecordMusic.path.c_str(), R_OK) != 0)
    fprintf(stderr, "zept_record: the sound track %s cannot be read; the video stays silent\n",
            RecordMusic.path.c_str());
  if (sound) {
    const double delay = RecordMusic.startSeconds - videoStart;
    // Timestamps counted from the samples themselves: the Vorbis decoder's
    // own can stand some hundred samples off the sample count mid-stream.
    const std::string filter = "[1:a]asetpts=N/SR/TB,atrim=start=" + text(delay < 0 ? -delay : 0, "%.6f") +
                               ",asetpts=PTS-STARTPTS,adelay=delays=" + text(delay > 0 ? delay * 1000 : 0, "%.3f") +
                               ":all=1,apad,atrim=end=" + text(duration, "%.6f") + "[sound]";
    args.insert(args.end(), {"-i", RecordMusic.path, "-filter_complex", filter, "-map", "0:v", "-map", "[sound]",
                             "-c:a", "aac", "-b:a", "192k"});
  } else {
    args.insert(args.end(), {"-map", "0:v"});
  }
  args.insert(args.end(), {"-c:v", "copy", "-movflags", "+faststart", Recording.output});
  const pid_t muxer = startFfmpeg(args, -1);
  return muxer > 0 && waitFor(muxer) == 0;
}

// Total virtual seconds the run will take, for the time left: --to, or the
// timeline's holds after the music start (the end of loading).
double expectedEnd() {
  if (Recording.to >= 0) return Recording.to;
  return (RecordMusic.started ? RecordMusic.startSeconds : virtualSeconds()) + RecordMusic.timelineSeconds;
}

// On a terminal the progress line is redrawn in place; into a file or a pipe
// a plain line goes out each time another 5 % is done (and at the end), so a
// log holds some twenty lines instead of one endless one.
void writeProgress(bool last = false) {
  static const bool terminal = isatty(STDERR_FILENO) == 1;
  const double now = wallSeconds();
  const double done = virtualSeconds();
  const double end = expectedEnd();
  const double elapsed = now - Output.startWall;
  const double rate = elapsed > 0 ? double(VirtualClock.framesDone) / elapsed : 0;
  const double framesLeft = (end > done ? end - done : 0) * Recording.fps;
  const int left = rate > 0 ? int(framesLeft / rate + 0.5) : 0;
  Output.lastProgressWall = now;
  if (terminal) {
    fprintf(stderr, "\rzept_record: %6.1f s of %.1f s, %5.1f frames/s, %d:%02d left   ", done, end, rate, left / 60,
            left % 60);
    fflush(stderr);
    Output.progressShown = true;
    return;
  }
  const int percent = end > 0 ? int(std::min(100.0, 100.0 * done / end)) : 0;
  const bool nextStep = Output.lastProgressPercent < 0 || percent / 5 > Output.lastProgressPercent / 5;
  if (!(nextStep || (last && percent != Output.lastProgressPercent))) return;
  Output.lastProgressPercent = percent;
  fprintf(stderr, "zept_record: %3d%%, %.1f s of %.1f s, %.1f frames/s, %d:%02d left\n", percent, done, end, rate,
          left / 60, left % 60);
  fflush(stderr);
}
}  // namespace

bool prepareOutputs(const RecordSettings& s, std::string& error) {
  signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a failed write, with a message
  if (s.mode == RecordVideo) {
    if (!findOnPath("ffmpeg")) {
      error = "ffmpeg is not on the PATH; install Debian's ffmpeg package, or give a folder to receive PNG stills";
      return false;
    }
    Output.partialVideo = s.output + ".partial.mkv";
    const int probe = open(Output.partialVideo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (probe < 0) {
      error = "cannot write " + s.output + ": " + strerror(errno);
      return false;
    }
    close(probe);
  } else {
    if (mkdir(s.output.c_str(), 0755) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + s.output + ": " + strerror(errno);
      return false;
    }
    struct stat info;
    if (stat(s.output.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      error = s.output + " is not a folder (a video must end in .mp4)";
      return false;
    }
    if (access(s.output.c_str(), W_OK) != 0) {
      error = "cannot write into " + s.output + ": " + strerror(errno);
      return false;
    }
    Output.stillSaved.assign(s.stills.size(), false);
  }
  if (!s.frameLog.empty()) {
    Output.frameLog = fopen(s.frameLog.c_str(), "w");
    if (!Output.frameLog) {
      error = "cannot write the frame log " + s.frameLog + ": " + strerror(errno);
      if (!Output.partialVideo.empty()) unlink(Output.partialVideo.c_str());
      return false;
    }
    fprintf(Output.frameLog,
            "# frame virtual_seconds wall_cost_seconds wall_seconds_since_start cpu_cost_seconds drawn\n");
  }
  atexit(finishRecording);
  return true;
}

bool pastRecordingEnd(uint64_t frame) {
  return Recording.to >= 0 && frame >= uint64_t(std::ceil(Recording.to * Recording.fps - Tolerance));
}

uint64_t firstOutputFrame() {
  uint64_t first = firstWantedFrame();
  if (Recording.mode == RecordStills && !Recording.stills.empty()) {
    uint64_t earliest = stillFrame(Recording.stills[0]);
    for (double still : Recording.stills)
      if (stillFrame(still) < earliest) earliest = stillFrame(still);
    if (earliest > first) first = earliest;
  }
  return first;
}

bool outputWantedWithin(uint64_t frame, uint64_t ahead) {
  if (Recording.mode != RecordStills) return frame + ahead >= firstWantedFrame();
  for (double still : Recording.stills) {
    const uint64_t wanted = stillFrame(still);
    if (wanted >= frame && wanted - frame <= ahead && frameWanted(wanted)) return true;
  }
  return false;
}

bool frameWanted(uint64_t frame) {
  if (frame < firstWantedFrame() || pastRecordingEnd(frame)) return false;
  if (Recording.mode != RecordStills) return true;
  for (double still : Recording.stills)
    if (stillFrame(still) == frame) return true;
  return false;
}

std::string stillPath(double seconds, const char* suffix) {
  char name[64];
  snprintf(name, sizeof name, "/%07.3f", seconds);
  return Recording.output + name + suffix;
}

bool stillMoment(uint64_t frame, double& seconds) {
  if (Recording.mode != RecordStills || !frameWanted(frame)) return false;
  for (double still : Recording.stills)
    if (stillFrame(still) == frame) {
      seconds = still;
      return true;
    }
  return false;
}

void takeFrame(uint64_t frame, const uint8_t* rgba) {
  switch (Recording.mode) {
    case RecordVideo: sendToEncoder(frame, rgba); break;
    case RecordEveryFrame: savePng(frameSeconds(frame), rgba); break;
    case RecordStills:
      for (size_t i = 0; i < Recording.stills.size(); ++i)
        if (!Output.stillSaved[i] && stillFrame(Recording.stills[i]) == frame) {
          savePng(Recording.stills[i], rgba);
          Output.stillSaved[i] = true;
        }
      break;
  }
}

void logFrameCost(uint64_t frame, double wallCost, double cpuCost, bool drawn) {
  if (!Output.frameLog) return;
  fprintf(Output.frameLog, "%llu %.6f %.6f %.6f %.6f %d\n", static_cast<unsigned long long>(frame),
          frameSeconds(frame), wallCost, wallSeconds() - ProcessStartWall, cpuCost, drawn ? 1 : 0);
}

void showProgress() {
  if (Output.startWall == 0) Output.startWall = VirtualClock.frameStartWall;
  if (Output.lastProgressWall >= 0 && wallSeconds() - Output.lastProgressWall < 0.25) return;
  writeProgress();
}

void endProgressLine() {
  if (Output.lastProgressPercent >= 0) {
    writeProgress(true);
    Output.lastProgressPercent = -1;
  }
  if (!Output.progressShown) return;
  writeProgress();
  fputc('\n', stderr);
  fflush(stderr);
  Output.progressShown = false;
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
    if (Output.pipeFd >= 0) close(Output.pipeFd);
    if (Output.encoder > 0) waitFor(Output.encoder);
    if (!Output.partialVideo.empty()) unlink(Output.partialVideo.c_str());
    return;
  }

  std::string problem;
  if (Recording.mode == RecordVideo) {
    if (Output.encoder < 0) {
      problem = "nothing recorded: the demo ended at " + text(virtualSeconds(), "%.3f") + " s, before --from";
    } else {
      close(Output.pipeFd);
      Output.pipeFd = -1;
      if (waitFor(Output.encoder) != 0) problem = "ffmpeg failed to encode the frames";
      else if (!finaliseVideo()) problem = "ffmpeg failed to write " + Recording.output;
    }
    unlink(Output.partialVideo.c_str());
  } else {
    for (size_t i = 0; i < Recording.stills.size(); ++i)
      if (!Output.stillSaved[i]) {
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
