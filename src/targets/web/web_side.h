// The web side's own pieces, shared between its platform file and its window
// file: how the page asked for the show (played, started at a moment, or one
// still frame), the clock that serves all three, and the page's hooks.
#pragma once
#include <cstdint>

// What the page asked for (the address's ?still= and #t=).
enum class WebRun : uint8_t { Play, Seek, Still };

struct WebClockRecord {
  WebRun run;
  double target;          // seconds of the show: the still's moment or the start
  uint64_t targetFrame;   // the frame that shows it on the fixed-step clock
  uint64_t framesDone;    // frames composed so far on the fixed-step clock
  bool live;              // the wall clock runs the show (play, or a seek once there)
  double liveOrigin;      // wall seconds at the show's moment 0 while live
  bool frameDrawn;        // whether the frame being composed is drawn
  bool seeded;
  bool glCheck;           // ?glcheck: every frame's OpenGL errors go to the console
  double musicAt;         // show seconds when the track was started, or -1
};
extern WebClockRecord WebClock;

// The fixed step of the seek and of stills: the recorder's default for stills.
constexpr int WebStepsPerSecond = 30;

// Wall seconds since the page started.
double webWallSeconds();
// Seconds of the show: the fixed-step clock until the run goes live.
double webShowSeconds();
// Moves the fixed-step clock on by one composed frame and goes live when the
// seek reaches its moment (the track then starts at its place).
void webFrameComposed();
// The page's side of the track: started at `offset` seconds into it.
void webStartTrack(double offset);
