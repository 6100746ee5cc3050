// Rendering: one frame (scene square, screen copy, glow ring, composite, fade),
// the cel-shaded model renderer, vertex-buffer drawing with its shade schedule,
// the visibility tests, the landscape and the grass.
#pragma once
#include <cstdint>

// ---- What the frame draws from ------------------------------------------------
// The camera and the fade tint are read by every pass of the frame; the demo
// moves them (its camera controller, its script and the fade step).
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

struct FadeTintRecord {
  float current[3];
  float target[3];
};
extern FadeTintRecord FadeTint;

// The demo's own passes inside the frame, in the frame's order: the fade
// step first, the particles after the shade schedule, the overlays after the
// models. The demo fills this record (demo/frame_passes.cpp), so the frame
// runs them without including the demo. All three are always set.
struct FramePassesRecord {
  void (*stepFade)();
  void (*particles)();   // animated and drawn
  void (*overlays)();
};
extern const FramePassesRecord FramePasses;

// ---- Frame composition ------------------------------------------------------
struct FrameClockRecord {
  uint32_t measureInterval;   // 60
  uint32_t frameCounter;
  double lastMeasureTime;     // in the platform's frame-clock unit; "unset" as the platform says
  double measuredRate;        // 40
  double clampedRate;         // 40, limited to 15..2000
  uint8_t detailLevel;
};
extern FrameClockRecord FrameClock;

struct FramePostState {
  uint8_t glowRingIndex;
  uint8_t ringAdvanceCounter;
  uint8_t captureSkipCounter;
  float glowFade;
  float captureSize;
  int32_t cutCountdown;
  float previousCamera[3];
  double zoomSpread;
};
extern FramePostState FramePost;

void composeFrame();
void beginScenePass();
// Number of frames composed since start (for tests and the recorder).
extern uint64_t framesComposed;

// composeFrame is startFrameWork, renderFrame, the buffer swap and the event
// pump. The two halves stand apart so that a context without a window (the
// tests) can draw whole frames.
void startFrameWork();   // the deferred shade work, first thing in a frame
void renderFrame();      // everything from the fade step to the restore
// False while a frame only moves the demo on (a recorder seeking to a later
// moment): every pass then does its arithmetic, its random draws and its shade
// snapshots as usual and issues no drawing. composeFrame asks the platform.
extern bool frameDrawing;

// Frame clock, apart from its time source. frameClockCountFrame counts one
// frame and says whether this frame takes a measurement; frameClockMeasure
// takes it at `now` (in the target's clock unit); frameClockClamp limits the
// divisor rate.
bool frameClockCountFrame(FrameClockRecord& clock);
void frameClockMeasure(FrameClockRecord& clock, double now, double unitsPerSecond, double firstOffset,
                       bool lastTimeUnset);
void frameClockClamp(FrameClockRecord& clock);

// The per-frame look of the post-processing: detail level, cut detection and
// the seven-frame transition that follows a cut.
struct FrameLook {
  float layerAlpha;   // opacity of the screen copy and its two enlarged copies
  float glowAlpha;    // opacity of the newest glow layer, less 0.17 per older one
  bool transition;    // a cut is being smoothed over: big colour captures
};
FrameLook planFrameLook(FramePostState& post, FrameClockRecord& clock, const double cameraPosition[3]);
// Whether this frame captures a glow sample (thinned out at higher detail levels).
bool glowCaptureDue(FramePostState& post, uint8_t detailLevel);
// Alphas of the glow layers, newest first; returns how many layers are drawn.
int glowLayerAlphas(FramePostState& post, uint8_t detailLevel, float glowAlpha, float alphas[4]);
void advanceGlowRing(FramePostState& post, bool captured, bool transition);

// An axis-aligned rectangle in the coordinates of a 2D pass (y grows downward).
struct QuadRect {
  float left, top, right, bottom;
};
int renderSquareEdge();  // S: the smaller of the screen-copy edge and the screen height
// The screen copy's rectangle on the 640 x 480 virtual screen, grown by
// `enlarge` units on every side.
QuadRect compositeRect(int squareEdge, float screenCopySize, double enlarge);
// Where the glow capture shrinks the frame to captureSize pixels, in the
// screen-copy-sized orthographic space of the capture pass.
QuadRect glowCaptureRect(float captureSize, int screenWidth, int screenHeight, float screenCopySize);
// Sky domes sit around the eye: the arguments of setSlotPositionMirrored.
void skyPlacement(const double cameraPosition[3], float pitch, float yaw, float& a, float& b, float& c);

// ---- Model renderer -----------------------------------------------------------
struct ModelDrawStateRecord {
  float modelPosition[3];
  int32_t currentSlot, currentPart;
  uint8_t slotHasBuffers;
  uint8_t blendEnabled;
  float blendAlpha;
  uint8_t tintEnabled;
  float tintColour[3];
  uint32_t baseTextureId;
  uint8_t detailMode;
  uint32_t detailTextureId;
  uint8_t celShadePart;
  uint8_t celShadeSlot;
  uint8_t detailOutline;
  uint8_t outlineEnabled;
  float outlineWidth;
};
extern ModelDrawStateRecord ModelDrawState;
extern uint32_t boundTextureId;

void drawPartRange(uint32_t first, uint32_t last);
// Puts back the state every drawing call of the model renderer leaves behind.
void leavePartState();
float shadeCoordinate(const float modelview[16], float nx, float ny, float nz);
// What the frame writes into ModelDrawState before drawing one part of a slot
// (outlineEnabled and outlineWidth come from the distance, below).
void writePartDrawState(int slot, int part);
// Outline on or off, and narrower with distance; beyond 30 units the width is kept.
void outlineForDistance(float distance, ModelDrawStateRecord& state);

// ---- Vertex buffer drawing ------------------------------------------------------
struct ShadeRefreshScheduleRecord {
  uint32_t refreshInterval;   // 1
  uint32_t refreshCounter;
};
extern ShadeRefreshScheduleRecord ShadeRefreshSchedule;

constexpr uint32_t ShadeRebuildQueueSize = 24000;
struct ShadeRebuildQueueRecord {
  uint32_t entries[ShadeRebuildQueueSize][4];   // slot, part, first, last
  uint32_t count;
};
extern ShadeRebuildQueueRecord ShadeRebuildQueue;

void advanceShadeSchedule(double measuredRate);
bool shadeRefreshDue();
// Returns false when the temporary array could not be had (the part is not drawn).
bool refreshShadeBuffer(int slot, int part, uint32_t first, uint32_t last, const float modelview[16]);
void drawPartBuffers(int slot, int part);
void runShadeRebuildQueue();   // the deferred work of the dual build

// ---- Visibility -------------------------------------------------------------------
int isBoxVisible(float ex, float ey, float ez, float pitch, float yaw, float roll,
                 float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
float distance3(float ax, float ay, float az, float bx, float by, float bz);

// ---- Landscape and grass --------------------------------------------------------------
extern float lightFactor;
extern int32_t focusCell[2];
void updateLightFactor(int row, int column);
// The light-factor rule on two elevations: the cell's own and the next one
// along the column direction; a cell of elevation 0 keeps `current`.
float lightFactorFor(float current, int elevation, int nextElevation);
void drawLandscape();
void placeGrass();

// Rows firstRow <= r < rowLimit and columns firstColumn <= c < columnLimit.
struct CellWindow {
  int firstRow, rowLimit, firstColumn, columnLimit;
};
// The terrain's window of at most 200 x 200 cells around the eye.
CellWindow terrainWindow(double positionX, double positionZ, int width, int height);
// Whether the terrain draws cell (r, c): inside the grass focus block, or in
// front of the eye by the ahead-point test (positions and ahead point as
// 32-bit floats in the camera-position convention).
bool terrainCellDrawn(int row, int column, float positionX, float positionZ, float aheadX, float aheadZ,
                      int focusRow, int focusColumn);

struct GrassPlacement {
  int focusRow, focusColumn;   // the cell 18 units ahead of the eye
  int eyeRow, eyeColumn;
  CellWindow window;           // 12 x 12 cells around the focus, clamped to the map
};
GrassPlacement grassPlacement(const double cameraPosition[3], float pitch, float yaw, int width, int height);
// Tufts in the block around the eye take the texture of the near grass model.
bool grassNearEye(const GrassPlacement& placement, int row, int column);
// Tilt in degrees towards a neighbour from the elevation step to it.
float grassTilt(int neighbourElevation, int elevation);
