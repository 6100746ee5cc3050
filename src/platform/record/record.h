// The headless recorder's own platform side: what its command line asks for,
// the virtual clock that every time source of the engine reads, the frame
// grabber's outputs (an ffmpeg pipe or PNG stills) and the music's start.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// ---- Command line ---------------------------------------------------------
enum RecordMode : uint8_t { RecordVideo, RecordEveryFrame, RecordStills };

struct RecordSettings {
  int fps = 60;
  int width = 1024, height = 768;
  double from = 0;           // virtual seconds since the program's start
  double to = -1;            // negative: until the demo ends by itself
  std::vector<double> stills;
  unsigned seed = 1;         // fixed, so particle runs repeat
  bool dual = false;         // the dual program's frame: shade work in a child process
  std::string frameLog;      // wall-clock cost of each composed frame, for the benchmark
  bool stages = false;       // also save each still's frame at the boundaries of its stages
  std::string output;        // the .mp4 file or the folder of PNG stills, absolute
  RecordMode mode = RecordVideo;
};
extern RecordSettings Recording;

// Fills `settings` from the command line. Returns 0 to go on, 1 when --help
// asks for the usage text, -1 with `error` set when the line is malformed.
int parseRecordOptions(int argc, char** argv, RecordSettings& settings, std::string& error);
extern const char* const RecordUsage;

// ---- Virtual clock ----------------------------------------------------------
// Frames composed so far; the clock reads framesDone / fps, so it advances by
// exactly one frame time per swap whatever the frame cost in wall time.
struct VirtualClockRecord {
  uint64_t framesDone;
  bool seeded;
  double frameStartWall;     // wall-clock start of the frame being composed
  double frameStartCpu;      // processor time of the process (driver threads included) then
  bool frameDrawn;           // the frame being composed is drawn (not only moved on)
};
extern VirtualClockRecord VirtualClock;
double virtualSeconds();
// The moment the frame with this number is composed at.
double frameSeconds(uint64_t frame);

// ---- Music --------------------------------------------------------------------
// The track is not played here: its start is remembered, and the video gets
// the track from that moment on when it is finalised.
struct RecordMusicRecord {
  bool started;
  double startSeconds;       // virtual time of the start
  std::string path;          // absolute path of the track
  double timelineSeconds;    // how long the timeline plays after the start
};
extern RecordMusicRecord RecordMusic;

// ---- Outputs --------------------------------------------------------------------
// Checks before anything runs: ffmpeg on the PATH (for a video), the output
// writable. Returns false with `error` set.
bool prepareOutputs(const RecordSettings& settings, std::string& error);
// Hands one finished picture (bottom row first, RGBA) to the output that wants
// the frame with this number; ends the process (status 1) when it cannot.
void takeFrame(uint64_t frame, const uint8_t* rgba);
// Whether the output wants the frame with this number at all (so the grabber
// skips reading back the frames nobody keeps).
bool frameWanted(uint64_t frame);
// True once the frame with this number lies at or past --to.
bool pastRecordingEnd(uint64_t frame);
// Whether an output keeps any frame from this one to `ahead` frames later.
bool outputWantedWithin(uint64_t frame, uint64_t ahead);
// The first frame any output keeps (--from, or the earliest still).
uint64_t firstOutputFrame();
// Closes the video (pipe, ffmpeg, sound) and the progress line; run at exit.
void finishRecording();
// Rewrites the progress line on stderr (at most a few times a second).
void showProgress();
// Ends the progress line so that what the program prints next starts on its own line.
void endProgressLine();
// One line of the frame log: the frame's virtual time, its wall-clock cost,
// the processor time it took (less disturbed by other work on a shared
// machine) and whether it was drawn or only moved the demo on.
void logFrameCost(uint64_t frame, double wallCost, double cpuCost, bool drawn);

// The file of the still at this moment: OUTPUT/SSS.SSS followed by `suffix`.
std::string stillPath(double seconds, const char* suffix);
// Whether the frame with this number is a kept still, and its moment.
bool stillMoment(uint64_t frame, double& seconds);

// ---- Frame stages (--stages) ------------------------------------------------------
// Armed at the start of every frame: when the frame is a kept still, its
// stages are taken as the frame passes them (record_stages.cpp says which and
// how) and written out at its buffer swap, before the still itself.
void armStageTap(uint64_t frame);
void finishStageTap();

// Writes an 8-bit RGB PNG of the RGBA picture (bottom row first), flipped to
// the usual top-down order. Returns false when the file cannot be written.
bool writePng(const std::string& path, const uint8_t* rgba, int width, int height);

// Wall-clock seconds, for the progress line and the frame log only.
double wallSeconds();
// Processor seconds of the whole process, every thread, for the frame log.
double cpuSeconds();
