// The join: the parts, checked to follow each other, copied by ffmpeg's
// concat demuxer into one video with the sound track laid under the whole
// and a chapter for the loading phase and each scene; the result read back
// before it takes OUTPUT's name. A join that fails leaves the parts alone.
#include "targets/record/record.h"
#include "demo/demo.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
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
  // The track starts on a step of the show's clock, which runs finer than the
  // frames at a rate the recorder steps finer.
  const double musicStart = double(sound.musicStartStep) / double(fps * recordingStepsPerFrame(fps));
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
