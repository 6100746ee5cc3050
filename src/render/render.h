// Rendering: one frame (scene square, screen copy, glow ring, composite, fade),
// the cel-shaded model renderer, vertex-buffer drawing with its shade schedule,
// the visibility tests, the landscape and the grass.
#pragma once
#include <cstdint>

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
void frameCallback();
void beginScenePass();
// Number of frames composed since start (for tests and the recorder).
extern uint64_t framesComposed;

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
float shadeCoordinate(const float modelview[16], float nx, float ny, float nz);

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
void drawLandscape();
void placeGrass();
