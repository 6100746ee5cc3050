// Which frames the recorder draws and keeps, from its settings alone.
#include "targets/record/record_choice.h"
#include "demo/demo.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {
constexpr double Tolerance = 1e-6;
// 2^64: the first whole number of frames a uint64_t cannot hold. Converting
// it or anything above (infinity too) would be undefined, and x86-64 gives 0.
constexpr double FrameNumberLimit = 18446744073709551616.0;

// A whole number of frames as a frame number, saturating at both ends.
uint64_t frameNumber(double wholeFrames) {
  if (!(wholeFrames > 0)) return 0;   // nan too
  if (wholeFrames >= FrameNumberLimit) return UINT64_MAX;
  return uint64_t(wholeFrames);
}
}  // namespace

uint64_t recordedShowFrames(int fps) {
  const int steps = recordingStepsPerFrame(fps);
  return recordedFrameAtStep(showFrameCount(fps * steps), steps);
}

std::string steppingNote(int fps) {
  const int steps = recordingStepsPerFrame(fps);
  if (steps == 1) return "";
  // 2nd, 3rd, 4th ... 11th, 12th, 13th ... 21st.
  const int lastTwo = steps % 100, last = steps % 10;
  const char* suffix = lastTwo >= 11 && lastTwo <= 13 ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
  return "at " + std::to_string(fps) + " frames a second the camera's path crosses the ring cage; the show is stepped " +
         std::to_string(fps * steps) + " times a second and every " + std::to_string(steps) + suffix +
         " step recorded";
}

uint64_t frameAtOrAfter(double seconds, int fps) { return frameNumber(std::ceil(seconds * fps - Tolerance)); }

uint64_t stillFrame(double seconds, int fps) { return frameNumber(std::floor(seconds * fps + Tolerance)); }

std::string momentName(double seconds, int decimals) {
  char name[400];
  snprintf(name, sizeof name, "%0*.*f", decimals + 4, decimals, seconds);
  return name;
}

std::vector<std::string> stillNames(const std::vector<StillShot>& stills) {
  // Two moments of different frames are different doubles, and the later
  // one shows frame 1 or later, so it lies past 2^-10 s (at 1000 frames a
  // second, the most, frame 1 begins at 1/1000 s), where doubles lie at least
  // 2^-62 apart: printed exactly (as glibc prints), the two differ within 20
  // decimals. The bound only keeps a nan from looping.
  constexpr int MostDecimals = 40;
  std::vector<int> decimals(stills.size(), 3);
  std::vector<size_t> order(stills.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return stills[a].seconds < stills[b].seconds; });
  // Rounding keeps the order of the moments, so the moments that read the
  // same at some number of decimals stand together in it. Where such a run
  // holds more than one frame, every still of it still at that number needs
  // one decimal more.
  for (int d = 3; d < MostDecimals; ++d) {
    bool longer = false;
    for (size_t a = 0; a < order.size();) {
      const std::string name = momentName(stills[order[a]].seconds, d);
      size_t b = a + 1;
      bool framesDiffer = false;
      for (; b < order.size() && momentName(stills[order[b]].seconds, d) == name; ++b)
        framesDiffer = framesDiffer || stills[order[b]].frame != stills[order[a]].frame;
      for (size_t k = a; framesDiffer && k < b; ++k)
        if (decimals[order[k]] == d) {
          decimals[order[k]] = d + 1;
          longer = true;
        }
      a = b;
    }
    if (!longer) break;
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < stills.size(); ++i) names.push_back(momentName(stills[i].seconds, decimals[i]));
  return names;
}

FrameRange askedRange(const RecordSettings& s) {
  FrameRange r;
  r.first = frameAtOrAfter(s.from, s.fps);
  if (s.mode == RecordStills && !s.stills.empty()) r.first = std::min(r.first, s.stills.front().frame);
  const uint64_t to = s.to < 0 ? s.showFrames : frameAtOrAfter(s.to, s.fps);
  r.end = std::min(to, s.showFrames);
  r.endsWithShow = r.end == s.showFrames;
  if (r.end < r.first) r.end = r.first;
  return r;
}

bool toPastShowEnd(const RecordSettings& s) { return s.to >= 0 && frameAtOrAfter(s.to, s.fps) > s.showFrames; }

FrameRange stretchOf(FrameRange range, int k, int n) {
  const uint64_t count = range.count();
  FrameRange part;
  // Stretch k begins after the first (k - 1) / n of the frames, rounded down.
  part.first = range.first + count * uint64_t(k - 1) / uint64_t(n);
  part.end = range.first + count * uint64_t(k) / uint64_t(n);
  part.endsWithShow = range.endsWithShow && k == n;
  return part;
}

FrameRange recordedRange(const RecordSettings& s) {
  const FrameRange asked = askedRange(s);
  return s.stretchCount > 0 ? stretchOf(asked, s.stretch, s.stretchCount) : asked;
}

bool pastRecordingEnd(const RecordSettings& s, uint64_t frame) {
  const FrameRange r = recordedRange(s);
  return !r.endsWithShow && frame >= r.end;
}

int stillIndexAt(const RecordSettings& s, uint64_t frame) {
  const auto at = std::lower_bound(s.stills.begin(), s.stills.end(), frame,
                                   [](const StillShot& shot, uint64_t f) { return shot.frame < f; });
  return at != s.stills.end() && at->frame == frame ? int(at - s.stills.begin()) : -1;
}

bool frameWanted(const RecordSettings& s, uint64_t frame) {
  const FrameRange r = recordedRange(s);
  if (frame < r.first || frame >= r.end) return false;
  return s.mode != RecordStills || stillIndexAt(s, frame) >= 0;
}

uint64_t firstOutputFrame(const RecordSettings& s) {
  const FrameRange r = recordedRange(s);
  if (s.mode != RecordStills) return r.first;
  // The earliest still this process keeps; its range's end when it keeps none.
  for (const StillShot& shot : s.stills)
    if (shot.frame >= r.first && shot.frame < r.end) return shot.frame;
  return r.end;
}

bool outputWantedWithin(const RecordSettings& s, uint64_t frame, uint64_t ahead) {
  const FrameRange r = recordedRange(s);
  if (s.mode != RecordStills) return frame + ahead >= r.first && frame < r.end;
  for (const StillShot& shot : s.stills)
    if (shot.frame >= frame && shot.frame - frame <= ahead && frameWanted(s, shot.frame)) return true;
  return false;
}

bool frameDrawn(const RecordSettings& s, uint64_t frame) {
  return (s.drawAll && frame >= firstOutputFrame(s)) || outputWantedWithin(s, frame, SeekWarmupFrames);
}

int rendererThreadsFor(int k, int jobs, int cores) {
  const int share = cores / jobs + (k <= cores % jobs ? 1 : 0);
  return share > 0 ? share : 1;
}

uint64_t stretchFramesDone(const FrameRange& stretch, uint64_t composed) {
  if (composed <= stretch.first) return 0;
  return std::min(composed, stretch.end) - stretch.first;
}

uint64_t rangeFramesDone(const FrameRange& range, const std::vector<FrameRange>& stretches,
                         const std::vector<uint64_t>& composed) {
  uint64_t done = 0;
  for (size_t i = 0; i < stretches.size() && i < composed.size(); ++i)
    done += stretchFramesDone(stretches[i], composed[i]);
  return std::min(done, range.count());
}

namespace {
// ffmpeg's metadata text takes '=', ';', '#', '\\' and line ends escaped.
std::string escapedMetadata(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
    out += c;
  }
  return out;
}
}  // namespace

std::vector<Chapter> showChapters(int fps) {
  const int steps = recordingStepsPerFrame(fps);
  std::vector<Chapter> show;
  for (int scene = 0; scene <= sceneCount(); ++scene)
    show.push_back({recordedFrameAtStep(sceneFirstFrame(scene, fps * steps), steps), sceneName(scene)});
  return show;
}

std::string chapterMetadata(const std::vector<Chapter>& show, uint64_t first, uint64_t end, int fps) {
  std::string text = ";FFMETADATA1\n";
  for (size_t i = 0; i < show.size(); ++i) {
    const uint64_t from = std::max(show[i].first, first);
    const uint64_t to = std::min(i + 1 < show.size() ? show[i + 1].first : end, end);
    if (from >= to) continue;
    text += "[CHAPTER]\nTIMEBASE=1/" + std::to_string(fps) + "\nSTART=" + std::to_string(from - first) +
            "\nEND=" + std::to_string(to - first) + "\ntitle=" + escapedMetadata(show[i].name) + "\n";
  }
  return text;
}

namespace {
ProgressFigures figuresOf(const FrameRange& range, int fps, bool reaching, uint64_t recorded, double wall) {
  ProgressFigures f;
  const uint64_t count = range.count();
  if (recorded > count) recorded = count;
  f.reaching = reaching && recorded == 0;
  f.at = double(range.first + recorded) / fps;
  f.end = double(range.end) / fps;
  f.percent = count > 0 ? int(100 * recorded / count) : 100;
  f.rate = wall > 0 && recorded > 0 ? double(recorded) / wall : 0;
  if (f.rate > 0) f.secondsLeft = double(count - recorded) / f.rate;
  else if (recorded == count) f.secondsLeft = 0;
  return f;
}
}  // namespace

ProgressFigures progressFigures(const FrameRange& range, int fps, uint64_t composed, double wall) {
  return figuresOf(range, fps, composed < range.first, stretchFramesDone(range, composed), wall);
}

ProgressFigures jobsProgressFigures(const FrameRange& range, const std::vector<FrameRange>& stretches,
                                    const std::vector<uint64_t>& composed, int fps, double wall) {
  bool reaching = true;
  for (size_t i = 0; i < stretches.size() && i < composed.size(); ++i)
    if (stretches[i].count() > 0 && composed[i] >= stretches[i].first) reaching = false;
  return figuresOf(range, fps, reaching, rangeFramesDone(range, stretches, composed), wall);
}

std::string formatted(double value, const char* format) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  return text;
}
