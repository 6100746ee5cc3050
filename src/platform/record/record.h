// The headless recorder's own platform side: what its command line asks for,
// the virtual clock that every time source of the engine reads, the frame
// grabber's writers (video parts through an ffmpeg pipe and their join, PNG
// stills), the progress line, the music's start and the processes of --jobs.
// Which frames are drawn and kept is decided apart, in record_choice.h.
#pragma once
#include "platform/record/record_choice.h"
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// ---- Command line ---------------------------------------------------------
// RecordSettings and the choice of frames: record_choice.h.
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
// The folder that receives PNG stills: made where missing, and writable.
bool prepareFolder(const std::string& folder, std::string& error);
// Hands one finished picture (bottom row first, RGBA) to the output that wants
// the frame with this number; ends the process (status 1) when it cannot.
void takeFrame(uint64_t frame, const uint8_t* rgba);
// Closes the video (pipe, ffmpeg, sound) and the progress line; run at exit.
void finishRecording();
// One line of the frame log: the frame's virtual time, its wall-clock cost,
// the processor time it took (less disturbed by other work on a shared
// machine) and whether it was drawn or only moved the demo on.
void logFrameCost(uint64_t frame, double wallCost, double cpuCost, bool drawn);
// Ends the process with status 1 after one line on stderr.
[[noreturn]] void failRecording(const std::string& message);

// The file of the still at this moment: OUTPUT/SSS.SSS followed by `suffix`.
std::string stillPath(double seconds, const char* suffix);
// Whether the frame with this number is a kept still, and its moment.
bool stillMoment(uint64_t frame, double& seconds);

// ---- Progress (record_progress.cpp) -------------------------------------------------
// Rewrites the progress line on stderr (at most a few times a second): on a
// terminal one line redrawn in place, into a file or a pipe a plain line for
// every 5 % done.
void showProgress();
// Ends the progress line so that what the program prints next starts on its own line.
void endProgressLine();
// The line itself, for one process or for --jobs: `done` and `end` in virtual
// seconds, `rate` in frames per wall-clock second, `secondsLeft` of wall time.
struct ProgressLineRecord {
  double lastWall = -1;
  int lastPercent = -1;      // off a terminal: the last percentage written as a line
  bool shown = false;        // on a terminal: a line stands unfinished
};
void writeProgressLine(ProgressLineRecord& line, double done, double end, double rate, double secondsLeft,
                       bool last);
void finishProgressLine(ProgressLineRecord& line);

// ---- Video (record_video.cpp) ---------------------------------------------------------
// A video is made in two steps: the frames go through a pipe into ffmpeg,
// which encodes them into a silent part (H.264 in MP4, each frame one tick of
// 1/fps, so parts join without gaps); then the parts are joined by ffmpeg's
// concat demuxer without re-encoding, and the sound track is laid under the
// whole once. A single run makes one part and joins it; --stretch leaves its
// part as its OUTPUT; --jobs joins its children's parts; --join any parts.
bool findOnPath(const char* program);
// Starts the encoder of a part that will hold frames [first, end) of the
// stretch `stretch` of `stretchCount` (0 of 0: the whole), written into `path`.
// Fails the run when it cannot.
void startPart(const std::string& path, uint64_t first, const FrameRange& range, int stretch, int stretchCount);
void sendToPart(const uint8_t* rgba);
// Closes the pipe and waits for the encoder; the part's frame count so far.
// Returns false when ffmpeg failed.
bool closePart();
bool partStarted();
uint64_t partFrames();
uint64_t partFirstFrame();
// Stops the encoder at once (a signal, a failure) and removes the part.
void abandonPart(const std::string& path);
// Joins these parts into OUTPUT (.mp4) with the sound track laid under the
// whole: silent until the program started it (`musicStartFrame`, at this
// frame rate), cut or padded to the video's length. Each part must be whole
// and follow the one before it frame for frame. Returns false with `error` set.
struct JoinSound {
  bool known = false;        // the program started the track at musicStartFrame
  uint64_t musicStartFrame = 0;
  std::string track;         // absolute path of the track
};
bool joinParts(const std::vector<std::string>& parts, const std::string& output, const JoinSound& sound,
               std::string& error);

// ---- Several processes (record_jobs.cpp) ----------------------------------------------
// --jobs N: N children each record one stretch of the range (the same code as
// --stretch K/N), the parent shows one progress line, ends every child when
// one fails or on Ctrl-C, and joins the video parts. Returns the exit status.
int recordWithJobs(const RecordSettings& settings, const JoinSound& sound);
// The children report their frames through this shared page (null in a single run).
extern volatile uint64_t* JobFramesDone;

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
