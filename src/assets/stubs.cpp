// Placeholders until the real assets code lands; each is removed as it is written.
#include "assets/assets.h"
ModelStoreTables ModelStore;
TrianglePoolRecord TrianglePool;
BlockBoundsBox BlockBounds[BlockCount];
// The loading script sets this for each hidden model and puts it back to 1 afterwards, so 1 is its
// resting value.
double LoadScale = 1.0;
void reservePool() {}
void ensurePoolCapacity() {}
void beginPart(int) {}
void endPart(int, uint64_t) {}
void updateBlockBounds(uint64_t, float, float, float) {}
void rebuildBlockBounds() {}
void unloadSlot(int) {}
void buildSlotBuffers(int) {}
void buildPartBuffers(int, int, uint64_t, uint64_t) {}
void setSlotPosition(int, float, float, float) {}
void setSlotPositionMirrored(int, float, float, float) {}
void setSlotRotation(int, float, float, float) {}
void setSlotVisible(int, int) {}
void releasePool() {}
void loadModel(const char*, int) {}
// Starts at 3, as the registry does, so ids 1 to 3 stay reserved and the first new name would get
// id 4.
uint32_t textureCount = 3;
char textureNamesById[RegistrySize][256];
uint32_t TextureNames[TextureNameCount];
void loadImageTexture(const char*, uint32_t) {}
// Every name gets 0, the registry's "no texture" id, which setPartTexture stores as the part's
// base texture.
uint32_t textureId(const char*) { return 0; }
void setPartTexture(int, int, const char*) {}
TerrainGridRecord TerrainGrid;
// As globals these start at zero until a map is read.
uint16_t mapWidth, mapHeight;
// On by default; the height-map loading step turns it off until the timeline's landscape step sets
// it.
uint8_t landscapeEnabled = 1;
void loadTerrain(const char*) {}
float SinTable[361], CosTable[361];
uint8_t blockVisible[8192];
uint32_t blockVisibleCounter;
uint32_t ToonRamp;
float ToonRampValues[32];
float LightDirection[3];
uint32_t RenderTextures[8];
void initWorld() {}
void createScreenCopyTextures() {}
