// Rendering: one frame (scene square, screen copy, glow ring, composite, fade),
// drawn from the view its caller hands it; the world the renderer prepares
// once (tables, the cel-shading ramp, the screen-copy textures); the
// cel-shaded model renderer, vertex-buffer drawing with its shade schedule,
// the visibility tests, the landscape and the grass.
#pragma once
#include <cstdint>

// ---- What the frame draws --------------------------------------------------------
// Handed to composeFrame every frame by its caller (the demo): where the eye
// stands and looks, the fade's tint, whether the landscape is drawn, and the
// caller's own passes, which the frame runs in its order (the particles after
// the shade schedule, the overlays after the models). Both passes are set.
struct FrameView {
  double eye[3];            // for an eye at scene (x, y, z): (-x, -y, z)
  float pitch, yaw, roll;   // degrees
  float tint[3];            // the finished picture and the glow capture are multiplied by it
  bool landscape;           // the terrain and the grass are drawn
  void (*particles)();      // animated and drawn
  void (*overlays)();
};
// The view of the frame being composed, for the frame's own passes (the
// landscape, the grass, the visibility of blocks, the sky); composeFrame
// copies it in first.
extern FrameView RenderView;

// ---- Frame composition ------------------------------------------------------
struct FrameClockRecord {
  uint32_t measureInterval;   // frames between two measurements, less two
  uint32_t frameCounter;
  double lastMeasureTime;     // in the platform's frame-clock unit; "unset" as the platform says
  double measuredRate;        // frames per second, as last measured
  double clampedRate;         // the divisor of every per-second speed, limited to 15..2000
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

void composeFrame(const FrameView& view);
void beginScenePass();
// Number of frames composed since start (for tests and the recorder).
extern uint64_t framesComposed;

// composeFrame is startFrameWork, renderFrame, the buffer swap and the event
// pump. The two halves stand apart so that a context without a window (the
// tests) can draw whole frames.
void startFrameWork();                     // the deferred shade work, first thing in a frame
void renderFrame(const FrameView& view);   // everything from the clock to the restore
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
// The 2D passes over the frame (the post-processing's, the demo's overlays).
// begin2DPass sets up an orthographic space of width x height with y downward
// and pushes both matrices; end2DPass pops them, so the stacks end as deep as
// they were.
void begin2DPass(double width, double height);
void end2DPass();
// One textured rectangle, the texture upright: t = 1 at the top edge.
void drawQuad(const QuadRect& r);
// Binds a texture on the active unit and magnifies it linearly.
void bindLinear(uint32_t texture);
int renderSquareEdge();  // S: the smaller of the screen-copy edge and the screen height
// The screen copy's rectangle on the 640 x 480 virtual screen, grown by
// `enlarge` units on every side.
QuadRect compositeRect(int squareEdge, float screenCopySize, double enlarge);
// Where the glow capture shrinks the frame to captureSize pixels, in the
// screen-copy-sized orthographic space of the capture pass.
QuadRect glowCaptureRect(float captureSize, int screenWidth, int screenHeight, float screenCopySize);
// Sky domes sit around the eye: where setSlotPositionMirrored puts them, its
// z, y and x (the mirrored setter takes them in that order).
void skyPlacement(const double cameraPosition[3], float pitch, float yaw, float& z, float& y, float& x);
// The render textures: the glow ring's five entries, then the screen copy.
constexpr int GlowRingSize = 5;
constexpr int ScreenCopyEntry = 7;
constexpr int RenderTextureCount = 8;
extern uint32_t RenderTextures[RenderTextureCount];
// After the scene: the screen copy, the glow capture when one is due, the
// composite with the view's tint, the ring moved on, and the state every
// frame leaves (only the arithmetic in a frame that is not drawn).
void postProcessFrame(const FrameLook& look, int squareEdge, const float tint[3]);

// ---- World ----------------------------------------------------------------------------
// What the renderer prepares once, after the display mode: the lookup tables,
// the fixed OpenGL state, the screen-copy textures, the cel-shading ramp and
// the light, the ground and water textures and the five models every scene
// has (two grass models, three sky domes).
extern float SinTable[361];
extern float CosTable[361];
extern uint8_t blockVisible[8192];
extern uint32_t blockVisibleCounter;
extern uint32_t ToonRamp;           // OpenGL name of the 1D ramp texture
extern float ToonRampValues[32];
extern float LightDirection[3];
// Registry ids the world fills itself (the registry hands out the others).
constexpr uint32_t TextureIdScreenCopy = 1;
constexpr uint32_t TextureIdGround = 2;
constexpr uint32_t TextureIdWater = 3;

void initWorld();
void createScreenCopyTextures();
// The stages of initWorld around its window step (the hidden cursor), in the
// order initWorld runs them; tests without a window call them directly.
void prepareLookupTables();   // sine and cosine, block flags, part buffers, ramp values
void prepareRenderState();    // blending, extensions, depth and culling, textures, ramp
void loadWorldAssets();       // ground and water textures, grass and sky models
// The world's models as loadWorldAssets loads them, in order. The grass is
// named with slashes and spelt the target's way first; the sky domes are
// named the Windows way on every target and the loader turns the backslashes.
struct WorldModelFile {
  const char* path;
  int slot;
  bool targetSpelling;   // through platformPath before loading
};
constexpr int WorldModelCount = 5;
extern const WorldModelFile WorldModelFiles[WorldModelCount];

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

// The frame's model pass (model_pass.cpp): every loaded, visible slot within
// the draw distance, part by part.
void drawModels();
void drawPartRange(uint32_t first, uint32_t last);
// Puts back the state every drawing call of the model renderer leaves behind.
void leavePartState();
// Texturing off on units 1 and 0 (unit 1 where multitexturing is used), unit
// 0 left active: between the fill and the outline, and on the way out.
void switchTexturesOff();
// Whether the part ModelDrawState describes gets its black outline: within
// the outline distance, and cel-shaded or in a slot a two-texture part outlines.
bool partOutlined(const ModelDrawStateRecord& state);
// The outline pass's state: lines over front faces, this width, LEQUAL depth, black.
void beginOutlinePass(float width);
float shadeCoordinate(const float modelview[16], float nx, float ny, float nz);
// What the frame writes into ModelDrawState before drawing one part of a slot
// (outlineEnabled and outlineWidth come from the distance, below).
void writePartDrawState(int slot, int part);
// Outline on or off, and narrower with distance; beyond 30 units the width is kept.
void outlineForDistance(float distance, ModelDrawStateRecord& state);

// ---- Vertex buffer drawing ------------------------------------------------------
struct ShadeRefreshScheduleRecord {
  // Set every frame from the measured rate (advanceShadeSchedule): 3 up to 50
  // frames per second, 4 above 50, 5 above 90, 6 above 125, 7 above 150; the
  // 1 it starts with lasts until the first frame.
  uint32_t refreshInterval;
  // Counts 0 to refreshInterval; the refresh is due when it reaches the
  // interval (shadeRefreshDue), so once every refreshInterval + 1 frames.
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
