// Recordings into measured frames: ffmpeg decodes a video or a folder of PNG
// frames into small grey pictures over a pipe, and each is measured against
// the few before it as it arrives, so no recording is ever held whole.
#include "motion.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// A word for sh -c: in single quotes, a quote inside written as '\''.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool readAll(const std::string& command, std::string& out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0;
}

// "30/1" or "30000/1001" from ffprobe, as whole frames per second.
int probedFps(const std::string& video, std::string& error) {
  std::string out;
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 " +
                              quoted(video) + " 2>/dev/null";
  if (!readAll(command, out) || out.empty()) {
    error = "ffprobe cannot read a video stream from " + video;
    return 0;
  }
  const double numerator = std::atof(out.c_str());
  const size_t slash = out.find('/');
  const double denominator = slash == std::string::npos ? 1 : std::atof(out.c_str() + slash + 1);
  const int fps = denominator > 0 ? int(std::lround(numerator / denominator)) : 0;
  if (fps <= 0) error = "no frame rate in " + video + " (give --fps)";
  return fps;
}

// Runs the decoder and measures every grey picture it delivers; frame k of
// the decoder's output is composed frame frameOf(k).
template <class FrameOf>
bool decode(const std::string& input, FrameOf frameOf, size_t expected, RecordingMeasures& measures,
            std::string& error) {
  const std::string command = "LC_ALL=C ffmpeg -v error -nostdin " + input + " -map 0:v:0 -vf scale=" +
                              std::to_string(GreyWidth) + ":" + std::to_string(GreyHeight) +
                              ":flags=area -f rawvideo -pix_fmt gray -";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    error = "cannot start ffmpeg";
    return false;
  }
  // The picture being read and the GlitchFrames + 1 before it, in turn.
  constexpr size_t Kept = GlitchFrames + 2;
  GreyPicture pictures[Kept];
  for (GreyPicture& p : pictures) p.pixels.resize(size_t(GreyWidth) * GreyHeight);
  std::vector<const GreyPicture*> earlier;
  size_t count = 0;
  while (fread(pictures[count % Kept].pixels.data(), 1, pictures[count % Kept].pixels.size(), pipe) ==
         pictures[count % Kept].pixels.size()) {
    earlier.clear();
    for (size_t back = 1; back <= std::min(count, Kept - 1); ++back) earlier.push_back(&pictures[(count - back) % Kept]);
    measures.frames.push_back(measureFrame(pictures[count % Kept], earlier, frameOf(count)));
    ++count;
  }
  const int status = pclose(pipe);
  if (status != 0 || count == 0) {
    error = "ffmpeg could not decode " + input + (count == 0 ? " (no pictures)" : "");
    return false;
  }
  if (expected > 0 && count != expected) {
    error = "ffmpeg decoded " + std::to_string(count) + " pictures of " + std::to_string(expected) + " files";
    return false;
  }
  return true;
}
}  // namespace

bool measureRecording(const std::string& path, int fps, double fromSeconds, RecordingMeasures& measures,
                      std::string& error) {
  measures = RecordingMeasures{};
  std::error_code failed;
  if (!fs::is_directory(path, failed)) {
    if (!fs::exists(path, failed)) {
      error = "no such recording: " + path;
      return false;
    }
    measures.fps = fps > 0 ? fps : probedFps(path, error);
    if (measures.fps <= 0) return false;
    const uint64_t first = firstRecordedFrame(fromSeconds, measures.fps);
    return decode("-i " + quoted(path), [&](size_t k) { return first + k; }, 0, measures, error);
  }

  // A folder of stills named by their moment ("012.350.png").
  std::vector<std::pair<std::string, double>> stills;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, failed)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
    char* end = nullptr;
    const double seconds = std::strtod(name.c_str(), &end);
    if (end != name.c_str() + name.size() - 4 || !(seconds >= 0)) {
      error = "a frame not named by its moment: " + name;
      return false;
    }
    stills.push_back({name, seconds});
  }
  if (failed || stills.empty()) {
    error = "no PNG frames in " + path;
    return false;
  }
  // The decoder reads them in the order of their names; zero-padded moments
  // sort as times do.
  std::sort(stills.begin(), stills.end());
  for (size_t k = 1; k < stills.size(); ++k)
    if (stills[k].second <= stills[k - 1].second) {
      error = "frame names out of time order: " + stills[k - 1].first + ", " + stills[k].first;
      return false;
    }
  measures.fps = fps;
  if (measures.fps <= 0) {
    if (stills.size() < 2) {
      error = "one frame alone has no rate (give --fps)";
      return false;
    }
    measures.fps = int(std::lround(double(stills.size() - 1) / (stills.back().second - stills.front().second)));
  }
  std::vector<uint64_t> frames;
  for (const auto& still : stills) frames.push_back(uint64_t(std::llround(still.second * measures.fps)));
  const std::string input = "-framerate " + std::to_string(measures.fps) + " -pattern_type glob -i " +
                            quoted((fs::path(path) / "*.png").string());
  return decode(input, [&](size_t k) { return k < frames.size() ? frames[k] : frames.back() + k; }, stills.size(),
                measures, error);
}
