// The headless recorder's own platform side: the virtual clock that every
// time source of the engine reads, the frame grabber's writers (video parts
// through an ffmpeg pipe and their join, PNG stills), the progress line, the
// music's start, the processes of --jobs and the one way out of a run. What
// the command line asks for and which frames are drawn and kept is decided
// apart, in record_choice.h.
#pragma once
#include "targets/record/record_choice.h"
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// ---- Command line ---------------------------------------------------------
// RecordSettings, the options and the choice of frames: record_choice.h.
extern RecordSettings Recording;

// ---- The way out (record_exit.cpp) ------------------------------------------
// Every run ends here: the demo's end and --to with status 0, a failure with
// 1, a signal with 128 + its number. Status 0 finishes the outputs (a check
// that fails turns it into 1 with one line on stderr); any other abandons
// them (a half-written part or picture removed, finished pictures kept).
// Then the headless context is released, the streams flushed, and the
// process leaves through _exit, without the C library's exit handlers.
[[noreturn]] void endRecording(int status);
// One line on stderr naming what failed, then endRecording(1).
[[noreturn]] void failRecording(const std::string& message);
// Ctrl-C, SIGTERM and SIGHUP only set StopSignal; the main thread ends the
// run at its next check (each frame, and every wait or write it blocks in).
void installStopHandlers();
extern volatile sig_atomic_t StopSignal;
// Ends the run (endRecording) when a stop signal has come.
void stopIfAsked();
// A descriptor that turns readable once a stop signal has come and stays so:
// a wait polls it beside what it waits for, so a stop that lands just before
// the wait begins is not missed (-1 before installStopHandlers).
int stopWaitFd();
// Holds the stop signals back (they stay pending) until released with the
// mask `previous` that holding saved: around a fork, so that the child can
// set them to their defaults before any reaches it, and around the rename
// that completes OUTPUT, so that a stop is decided before or after it.
void holdStopSignals(bool hold, sigset_t* previous);
// In a child between fork and exec: the stop signals end it, as they would
// any program (the parent's handler would only set a flag that exec wipes).
void defaultStopSignals();
// OUTPUT stands complete under its name: a stop that comes later no longer
// removes it, and the run ends with status 0, saying so.
void markOutputComplete();

// ---- Virtual clock ----------------------------------------------------------
// Steps of the show composed so far; the clock reads stepsDone / (fps *
// steps), so it advances by exactly one step's time per swap whatever the
// frame cost in wall time. Every steps-th step is a recorded frame (steps is
// 1 at most rates: every step is one); framesDone counts the recorded frames
// whose step has been composed.
struct VirtualClockRecord {
  uint64_t stepsDone;
  uint64_t framesDone;
  bool seeded;
  double frameStartWall;     // wall-clock start of the step being composed
  double frameStartCpu;      // processor time of the process (driver threads included) then
  bool frameDrawn;           // the step being composed is drawn (not only moved on)
  // The frame log's costs of the steps since the last recorded frame's.
  double stepsWallCost, stepsCpuCost;
};
extern VirtualClockRecord VirtualClock;
double virtualSeconds();
// The moment the frame with this number is composed at.
double frameSeconds(uint64_t frame);
// Whether the step being composed is a recorded frame's, and which frame.
bool composingRecordedFrame(uint64_t& frame);

// ---- Music --------------------------------------------------------------------
// The track is not played here: its start is remembered, and the video gets
// the track from that moment on when it is finalised.
struct RecordMusicRecord {
  bool started;
  double startSeconds;       // virtual time of the start
  std::string path;          // absolute path of the track
};
extern RecordMusicRecord RecordMusic;
// The absolute path of a track of the audio folder beside the program (as
// given when it cannot be resolved).
std::string soundTrackPath(const char* fileName);

// ---- Outputs --------------------------------------------------------------------
// Checks before anything runs: ffmpeg on the PATH (for a video), the output
// writable. Returns false with `error` set.
bool prepareOutputs(const RecordSettings& settings, std::string& error);
// The folder that receives PNG stills: made where missing, and writable.
bool prepareFolder(const std::string& folder, std::string& error);
// Hands one finished picture (bottom row first, RGBA) to the output that wants
// the frame with this number; ends the run (status 1) when it cannot.
void takeFrame(uint64_t frame, const uint8_t* rgba);
// At the end of a run that went well: the video finished (its part joined
// with the sound, or left as the stretch's part), every still checked, the
// frame log closed. Returns what went wrong, or an empty text.
std::string finishOutputs();
// At the end of a run that failed or was stopped: the encoder stopped, the
// unfinished part removed, the frame log closed.
void abandonOutputs();
// One line of the frame log: the frame's virtual time, its wall-clock cost,
// the processor time it took (less disturbed by other work on a shared
// machine) and whether it was drawn or only moved the demo on.
void logFrameCost(uint64_t frame, double wallCost, double cpuCost, bool drawn);

// Why a write into `path` failed, for a message: that the disk holding it is
// full when it is (an encoder's own error says less), else errno's text;
// empty when `error` is 0 and the disk has room.
std::string writeProblem(const std::string& path, int error);
// Whether the disk holding `path` has no free block left for this process.
bool diskFull(const std::string& path);
// The bytes this process may still write on the disk that holds `path`
// (root may use the reserve), or -1 when it cannot be told.
double freeBytes(const std::string& path);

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
// The line itself, for one process or for --jobs, from its figures
// (progressFigures); `last` once the run is over.
struct ProgressLineRecord {
  double lastWall = -1;
  int lastPercent = -1;      // off a terminal: the last percentage written as a line
  bool reachingSaid = false; // off a terminal: the line for the frames before the range
  bool shown = false;        // on a terminal: a line stands unfinished
};
void writeProgressLine(ProgressLineRecord& line, const ProgressFigures& figures, bool last);
void finishProgressLine(ProgressLineRecord& line);

// ---- Tools (record_tools.cpp) -----------------------------------------------------------
// Starts `program` (ffmpeg or ffprobe, found on the PATH) with these
// arguments: standard input from `inputFd` (or /dev/null), standard output
// into `outputFd` (or /dev/null), descriptor 3 from `thirdFd` when given
// ("pipe:3"), its messages on our stderr, no other descriptor, a process
// group of its own. Returns its pid, or -1 with errno set.
pid_t startTool(const char* program, const std::vector<std::string>& arguments, int inputFd, int outputFd = -1,
                int thirdFd = -1);
// Waits until `fd` is ready for `events` or a stop has come, whichever is
// first (both may be). Returns false when a stop has come.
bool waitReadyOrStop(int fd, short events);
// Everything ffprobe prints about `path` with these arguments, into
// `listing`; false when it fails or a stop ends it.
bool probeListing(const std::string& path, std::vector<std::string> arguments, std::string& listing);
// A pipe already holding `text` and closed for writing, for a tool to read
// as its descriptor 3; -1 when there is none.
int pipeHolding(const std::string& text);

// ---- Video (record_part.cpp, record_join.cpp) ---------------------------------------------
// A video is made in two steps: the frames go through a pipe into ffmpeg,
// which encodes them into a silent part (H.264 in MP4, each frame one tick of
// 1/fps, so parts join without gaps); then the parts are joined by ffmpeg's
// concat demuxer without re-encoding, and the sound track is laid under the
// whole once. A single run makes one part and joins it; --stretch leaves its
// part as its OUTPUT; --jobs joins its children's parts; --join any parts.
bool findOnPath(const char* program);
// Starts the encoder of a part that will hold the frames of `range` (the
// stretch `stretch` of `stretchCount`; 0 of 0: the whole), written into
// `path`. Fails the run when it cannot.
void startPart(const std::string& path, const FrameRange& range, int stretch, int stretchCount);
// Sends one picture; fails the run, naming the part, when the encoder stopped
// taking them.
void sendToPart(const uint8_t* rgba);
// Closes the pipe and waits for the encoder. Returns false with `error` set
// when it failed.
bool closePart(std::string& error);
bool partStarted();
uint64_t partFrames();
// Stops the encoder at once (a signal, a failure) and removes the part.
void abandonPart(const std::string& path);
// Whether a finished part is whole: readable, tagged, with as many frames as
// its tag says. False with `error` set.
bool checkPart(const std::string& path, std::string& error);
// What a part says about itself (its zept_part tag, its size and frames),
// read by probePart; false with `error` set when it is not a whole part.
struct PartInfo {
  int stretch = 0, stretchCount = 0, fps = 0, width = 0, height = 0;
  unsigned long long first = 0, end = 0, frames = 0;
  int open = 0;
};
bool probePart(const std::string& path, PartInfo& info, std::string& error);
// Waits for a tool this process started. A stop signal meanwhile ends the
// tool (SIGTERM) and the wait; -1 then, or when it did not exit by itself.
int waitForTool(pid_t pid);
// Joins these parts into OUTPUT (.mp4) with the sound track laid under the
// whole: silent until the program started it (`musicStartStep`, a step of
// the show's clock at the parts' rate, recordingStepsPerFrame(fps) steps a
// frame), cut or padded to the video's length. Each part must be whole
// (as many frames as its tag says) and start where the one before it ends.
// The joined file is read back (its frames, length, sound and chapters)
// before it takes OUTPUT's name. Returns false with `error` set, leaving no
// file of its own behind; the parts are never touched.
struct JoinSound {
  bool known = false;        // the program started the track at musicStartStep
  uint64_t musicStartStep = 0;
  std::string track;         // absolute path of the track
};
bool joinParts(const std::vector<std::string>& parts, const std::string& output, const JoinSound& sound,
               std::string& error);
// The command that joins these parts into OUTPUT, to be pasted into a shell
// (the recorder's folder, the program and every name quoted): what a run
// whose join failed prints, with the parts kept, so that the finished work
// can be joined once the cause is mended.
std::string joinCommand(const std::vector<std::string>& parts, const std::string& output);
// Flushes a finished file, or the folder that names a file, to the disk, so
// that a power cut after the run said it was done cannot leave it empty or
// nameless. False with errno set when the disk refuses.
bool syncToDisk(const std::string& path);
bool syncFolderOf(const std::string& path);

// ---- Several processes (record_jobs.cpp) ----------------------------------------------
// --jobs N: N children each record one stretch of the range (the same code as
// --stretch K/N), the parent shows one progress line, ends every child when
// one fails or on Ctrl-C, and joins the video parts. Returns the exit status.
// Each child is this program run again as `--stretch K/N` with the same
// options (stretchCommandLine), its renderer threads in LP_NUM_THREADS.
int recordWithJobs(const RecordSettings& settings, const JoinSound& sound, int argc, char** argv);
// In a child of --jobs: finds the page the parent reads the children's frame
// counts from (JobFramesDone then points at this stretch's entry). False in
// any other run.
bool attachToJobsParent();
bool isJobOfParent();
// The child's entry of the parent's page (null in any other run).
extern volatile uint64_t* JobFramesDone;

// ---- Frame stages (--stages) ------------------------------------------------------
// Armed at the start of every frame: when the frame is a kept still, its
// stages are taken as the frame passes them (record_stages.cpp says which and
// how) and written out at its buffer swap, before the still itself.
// `recorded`: the step is a recorded frame's, `frame`; no other step is a still.
void armStageTap(uint64_t frame, bool recorded);
void finishStageTap();

// Writes an 8-bit RGB PNG of the RGBA picture (bottom row first), flipped to
// the usual top-down order. Returns false when the file cannot be written.
bool writePng(const std::string& path, const uint8_t* rgba, int width, int height);

// Wall-clock seconds, for the progress line and the frame log only.
double wallSeconds();
// Processor seconds of the whole process, every thread, for the frame log.
double cpuSeconds();
