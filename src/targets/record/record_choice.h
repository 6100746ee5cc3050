// What the recorder was asked for, and which frames it therefore draws and
// keeps: the command line read into settings, and plain functions of those
// settings and a frame number, with no files, no clock and no OpenGL, so that
// they can be checked on their own. The writers (record_video.cpp,
// record_png.cpp), the frame loop and the jobs' parent ask them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum RecordMode : uint8_t { RecordVideo, RecordEveryFrame, RecordStills, RecordJoin };

// A --still: the moment asked for, the frame showing it, and the name of its
// file (stillNames; empty until the command line is read).
struct StillShot {
  uint64_t frame;
  double seconds;
  std::string name;
};

struct RecordSettings {
  int fps = 60;
  int width = 1024, height = 768;
  double from = 0;           // virtual seconds since the program's start
  double to = -1;            // negative: until the demo ends by itself
  // The --still moments, ordered by frame (then moment), each moment once.
  std::vector<StillShot> stills;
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
  // The show's clock runs `steps` steps a frame, fps * steps a second, and
  // every steps-th step is a recorded frame (recordingStepsPerFrame: more
  // than 1 only at a rate whose own path would carry the camera into the
  // scenery). Frame numbers below count recorded frames; frame f is step
  // steps * f.
  int steps = 1;
  // The show's own timing at this frame rate: the frames the loading phase
  // composes, one step each (the music starts after them, on the virtual
  // clock), and every recorded frame of the show, loading and timeline,
  // before the demo ends by itself.
  int loadingFrames = 0;
  uint64_t showFrames = 0;
};

// ---- The command line --------------------------------------------------------
// What the command line asks of the run: to go on with its settings, to print
// the usage text (--help), or nothing, refused with a message.
enum class OptionsRead { Go, Help, Refused };
// Fills `settings` from the command line. `showFramesAt` counts the frames a
// recording of the whole show holds at a frame rate (recordedShowFrames: the
// engine's scripts on a virtual clock); it is asked once the rate is known,
// so that moments past the demo's end are found before anything runs.
// `error` is set when the line is Refused: the first problem found in it.
OptionsRead parseRecordOptions(int argc, char** argv, RecordSettings& settings, uint64_t (*showFramesAt)(int fps),
                               std::string& error);
// The text of --help: every option of the command line, from the same table
// that reads them.
std::string recordUsage();
// Whether an option of the command line takes a value ("--fps 30").
bool recordOptionTakesValue(const std::string& name);
// The command line of stretch k of n of a --jobs run: the same words without
// --jobs and OUTPUT, then --stretch k/n and `output`.
std::vector<std::string> stretchCommandLine(int argc, char** argv, int k, int n, const std::string& output);

// The frames a recording of the whole show at `fps` holds: one for every
// steps-th step the show composes on a clock of fps * steps steps a second.
uint64_t recordedShowFrames(int fps);
// The line that says why a recording at `fps` is stepped finer, and how; empty
// where it is not ("at 24 frames a second the camera's path crosses the ring
// cage; the show is stepped 48 times a second and every 2nd step recorded").
std::string steppingNote(int fps);

// Drawing starts this many frames before each kept frame. A frame shows the
// last four glow captures, which lie up to 16 frames back when the frame rate
// thins them out to every fourth frame; everything else a frame shows is drawn
// anew or kept in step while nothing is drawn.
constexpr uint64_t SeekWarmupFrames = 24;

// Frame numbers for moments. A range bound (--from, --to) is the first frame
// at or after the moment; a still is the frame showing the moment (the last
// one at or before it). Decimal times such as 2.3 x 10 land a hair below whole
// frames, so both allow a millionth of a frame. Every double has a frame:
// nan and moments before the start give frame 0, moments whose frame is past
// what a uint64_t holds the largest one, which lies past any show's end.
uint64_t frameAtOrAfter(double seconds, int fps);
uint64_t stillFrame(double seconds, int fps);

// The names of the stills' files (without folder and ending), one for each of
// `stills`: its moment in seconds to the millisecond, "012.000", as long as no
// still of another frame reads the same; else with as many more decimals as it
// takes to tell it from every still of another frame ("000.9996" and
// "001.0004" at 60 frames per second, the frames before and after 1 s). Stills
// of one frame may share a name: they hold the same picture.
std::vector<std::string> stillNames(const std::vector<StillShot>& stills);
// A moment as a still's name: seconds with `decimals` decimals, at least three
// digits before the point ("007.250" with 3).
std::string momentName(double seconds, int decimals);

// Frames [first, end). `endsWithShow`: `end` is the show's last frame plus
// one, and the demo ends the run itself (its orderly shutdown runs) instead of
// the recorder stopping it after frame end - 1.
struct FrameRange {
  uint64_t first = 0, end = 0;
  bool endsWithShow = false;
  uint64_t count() const { return end > first ? end - first : 0; }
};
// The range the command line asks for: --from to --to, cut at the demo's
// end; in a folder of stills it begins early enough to hold every still (a
// still at a --from between two frames shows the frame before it).
FrameRange askedRange(const RecordSettings& s);
// Whether --to lies past the demo's end (the range stops at the end).
bool toPastShowEnd(const RecordSettings& s);
// Stretch `k` (1 to n) of `n` of a range: the frames split at frame
// boundaries into n stretches whose lengths differ by one frame at most, the
// longer ones last. Only the last stretch of a range can end with the show.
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
// The first still of s.stills kept at this frame, or -1.
int stillIndexAt(const RecordSettings& s, uint64_t frame);
// Renderer threads for job `k` (1 to jobs) when `cores` cores are shared
// among `jobs` processes: the cores divided evenly, the first jobs taking the
// remainder, at least one each.
int rendererThreadsFor(int k, int jobs, int cores);

// ---- Chapters ------------------------------------------------------------------
// A chapter of the show: the loading phase or a scene, from its first frame.
struct Chapter {
  uint64_t first;
  std::string name;
};
// The chapters a video of frames [first, end) at `fps` carries, as ffmpeg's
// metadata text (;FFMETADATA1): every chapter of `show` (in order) that the
// frames span, each from its own first frame to the next one's, in ticks of
// 1/fps from the video's first frame; the one the video begins in starts at 0.
std::string chapterMetadata(const std::vector<Chapter>& show, uint64_t first, uint64_t end, int fps);
// The show's chapters in a recording at this frame rate: the loading phase
// and each scene, named and timed by the show's own scripts, each from the
// first recorded frame that shows it.
std::vector<Chapter> showChapters(int fps);

// ---- Progress of several processes --------------------------------------------
// Frames of `stretch` done once its process has composed `composed` frames
// (it counts from the show's first frame, seeking included): none while it
// seeks, what it passed part-way, its length once past its end.
uint64_t stretchFramesDone(const FrameRange& stretch, uint64_t composed);
// The frames of a range done by its stretches together, never more than the range holds.
uint64_t rangeFramesDone(const FrameRange& range, const std::vector<FrameRange>& stretches,
                         const std::vector<uint64_t>& composed);

// ---- The progress line's figures ----------------------------------------------
// What the progress line says of a range once frames of the show are
// composed (counted from the show's first frame, seeking included), `wall`
// seconds after the first frame of the range began. Frames before the range are
// only reached, at next to no cost: counting them would show a late start as
// nearly done, fast, with no time left, while all the work lies ahead.
struct ProgressFigures {
  bool reaching = false;     // no frame of the range begun yet: the run is reaching `at`
  double at = 0, end = 0;    // seconds of the show: where the recording stands, where it ends
  int percent = 0;           // of the range's frames
  double rate = 0;           // recorded frames per wall-clock second (0 before one is done)
  double secondsLeft = -1;   // wall-clock seconds for the rest at that rate (-1: not known yet)
};
// One process recording `range`, `composed` frames done.
ProgressFigures progressFigures(const FrameRange& range, int fps, uint64_t composed, double wall);
// The stretches of --jobs, each process with its own count of frames composed:
// reaching until one of them has begun its stretch's first frame.
ProgressFigures jobsProgressFigures(const FrameRange& range, const std::vector<FrameRange>& stretches,
                                    const std::vector<uint64_t>& composed, int fps, double wall);

// ---- Numbers in messages ---------------------------------------------------------
// A number as printf's `format` writes it; "%g", the shortest, is how the
// messages quote the command line's times back.
std::string formatted(double value, const char* format = "%g");
