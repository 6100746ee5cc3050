// Helpers of the recorder's end-to-end tests: a run folder beside the stage's
// DATA, the recorder run in it, pictures read through ImageMagick (PNG, TGA,
// XWD alike) and the few measures the scene checks need.
#pragma once
#include "program_runner.h"
#include <cstdint>
#include <string>
#include <vector>

// ---- Runs -----------------------------------------------------------------
struct RecordRun {
  RunResult result;
  std::string root;     // <root>/bin holds the program, <root>/DATA the data
  std::string output;   // absolute path of OUTPUT
};
// Runs <stage>/bin/zept_record from its own folder with `args` followed by
// OUTPUT (a name inside the run folder; none when empty). Without data the
// DATA folder is empty.
RecordRun runRecorder(const char* tag, const std::vector<std::string>& args, const std::string& output,
                      bool withData = true, double timeoutSeconds = 1200,
                      const std::vector<std::string>& environment = {});
// The name a still of this moment gets in the OUTPUT folder.
std::string stillName(double seconds);
// `args` with a --still for each moment and --to `tail` seconds past the last.
std::vector<std::string> withStills(std::vector<std::string> args, const std::vector<double>& moments, double tail);
// Removes a run folder once its test has passed; a failed one stays for a look.
void removeRunFolder(const std::string& root);

// ---- Scripts in a run folder ------------------------------------------------
// A run folder with the recorder and the stage's DATA, made by a run that
// only prints the scenes.
RecordRun makeRecorderFolder(const char* tag);
// A shell script run in the folder's bin/ (the recorder is ./zept_record there).
RunResult runScript(const RecordRun& folder, const std::string& script, double timeoutSeconds = 300);
// Every file and folder below `folder` whose own name holds `part`, sorted.
std::vector<std::string> namesContaining(const std::string& folder, const std::string& part);
// A new folder holding a stand-in ffmpeg with this script's body (after
// "#!/bin/sh"), to be put first on PATH; the real ffprobe stays in use.
std::string toolsWithFfmpeg(const std::string& script);
// The frames of a video's first video stream as ffprobe counts them; -1 when it cannot read it.
long videoFrames(const std::string& video);

// ---- The timeline ---------------------------------------------------------------
// The show's times as the recorder reports them (zept_record --print-scenes,
// read once): the loading frames, then each scene's start and length in
// seconds of the timeline. A recorder that cannot say ends the test run.
struct ShowTimes {
  int loadingFrames = 0;
  std::vector<double> sceneStart, sceneLength;   // index 0 is scene 1
};
const ShowTimes& showTimes();
int loadingFrames();
// The steps of the show's clock per recorded frame at this frame rate (the
// "steps" line of zept_record --fps N --print-scenes, 1 without one; read
// once a rate): more than 1 where the recorder steps the rate finer.
int showStepsPerFrame(int fps);
// Virtual time at which scene n (1 to the last) begins, or the demo ends (the
// last + 1), at this frame rate: the loading frames pass one a step.
double sceneStart(int scene, int fps);
// The timeline's length in seconds, loading not counted: where its last scene ends.
double timelineSeconds();

// ---- Pictures ----------------------------------------------------------------------
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;   // top row first
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};
// Any picture ImageMagick reads; stretched to exactly width x height when given.
// A TGA is turned so that its first stored row is the bottom one, as the
// engine (and the format) has it; ImageMagick 6 puts it at the top.
Picture loadPicture(const std::string& path, int width = 0, int height = 0);

// The part of a picture from pixel (x, y), width x height.
Picture crop(const Picture& picture, int x, int y, int width, int height);

struct Box {
  double left, top, right, bottom;   // fractions of the picture, top = 0
};
constexpr Box Whole = {0, 0, 1, 1};
double meanLevel(const Picture& picture, Box box);   // mean of R, G and B, 0 to 255
double fractionWhere(const Picture& picture, Box box, bool (*test)(int r, int g, int b));
// Pearson correlation of the channel values of two pictures of one size, over
// `box`; `channel` 0 to 2 takes red, green or blue alone, -1 all three.
double correlation(const Picture& a, const Picture& b, Box box, int channel = -1);
// The same between the part of `a` at pixel (x, y) and the whole of `b`,
// over the pixels of `b` that fall inside `a`.
double correlationAt(const Picture& a, int x, int y, const Picture& b);
// Mean absolute difference of the channel values of two pictures of one size.
double meanDifference(const Picture& a, const Picture& b);
// Fraction of the channel values that differ by more than `levels`.
double fractionDiffering(const Picture& a, const Picture& b, int levels);
