// The process-wide records of base.h that no one subsystem owns: the screen
// size the start-up settles and the keys the keyboard callbacks hold down.
#include "base/base.h"

ScreenSizeRecord ScreenSize;
float ScreenCopySize = 512;
uint8_t keysDown[256];
