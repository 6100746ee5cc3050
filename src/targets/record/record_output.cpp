// Where the grabbed pictures go, and what the end of a run does with them:
// each kept frame to its writer (the video part of record_video.cpp, or a PNG
// still named by its time), the frame-cost log of the benchmark, and at the
// end the video finished (its part joined with the sound, or left as the
// stretch's part) and every still checked, or on a failure the unfinished
// part removed. Which frames are kept: record_choice.h; the end itself:
// record_exit.cpp.
#include "targets/record/record.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
struct RecordOutputRecord {
  bool prepared = false;       // prepareOutputs ran: this process writes outputs
  std::string part;            // the encoder's file, until the run ends well
  std::vector<bool> stillSaved;
  FILE* frameLog = nullptr;
};
RecordOutputRecord Output;

// Process start as the frame log counts it: static initialisation runs right
// after the dynamic loader, before main.
const double ProcessStartWall = wallSeconds();

void savePng(double seconds, const uint8_t* rgba) {
  const std::string path = stillPath(seconds, ".png");
  if (!writePng(path, rgba, Recording.width, Recording.height))
    failRecording("cannot write " + path + ": " + writeProblem(path, errno));
}

// A stretch's part is its OUTPUT; a whole run's part waits beside OUTPUT for
// the sound. Either is written under a name of its own until it is complete.
std::string partPath(const RecordSettings& s) { return s.output + ".partial.mp4"; }

// Closes the frame log, with the peak resident memory of the whole run when
// it went well. Returns false when the log could not be written whole.
bool closeFrameLog(bool wholeRun) {
  if (!Output.frameLog) return true;
  if (wholeRun) {
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    while (status && fgets(line, sizeof line, status))
      if (strncmp(line, "VmHWM:", 6) == 0) fprintf(Output.frameLog, "# peak_rss_kib %ld\n", atol(line + 6));
    if (status) fclose(status);
  }
  const bool written = !ferror(Output.frameLog);
  const bool closed = fclose(Output.frameLog) == 0;
  Output.frameLog = nullptr;
  return written && closed;
}
}  // namespace

bool syncToDisk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  const int error = errno;
  close(fd);
  errno = error;
  return synced;
}

bool syncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return syncToDisk(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
}

double freeBytes(const std::string& path) {
  // The folder's file system, as this user may fill it (root may use the reserve).
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct statvfs disk;
  if (statvfs(folder.c_str(), &disk) != 0) return -1;
  return double(geteuid() == 0 ? disk.f_bfree : disk.f_bavail) * double(disk.f_frsize);
}

bool diskFull(const std::string& path) { return freeBytes(path) == 0; }

std::string writeProblem(const std::string& path, int error) {
  if (error == ENOSPC || diskFull(path)) return std::string("the disk is full (") + strerror(ENOSPC) + ")";
  return error != 0 ? strerror(error) : "";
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
  if (s.mode == RecordVideo) {
    // Both before the first frame: the finished part is checked with ffprobe.
    for (const char* tool : {"ffmpeg", "ffprobe"})
      if (!findOnPath(tool)) {
        error = std::string(tool) +
                " is not on the PATH; install Debian's ffmpeg package, or give a folder to receive PNG stills";
        return false;
      }
    Output.part = partPath(s);
    const int probe = open(Output.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (probe < 0) {
      error = "cannot write " + s.output + ": " + strerror(errno);
      return false;
    }
    close(probe);
  } else {
    if (!prepareFolder(s.output, error)) return false;
    Output.stillSaved.assign(s.stills.size(), false);
  }
  if (!s.frameLog.empty()) {
    // "e": close-on-exec, so that ffmpeg and the other tools never hold it.
    Output.frameLog = fopen(s.frameLog.c_str(), "we");
    if (!Output.frameLog) {
      error = "cannot write the frame log " + s.frameLog + ": " + strerror(errno);
      if (!Output.part.empty()) unlink(Output.part.c_str());
      return false;
    }
    fprintf(Output.frameLog,
            "# frame virtual_seconds wall_cost_seconds wall_seconds_since_start cpu_cost_seconds drawn\n");
  }
  Output.prepared = true;
  return true;
}

std::string stillPath(double seconds, const char* suffix) {
  // A --still has its own name (stillNames: more decimals where another
  // frame's still would read the same); every frame of a folder is named to
  // the millisecond, which at 1000 frames a second or fewer tells them apart.
  for (const StillShot& shot : Recording.stills)
    if (shot.seconds == seconds && !shot.name.empty()) return Recording.output + "/" + shot.name + suffix;
  return Recording.output + "/" + momentName(seconds, 3) + suffix;
}

bool stillMoment(uint64_t frame, double& seconds) {
  if (Recording.mode != RecordStills || !frameWanted(Recording, frame)) return false;
  const int still = stillIndexAt(Recording, frame);
  if (still < 0) return false;
  seconds = Recording.stills[size_t(still)].seconds;
  return true;
}

void takeFrame(uint64_t frame, const uint8_t* rgba) {
  switch (Recording.mode) {
    case RecordVideo:
      if (!partStarted()) startPart(Output.part, recordedRange(Recording), Recording.stretch, Recording.stretchCount);
      sendToPart(rgba);
      break;
    case RecordEveryFrame: savePng(frameSeconds(frame), rgba); break;
    case RecordStills:
      // Two moments may show the same frame: each gets its file.
      for (size_t i = size_t(stillIndexAt(Recording, frame)); i < Recording.stills.size(); ++i) {
        if (Recording.stills[i].frame != frame) break;
        savePng(Recording.stills[i].seconds, rgba);
        Output.stillSaved[i] = true;
      }
      break;
    case RecordJoin: break;
  }
}

void logFrameCost(uint64_t frame, double wallCost, double cpuCost, bool drawn) {
  if (!Output.frameLog) return;
  if (fprintf(Output.frameLog, "%llu %.6f %.6f %.6f %.6f %d\n", static_cast<unsigned long long>(frame),
              frameSeconds(frame), wallCost, wallSeconds() - ProcessStartWall, cpuCost, drawn ? 1 : 0) < 0)
    failRecording("cannot write the frame log " + Recording.frameLog + ": " + writeProblem(Recording.frameLog, errno));
}

std::string finishOutputs() {
  if (!Output.prepared) return "";
  if (!closeFrameLog(true))
    return "cannot write the frame log " + Recording.frameLog + ": " + writeProblem(Recording.frameLog, errno);
  const FrameRange range = recordedRange(Recording);
  const uint64_t composed = VirtualClock.framesDone;
  // The demo ends a range that reaches its end, on the frame counted before
  // the run; any other frame means the count and the show disagree.
  if (range.endsWithShow && composed != range.end)
    return "the demo ended after " + std::to_string(composed) + " frames, but " + std::to_string(range.end) +
           " were counted for it at " + std::to_string(Recording.fps) + " frames per second";
  if (composed < range.end)
    return "the demo ended at " + formatted(frameSeconds(composed), "%.3f") + " s, before the recording's end";

  if (Recording.mode == RecordVideo) {
    std::string problem;
    if (!partStarted()) return "nothing recorded: the demo ended before the range began";
    if (!closePart(problem)) return problem;
    if (partFrames() != range.count())
      return "the part holds " + std::to_string(partFrames()) + " frames of the " + std::to_string(range.count()) +
             " recorded";
    if (Recording.stretchCount > 0) {
      // A stretch ends with its part, silent, under the name asked for. The
      // join lays the sound from the end of loading: that must be where this
      // run started it.
      const uint64_t started = uint64_t(RecordMusic.startSeconds * (Recording.fps * Recording.steps) + 0.5);
      if (RecordMusic.started && started != uint64_t(Recording.loadingFrames))
        return "the program started the sound track at step " + std::to_string(started) +
               ", not when loading ended (step " + std::to_string(Recording.loadingFrames) +
               "); a join would misplace it";
      if (!checkPart(Output.part, problem)) return problem;
      if (!syncToDisk(Output.part)) return "cannot write " + Output.part + ": " + writeProblem(Output.part, errno);
      // Renamed with the stop signals held, so that a stop is decided either
      // before (the part goes) or after (the stretch's file is complete).
      sigset_t previous;
      holdStopSignals(true, &previous);
      if (StopSignal) {
        holdStopSignals(false, &previous);
        return "stopped";
      }
      const bool renamed = rename(Output.part.c_str(), Recording.output.c_str()) == 0;
      const int error = errno;
      if (renamed) {
        markOutputComplete();
        Output.part.clear();
      }
      holdStopSignals(false, &previous);
      if (!renamed) return "cannot write " + Recording.output + ": " + strerror(error);
      syncFolderOf(Recording.output);
    } else {
      // The finished part, once it reads back whole, takes a name of its own
      // before the join: a join that fails (a full disk is the likeliest
      // cause, since it needs as much room again) leaves it there to be
      // joined once that is mended. A part that is not whole goes.
      if (!checkPart(Output.part, problem)) return problem;
      if (!syncToDisk(Output.part)) return "cannot write " + Output.part + ": " + writeProblem(Output.part, errno);
      const std::string finished = Recording.output + ".part.mp4";
      if (rename(Output.part.c_str(), finished.c_str()) != 0)
        return "cannot write " + finished + ": " + writeProblem(finished, errno);
      Output.part = finished;
      syncFolderOf(finished);
      JoinSound sound;
      sound.known = RecordMusic.started;
      sound.musicStartStep = uint64_t(RecordMusic.startSeconds * (Recording.fps * Recording.steps) + 0.5);
      sound.track = RecordMusic.path;
      if (!joinParts({finished}, Recording.output, sound, problem)) {
        // A stop removes it with the rest; a failure keeps it.
        if (StopSignal) return problem;
        Output.part.clear();
        return problem + "; the recorded part is kept: " + joinCommand({finished}, Recording.output) +
               " joins it once that is mended";
      }
      unlink(finished.c_str());
    }
    Output.part.clear();
    return "";
  }
  for (size_t i = 0; i < Recording.stills.size(); ++i)
    if (!Output.stillSaved[i] && frameWanted(Recording, Recording.stills[i].frame))
      return "the still at " + formatted(Recording.stills[i].seconds, "%.3f") + " s was not saved";
  // Each picture went to the disk before its rename; the folder's names follow.
  if (!syncToDisk(Recording.output)) return "cannot write " + Recording.output + ": " + writeProblem(Recording.output, errno);
  return "";
}

void abandonOutputs() {
  closeFrameLog(false);
  if (!Output.part.empty()) abandonPart(Output.part);
  Output.part.clear();
}
