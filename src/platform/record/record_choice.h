// What the recorder was asked for, and which frames it therefore draws and
// keeps: plain functions of those settings and a frame number, with no files,
// no clock and no OpenGL, so that they can be checked on their own. The
// writers (record_video.cpp, record_png.cpp) and the frame loop ask them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum RecordMode : uint8_t { RecordVideo, RecordEveryFrame, RecordStills, RecordJoin };

struct RecordSettings {
  int fps = 60;
  int width = 1024, height = 768;
  double from = 0;           // virtual seconds since the program's start
  double to = -1;            // negative: until the demo ends by itself
  std::vector<double> stills;
  unsigned seed = 1;         // fixed, so particle runs repeat
  bool dual = false;         // the dual program's frame: shade work in a child process
  std::string frameLog;      // wall-clock cost of each composed frame, for the benchmark
  bool drawAll = false;      // draw every frame from the first kept one, not only the kept ones
  bool stages = false;       // also save each still's frame at the boundaries of its stages
  std::string output;        // the .mp4 file or the folder of PNG stills, absolute
  RecordMode mode = RecordVideo;
  bool printScenes = false;  // print the show's scene times and stop; no OUTPUT needed
  int jobs = 1;              // processes that share the range (--jobs)
  int stretch = 0;           // 1 to stretchCount: record only this stretch (--stretch K/N)
  int stretchCount = 0;      // 0: the whole range
  std::vector<std::string> parts;   // --join: the stretch videos, in order
  // The show's own timing, filled from its script before the options are
  // read: the frames of the loading phase (the music starts after them, on
  // the virtual clock) and the seconds of the timeline's holds after it.
  int loadingFrames = 0;
  double timelineSeconds = 0;
};

// Drawing starts this many frames before each kept frame. A frame shows the
// last four glow captures, which lie up to 16 frames back when the frame rate
// thins them out to every fourth frame; everything else a frame shows is drawn
// anew or kept in step while nothing is drawn.
constexpr uint64_t SeekWarmupFrames = 24;

// Frame numbers for moments. A range bound (--from, --to) is the first frame
// at or after the moment; a still is the frame showing the moment (the last
// one at or before it). Decimal times such as 2.3 x 10 land a hair below whole
// frames, so both allow a millionth of a frame.
uint64_t frameAtOrAfter(double seconds, int fps);
uint64_t stillFrame(double seconds, int fps);

// The frame at which the demo nominally ends: the loading frames and the
// timeline's holds (each hold draws whole frames, so the real end may lie a
// frame or two later).
uint64_t demoEndFrame(const RecordSettings& s);

// Frames [first, end). `open`: the range runs until the demo ends by itself,
// and `end` is only the demo's nominal end (it splits the range).
struct FrameRange {
  uint64_t first = 0, end = 0;
  bool open = false;
  uint64_t count() const { return end > first ? end - first : 0; }
};
// The range the command line asks for: --from to --to (or the demo's end).
FrameRange askedRange(const RecordSettings& s);
// Stretch `k` (1 to n) of `n` of a range: the frames split at frame
// boundaries into n stretches whose lengths differ by one frame at most, the
// longer ones last. Only the last stretch of an open range stays open.
FrameRange stretchOf(FrameRange range, int k, int n);
// What this process records: the asked range, or its --stretch.
FrameRange recordedRange(const RecordSettings& s);

// Whether an output keeps the frame with this number.
bool frameWanted(const RecordSettings& s, uint64_t frame);
// True once the frame lies at or past the end of what this process records.
bool pastRecordingEnd(const RecordSettings& s, uint64_t frame);
// The first frame any output keeps (the range's first, or the earliest still in it).
uint64_t firstOutputFrame(const RecordSettings& s);
// Whether an output keeps any frame from this one to `ahead` frames later.
bool outputWantedWithin(const RecordSettings& s, uint64_t frame, uint64_t ahead);
// Whether the frame is drawn: when an output keeps it or one within the
// warm-up after it, or with --draw-all from the first kept frame on. The
// others only move the demo on.
bool frameDrawn(const RecordSettings& s, uint64_t frame);
// The --still kept at this frame: its index in s.stills, or -1. A moment given
// twice is kept once, under its first index.
int stillIndexAt(const RecordSettings& s, uint64_t frame);
// Renderer threads for job `k` (1 to jobs) when `cores` cores are shared
// among `jobs` processes: the cores divided evenly, the first jobs taking the
// remainder, at least one each.
int rendererThreadsFor(int k, int jobs, int cores);
