// The web side of the platform seam: the console goes to the page (its text
// block and the browser's console), the clock is the browser's, the track
// plays through the page's audio, and the process ends by telling the page.
// Paths, the frame clock's units and the mouse look are the Linux side's
// (linux_paths.cpp, linux_frame_clock.cpp, linux_mouse.cpp).
//
// A run that starts at a moment (#t=) or draws one still (?still=) steps the
// show on the recorder's fixed clock, drawing nothing until the moment (or
// the warm-up before the still), with the recorder's particle seed; a seek
// then goes on at the wall clock's pace from there.
#include "platform/platform.h"
#include "platform/gl_api.h"
#include "base/encoding.h"
#include "targets/record/record_choice.h"
#include "targets/web/web_side.h"
#include <emscripten.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

WebClockRecord WebClock;

namespace {
// The frame clock takes times under a second for "never measured"; the
// show's clock is kept above that.
constexpr double ClockEpoch = 1000000.0;
char TrackPath[256];
}  // namespace

EM_JS(double, webAskedMoment, (int which), {
  const ask = Module.zeptAsk || {};
  const value = which == 0 ? ask.still : which == 1 ? ask.seek : which == 2 ? (ask.glcheck ? 1 : 0) : ask.startedAt;
  return typeof value == 'number' && isFinite(value) ? value : -1;
});
EM_JS(void, webConsoleColour, (int code), { Module.zeptConsole.colour(code); });
EM_JS(void, webConsoleWrite, (const char* text), { Module.zeptConsole.write(UTF8ToString(text)); });
EM_JS(void, webTrackStart, (const char* path, double offset), { Module.zeptTrack.start(UTF8ToString(path), offset); });
EM_JS(void, webTrackStop, (), { Module.zeptTrack.stop(); });
EM_JS(void, webGlErrorLine, (int error), { console.error('GL error 0x' + error.toString(16).padStart(4, '0')); });
EM_JS(void, webTellEnded, (int status), { Module.zeptEnded(status); });
// The program's stack stays where it is, never resumed: the page lives on.
EM_ASYNC_JS(void, webPark, (), { await new Promise(() => {}); });

namespace {
void readRequest() {
  WebClock.musicAt = -1;
  WebClock.glCheck = webAskedMoment(2) > 0;
  const double still = webAskedMoment(0), seek = webAskedMoment(1);
  if (still >= 0) {
    WebClock.run = WebRun::Still;
    WebClock.target = still;
    WebClock.targetFrame = stillFrame(still, WebStepsPerSecond);
  } else if (seek > 0) {
    WebClock.run = WebRun::Seek;
    WebClock.target = seek;
    WebClock.targetFrame = frameAtOrAfter(seek, WebStepsPerSecond);
  } else {
    WebClock.run = WebRun::Play;
    WebClock.live = true;
    // The program starts with the click that starts it (the page notes the
    // moment), not when the page has loaded it.
    const double started = webAskedMoment(3);
    WebClock.liveOrigin = started >= 0 ? started / 1000.0 : webWallSeconds();
  }
}
}  // namespace

double webWallSeconds() { return emscripten_get_now() / 1000.0; }

double webShowSeconds() {
  if (WebClock.live) return webWallSeconds() - WebClock.liveOrigin;
  return double(WebClock.framesDone) / WebStepsPerSecond;
}

void webFrameComposed() {
  ++WebClock.framesDone;
  if (WebClock.run != WebRun::Seek || WebClock.live || WebClock.framesDone < WebClock.targetFrame) return;
  WebClock.live = true;
  WebClock.liveOrigin = webWallSeconds() - double(WebClock.framesDone) / WebStepsPerSecond;
  if (WebClock.musicAt >= 0) webStartTrack(webShowSeconds() - WebClock.musicAt);
}

void webStartTrack(double offset) { webTrackStart(TrackPath, offset); }

const char* platformBuildTag() { return "web_wasm32"; }

// The first call of every start-up: the run begins here, with what the page
// asked for (the browser's allocator needs no settling).
void platformKeepFreedMemory() { readRequest(); }
void* platformAllocateZeroed(size_t bytes) { return calloc(1, bytes); }
void platformFreeZeroed(void* block, size_t) { free(block); }

void platformSetConsoleColour(int colourCode) { webConsoleColour(colourCode); }
// The page shows UTF-8, whatever the engine's code page elsewhere.
void platformWriteText(const char* engineText) {
  webConsoleWrite(encodeText(engineText, TextEncoding::Utf8).c_str());
}
void platformWriteBytes(const char* bytes) { webConsoleWrite(bytes); }

double platformSeconds() { return ClockEpoch + webShowSeconds(); }

float platformDemoSeconds() {
  if (WebClock.live) return float(std::floor(webShowSeconds() * 1000.0) / 1000.0);
  return float(webShowSeconds());
}

ExtensionsFound platformFindExtensions() { return {true, true}; }
void platformSetSwapInterval(int) {}
bool platformCheckProcessor() { return false; }

const char* platformVersionText(const char* version) {
  static char text[96];
  if (!version) return " Ismeretlen OpenGL verzió";
  snprintf(text, sizeof text, " Az OpenGL verziója %c%c%c", version[0], version[1], version[2]);
  return text;
}

const char* platformSoundTrack() { return "zept_hm.ogg"; }

void platformPlayMusic(const char* fileName) {
  snprintf(TrackPath, sizeof TrackPath, "%s%s", PlatformMusicFolder, fileName);
  WebClock.musicAt = webShowSeconds();
  // A still has no sound; a seek starts the track at its place once there.
  if (WebClock.live) webStartTrack(0);
}

void platformStopMusic() { webTrackStop(); }

bool platformDefersShadeWork() { return false; }

void platformFrameStart(void (*)()) {
  if (WebClock.run != WebRun::Play && !WebClock.seeded) {
    // The recorder's particle seed, at the same point, so its stills repeat here.
    srand(1);
    WebClock.seeded = true;
  }
  if (WebClock.glCheck)
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) webGlErrorLine(int(e));
}

bool platformFrameDrawn() {
  const uint64_t frame = WebClock.framesDone;
  switch (WebClock.run) {
    case WebRun::Play: WebClock.frameDrawn = true; break;
    case WebRun::Seek: WebClock.frameDrawn = WebClock.live; break;
    case WebRun::Still:
      WebClock.frameDrawn = frame <= WebClock.targetFrame && frame + SeekWarmupFrames >= WebClock.targetFrame;
      break;
  }
  return WebClock.frameDrawn;
}

void platformExit(int status) {
  webGlFlush();
  fflush(stdout);
  webTellEnded(status);
  webPark();
  abort();
}
