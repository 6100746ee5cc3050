// The encoder of a part: raw frames over a non-blocking pipe into ffmpeg,
// which writes a silent H.264 part tagged with the stretch it holds, the
// disk under it watched; and the check that a finished part is whole.
#include "targets/record/record.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

}  // namespace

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
