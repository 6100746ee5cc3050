// The video writer: raw frames over a pipe into ffmpeg, which encodes a silent
// part; then the parts joined by ffmpeg's concat demuxer without re-encoding
// and the sound track laid under the whole from the moment the program
// started it, with a chapter for the loading phase and each scene the frames
// span. Each part names the stretch it holds in a metadata tag ("zept_part":
// K/N FIRST END FPS ENDS-WITH-SHOW), so a join can check that the parts
// follow each other and that none came back short.
#include "targets/record/record.h"
#include "demo/demo.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct PartRecord {
  pid_t encoder = -1;          // the ffmpeg that takes the raw frames
  int pipeFd = -1;
  std::string path;            // the file it writes
  uint64_t framesWritten = 0;
  double diskCheckedWall = 0;  // when the disk under it was last looked at
};
PartRecord Part;

std::string text(double value, const char* format) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Runs `program` (ffmpeg or ffprobe) with these arguments; standard input from
// `inputFd` (or /dev/null), standard output into `outputFd` (or /dev/null),
// descriptor 3 from `thirdFd` when given ("pipe:3" for ffmpeg), its messages
// on our stderr. posix_spawn, because this process may have the driver's
// threads running.
pid_t startTool(const char* program, const std::vector<std::string>& arguments, int inputFd, int outputFd = -1,
                int thirdFd = -1) {
  fflush(stdout);
  fflush(stderr);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFd >= 0) posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (thirdFd >= 0) posix_spawn_file_actions_adddup2(&actions, thirdFd, 3);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    errno = failed;
    return -1;
  }
  return pid;
}


// What a part says about itself.
struct PartInfo {
  int stretch = 0, stretchCount = 0, fps = 0, width = 0, height = 0;
  unsigned long long first = 0, end = 0, frames = 0;
  int open = 0;
};

bool probePart(const std::string& path, PartInfo& info, std::string& error) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::string("no pipe for ffprobe: ") + strerror(errno);
    return false;
  }
  const pid_t probe = startTool("ffprobe",
                                {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                                 "stream=nb_read_packets,width,height:format_tags=zept_part", "-of",
                                 "default=noprint_wrappers=1", path},
                                -1, ends[1]);
  close(ends[1]);
  std::string listing;
  char buffer[4096];
  ssize_t n;
  while ((n = read(ends[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) listing.append(buffer, size_t(n));
    else if (StopSignal && probe > 0) kill(probe, SIGTERM);   // its output ends when it does
  }
  close(ends[0]);
  if (probe < 0 || waitForTool(probe) != 0) {
    // An encoder that met a full disk may still end well, leaving a part
    // without its index: say so rather than only that it is unreadable.
    const std::string why = writeProblem(path, 0);
    error = path + " is not a whole video part (ffprobe cannot read it)" + (why.empty() ? "" : ": " + why);
    return false;
  }
  bool tagged = false;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(at, end - at);
    at = end + 1;
    if (line.rfind("nb_read_packets=", 0) == 0) info.frames = strtoull(line.c_str() + 16, nullptr, 10);
    else if (line.rfind("width=", 0) == 0) info.width = atoi(line.c_str() + 6);
    else if (line.rfind("height=", 0) == 0) info.height = atoi(line.c_str() + 7);
    else if (line.rfind("TAG:zept_part=", 0) == 0)
      tagged = sscanf(line.c_str() + 14, "%d/%d %llu %llu %d %d", &info.stretch, &info.stretchCount, &info.first,
                      &info.end, &info.fps, &info.open) == 6;
  }
  if (!tagged) {
    error = path + " is not a part made by zept_record (no zept_part tag)";
    return false;
  }
  if (info.frames == 0 || info.frames != info.end - info.first) {
    error = path + " holds " + std::to_string(info.frames) + " frames; stretch " + std::to_string(info.stretch) +
            "/" + std::to_string(info.stretchCount) + " (frames " + std::to_string(info.first) + " to " +
            std::to_string(info.end) + ") has " + std::to_string(info.end - info.first) + ": it came back short";
    return false;
  }
  return true;
}

// A pipe already holding `text` and closed for writing, for a tool to read
// as its descriptor 3; -1 when there is none. Chapter lists are far smaller
// than a pipe's buffer, so nothing waits.
int pipeHolding(const std::string& text) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const bool written = text.size() < 65536 && write(ends[1], text.data(), text.size()) == ssize_t(text.size());
  close(ends[1]);
  if (written) return ends[0];
  close(ends[0]);
  return -1;
}

// Writes `text` into a new file; false with `error` set when it cannot.
bool writeTextFile(const std::string& path, const std::string& text, std::string& error) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) {
    error = "cannot write " + path + ": " + writeProblem(path, errno);
    return false;
  }
  const bool written = fwrite(text.data(), 1, text.size(), f) == text.size();
  if (fclose(f) != 0 || !written) {
    error = "cannot write " + path + ": " + writeProblem(path, errno);
    unlink(path.c_str());
    return false;
  }
  return true;
}

// A name for the concat demuxer's list: in single quotes, a quote as '\''.
std::string quotedForList(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
}  // namespace

int waitForTool(pid_t pid) {
  int status = 0;
  bool stopped = false;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
    // Asked to stop: the tool goes too, so that nothing runs on after us.
    if (StopSignal && !stopped) {
      kill(pid, SIGTERM);
      stopped = true;
    }
  }
  return !stopped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

void startPart(const std::string& path, const FrameRange& range, int stretch, int stretchCount) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) failRecording(std::string("no pipe for ffmpeg: ") + strerror(errno));
  const std::string size = std::to_string(Recording.width) + "x" + std::to_string(Recording.height);
  const std::string fps = std::to_string(Recording.fps);
  char tag[160];
  snprintf(tag, sizeof tag, "zept_part=%d/%d %llu %llu %d %d", stretch, stretchCount,
           static_cast<unsigned long long>(range.first), static_cast<unsigned long long>(range.end), Recording.fps,
           range.endsWithShow ? 1 : 0);
  // The chapters of its frames, so that a part plays as a video of its own.
  const int chapters = pipeHolding(chapterMetadata(showChapters(Recording.fps), range.first, range.end, Recording.fps));
  if (chapters < 0) failRecording(std::string("no pipe for the chapters: ") + strerror(errno));
  // OpenGL reads the picture bottom row first; the encoder turns it upright.
  // One tick of the video track is one frame, so a part's length is exact and
  // the next part starts where it ends.
  Part.encoder = startTool("ffmpeg",
                           {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba",
                            "-video_size", size, "-framerate", fps, "-i", "pipe:0", "-f", "ffmetadata", "-i", "pipe:3",
                            "-map", "0:v", "-map_chapters", "1", "-vf", "vflip", "-c:v", "libx264", "-preset",
                            "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-video_track_timescale", fps, "-metadata",
                            tag, "-movflags", "use_metadata_tags", "-f", "mp4", path},
                           ends[0], -1, chapters);
  close(ends[0]);
  close(chapters);
  if (Part.encoder < 0) failRecording(std::string("cannot start ffmpeg: ") + strerror(errno));
  Part.pipeFd = ends[1];
  Part.path = path;
}

void sendToPart(const uint8_t* rgba) {
  size_t left = size_t(Recording.width) * size_t(Recording.height) * 4;
  const uint8_t* at = rgba;
  while (left > 0) {
    const ssize_t n = write(Part.pipeFd, at, left);
    if (n < 0 && errno == EINTR) {
      stopIfAsked();
      continue;
    }
    if (n <= 0) {
      // The encoder is gone or going: its status and the disk say why.
      close(Part.pipeFd);
      Part.pipeFd = -1;
      waitForTool(Part.encoder);
      Part.encoder = -1;
      const std::string why = writeProblem(Part.path, 0);
      failRecording("ffmpeg stopped taking frames for " + Part.path + ": " +
                    (why.empty() ? "its message, if any, is above" : why));
    }
    at += n;
    left -= size_t(n);
  }
  ++Part.framesWritten;
  // ffmpeg keeps taking frames after a write of its own failed, and even ends
  // with status 0 when it cannot write the index: a disk without a free
  // block is found here instead, at once.
  const double now = wallSeconds();
  if (now - Part.diskCheckedWall >= 0.25) {
    Part.diskCheckedWall = now;
    if (diskFull(Part.path)) failRecording("cannot write " + Part.path + ": " + writeProblem(Part.path, ENOSPC));
  }
}

bool partStarted() { return Part.encoder > 0; }
uint64_t partFrames() { return Part.framesWritten; }

bool closePart(std::string& error) {
  if (Part.pipeFd >= 0) close(Part.pipeFd);
  Part.pipeFd = -1;
  if (Part.encoder <= 0) {
    error = "no encoder ran for " + Part.path;
    return false;
  }
  const bool encoded = waitForTool(Part.encoder) == 0;
  Part.encoder = -1;
  if (!encoded) {
    const std::string why = writeProblem(Part.path, 0);
    error = "ffmpeg could not finish " + Part.path + ": " +
            (why.empty() ? "its message, if any, is above" : why);
  }
  return encoded;
}

void abandonPart(const std::string& path) {
  if (Part.pipeFd >= 0) close(Part.pipeFd);
  Part.pipeFd = -1;
  if (Part.encoder > 0) {
    kill(Part.encoder, SIGTERM);
    waitForTool(Part.encoder);
    Part.encoder = -1;
  }
  unlink(path.c_str());
}

bool checkPart(const std::string& path, std::string& error) {
  PartInfo info;
  return probePart(path, info, error);
}

bool joinParts(const std::vector<std::string>& parts, const std::string& output, const JoinSound& sound,
               std::string& error) {
  if (!findOnPath("ffmpeg") || !findOnPath("ffprobe")) {
    error = "ffmpeg and ffprobe must be on the PATH to join parts (Debian's ffmpeg package)";
    return false;
  }
  std::vector<PartInfo> infos(parts.size());
  uint64_t frames = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    PartInfo& p = infos[i];
    if (!probePart(parts[i], p, error)) return false;
    const PartInfo& first = infos[0];
    // The parts of one range, in order, each starting where the one before ended.
    std::string problem;
    // A whole run's own part (0/0) stands alone.
    if ((p.stretchCount > 0 || parts.size() > 1) && (p.stretchCount != int(parts.size()) || p.stretch != int(i) + 1))
      problem = "is stretch " + std::to_string(p.stretch) + "/" + std::to_string(p.stretchCount) + ", but stands " +
                std::to_string(i + 1) + " of " + std::to_string(parts.size());
    else if (p.fps != first.fps || p.width != first.width || p.height != first.height)
      problem = "has another size or frame rate than " + parts[0];
    else if (i > 0 && p.first != infos[i - 1].end)
      problem = "starts at frame " + std::to_string(p.first) + ", not where the part before it ends";
    if (!problem.empty()) {
      error = parts[i] + " " + problem;
      return false;
    }
    frames += p.frames;
  }

  // The concat demuxer's list of the parts, in a file beside OUTPUT that goes
  // when the join ends, however it ends; the chapters the frames span.
  const std::string list = output + ".parts.txt";
  const std::string joining = output + ".joining";
  std::string listed;
  for (const std::string& part : parts) {
    char here[4096];
    const std::string absolute = part[0] == '/' || !getcwd(here, sizeof here) ? part : std::string(here) + "/" + part;
    listed += "file " + quotedForList(absolute) + "\n";
  }
  const int fps = infos[0].fps;
  if (!writeTextFile(list, listed, error)) return false;
  const int chapters = pipeHolding(chapterMetadata(showChapters(fps), infos[0].first, infos[0].first + frames, fps));
  if (chapters < 0) {
    error = std::string("no pipe for the chapters: ") + strerror(errno);
    unlink(list.c_str());
    return false;
  }

  // The sound: silence until the moment the program started the track (or
  // the track cut to the first frame, when the video begins later), padded or
  // cut to the video's length.
  const double videoStart = double(infos[0].first) / fps;
  const double duration = double(frames) / fps;
  const double musicStart = double(sound.musicStartFrame) / fps;
  // Inputs: the parts, the chapters, then the track.
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "concat",
                                   "-safe", "0", "-i", list, "-f", "ffmetadata", "-i", "pipe:3"};
  const bool withSound = sound.known && musicStart < videoStart + duration && access(sound.track.c_str(), R_OK) == 0;
  if (sound.known && !withSound && access(sound.track.c_str(), R_OK) != 0)
    fprintf(stderr, "zept_record: the sound track %s cannot be read; the video stays silent\n", sound.track.c_str());
  if (withSound) {
    const double delay = musicStart - videoStart;
    // Timestamps counted from the samples themselves: the Vorbis decoder's
    // own can stand some hundred samples off the sample count mid-stream.
    const std::string filter = "[2:a]asetpts=N/SR/TB,atrim=start=" + text(delay < 0 ? -delay : 0, "%.6f") +
                               ",asetpts=PTS-STARTPTS,adelay=delays=" + text(delay > 0 ? delay * 1000 : 0, "%.3f") +
                               ":all=1,apad,atrim=end=" + text(duration, "%.6f") + "[sound]";
    args.insert(args.end(), {"-i", sound.track, "-filter_complex", filter, "-map", "0:v", "-map", "[sound]",
                             "-c:a", "aac", "-b:a", "192k"});
  } else {
    args.insert(args.end(), {"-map", "0:v"});
  }
  args.insert(args.end(), {"-map_chapters", "1", "-c:v", "copy", "-movflags", "+faststart", "-f", "mp4", joining});
  const pid_t muxer = startTool("ffmpeg", args, -1, -1, chapters);
  close(chapters);
  const bool joined = muxer > 0 && waitForTool(muxer) == 0;
  unlink(list.c_str());
  if (!joined || rename(joining.c_str(), output.c_str()) != 0) {
    const std::string why = StopSignal ? "stopped" : writeProblem(joining, joined ? errno : 0);
    unlink(joining.c_str());
    error = "ffmpeg failed to write " + output + ": " + (why.empty() ? "its message, if any, is above" : why);
    return false;
  }
  return true;
}
