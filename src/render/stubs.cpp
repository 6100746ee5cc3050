// Placeholders until the real rendering code lands; each is removed as it is written.
#include "render/render.h"
FrameClockRecord FrameClock = {60, 0, 0, 40, 40, 0};
FramePostState FramePost;
uint64_t framesComposed;
void composeFrame() {}
void frameCallback() {}
void beginScenePass() {}
ModelDrawStateRecord ModelDrawState;
uint32_t boundTextureId;
void drawPartRange(uint32_t, uint32_t) {}
// Gives 0 for every vertex, whatever matrix and position it is passed.
float shadeCoordinate(const float*, float, float, float) { return 0; }
ShadeRefreshScheduleRecord ShadeRefreshSchedule = {1, 0};
ShadeRebuildQueueRecord ShadeRebuildQueue;
void advanceShadeSchedule(double) {}
// Never due, so any caller that waits on it skips the shade refresh.
bool shadeRefreshDue() { return false; }
// Reports success without touching any buffer.
bool refreshShadeBuffer(int, int, uint32_t, uint32_t, const float*) { return true; }
void drawPartBuffers(int, int) {}
void runShadeRebuildQueue() {}
// Every box counts as visible, so no block is culled.
int isBoxVisible(float, float, float, float, float, float, float, float, float, float, float, float) { return 1; }
// Every pair of points is 0 apart.
float distance3(float, float, float, float, float, float) { return 0; }
// Because updateLightFactor does nothing, the factor stays 1.
float lightFactor = 1;
int32_t focusCell[2];
void updateLightFactor(int, int) {}
void drawLandscape() {}
void placeGrass() {}
