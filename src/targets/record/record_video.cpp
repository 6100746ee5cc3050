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
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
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

// Runs `program` (ffmpeg or ffprobe) with these arguments; standard input from
// `inputFd` (or /dev/null), standard output into `outputFd` (or /dev/null),
// descriptor 3 from `thirdFd` when given ("pipe:3" for ffmpeg), its messages
// on our stderr, and no other descriptor. posix_spawn, because this process may have the driver's
// threads running. The tool gets a process group of its own, so that Ctrl-C
// at the terminal reaches only the recorder, which then ends its tools
// itself: one stop, one message, and never a tool's death read as a failure.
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
  // Nothing else: not the engine's log file, not what this process was
  // handed by whoever started it.
  posix_spawn_file_actions_addclosefrom_np(&actions, thirdFd >= 0 ? 4 : 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  // The stop signals at their defaults in the tool, whatever this process does with them.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, program, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    errno = failed;
    return -1;
  }
  return pid;
}

// Waits until `fd` is ready for `events` or a stop has come, whichever is
// first (both may be). Returns false when a stop has come.
bool waitReadyOrStop(int fd, short events) {
  for (;;) {
    if (StopSignal) return false;
    pollfd watched[2] = {{fd, events, 0}, {stopWaitFd(), POLLIN, 0}};
    const int ready = poll(watched, stopWaitFd() >= 0 ? 2 : 1, stopWaitFd() >= 0 ? -1 : 100);
    if (StopSignal) return false;
    if (ready > 0 && watched[0].revents) return true;
    if (ready < 0 && errno != EINTR) return true;   // let the caller's own call report it
  }
}

// Everything ffprobe prints about `path` with these arguments, into
// `listing`; false when it fails or a stop ends it.
bool probeListing(const std::string& path, std::vector<std::string> arguments, std::string& listing) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  arguments.insert(arguments.begin(), {"-v", "error"});
  arguments.push_back(path);
  const pid_t probe = startTool("ffprobe", arguments, -1, ends[1]);
  close(ends[1]);
  char buffer[4096];
  while (probe > 0 && waitReadyOrStop(ends[0], POLLIN)) {
    const ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n > 0) listing.append(buffer, size_t(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(ends[0]);
  return probe > 0 && waitForTool(probe) == 0;
}

// What a part says about itself.
struct PartInfo {
  int stretch = 0, stretchCount = 0, fps = 0, width = 0, height = 0;
  unsigned long long first = 0, end = 0, frames = 0;
  int open = 0;
};

bool probePart(const std::string& path, PartInfo& info, std::string& error) {
  std::string listing;
  if (!probeListing(path,
                    {"-count_packets", "-select_streams", "v:0", "-show_entries",
                     "stream=nb_read_packets,width,height:format_tags=zept_part", "-of", "default=noprint_wrappers=1"},
                    listing)) {
    // An encoder that met a full disk may still end well, leaving a part
    // without its index: say so rather than only that it is unreadable.
    const std::string why = StopSignal ? "stopped" : writeProblem(path, 0);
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

// A name for the concat demuxer's list, and for a shell: in single quotes,
// a quote as '\''.
std::string quotedForList(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
std::string shellQuoted(const std::string& word) { return quotedForList(word); }

// The bytes of these files together.
double bytesOf(const std::vector<std::string>& paths) {
  double bytes = 0;
  struct stat info;
  for (const std::string& path : paths)
    if (stat(path.c_str(), &info) == 0) bytes += double(info.st_size);
  return bytes;
}

// The bytes this process may still write on the disk that holds `path`, or -1.
double freeBytes(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct statvfs disk;
  if (statvfs(folder.c_str(), &disk) != 0) return -1;
  return double(geteuid() == 0 ? disk.f_bfree : disk.f_bavail) * double(disk.f_frsize);
}

// What a joined video must hold.
struct JoinedVideo {
  uint64_t frames = 0;
  int fps = 1;
  bool withSound = false;
  int chapters = 0;
};

// Reads a joined video back: its video frames and the time they span equal
// the parts', the sound is there when it was laid, and so are the chapters.
// The span is taken from the frames themselves: the stream's own duration
// field can stand a few frames short after a join of parts that begin with
// reordered frames, though every frame is there and plays in its place.
// Returns what is wrong, or an empty text.
std::string checkJoined(const std::string& path, const JoinedVideo& expected) {
  std::string streams, packets;
  if (!probeListing(path, {"-show_entries", "stream=codec_type:chapter=id", "-of", "default"}, streams) ||
      !probeListing(path, {"-select_streams", "v:0", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0"},
                    packets)) {
    const std::string why = StopSignal ? "stopped" : writeProblem(path, 0);
    return "the joined file cannot be read back (ffprobe fails on it)" + (why.empty() ? "" : ": " + why);
  }
  bool video = false, sound = false;
  int chapters = 0;
  size_t at = 0;
  while (at < streams.size()) {
    size_t end = streams.find('\n', at);
    if (end == std::string::npos) end = streams.size();
    const std::string line = streams.substr(at, end - at);
    at = end + 1;
    if (line == "[CHAPTER]") ++chapters;
    video = video || line == "codec_type=video";
    sound = sound || line == "codec_type=audio";
  }
  uint64_t frames = 0;
  double first = 0, last = 0;
  for (at = 0; at < packets.size();) {
    size_t end = packets.find('\n', at);
    if (end == std::string::npos) end = packets.size();
    char* rest = nullptr;
    const double pts = strtod(packets.c_str() + at, &rest);
    const double length = rest && *rest == ',' ? strtod(rest + 1, nullptr) : 0;
    if (end > at) {
      if (frames == 0 || pts < first) first = pts;
      if (frames == 0 || pts + length > last) last = pts + length;
      ++frames;
    }
    at = end + 1;
  }
  const double seconds = double(expected.frames) / expected.fps, span = last - first;
  if (!video || frames != expected.frames)
    return "the joined file holds " + std::to_string(frames) + " video frames, not the parts' " +
           std::to_string(expected.frames);
  if (span < seconds - 0.5 / expected.fps || span > seconds + 0.5 / expected.fps)
    return "the joined video lasts " + formatted(span, "%.3f") + " s, not the parts' " + formatted(seconds, "%.3f") + " s";
  if (expected.withSound && !sound) return "the joined file has no sound";
  if (chapters != expected.chapters)
    return "the joined file has " + std::to_string(chapters) + " chapters, not " + std::to_string(expected.chapters);
  return "";
}
}  // namespace

int waitForTool(pid_t pid) {
  // The tool's end and a stop are waited for together: a process descriptor
  // turns readable when the tool ends, the stop descriptor when a stop has
  // come, even one that came before the wait began. Without process
  // descriptors (kernels before 5.3) the wait looks every 50 ms.
  const int toolFd = int(syscall(SYS_pidfd_open, pid, 0));
  int status = 0;
  bool stopped = false;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, stopped ? 0 : WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) {
      if (toolFd >= 0) close(toolFd);
      return -1;
    }
    if (stopped) continue;
    // Asked to stop: the tool goes too, so that nothing runs on after us.
    if (StopSignal) {
      kill(pid, SIGTERM);
      stopped = true;
      continue;
    }
    pollfd watched[2] = {{stopWaitFd(), POLLIN, 0}, {toolFd, POLLIN, 0}};
    if (stopWaitFd() >= 0 && toolFd >= 0) poll(watched, 2, -1);
    else poll(watched, stopWaitFd() >= 0 ? 1 : 0, 50);
  }
  if (toolFd >= 0) close(toolFd);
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
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  Part.pipeFd = ends[1];
  Part.path = path;
}

void sendToPart(const uint8_t* rgba) {
  size_t left = size_t(Recording.width) * size_t(Recording.height) * 4;
  const uint8_t* at = rgba;
  while (left > 0) {
    // The pipe does not block: a frame waits for room or a stop, whichever comes first.
    if (!waitReadyOrStop(Part.pipeFd, POLLOUT)) stopIfAsked();
    const ssize_t n = write(Part.pipeFd, at, left);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      stopIfAsked();
      continue;
    }
    if (n <= 0) {
      // The encoder is gone or going: its status and the disk say why.
      // A stop that ended it too is the one thing said.
      stopIfAsked();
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
  const std::string chapterText = chapterMetadata(showChapters(fps), infos[0].first, infos[0].first + frames, fps);
  const int chapters = pipeHolding(chapterText);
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
    const std::string filter = "[2:a]asetpts=N/SR/TB,atrim=start=" + formatted(delay < 0 ? -delay : 0, "%.6f") +
                               ",asetpts=PTS-STARTPTS,adelay=delays=" + formatted(delay > 0 ? delay * 1000 : 0, "%.3f") +
                               ":all=1,apad,atrim=end=" + formatted(duration, "%.6f") + "[sound]";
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
  // ffmpeg's status alone does not say the file is whole (it ends with 0
  // when it cannot write the index at the end): the joined file is read
  // back before it may take OUTPUT's name.
  std::string problem;
  if (!joined) {
    const std::string why = StopSignal ? "stopped" : writeProblem(joining, 0);
    problem = why.empty() ? "its message, if any, is above" : why;
  } else {
    JoinedVideo expected;
    expected.frames = frames;
    expected.fps = fps;
    expected.withSound = withSound;
    for (size_t at = chapterText.find("[CHAPTER]"); at != std::string::npos;
         at = chapterText.find("[CHAPTER]", at + 1))
      ++expected.chapters;
    problem = checkJoined(joining, expected);
    if (problem.empty() && !syncToDisk(joining)) problem = writeProblem(joining, errno);
  }
  // The decision and the rename under held stop signals: a stop that comes
  // before them removes the joined file, one after finds OUTPUT complete.
  sigset_t previous;
  holdStopSignals(true, &previous);
  if (problem.empty() && StopSignal) problem = "stopped";
  if (problem.empty() && rename(joining.c_str(), output.c_str()) != 0) problem = writeProblem(output, errno);
  if (problem.empty()) {
    markOutputComplete();
    holdStopSignals(false, &previous);
    syncFolderOf(output);
    return true;
  }
  unlink(joining.c_str());
  holdStopSignals(false, &previous);
  // ffmpeg may meet a full disk only at the index, end with status 0 and
  // leave blocks free: the room left against what the join writes (the
  // parts' video copied, the sound at its 192 kbit/s) tells.
  const double needed = bytesOf(parts) + (withSound ? duration * 192000 / 8 : 0), free = freeBytes(output);
  if (!StopSignal && free >= 0 && free < needed)
    problem = "the disk is full: the joined video needs about " + formatted(needed / 1048576, "%.1f") + " MB, and " +
              formatted(free / 1048576, "%.1f") + " MB are free (" + strerror(ENOSPC) + ")";
  error = "ffmpeg failed to write " + output + ": " + problem;
  return false;
}

std::string joinCommand(const std::vector<std::string>& parts, const std::string& output) {
  char here[4096], program[4096];
  const std::string folder = getcwd(here, sizeof here) ? here : ".";
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  std::string command = "cd " + shellQuoted(folder) + " && " +
                        (length > 0 ? shellQuoted(std::string(program, size_t(length))) : std::string("./zept_record")) +
                        " --join " + shellQuoted(output);
  for (const std::string& part : parts) command += " " + shellQuoted(part);
  return command;
}
