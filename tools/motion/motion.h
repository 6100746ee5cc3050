// The motion check of a recording: how much the picture changes from one
// frame to the next, where the script itself changes it at once (its cuts,
// taken from the engine's own timeline), and the two faults a still cannot
// show: a jump far above the frames around it away from a cut, and a picture
// that stands still for over a second while not black.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- One recording, frame by frame ------------------------------------------------
// What the check keeps of a frame: its number among the program's composed
// frames (0 is the first loading frame), its mean level and its mean absolute
// change from the frame before (levels 0 to 255 of a small grey copy).
struct FrameMeasure {
  uint64_t frame;
  double level;
  double change;   // 0 for the first frame of the recording
};

// A grey picture of GreyWidth x GreyHeight pixels, rows top to bottom.
struct GreyPicture {
  std::vector<uint8_t> pixels;
};
// Level and change of one picture after its predecessor (nullptr for the
// first picture of a recording).
FrameMeasure measureFrame(const GreyPicture& picture, const GreyPicture* previous, uint64_t frame);

// ---- The script's cuts -------------------------------------------------------------
// A frame at which the script changes the picture at once: every loading frame,
// the timeline's first frame, and the first frame of every hold that follows a
// step changing the picture without a glide (a camera cut or placement, models
// shown, hidden, placed or turned, the sky, the landscape, an overlay appearing
// or going, a snapped fade, the fountains, the animations restarting).
struct ScriptCut {
  uint64_t frame;        // composed frame number
  std::string what;
};
// The cuts of the whole show as the recorder composes it at `fps` frames per
// second: the loading frames, then the timeline's holds run on the same
// virtual clock as the recorder's (one frame time per frame).
std::vector<ScriptCut> scriptCuts(int fps);
// Frames the loading phase composes before the timeline's first frame.
int loadingFrames();

// ---- The check -----------------------------------------------------------------------
struct MotionLimits {
  // A jump: a change above `jumpFactor` times the median change of the frames
  // within `neighbourhoodSeconds` on either side, and above that median by at
  // least `jumpFloor` levels.
  double jumpFactor = 4.0;
  double jumpFloor = 6.0;
  double neighbourhoodSeconds = 1.0;
  // A jump belongs to a cut when it comes at most this long after it, and
  // never fewer than `cutSettleFrames` frames: the frame's seven-frame cut
  // transition and the glow ring's last captures carry a cut over.
  double cutSettleSeconds = 0.3;
  int cutSettleFrames = 8;
  // A freeze: changes below `stillChange` for longer than `freezeSeconds`
  // while the picture's level is above `blackLevel`. A repeated frame changes
  // nothing (a video's decoder may add a trace); the slowest glide of the
  // script, 0.0008 units a frame in the opening, still changes about 0.1.
  double stillChange = 0.05;
  double freezeSeconds = 1.0;
  double blackLevel = 8.0;
};

struct MotionEvent {
  enum Kind { Jump, Freeze } kind;
  uint64_t frame;           // the jump's frame, or the freeze's first still frame
  uint64_t lastFrame;       // the freeze's last still frame (the jump's own frame)
  double change;            // the jump's change, or the freeze's largest change
  double neighbourhood;     // the median change around a jump
  int cut;                  // index of the cut a jump belongs to, -1 when none
};

// Every jump (at a cut or not) and every freeze of the measured frames.
std::vector<MotionEvent> findMotionEvents(const std::vector<FrameMeasure>& frames, const std::vector<ScriptCut>& cuts,
                                          int fps, const MotionLimits& limits);
// Whether the events fail the recording: a jump away from every cut, or a freeze.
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
