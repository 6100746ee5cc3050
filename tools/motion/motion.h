// The motion check of a recording: how much the picture changes from one
// frame to the next, where the script itself changes it at once (its cuts,
// taken from the engine's own timeline), and the faults a still cannot show:
// a jump far above the frames around it on no cut's frame, a glitch (a
// picture that leaves and comes back within three frames, at a cut or not),
// and a picture that stands still for over a second while not black.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- One recording, frame by frame ------------------------------------------------
// The longest glitch the check looks for: up to this many frames that leave
// the picture and a next one that is back where the picture was. Telling
// "back" needs each frame compared with up to GlitchFrames + 1 frames before it.
constexpr int GlitchFrames = 3;

// What the check keeps of a frame: its number among the program's composed
// frames (0 is the first loading frame), its mean level and its mean absolute
// change from the frame before and from the frames 2, 3 and 4 before (levels
// 0 to 255 of a small grey copy).
struct FrameMeasure {
  uint64_t frame;
  double level;
  double change;   // from the frame before; 0 for the first frame of the recording
  // changeFrom[d - 2]: from the frame d = 2, 3, 4 before; -1 where the
  // recording has no such frame.
  double changeFrom[GlitchFrames];
  // The change from the frame `back` frames before (1 to GlitchFrames + 1).
  double changeBack(int back) const { return back == 1 ? change : changeFrom[back - 2]; }
};

// A grey picture of GreyWidth x GreyHeight pixels, rows top to bottom.
struct GreyPicture {
  std::vector<uint8_t> pixels;
};
// Mean absolute difference of two pictures of the same size.
double pictureDifference(const GreyPicture& a, const GreyPicture& b);
// Level and changes of one picture after the pictures before it, newest
// first (`earlier[0]` the frame before; empty for the first picture of a
// recording; only the first GlitchFrames + 1 are compared).
FrameMeasure measureFrame(const GreyPicture& picture, const std::vector<const GreyPicture*>& earlier, uint64_t frame);

// ---- The script's cuts -------------------------------------------------------------
// A frame at which the script changes the picture at once: every loading frame,
// the timeline's first frame, and the first frame of every hold that follows a
// step changing the picture without a glide (a camera cut or placement, models
// shown, hidden, placed or turned, the sky, the landscape, an overlay appearing
// or going, a snapped fade, the fountains, the animations restarting).
enum ScriptOp : uint8_t;   // the timeline's step kinds (demo/demo.h)
struct ScriptCut {
  uint64_t frame;        // composed frame number
  std::string what;      // "scene 3: camera cut, sky changed, ..."
  // The kinds of the steps that change the picture here, in script order, each
  // once (none for the loading frames).
  std::vector<ScriptOp> steps = {};
  // Whether the script's moment of the change falls between two frames: the
  // hold before it ends part of the way through the frame before `frame`
  // (its seconds are no whole number of frames at the rate). That frame then
  // stands for a time in which the picture changes, and may show either side.
  // False where the moment is a frame's own (every loading frame, the
  // timeline's first frame, a hold of whole frames): the frame before shows
  // the old picture only.
  bool betweenFrames = false;
};
// The cuts of the whole show as the recorder composes it at `fps` frames per
// second: the loading frames, then the timeline's holds run on the same
// virtual clock as the recorder's (one step's time per step; a rate the
// recorder steps finer keeps every k-th step as a frame), in recorded frames.
std::vector<ScriptCut> scriptCuts(int fps);
// Frames the loading phase composes before the timeline's first frame.
int loadingFrames();

// ---- The check -----------------------------------------------------------------------
struct MotionLimits {
  // A jump: a change above `jumpFactor` times the median change of the frames
  // within `neighbourhoodSeconds` on either side, above that median by at
  // least `jumpFloor` levels, and above `jumpOverNeighbours` times the smaller
  // change of the two frames beside it. A jump stands alone; a fast glide
  // raises the changes of several frames in a row (the opening shot leaves
  // the loading camera at the origin at up to 27 levels a frame against 0.5
  // to 5.5 around it, at 60 and 144 fps, each frame within 1.26 times the
  // smaller of its neighbours'; the cuts stand 3.2 times above theirs or more).
  double jumpFactor = 4.0;
  double jumpFloor = 6.0;
  double jumpOverNeighbours = 2.0;
  double neighbourhoodSeconds = 1.0;
  // A jump belongs to a cut only on the cut's own frame, or on the frame
  // before it where the cut's moment falls between that frame and the cut's
  // (ScriptCut::betweenFrames). Nothing after a cut is excused.
  //
  // A glitch: the picture leaves and comes back within GlitchFrames frames,
  // at a cut or not. The first frame changes from the frame before it by at
  // least `glitchFactor` times the median change around it and `glitchFloor`
  // levels above it; every frame of the glitch differs from the frame before
  // it by at least `glitchAway` times that change; and the next frame differs
  // from that frame before by at most `glitchBack` times the smallest of
  // those differences. In recordings of the show (the whole of it at 20 fps,
  // the loading and the stretches around the cuts at 20, 30, 60 and 144 fps)
  // no frame comes back closer than 0.90 of its change (the orbit's fast
  // turn and the loading steps; 0.99 at the cuts), a cut's settling included:
  // the picture after a cut settles in one step of about 6.5 levels two to
  // six frames later, on from the old picture, not back to it. Pops of 8
  // levels put into those recordings come back to 0.45 to 0.49 of their
  // change, black frames to under 0.05.
  double glitchFactor = 3.0;
  double glitchFloor = 4.0;
  double glitchAway = 0.5;
  double glitchBack = 0.75;
  // A freeze: changes below `stillChange` for longer than `freezeSeconds`
  // while the picture's level is above `blackLevel`. A repeated frame changes
  // nothing (a video's decoder may add a trace); the slowest glide of the
  // script, 0.0008 units a frame in the opening, still changes about 0.1.
  double stillChange = 0.05;
  double freezeSeconds = 1.0;
  double blackLevel = 8.0;
};

struct MotionEvent {
  enum Kind { Jump, Glitch, Freeze } kind;
  uint64_t frame;           // the jump's frame, the glitch's first frame, or the freeze's first still frame
  uint64_t lastFrame;       // the glitch's or the freeze's last frame (the jump's own frame)
  double change;            // the jump's or the glitch's first change, or the freeze's largest change
  double neighbourhood;     // the median change around a jump or a glitch
  int cut;                  // index of the cut a jump or a glitch falls on, -1 when none
  double back = 0;          // a glitch: the change from the frame before it to the frame after it
};

// Every jump (at a cut or not), every glitch and every freeze of the measured
// frames. The frames that leave and come back in a glitch are listed as the
// glitch, not as jumps.
std::vector<MotionEvent> findMotionEvents(const std::vector<FrameMeasure>& frames, const std::vector<ScriptCut>& cuts,
                                          int fps, const MotionLimits& limits);
// Whether the events fail the recording: a jump away from every cut's own
// frame, a glitch, or a freeze.
bool motionFails(const std::vector<MotionEvent>& events);

// ---- Reading recordings -------------------------------------------------------------------
// Edge of the grey copies the check compares (width x height).
constexpr int GreyWidth = 160, GreyHeight = 120;

struct RecordingMeasures {
  std::vector<FrameMeasure> frames;
  int fps = 0;
};
// Reads a recording picture by picture and measures it: a video through
// ffmpeg (its rate from ffprobe unless `fps` is given; its first picture is
// the frame at `fromSeconds`, as the recorder's --from chooses it), or a
// folder of PNG frames named by their moment in seconds, as the recorder
// writes them (the names give the frame numbers, and the rate unless `fps` is
// given). False with `error` set when it cannot be read.
bool measureRecording(const std::string& path, int fps, double fromSeconds, RecordingMeasures& measures,
                      std::string& error);
// The composed frame a recording starting at `fromSeconds` begins with.
uint64_t firstRecordedFrame(double fromSeconds, int fps);
