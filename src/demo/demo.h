// The demo: the loading sequence and its screen, the six-scene timeline, the
// camera, particle fountains, screen overlays and the fade.
#pragma once
#include "render/render.h"
#include <cstdint>

// ---- The show's fixed numbers ------------------------------------------------------
// Model slots of the scene models (the world's own slots 1 to 6 are in
// assets.h). The loading script below fills them; the timeline shows, places
// and hides them.
constexpr int SlotStatue = 101;        // the sculpture of the opening scene
constexpr int SlotRainbow = 102;       // placed and turned in the ring scene
constexpr int SlotSwirl = 103;         // spins in the ring scene
constexpr int SlotOrbitCentre = 104;   // at the origin in the orbit scene
constexpr int SlotRingBase = 105;      // the ring group's ground, landscape and ring scenes
constexpr int SlotRingGroup = 110;     // the group's frame, then the eight rings 111 to 118
constexpr int SlotStaticRing = 111;
constexpr int SlotFirstBobbingRing = 112;
constexpr int SlotLastRing = 118;
constexpr int BobbingRingCount = SlotLastRing - SlotFirstBobbingRing + 1;
constexpr int SlotLargeStatue = 131;   // the sculpture again, three times as large
// Overlay ids of the loading screen, the logos and the picture strip.
constexpr unsigned OverlayLoadingBackground = 100;
constexpr unsigned OverlayProgressBar = 101;
constexpr unsigned OverlayOpeningLogo = 110;
constexpr unsigned OverlayClosingLogo = 111;
constexpr unsigned OverlayStripFirst = 201;   // "ef_1.tga" to "ef_9.tga": ids 201 to 209
constexpr int StripPictureCount = 9;

// ---- The frame ---------------------------------------------------------------------
// One frame of the demo: the fade moves on, then the renderer composes the
// view the demo hands it (the camera, the fade's tint, the landscape switch,
// the particle and overlay passes). The holds and the loading steps draw
// their frames through demoFrame, which is this.
void composeDemoFrame();
FrameView demoView();

// ---- Camera -----------------------------------------------------------------
// The shot controller's record: the eye, its angles and where it glides to.
// The controller below moves it; the shell's mouse look turns it.
struct CameraRecord {
  double position[3];     // for an eye at scene (x, y, z): (-x, -y, z)
  float pitch, yaw, roll;
  double lookPoint[3];
  double eyeTarget[3];
  double lookTarget[3];
  double eyeVelocity[3];
  double lookVelocity[3];
  double stepLimit;
  double damping;
};
extern CameraRecord Camera;
// Whether pointer motion turns the camera (the shell's mouse look). Off while
// the loading phase holds the camera at the origin, on from the timeline's start.
extern bool pointerTurnsCamera;

void setCameraShot(float eyeX, float eyeY, float eyeZ, float lookX, float lookY, float lookZ,
                   float limit, float damping);
void updateCamera();
void placeCamera(float x, float y, float z);
void computeViewAngles();
float sinDeg(float degrees);
float cosDeg(float degrees);
void freeFlightStep();

// ---- Particles -----------------------------------------------------------------
constexpr int EmitterCount = 32;
constexpr int ParticlesPerEmitter = 2048;
struct Particle {
  float position[3];
  float colour[3];
  float age;
  float velocity[3];
};
struct ParticleEmitter {
  uint8_t kind;  // mode + 1, in 8 bits: only kind 1 is drawn
  float origin[3];
  float spread[3];
  float mode;  // 0: the two fire shades, alpha 1; else the given colour as base and alpha age / mode
  float lifetime;
  Particle particles[ParticlesPerEmitter];
};
extern ParticleEmitter ParticleEmitters[EmitterCount];

void defineEmitter(unsigned index, float originX, float originY, float originZ,
                   float spreadX, float spreadY, float spreadZ, unsigned mode,
                   float red, float green, float blue, float lifetime);
void animateParticles();
// The two halves of one emitter's frame, apart so that the motion can be
// checked without a drawing context. rate is the measured frame rate.
void moveParticles(ParticleEmitter& emitter, double rate);
void drawParticles(const ParticleEmitter& emitter);
// The divisor of a renewal draw along one axis: the spread in thousandths,
// truncated (6.7 held as a float gives 6699).
int spreadDivisor(float spread);

// ---- Overlays and fade -------------------------------------------------------------
struct OverlaySprite {
  float x, y;
  float red, green, blue, alpha;
  float targetX, targetY;
  float speed;
  float width, height;
};
constexpr int OverlayCount = 65536;
struct OverlayEntry {
  OverlaySprite sprite;
  int32_t visible;
  int32_t textureId;
};
extern OverlayEntry OverlayTable[OverlayCount];
// One past the highest id ever defined. Every entry from here on is still all
// zero, so the frame stops its walk here instead of reading the whole 3.4 MB
// table (a fault per page on the first frame, a sweep of the cache on every
// frame after). Only defineOverlay raises it; nothing lowers it.
extern unsigned overlayIdsInUse;

// The fade: the script sets its target, stepFade moves the current tint
// towards it once a frame, and the frame multiplies the picture by it.
struct FadeTintRecord {
  float current[3];
  float target[3];
};
extern FadeTintRecord FadeTint;

uint32_t defineOverlay(unsigned id, float x, float y, float width, float height, const char* name,
                       float red, float green, float blue, float alpha);
void moveOverlay(unsigned id, float targetX, float targetY, float speed);
void hideOverlay(unsigned id);
void drawOverlays();
void stepFade();
// One gliding step of a sprite at the measured frame rate, as drawOverlays does it.
void glideOverlay(OverlaySprite& sprite, double rate);

// ---- Loading and timeline ------------------------------------------------------------------
// Does not return: after the timeline, demoFinish ends the process.
void runDemoSequence();
// How the demo ends: the shell's orderly shutdown, handed in by the shell
// before it starts the demo, so the demo never calls up into the shell.
extern void (*demoFinish)();
float demoSeconds();
void showLoadProgress(float offset, float width);
void holdFor(float seconds, bool camera, void (*action)());
void fadeTo(float red, float green, float blue);
void snapFade(float red, float green, float blue);   // current and target at once

// The loading phase written down as a table read top to bottom: each step
// begins with LoadProgress (the loading screen's offset and the bar's width)
// and ends with LoadFrame, except the last, whose frame the timeline draws.
enum LoadOp : uint8_t {
  LoadProgress,     // showLoadProgress(v0, v1): a new step begins
  LoadHiddenModel,  // LoadScale = v0; loadModel(name, slot); hide it; LoadScale = 1
  LoadOverlay,      // defineOverlay(slot, v0..v3, name, v4..v7)
  LoadStrip,        // the picture strip: StripPictureCount overlays right of the screen
  LoadPlaceSlot,    // setSlotPosition(slot, v0, v1, v2)
  LoadHeightMaps,   // loadTerrain(name), then landscapeEnabled = 0 until the timeline wants it
  LoadFrame         // one frame, so the progress bar moves
};
struct LoadingStep {
  LoadOp op;
  int slot;
  float v[8];
  const char* name;
};
extern const LoadingStep LoadingScript[];
extern const int LoadingStepCount;
void performLoadingStep(const LoadingStep& step);
// Frames the loading phase draws (its LoadFrame steps); the timeline's clock
// starts after them.
int loadingFrameCount();

// The loading phase (camera at the origin, the loading script, loading overlays
// hidden) and the timeline (six scenes); runDemoSequence runs them with the
// music start between and the shutdown after.
void runLoadingPhase();
void runTimeline();

// The clock and the frame that the loading phase and the holds run on:
// demoSeconds and composeFrame. A test points them at a fake clock and a
// recording frame to run the whole script without a window.
extern float (*demoClock)();
extern void (*demoFrame)();

// Animation state of the ring and orbit scenes, all in degrees except the ring
// phases, whose sine is taken as radians (that is how the rings bob).
struct TimelineAnimationRecord {
  float ringPhase[BobbingRingCount];   // the bobbing rings, first to last
  float ringRate;
  float spin;               // rotation of the swirl
  float orbitAngle;
  float spinSpeed;          // degrees per second, set by the hold that runs the rings
  float rateIncrement;      // growth of ringRate per ring and second
};
extern TimelineAnimationRecord TimelineAnimation;
void resetRingAnimation();
// One frame of the ring arithmetic (phases, ring rate and spin), each speed
// divided by `rate`, the frames per second (the hold passes the clamped rate).
void stepRings(double rate);
// One frame of the orbit arithmetic (the angle), its speed divided by `rate`.
void stepOrbit(double rate);
// The per-frame hold actions: the arithmetic above, then the slots or the camera.
void ringAnimation();
void orbitAnimation();

// The timeline written down as a table of steps, read top to bottom.
enum ScriptOp : uint8_t {
  OpScene,          // marks where a scene begins (first: its number, name: its name); does nothing
  OpShowSlots,      // setSlotVisible(s, 1) for s = first..last
  OpHideSlots,      // setSlotVisible(s, 0) for s = first..last
  OpPlaceSlots,     // setSlotPosition(s, v0, v1, v2) for s = first..last
  OpTurnSlot,       // setSlotRotation(first, v0, v1, v2)
  OpSkyTexture,     // setPartTexture(s, 1, name) for the sky slots 3, 4, 5
  OpLandscape,      // landscapeEnabled = first
  OpDefineOverlay,  // defineOverlay(first, v0..v3, name, v4..v7)
  OpMoveOverlay,    // moveOverlay(first, v0, v1, v2)
  OpHideOverlay,    // hideOverlay(first)
  OpFade,           // fadeTo(v0, v1, v2)
  OpSnapFade,       // snapFade(v0, v1, v2)
  OpShot,           // setCameraShot(v0..v7)
  OpPlaceCamera,    // placeCamera(v0, v1, v2)
  OpEmitters,       // defineEmitter(i, v0..v2, v3..v5, mode v6, v7..v9, v10) for i = first..last
  OpResetRings,     // resetRingAnimation()
  OpResetOrbit,     // orbit angle = 0
  OpHold            // holdFor(v0, camera, action); v1, v2: spin speed and rate increment of the rings
};
struct ScriptStep {
  ScriptOp op;
  int first, last;
  float v[11];
  const char* name;
  bool camera;
  void (*action)();
};
extern const ScriptStep TimelineScript[];
extern const int TimelineStepCount;
// Seconds the timeline plays: the sum of its holds.
double timelineLength();
// The frames the timeline composes on a clock that moves on by exactly one
// frame time per frame (a recorder's virtual clock, `fps` frames a second),
// starting after `firstFrame` frames: each hold draws whole frames until its
// time has passed, so a hold may take a frame more than its seconds. Calls
// `atHold` (when given) as each hold begins, with the step's index in
// TimelineScript and the frame the hold starts at; returns the frame after
// the last one.
uint64_t walkTimelineFrames(int fps, uint64_t firstFrame, void (*atHold)(int step, uint64_t frame, void* data),
                            void* data);
// Every frame the show composes at `fps` on such a clock, loading and
// timeline: the frame after which the demo ends by itself.
uint64_t showFrameCount(int fps);
// The frame at which a scene's first hold begins on such a clock (0 for the
// loading phase, the show's end for a number past the last scene): where its
// picture starts.
uint64_t sceneFirstFrame(int scene, int fps);
// The eye's path on such a clock. The shot controller's step limit and
// damping act per frame, so at every rate the eye traces another path, and at
// a few rates it meets the ring group (its cage, a ring, the pole at its
// centre). The camera clearance test runs the whole show at every whole rate
// from CameraPathFirstRate to CameraPathLastRate, and at every rate a
// recording is stepped at, and holds this list to what it finds: the eye
// meets the group at the listed rates and clears the scenery at the others.
constexpr int CameraPathFirstRate = 10, CameraPathLastRate = 144;
extern const int CameraCrossingRates[];
extern const int CameraCrossingRateCount;
// Whether the path at `fps` is one of the listed crossings.
bool cameraPathCrosses(int fps);
// Whether the path at `fps` is known to clear the scenery: a checked rate, not listed.
bool cameraPathKnownClear(int fps);
// A recording of `fps` frames a second runs the show's clock at k * fps
// steps a second and keeps every k-th step (its frame f is step k * f), so
// that the eye follows a path that clears the scenery: k is 1 where the path
// at `fps` crosses nothing listed, else the smallest k for which k * fps is
// known clear.
int recordingStepsPerFrame(int fps);
// The first frame of a recording stepped `steps` times a frame that composes
// step `step` or a later one: the frame that first shows what that step
// brings (step / steps, rounded up).
uint64_t recordedFrameAtStep(uint64_t step, int steps);
// The scenes as the script's OpScene marks divide it, numbered from 1: how many
// there are, and where each begins and how long it plays, in seconds from the
// timeline's start (the sum of the holds before it and within it). Tools,
// tests and scripts take the scene times from here (the recorder prints them
// with --print-scenes). Out-of-range numbers give 0.
int sceneCount();
double sceneStart(int scene);
double sceneLength(int scene);
// A scene's name from its mark ("Opening", ...); 0 names the loading phase.
// Out-of-range numbers give "".
const char* sceneName(int scene);
extern const char* const LoadingName;
void performScriptStep(const ScriptStep& step);
